// dxk740r-cli info against the virtual drive.
#include "sim/virtualdrive.h"
#include "testdata.h"
#include "transferrig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestMonitorCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void info_data();
    void info();
};

void TestMonitorCli::info_data()
{
    QTest::addColumn<QStringList>("silent"); // numbers the drive does not answer
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");  // expected among the output
    QTest::addColumn<QString>("err");
    QTest::newRow("all answer") << QStringList() << 0
                                << QStringList{"Inverter type=QRA1", "Inverter form=-2004", "ROM version (hex)=41C9",
                                               "Latest trip=nErr No trip", "Output frequency=0.00",
                                               "Status: ready for operation=ON"}
                                << QString();
    QTest::newRow("trip history silent") << QStringList{"FE10"} << 2
                                         << QStringList{"Latest trip=-", "2nd latest trip=nErr No trip"}
                                         << "Latest trip: no answer";
}

void TestMonitorCli::info()
{
    QFETCH(QStringList, silent);
    QTemporaryDir base;
    for (const char *sub : {"dat", "lng"})
        QFile::link(builtDataDir() + u'/' + QLatin1String(sub), base.filePath(QLatin1String(sub)));
    VirtualDrive::Config c = TransferRig::driveConfig();
    c.silent = silent;
    VirtualDrive drive(c);
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    const CliOutcome o = runCli({"info", "--base", base.path(), "--type", "QRA1", "--cpu", "V030", "--form", "-2004",
                                 "--port", drive.slavePath(), "--baud", "19200", "--parity", "even", "--timeout",
                                 "300", "--protocol", "morvane"});
    const QStringList out = o.out.split(u'\n', Qt::SkipEmptyParts);
    QTEST(o.status, "status");
    QFETCH(QStringList, lines);
    for (const QString &l : std::as_const(lines))
        QVERIFY2(out.contains(l), qPrintable(l + QStringLiteral(" in\n") + o.out + o.err));
    // Only value lines, every one LABEL=VALUE.
    for (const QString &l : out)
        QVERIFY2(l.contains(u'=') && !l.startsWith(u'='), qPrintable(l));
    QVERIFY(!o.out.contains(QStringLiteral("* Inverter")));
    QFETCH(QString, err);
    if (!err.isEmpty())
        QVERIFY2(o.err.contains(err), qPrintable(o.err));
}

QTEST_GUILESS_MAIN(TestMonitorCli)
#include "tst_monitorcli.moc"
