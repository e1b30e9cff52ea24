// dxk740r-cli info and monitor against the virtual drive.
#include "sim/virtualdrive.h"
#include "testdata.h"
#include "transferrig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Runs the built dxk740r-cli as a separate process against a VirtualDrive reached through its
// slavePath, checking exit status, standard output, standard error and the CSV files it writes.
// runCli returns a CliOutcome once the run has ended; startCli leaves the process running so a
// test can act on the drive or signal the CLI meanwhile.
class TestMonitorCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void info_data();
    void info();
    void recording_data();
    void recording();
    void badInput_data();
    void badInput();
    void triggeredSweep();
    void interruptedRecording();

private:
    // The options that put the CLI on this drive, then the command.
    QStringList cliArgs(const VirtualDrive &drive, const QStringList &command) const;
    // The CLI started on the drive, to be watched while it runs.
    bool startCli(QProcess &cli, const VirtualDrive &drive, const QStringList &command) const;
    // Base directory for every run; initTestCase links the built dat and lng directories into it.
    QTemporaryDir m_base;
};

namespace {
// The rows of a CSV file, split at the separator.
QList<QStringList> rowsOf(const QString &text)
{
    // Empty lines are dropped, so a trailing newline adds no row; fields split at every comma,
    // with no quoting.
    QList<QStringList> rows;
    for (const QString &l : text.split(u'\n', Qt::SkipEmptyParts))
        rows << l.split(u',');
    return rows;
}

QString readAll(const QString &path)
{
    // A missing or unreadable file reads as empty text, which then fails the callers' checks.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fifth line of a recording: a blank time column, then one heading per channel, ten in all.
const QString Channels = QStringLiteral(" ,(CH1),(CH2),(CH3),(CH4),(CH5),(CH6),(CH7),(CH8),(CH9),(CH10)");
} // namespace

void TestMonitorCli::initTestCase()
{
    QVERIFY(m_base.isValid());
    // The links let the --base option find the data the CLI loads without copying it.
    for (const char *sub : {"dat", "lng"})
        QFile::link(builtDataDir() + u'/' + QLatin1String(sub), m_base.filePath(QLatin1String(sub)));
}

QStringList TestMonitorCli::cliArgs(const VirtualDrive &drive, const QStringList &command) const
{
    // The identity and line settings shared by every test except badInput; the command follows
    // them.
    return QStringList{"--base", m_base.path(), "--type", "QRA1", "--cpu", "V030", "--form", "-2004", "--port",
                       drive.slavePath(), "--baud", "19200", "--parity", "even", "--timeout", "300", "--protocol",
                       "morvane"}
           + command;
}

void TestMonitorCli::info_data()
{
    QTest::addColumn<QStringList>("silent"); // numbers the drive does not answer
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");  // expected among the output
    QTest::addColumn<QString>("err");
    // With every number answered, the status is 0 and the listed values appear. When FE10 gets no
    // answer, Latest trip prints -, the status is 2 and standard error names the failure, while
    // the other lines still print.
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
    VirtualDrive::Config c = TransferRig::driveConfig();
    // Numbers listed in silent get no reply from the drive.
    c.silent = silent;
    VirtualDrive drive(c);
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    const CliOutcome o = runCli(cliArgs(drive, {"info"}));
    const QStringList out = o.out.split(u'\n', Qt::SkipEmptyParts);
    QTEST(o.status, "status");
    QFETCH(QStringList, lines);
    for (const QString &l : std::as_const(lines))
        QVERIFY2(out.contains(l), qPrintable(l + QStringLiteral(" in\n") + o.out + o.err));
    // Only value lines, every one LABEL=VALUE.
    for (const QString &l : out)
        QVERIFY2(l.contains(u'=') && !l.startsWith(u'='), qPrintable(l));
    // info leaves out the report's header lines.
    QVERIFY(!o.out.contains(QStringLiteral("* Inverter")));
    QFETCH(QString, err);
    if (!err.isEmpty())
        QVERIFY2(o.err.contains(err), qPrintable(o.err));
}

bool TestMonitorCli::startCli(QProcess &cli, const VirtualDrive &drive, const QStringList &command) const
{
    // Returns as soon as the process has started; the caller waits for it to finish.
    cli.start(builtDataDir() + QStringLiteral("/dxk740r-cli"), cliArgs(drive, command));
    return cli.waitForStarted();
}

void TestMonitorCli::recording_data()
{
    QTest::addColumn<QStringList>("command"); // after "monitor"; FILE stands for the output
    QTest::addColumn<QString>("names");       // line 4
    QTest::addColumn<QString>("time");        // lines 2 and 3
    QTest::addColumn<int>("leastSamples");
    QTest::addColumn<int>("mostSamples");
    // The time text gives the total length and the interval: 4 points of 30 ms are 0.12 s, written
    // 0.002(min), plus 0.03(s/point). Three points of 20 ms give 0.001(min), and 0.3 s gives
    // 0.005(min). Unused channels head their column with -.
    QTest::newRow("by key and by name, any case")
        << QStringList{"FE00", "status: ready for operation", "FE06-01", "--interval", "30", "--count", "4", "-o", "FILE"}
        << "Time(ms),Output frequency,Status: ready for operation,Input terminal R,-,-,-,-,-,-,-"
        << "0.002(min) 0.03(s/point)" << 4 << 4;
    QTest::newRow("to standard output")
        << QStringList{"Status: ready for operation", "--interval", "20", "--count", "3", "-o", "-"}
        << "Time(ms),Status: ready for operation,-,-,-,-,-,-,-,-,-"
        << "0.001(min) 0.02(s/point)" << 3 << 3;
    // Samples at 0, 50, ... 300 ms while the time lasts; the clock decides the last.
    QTest::newRow("for a duration")
        << QStringList{"FE00", "--interval", "50", "--duration", "0.3", "-o", "FILE"}
        << "Time(ms),Output frequency,-,-,-,-,-,-,-,-,-" << "0.005(min) 0.05(s/point)" << 6 << 7;
}

void TestMonitorCli::recording()
{
    QFETCH(QStringList, command);
    VirtualDrive drive(TransferRig::driveConfig());
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rec.csv"));
    // FILE is replaced by a path in a temporary directory.
    command.replaceInStrings(QStringLiteral("FILE"), file);
    const CliOutcome o = runCli(cliArgs(drive, QStringList{"monitor"} + command));
    QVERIFY2(o.status == 0, qPrintable(o.err));
    // Only the stdout row has a bare - argument, so only that row reads the captured standard
    // output instead of the file.
    const bool toStdout = command.contains(QStringLiteral("-"));
    const QString text = toStdout ? o.out : readAll(file);
    QVERIFY(text.endsWith(u'\n'));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Five header lines come first: the title, total minutes, seconds per point, names and
    // channels.
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines[0], QStringLiteral("QRA1-2004"));
    QTEST(lines[1] + u' ' + lines[2], "time");
    QTEST(lines[3], "names");
    QCOMPARE(lines[4], Channels);
    const QList<QStringList> rows = rowsOf(lines.mid(5).join(u'\n'));
    QFETCH(int, leastSamples);
    QFETCH(int, mostSamples);
    QVERIFY2(rows.size() >= leastSamples && rows.size() <= mostSamples, qPrintable(text));
    qint64 before = -1;
    // Each sample holds the time and ten channel values. Times strictly rise, and no command here
    // records ten items, so channel ten reads 0.000000.
    for (const QStringList &r : rows) {
        QCOMPARE(r.size(), 11);
        QVERIFY(r[0].toLongLong() > before);
        before = r[0].toLongLong();
        QCOMPARE(r[10], QStringLiteral("0.000000"));
    }
    // The drive is ready: its bit item reads as the terminal signal level.
    const int ready = int(lines[3].split(u',').indexOf(QStringLiteral("Status: ready for operation")));
    // indexOf gives -1 when the row does not record that item, and 0 would be the time column, so
    // the check runs only for a real channel.
    if (ready > 0)
        QCOMPARE(rows[0][ready], QStringLiteral("15.000000"));
    // With output on standard output, no file may appear at the path FILE stood for.
    if (toStdout)
        QVERIFY(!QFile::exists(file));
}

void TestMonitorCli::badInput_data()
{
    QTest::addColumn<QStringList>("command"); // after "monitor"
    QTest::addColumn<QString>("err");
    // rest supplies the options the rows that use it keep valid; each row breaks one rule and
    // expects its message on standard error.
    const QStringList rest{"--interval", "50", "--count", "3", "-o", "FILE"};
    QTest::newRow("no item") << rest << "name at least one item";
    QTest::newRow("unknown item") << QStringList{"FE00", "XYZ"} + rest
                                  << "XYZ: not a monitor item of QRA1 (V030): give a key such as FE00 or a name such as "
                                     "\"Output frequency\".";
    QTest::newRow("a bit the list lacks") << QStringList{"FE01-4"} + rest << "FE01-4: not a monitor item";
    // Eleven copies of FE00 exceed the ten channels.
    QTest::newRow("eleven items") << QStringList(11, QStringLiteral("FE00")) + rest << "at most 10 items, 11 given";
    QTest::newRow("no interval") << QStringList{"FE00", "--count", "3", "-o", "FILE"} << "--interval MS is needed";
    QTest::newRow("interval not a number") << QStringList{"FE00", "--interval", "fast", "--count", "3", "-o", "FILE"}
                                           << "--interval: fast is not a whole number from 1 to 3600000.";
    QTest::newRow("no length") << QStringList{"FE00", "--interval", "50", "-o", "FILE"}
                               << "--count N or --duration S is needed";
    QTest::newRow("count and duration") << QStringList{"FE00", "--duration", "2"} + rest << "not both";
    QTest::newRow("no output") << QStringList{"FE00", "--interval", "50", "--count", "3"} << "-o FILE.csv is needed";
    QTest::newRow("pre without trigger") << QStringList{"FE00", "--pre", "20"} + rest << "--pre belongs to --trigger";
    QTest::newRow("trigger on an item not recorded") << QStringList{"FE00", "--trigger", "FE03:up:5"} + rest
                                                     << "--trigger: FE03 is not one of the items recorded.";
    QTest::newRow("trigger slope") << QStringList{"FE00", "--trigger", "FE00:sideways:5"} + rest
                                   << "the slope is up, down or both";
    QTest::newRow("trigger level") << QStringList{"FE00", "--trigger", "FE00:up:high"} + rest
                                   << "the level is a whole number";
    // With a trigger, --count must lie between 2 and 11000.
    QTest::newRow("trigger sweep too long") << QStringList{"FE00", "--trigger", "FE00:up:5", "--interval", "50",
                                                           "--count", "20000", "-o", "FILE"}
                                            << "--count: 20000 is not a whole number from 2 to 11000.";
}

void TestMonitorCli::badInput()
{
    QFETCH(QStringList, command);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("never.csv"));
    command.replaceInStrings(QStringLiteral("FILE"), file);
    // Refused before the line is used: this port does not exist.
    const CliOutcome o = runCli(QStringList{"--base", m_base.path(), "--type", "QRA1", "--cpu", "V030", "--form",
                                            "-2004", "--port", dir.filePath(QStringLiteral("no-port")), "monitor"}
                                + command);
    // Refused arguments give status 3, and no output file is created.
    QCOMPARE(o.status, 3);
    QFETCH(QString, err);
    QVERIFY2(o.err.contains(err), qPrintable(o.err));
    QVERIFY(!QFile::exists(file));
}

void TestMonitorCli::triggeredSweep()
{
    VirtualDrive drive(TransferRig::driveConfig());
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sweep.csv"));
    QProcess cli;
    QVERIFY(startCli(cli, drive, {"monitor", "FE00", "Alarm: overheat pre-alarm", "--interval", "20", "--trigger",
                                  "FC91-3:up:5", "--pre", "50", "--count", "20", "-o", file}));
    // 20 slots, half of the 19 points before the trigger: a ring of 9. The
    // alarm rises once the ring is full.
    auto alarmReads = [&] {
        // Counts the FC91 requests the drive has logged so far.
        const QList<VirtualDrive::Seen> log = drive.requestLog();
        return std::count_if(log.begin(), log.end(), [](const VirtualDrive::Seen &s) { return s.comNo == "FC91"; });
    };
    // Waiting for twelve FC91 reads lets the ring of nine fill before the alarm is raised.
    QTRY_VERIFY_WITH_TIMEOUT(alarmReads() >= 12, 20000);
    // Sets bit 3 of the alarm word, the bit FC91-3 names in the trigger, so the up slope fires.
    drive.setAlarm(1 << 3);
    QVERIFY(cli.waitForFinished(30000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0, qPrintable(err));
    // The CLI reports its wait for the trigger on standard error.
    QVERIFY(err.contains(QStringLiteral("Waiting for the trigger")));

    // The monitor window's CSV export: title, items, multipliers, offsets,
    // headings, errors, then one row per slot.
    const QList<QStringList> rows = rowsOf(readAll(file));
    // Six header rows, then exactly --count rows, one per slot.
    QCOMPARE(rows.size(), 6 + 20);
    QCOMPARE(rows[0], QStringList{"QRA1-2004"});
    QCOMPARE(rows[1].mid(1, 3), (QStringList{"Output frequency", "Alarm: overheat pre-alarm", "-"}));
    // Both recorded items carry a multiplier of 1.
    QCOMPARE(rows[2].mid(1, 2), (QStringList{"1", "1"}));
    QCOMPARE(rows[4][2], QStringLiteral("(CH2)"));
    QVERIFY(rows[5].join(u',').endsWith(u'0'));
    for (int slot = 0; slot < 20; ++slot) {
        const QStringList &r = rows[6 + slot];
        QCOMPARE(r.size(), 11);
        // The first nine slots hold the ring from before the alarm and read 0; from slot 9 on, the
        // alarm bit reads 15.000000.
        QCOMPARE(r[2], slot < 9 ? QStringLiteral("0.000000") : QStringLiteral("15.000000"));
        // Times count from the start of the wait before the trigger, from it after.
        if (slot > 0 && slot != 9)
            QVERIFY(r[0].toLongLong() > rows[5 + slot][0].toLongLong());
    }
    // Slot 9 restarts the clock at the trigger, so its time is lower than slot 8's.
    QVERIFY(rows[6 + 9][0].toLongLong() < rows[6 + 8][0].toLongLong());
}

void TestMonitorCli::interruptedRecording()
{
    VirtualDrive drive(TransferRig::driveConfig());
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.csv"));
    QProcess cli;
    // The 600 s duration is far longer than the test waits before interrupting.
    QVERIFY(startCli(cli, drive, {"monitor", "FE00", "FE03", "--interval", "40", "--duration", "600", "-o", file}));
    // Waits until the five header lines and three samples are on disk, which shows rows are
    // written while the run continues.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(file).count(u'\n') >= 5 + 3, 20000);
    ::kill(pid_t(cli.processId()), SIGINT);
    // SIGINT must end the recording with a normal exit and status 0.
    QVERIFY(cli.waitForFinished(10000));
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
             qPrintable(QString::fromUtf8(cli.readAllStandardError())));
    // Every sample taken so far, each line whole.
    const QString text = readAll(file);
    QVERIFY(text.endsWith(u'\n'));
    const QList<QStringList> rows = rowsOf(text);
    QVERIFY(rows.size() >= 5 + 3);
    // The header still states the requested length: 600 s is 10 minutes.
    QCOMPARE(rows[1], QStringList{"10(min)"});
    for (qsizetype i = 5; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), 11);
        // Every field of every sample row, time included, parses as a number, so no row was cut
        // off partway.
        for (const QString &field : rows[i]) {
            bool ok = false;
            field.toDouble(&ok);
            QVERIFY2(ok, qPrintable(field));
        }
    }
}

QTEST_GUILESS_MAIN(TestMonitorCli)
#include "tst_monitorcli.moc"
