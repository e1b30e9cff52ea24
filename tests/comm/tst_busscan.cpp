// The bus scan against several virtual drives on one line: numbers 1 and 5
// answer (different inverters), 9 is on the line but silent. Both
// protocols, in the core, beside a window (BusScanJob) and from the CLI,
// whose drive runs as the dxk740r-vdrive program.
#include "comm/busscan.h"
#include "comm/busscanjob.h"
#include "comm/transaction.h"
#include "transferrig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drive 1 answers as QRA1 V030 -2004 in the expected hits, station 5 adds a second inverter, and
// station 9 has no identity. silentNumbers keeps 9 from ever replying, so a full scan should
// report 1 and 5 and nothing else.
VirtualDrive::Config busConfig()
{
    VirtualDrive::Config c = TransferRig::driveConfig();
    c.number = 1;
    // QRC5E shares its type code with QRC5: the scan must ask 0099 at number 5 to tell them apart.
    c.stations = {{5, QStringLiteral("QRC5E"), QStringLiteral("V120"), QStringLiteral("-2037")}, {9, {}, {}, {}}};
    c.silentNumbers = {9};
    return c;
}

// 19200 bps with even parity, the same line the CLI rows pass as --baud and --parity.
LineSettings line19200()
{
    LineSettings s;
    s.baud = 19200;
    s.parity = LineSettings::Parity::Even;
    return s;
}

QString catalogue()
{
    return builtDataDir() + QStringLiteral("/dat/Inverter.ini");
}

// Hits are compared as their hitLine text, so a mismatch prints readable lines.
QStringList linesOf(const QList<BusScan::Hit> &hits)
{
    QStringList lines;
    for (const BusScan::Hit &h : hits)
        lines << BusScan::hitLine(h);
    return lines;
}

// Expected lines in scan order, lowest number first. A run over both protocols gives the MORVANE
// hits before the MODBUS ones.
const QStringList kMorvaneHits = {QStringLiteral("id=1 type=QRA1 form=-2004 cpu=V030 protocol=morvane"),
                                  QStringLiteral("id=5 type=QRC5E form=-2037 cpu=V120 protocol=morvane")};
const QStringList kModbusHits = {QStringLiteral("id=1 type=QRA1 form=-2004 cpu=V030 protocol=modbus"),
                                 QStringLiteral("id=5 type=QRC5E form=-2037 cpu=V120 protocol=modbus")};

} // namespace

class TestBusScan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void findsEveryDriveInBothProtocols();
    void stopsWhenAsked();
    void slowDriveAnswersLate();
    void closedPort();
    void jobBesideTheWindow();
    void cli_data();
    void cli();

private:
    std::unique_ptr<Transaction> transaction();

    SteadyClock m_clock;
    ParameterStore m_noTable;
    TtySerialLink m_link;
    std::unique_ptr<VirtualDrive> m_drive;
};

// Runs before every test. The port left open by the last test is closed and a fresh drive is
// started, so its request log, counters and queued delays begin empty.
void TestBusScan::init()
{
    m_link.close();
    m_drive = std::make_unique<VirtualDrive>(busConfig());
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
}

std::unique_ptr<Transaction> TestBusScan::transaction()
{
    auto t = std::make_unique<Transaction>(m_link, m_clock, m_noTable);
    // A 2 ms gap between frames keeps a scan of up to 127 numbers short.
    t->frameGapMs = 2;
    return t;
}

// The transaction starts in MODBUS at drive 17, and FB91 of drive 1 starts at 0. The end of the
// test can then show that the scan put both back after its own addressing and identity reads.
void TestBusScan::findsEveryDriveInBothProtocols()
{
    QVERIFY(m_link.open(m_drive->slavePath(), line19200()));
    const std::unique_ptr<Transaction> t = transaction();
    t->protocol = Frames::Protocol::Modbus;
    t->driveNumber = 17;
    QVERIFY(m_drive->setValue(QStringLiteral("FB91"), 0));
    BusScan scan(*t, catalogue());
    // Probes wait 30 ms; a drive that answered gets 300 ms for its identity reads.
    scan.timeoutMs = 30;
    scan.identifyTimeoutMs = 300;
    QList<int> asked;
    // Records every number asked, in order, for the counts below.
    scan.onProgress = [&](Frames::Protocol, int number, int, int) { asked << number; };
    const QList<BusScan::Hit> hits = scan.run();
    QCOMPARE(linesOf(hits), kMorvaneHits + kModbusHits);
    QCOMPARE(scan.lineError(), Frames::LineError::None);
    // 0..63 in MORVANE, 1..63 in MODBUS (0 is its broadcast).
    QCOMPARE(asked.size(), 64 + 63);
    // asked[0] is MORVANE number 0, and asked[64], the 65th entry, is MODBUS number 1.
    QCOMPARE(asked.first(), 0);
    QCOMPARE(asked.at(64), 1);
    // The silent drive was asked in both protocols and never answered.
    int toNine = 0;
    int accessWrites = 0;
    // Goes over the whole request log, counting requests to number 9 and writes of 743 into FB91
    // at number 1.
    for (const VirtualDrive::Seen &s : m_drive->requestLog()) {
        toNine += s.address == 9 ? 1 : 0;
        accessWrites += s.address == 1 && s.comNo == QLatin1String("FB91") && s.value == 743 ? 1 : 0;
    }
    // Two requests to 9 means one probe per protocol, so a silent number is not asked again.
    QCOMPARE(toNine, 2);
    // Opened for the identity reads, closed again as it was.
    QCOMPARE(accessWrites, 2);
    QCOMPARE(m_drive->value(QStringLiteral("FB91")).value_or(-1), 0);
    // The caller's addressing is back.
    QCOMPARE(t->protocol, Frames::Protocol::Modbus);
    QCOMPARE(t->driveNumber, 17);
    QVERIFY(!t->addressed);
}

void TestBusScan::stopsWhenAsked()
{
    QVERIFY(m_link.open(m_drive->slavePath(), line19200()));
    const std::unique_ptr<Transaction> t = transaction();
    BusScan scan(*t, catalogue());
    scan.timeoutMs = 30;
    bool stop = false;
    // onFound sets the flag that stopRequested reads, so the scan ends after its first hit. Only
    // drive 1 is reported, stopped() is true, and no request went beyond number 1.
    scan.onFound = [&stop](const BusScan::Hit &) { stop = true; };
    scan.stopRequested = [&stop] { return stop; };
    const QList<BusScan::Hit> hits = scan.run();
    QCOMPARE(linesOf(hits), kMorvaneHits.mid(0, 1));
    QVERIFY(scan.stopped());
    QVERIFY(m_drive->requestLog().last().address <= 1);
}

// A reply that misses the scan's short time-out is heard while the line
// settles; the drive is asked again with the longer time-out.
void TestBusScan::slowDriveAnswersLate()
{
    QVERIFY(m_link.open(m_drive->slavePath(), line19200()));
    const std::unique_ptr<Transaction> t = transaction();
    BusScan scan(*t, catalogue());
    // Only MORVANE numbers 0 and 1 are asked. The 45 ms delay misses the 30 ms probe but lands
    // well inside 300 ms, so the repeat at number 1 succeeds.
    scan.protocols = {Frames::Protocol::Morvane};
    scan.last = 1;
    scan.timeoutMs = 30;
    scan.identifyTimeoutMs = 300;
    m_drive->delayNextReply(45);
    QCOMPARE(linesOf(scan.run()), kMorvaneHits.mid(0, 1));
    QCOMPARE(t->counters().lateReplies, 1u);
    QCOMPARE(t->counters().timeouts, 2u); // number 0, and number 1 the first time
}

void TestBusScan::closedPort()
{
    // m_link was closed by init and is never opened here, so the scan starts on a closed port.
    const std::unique_ptr<Transaction> t = transaction();
    BusScan scan(*t, catalogue());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(scan.run().isEmpty());
    QCOMPARE(scan.lineError(), Frames::LineError::NotOpen);
    // NotOpen must come back within a second, not after a time-out for each number.
    QVERIFY(timer.elapsed() < 1000);
}

// The window's scan: hits arrive on this thread, and a stop ends the
// thread at once, with no finished() after it.
void TestBusScan::jobBesideTheWindow()
{
    BusScanJob job;
    BusScanJob::Setup setup;
    setup.port = m_drive->slavePath();
    setup.line = line19200();
    setup.frameGapMs = 2;
    setup.timeoutMs = 30;
    setup.identifyTimeoutMs = 300;
    setup.catalogueFile = catalogue();
    setup.protocols = {Frames::Protocol::Morvane};
    QSignalSpy found(&job, &BusScanJob::found);
    QSignalSpy finished(&job, &BusScanJob::finished);
    // The first run ends by itself, with one found signal per hit, the same hits and no failure
    // text.
    job.start(setup);
    QVERIFY(job.isRunning());
    QVERIFY(finished.wait(30000));
    QVERIFY(!job.isRunning());
    QCOMPARE(found.size(), 2);
    QCOMPARE(linesOf(job.hits()), kMorvaneHits);
    QVERIFY(job.failure().isEmpty());

    job.start(setup);
    // found already holds the first run's 2 signals, so the 3rd is the first hit of this run. stop
    // must return within 200 ms, and 100 ms later finished is still at the first run's 1.
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 3, 10000);
    QElapsedTimer timer;
    timer.start();
    job.stop();
    QVERIFY2(timer.elapsed() < 200, "a stop does not wait out the scan");
    QVERIFY(!job.isRunning());
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);

    // A port path that cannot be opened still ends in finished, with a failure text that starts
    // with that path.
    setup.port = QStringLiteral("/nonexistent/tty");
    job.start(setup);
    QVERIFY(finished.wait(10000));
    QVERIFY(job.failure().startsWith(setup.port));
}

// Each row gives scan options, the exit status and the hit lines expected on standard output. At
// 38400 bps the drive, set to 19200, hears nothing, so the scan prints no hit and exits with 2.
void TestBusScan::cli_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output");
    QTest::newRow("morvane") << QStringList{"--protocol", "morvane"} << 0 << kMorvaneHits;
    QTest::newRow("modbus") << QStringList{"--protocol", "modbus"} << 0 << kModbusHits;
    QTest::newRow("nobody at 38400 bps") << QStringList{"--protocol", "morvane", "--baud", "38400"} << 2 << QStringList();
}

void TestBusScan::cli()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    // The drive started by init is dropped; this test runs the drive as its own program on a link
    // path inside a temporary directory.
    m_drive.reset();
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("bus"));
    QProcess drive;
    // These arguments repeat busConfig: ids 1, 5 and 9, with 9 silent and 5 given its own type,
    // CPU and form.
    drive.start(builtDataDir() + QStringLiteral("/dxk740r-vdrive"),
                {QStringLiteral("--base"), builtDataDir(), QStringLiteral("--type"), QStringLiteral("QRA1"),
                 QStringLiteral("--cpu"), QStringLiteral("V030"), QStringLiteral("--form"), QStringLiteral("-2004"),
                 QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--parity"), QStringLiteral("even"),
                 QStringLiteral("--ids"), QStringLiteral("1,5,9"), QStringLiteral("--silent-id"), QStringLiteral("9"),
                 QStringLiteral("--station"), QStringLiteral("5=QRC5E(V120)-2037"), QStringLiteral("--link"), port});
    QVERIFY(drive.waitForReadyRead(10000));
    // The drive prints a line beginning with port= once it is ready; if it does not, its standard
    // error explains the failure.
    QVERIFY2(drive.readLine().startsWith("port="), drive.readAllStandardError().constData());
    QProcess cli;
    QStringList args{QStringLiteral("scan"), QStringLiteral("--base"), builtDataDir(), QStringLiteral("--port"), port,
                     QStringLiteral("--parity"), QStringLiteral("even"), QStringLiteral("--timeout"),
                     QStringLiteral("50")};
    // 19200 is added only when a row brings no --baud of its own, so that row's rate is not
    // overridden.
    if (!options.contains(QStringLiteral("--baud")))
        args << QStringLiteral("--baud") << QStringLiteral("19200");
    cli.start(builtDataDir() + QStringLiteral("/dxk740r-cli"), args + options);
    QVERIFY(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Empty parts are skipped, so the trailing newline adds no empty line.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), output);
    QCOMPARE(cli.exitCode(), status);
    // A failing scan must say why on standard error.
    if (status != 0)
        QVERIFY(!err.isEmpty());
    drive.terminate();
    QVERIFY(drive.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestBusScan)
#include "tst_busscan.moc"
