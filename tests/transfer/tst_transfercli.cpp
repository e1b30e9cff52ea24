// dxk740r-cli import, export and compare against the virtual drive: exit
// statuses, the printed report, and what reached the drive.
#include "sim/virtualdrive.h"
#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The type, CPU and form set here are the ones cli() passes as --type, --cpu and --form. special
// and silent are passed through for the failure rows.
VirtualDrive::Config driveConfig(bool special = false, const QStringList &silent = {})
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V030");
    c.form = QStringLiteral("-2004");
    c.baudIndex = 4;
    c.parityIndex = 1;
    c.number = 0;
    c.special = special;
    c.silent = silent;
    return c;
}

using Outcome = CliOutcome;

} // namespace

class TestTransferCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void importThenCompare_data();
    void importThenCompare();
    void exportCommands_data();
    void exportCommands();
    void failures_data();
    void failures();

private:
    Outcome cli(const QStringList &args, bool modbus = false);
    void startDrive(const VirtualDrive::Config &config);
    QString file(const char *name) const { return m_base.filePath(QLatin1String(name)); }

    // Used as --base. It holds links to the shipped dat and lng folders and a settings file owned
    // by the test.
    QTemporaryDir m_base;
    std::unique_ptr<VirtualDrive> m_drive;
};

// Runs before every row. The settings file is removed so that a row without settings sees the
// defaults rather than an earlier row's [Options]. A fresh drive is then started.
void TestTransferCli::init()
{
    // The shipped data beside a settings file of our own.
    for (const char *sub : {"dat", "lng"})
        QFile::link(builtDataDir() + u'/' + QLatin1String(sub), file(sub));
    QFile::remove(file("DXK740R.ini"));
    startDrive(driveConfig());
}

void TestTransferCli::startDrive(const VirtualDrive::Config &config)
{
    // The previous drive is destroyed before the new one is created, so only one runs at a time.
    m_drive.reset();
    m_drive = std::make_unique<VirtualDrive>(config);
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
}

// Appends the fixed connection flags to the given arguments: the drive's port, 19200 baud, even
// parity, a 400 ms timeout, and MODBUS or the default protocol.
Outcome TestTransferCli::cli(const QStringList &args, bool modbus)
{
    QStringList all = args;
    all << QStringLiteral("--base") << m_base.path() << QStringLiteral("--type") << QStringLiteral("QRA1")
        << QStringLiteral("--cpu") << QStringLiteral("V030") << QStringLiteral("--form") << QStringLiteral("-2004")
        << QStringLiteral("--port") << m_drive->slavePath() << QStringLiteral("--baud") << QStringLiteral("19200")
        << QStringLiteral("--parity") << QStringLiteral("even") << QStringLiteral("--timeout") << QStringLiteral("400")
        << QStringLiteral("--protocol") << (modbus ? QStringLiteral("modbus") : QStringLiteral("morvane"));
    return runCli(all);
}

void TestTransferCli::importThenCompare_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::newRow("morvane") << false;
    QTest::newRow("modbus") << true;
}

void TestTransferCli::importThenCompare()
{
    QFETCH(bool, modbus);
    QVERIFY(m_drive->setValue(QStringLiteral("0011"), 6000));
    const QString dxk = file("drive.dxk");
    Outcome o = cli({QStringLiteral("import"), QStringLiteral("-o"), dxk}, modbus);
    QVERIFY2(o.status == 0, qPrintable(o.err));
    QFile f(dxk);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Line endings are normalized, so the checks hold whatever ending the file was written with.
    const QByteArray bytes = f.readAll().replace("\r\n", "\n");
    // The file starts with a "###" line, followed by type, form and CPU in that order.
    QVERIFY(bytes.startsWith("###\nQRA1\n-2004\nV030\n"));
    QVERIFY(bytes.contains("\n0011,6000,"));
    f.close();

    // MODBUS carries 16 bits of a 32-bit parameter: rows whose limits reach
    // past them are named, never passed off as the drive's whole value.
    const QString narrow = QStringLiteral("\n* Read as 16 bits over MODBUS (the drive may hold a larger value)\n");
    // ACC is reported on stderr as read with 16 bits only when MODBUS is used.
    QCOMPARE(o.err.contains(QStringLiteral("ACC: Acceleration time 1: read as 16 bits over MODBUS")), modbus);
    // The report without its notes; a MODBUS one must have them.
    auto withoutNotes = [&](const QString &out) {
        const qsizetype at = out.indexOf(narrow);
        const bool listed = at >= 0 && out.mid(at + narrow.size()).startsWith(QStringLiteral("ACC: Acceleration time 1\n"));
        if (listed != modbus)
            return QStringLiteral("notes %1 expected: %2").arg(modbus ? "" : "not", out);
        return at >= 0 ? out.left(at) : out;
    };
    const QString heading = QStringLiteral("* Different Value Parameters\n        Inverter     DXK740R  Title\n");
    o = cli({QStringLiteral("compare"), dxk}, modbus);
    QCOMPARE(o.status, 0);
    // A drive matching the file gives status 0 and "No Item.".
    QCOMPARE(withoutNotes(o.out), heading + QStringLiteral("No Item.\n"));

    QVERIFY(m_drive->setValue(QStringLiteral("0011"), 5000));
    QVERIFY(m_drive->setValue(QStringLiteral("0006"), 600));
    o = cli({QStringLiteral("compare"), dxk}, modbus);
    // Differences give status 1. Each row lists the inverter's value, then the file's: FH 5000 is
    // shown as 50.00 against the file's 60.00.
    QCOMPARE(o.status, 1);
    QCOMPARE(withoutNotes(o.out), heading + QStringLiteral("  FM:        600 ,       512  (Meter adjustment)\n"
                                                           "  FH:      50.00 ,     60.00  (Maximum frequency)\n"));
}

// In the rows shown, 0002 always receives 'P', while 0011 receives 'W' unless RAM is chosen by the
// settings or by --ram. A command-line flag overrides the settings file.
void TestTransferCli::exportCommands_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("settings"); // [Options] of the settings file
    QTest::addColumn<QString>("commands"); // what 0011 and 0002 received
    QTest::newRow("settings: EEPROM, changed only") << QStringList{} << "" << "P 0002,W 0011";
    QTest::newRow("settings: RAM") << QStringList{} << "Eeprom=false" << "P 0002,P 0011";
    QTest::newRow("--ram") << QStringList{"--ram"} << "" << "P 0002,P 0011";
    QTest::newRow("--eeprom over the settings") << QStringList{"--eeprom"} << "Eeprom=false" << "P 0002,W 0011";
    QTest::newRow("--all") << QStringList{"--all"} << "" << "P 0002,W 0011";
}

void TestTransferCli::exportCommands()
{
    QFETCH(QStringList, options);
    QFETCH(QString, settings);
    QFETCH(QString, commands);
    // The settings file is written only when the row supplies [Options] text; init() has already
    // removed any earlier one.
    if (!settings.isEmpty()) {
        QFile ini(file("DXK740R.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Options]\n" + settings.toUtf8() + '\n');
    }
    const QString dxk = file("table.dxk");
    QVERIFY(cli({QStringLiteral("import"), QStringLiteral("-o"), dxk}).status == 0);
    QFile f(dxk);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Two rows of the imported table are edited, 0011 from 8000 to 7000 and 0002 from 0 to 1, so
    // exactly these two differ from the drive.
    bytes.replace("\r\n", "\n").replace("\n0011,8000,", "\n0011,7000,").replace("\n0002,0,", "\n0002,1,");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    m_drive->clearRequestLog();
    const Outcome o = cli(QStringList{QStringLiteral("export"), dxk} + options);
    QVERIFY2(o.status == 0, qPrintable(o.err));
    QStringList seen;
    int writes = 0;
    for (const VirtualDrive::Seen &s : m_drive->requestLog()) {
        // Reads and requests for FB91 are left out, so writes counts only parameter writes.
        if (s.command == 'R' || s.comNo == QLatin1String("FB91"))
            continue;
        ++writes;
        if (s.comNo == QLatin1String("0011") || s.comNo == QLatin1String("0002"))
            seen << QStringLiteral("%1 %2").arg(QChar::fromLatin1(s.command), s.comNo);
    }
    QCOMPARE(seen.join(u','), commands);
    // Changed only: the two edited rows; else every writable row.
    if (options.contains(QStringLiteral("--all")))
        QVERIFY(writes > 100);
    else
        QCOMPARE(writes, 2);
    QCOMPARE(m_drive->value(QStringLiteral("0011")).value_or(-1), 7000);
}

// Status 2 marks a failed transfer and status 3 a usage error. An output file is left only when
// --partial is given.
void TestTransferCli::failures_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");
    QTest::addColumn<bool>("fileWritten");
    // A file that looks whole must be whole: failed rows write none unless asked.
    QTest::newRow("failed row") << "silent" << QStringList{"import", "-o"} << 2 << "0011 FH: Maximum frequency" << false;
    QTest::newRow("failed row, partial") << "silent" << QStringList{"import", "--partial", "-o"} << 2
                                         << "0011 FH: Maximum frequency" << true;
    QTest::newRow("failed row, abort") << "silent" << QStringList{"import", "--on-error", "abort", "-o"} << 2
                                       << "0011 FH: Maximum frequency" << false;
    QTest::newRow("port lost") << "vanishing" << QStringList{"import", "--partial", "-o"} << 2 << "port lost" << false;
    QTest::newRow("specially set up") << "special" << QStringList{"import", "-o"} << 2
                                      << "special setup of the inverter" << false;
    QTest::newRow("bad policy") << "" << QStringList{"import", "--on-error", "maybe", "-o"} << 3 << "--on-error" << false;
    QTest::newRow("no output") << "" << QStringList{"import"} << 3 << "usage" << false;
}

void TestTransferCli::failures()
{
    QFETCH(QString, drive);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);
    QFETCH(bool, fileWritten);
    // "silent" makes 0011 go unanswered, and "special" starts a drive set up with the special
    // flag.
    startDrive(driveConfig(drive == QLatin1String("special"),
                           drive == QLatin1String("silent") ? QStringList{QStringLiteral("0011")} : QStringList()));
    if (drive == QLatin1String("vanishing"))
        m_drive->vanishAfter(40); // an adapter pulled in the middle of the table
    const QString dxk = file("out.dxk");
    // Any file from an earlier row is removed, so the existence check reflects this run only.
    QFile::remove(dxk);
    // The output path is appended only to argument lists that end in "-o"; the "no output" row
    // gets none.
    if (args.last() == QLatin1String("-o"))
        args << dxk;
    const Outcome o = cli(args);
    QCOMPARE(o.status, status);
    QVERIFY2(o.err.contains(stderrHas), qPrintable(o.err));
    QCOMPARE(QFile::exists(dxk), fileWritten);
}

QTEST_GUILESS_MAIN(TestTransferCli)
#include "tst_transfercli.moc"
