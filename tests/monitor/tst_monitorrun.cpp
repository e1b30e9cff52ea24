/*
 * Drives MonitorRun through its sweep, trigger, continuous-recording and error paths against
 * ScriptLine, a MonitorLine whose reads come from per-row word lists and advance a StepClock, so
 * sample pacing is checked in exact milliseconds without any real waiting. Each test builds a
 * RunSetup, mostly through setup(), and hooks lambdas to the run's signals or to its pump to
 * stall, stop or send a command mid-run. It then calls run() once and inspects points,
 * sampleTimes, slots and counters. The CSV format is checked through the static csvHeader/csvLine
 * helpers, through a recording file, and through a file written by a child copy of this program
 * that kills itself mid-run. The last two tests swap ScriptLine for a TransactionLine to a
 * TransferRig virtual drive.
 */
#include "base/clock.h"
#include "monitor/monitorrun.h"
#include "storefill.h"
#include "transferrig.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Monitoring;

namespace {

// Test clock: time moves only when a test or a scripted read adds to now, and sleeping advances it
// instead of blocking, so every run finishes at once with reproducible times.
class StepClock : public Clock
{
public:
    // Starts at 5000, not 0, yet the sweep test still sees sampleTimes begin at 0, so sample times
    // are counted from the run's start.
    qint64 now = 5000;
    qint64 nowMs() const override { return now; }
    void sleepMs(int ms) override { now += ms; }
};

// The drive's answers by script: each read takes readMs on the clock and
// takes the next scripted word of its row (the last one repeats); nothing
// is a failed read.
class ScriptLine : public MonitorLine
{
public:
    explicit ScriptLine(StepClock &clock) : m_clock(clock) {}
    int readMs = 10;
    // Keyed by row; as the tests use them, row 0 is FE00, 1 is FE03, 3 is FC91 and 4 is FC90,
    // following kLines order.
    QHash<int, QList<std::optional<qint64>>> words;
    // Every write is appended in call order; commandAfterSample compares the whole list.
    QList<DriveWrite> writes;

    std::optional<qint64> read(int row) override
    {
        m_clock.now += readMs;
        // operator[] inserts an empty list for an unscripted row, which then reads as 0 on every
        // call rather than failing.
        QList<std::optional<qint64>> &list = words[row];
        if (list.isEmpty())
            return 0;
        // takeFirst consumes entries until one is left, which is then returned forever: {1000,
        // 3000} reads 1000, 3000, 3000, and so on.
        return list.size() > 1 ? list.takeFirst() : list.first();
    }
    bool write(const QString &comNo, qint64 value) override
    {
        // Always reports success, so command tests never see a failed write.
        writes.append({comNo, value});
        return true;
    }

private:
    StepClock &m_clock;
};

// Item definitions that fillStore loads before each test; the expected results show FE00 words are
// hundredths (1000 draws as 10 and shows as "10.00") and FE03 words are signed tenths (0xFFFF is
// -0.1).
const QStringList kLines = {
    "FE00,0,0,I,Fe00,Hz,2,0,0,65535,0,0,#.##,100,,0,0",
    "FE03,0,0,I,Fe03,%,2,0,0,32767,0,-32768,#.#,10,,0,0",
    "FE01,0,0,I,Fe01,-,2,0,0,65535,0,0,#,1,,0,0",
    "FC91,0,0,I,Fc91,-,2,0,0,65535,0,0,#,1,,0,0",
    "FC90,0,0,I,Fc90,-,2,0,0,65535,0,0,#,1,,0,0",
};

// Wraps plain integers as present words; a failed read has to be scripted by hand as an empty
// optional, as errorPath does.
QList<std::optional<qint64>> words(std::initializer_list<qint64> list)
{
    QList<std::optional<qint64>> out;
    for (qint64 w : list)
        out << w;
    return out;
}

// Keeps only the y values so draws compare as plain lists; x is checked separately where it
// matters.
QList<double> ys(const QList<QPointF> &points)
{
    QList<double> out;
    for (const QPointF &p : points)
        out << p.y();
    return out;
}

} // namespace

// A run on a clock the test steps, against a scripted line; then a sweep
// against the virtual drive.
class TestMonitorRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void sweepPacesAndDraws();
    void errorPath_data();
    void errorPath();
    void trigger_data();
    void trigger();
    void stopWhileWaiting();
    void alarmAndTrip();
    void commandAfterSample();
    void csvLayout_data();
    void csvLayout();
    void continuousRecording();
    void killedRecordingStaysReadable();
    void sweepAgainstVirtualDrive();
    void tripEndsRunAgainstVirtualDrive();

private:
    RunSetup setup(RunMode mode, int points) const;

    ParameterStore m_store;
    StepClock m_clock;
};

// QtTest calls init before every test function, so each one refills the store and puts the clock
// back at 5000, whatever the previous test advanced it to.
void TestMonitorRun::init()
{
    fillStore(m_store, kLines);
    m_clock.now = 5000;
}

// Common run with only channel 0 bound to FE00. A run of N points draws N + 1 samples in slots 0
// to N, so Sweep with 4 gives five points and lastSlot 4.
RunSetup TestMonitorRun::setup(RunMode mode, int points) const
{
    RunSetup s;
    s.mode = mode;
    s.points = points;
    s.timeBaseS = 0.5; // 100 ms per sample
    s.channels[0].used = true;
    s.channels[0].source = bindItem(QStringLiteral("FE00"), m_store);
    s.channels[0].name = QStringLiteral("Output frequency");
    return s;
}

// Channel 0 reads 10 to 50; channel 1 reads -0.1 every time and draws -0.1 × 2 + 50 = 49.8, so
// multi scales the value before offset is added.
void TestMonitorRun::sweepPacesAndDraws()
{
    ScriptLine line(m_clock);
    line.words[0] = words({1000, 2000, 3000, 4000, 5000});
    line.words[1] = words({0xFFFF}); // -0.1 signed
    RunSetup s = setup(RunMode::Sweep, 4);
    s.channels[1].used = true;
    s.channels[1].source = bindItem(QStringLiteral("FE03"), m_store);
    s.channels[1].multi = 2.0;
    s.channels[1].offset = 50;
    QStringList shown;
    // A stall after slot 1 makes slot 2 late, and must not shift the later ones.
    bool stalled = false;
    MonitorRun run(line, m_clock);
    // pump runs inside the run loop; adding 130 ms once, after slot 1 has been shown, acts as a
    // slow host between samples.
    run.pump = [&] {
        if (shown.size() == 2 && !stalled) {
            stalled = true;
            m_clock.now += 130;
        }
    };
    // Only channel 0's text is collected, formatted with FE00's "#.##".
    connect(&run, &MonitorRun::valueShown, this, [&](int ch, const QString &t) {
        if (ch == 0)
            shown << t;
    });
    QVERIFY(run.run(s));
    QCOMPARE(run.lastSlot(), 4);
    QCOMPARE(ys(run.points(0)), (QList<double>{10, 20, 30, 40, 50}));
    // x is the slot number, so the fifth point sits at x = 4.
    QCOMPARE(run.points(0).last().x(), 4.0);
    QCOMPARE(ys(run.points(1)), (QList<double>{49.8, 49.8, 49.8, 49.8, 49.8}));
    QCOMPARE(shown, (QStringList{"10.00", "20.00", "30.00", "40.00", "50.00"}));
    // Deadlines from the start: slot 3 is back on time.
    const QList<qint64> times = run.sampleTimes().mid(0, 5);
    QCOMPARE(times[0], 0);
    QCOMPARE(times[1], 100);
    // Slot 2 is taken after the stall and is only required to be past its 200 ms deadline.
    QVERIFY(times[2] > 200);
    QCOMPARE(times[3], 300);
    QCOMPARE(times[4], 400);
    QCOMPARE(run.errors(), 0);
}

// Four samples (Sweep of 3) read 1000 to 4000 and draw 10 to 40, except at the listed indexes
// where the read fails. A failed sample repeats the last drawn point, or draws 0 with zeroOnError.
// With failures at 1 and 2, both repeat the 10 of sample 0, and a failure at sample 0 draws 0
// because there is no earlier point.
void TestMonitorRun::errorPath_data()
{
    QTest::addColumn<QList<int>>("failing");  // sample indexes whose read fails
    QTest::addColumn<bool>("zeroOnError");
    QTest::addColumn<QList<double>>("drawn");
    QTest::addColumn<int>("errors");

    QTest::newRow("none") << QList<int>{} << false << QList<double>{10, 20, 30, 40} << 0;
    QTest::newRow("repeats the previous point") << QList<int>{2} << false << QList<double>{10, 20, 20, 40} << 1;
    QTest::newRow("twice in a row") << QList<int>{1, 2} << false << QList<double>{10, 10, 10, 40} << 2;
    QTest::newRow("zero when the option says so") << QList<int>{2} << true << QList<double>{10, 20, 0, 40} << 1;
    QTest::newRow("first sample has nothing to repeat") << QList<int>{0} << false << QList<double>{0, 20, 30, 40} << 1;
}

void TestMonitorRun::errorPath()
{
    QFETCH(QList<int>, failing);
    QFETCH(bool, zeroOnError);
    ScriptLine line(m_clock);
    // One entry per sample, with an empty optional at failing indexes, so the repeat-last rule of
    // ScriptLine never applies here.
    QList<std::optional<qint64>> script;
    for (int i = 0; i < 4; ++i)
        script << (failing.contains(i) ? std::optional<qint64>() : std::optional<qint64>((i + 1) * 1000));
    line.words[0] = script;
    RunSetup s = setup(RunMode::Sweep, 3);
    s.zeroOnError = zeroOnError;
    MonitorRun run(line, m_clock);
    QStringList shown;
    int lastErrors = -1;
    // Collects every channel's text; only channel 0 is used, so shown[i] is sample i.
    connect(&run, &MonitorRun::valueShown, this, [&](int, const QString &t) { shown << t; });
    connect(&run, &MonitorRun::errorsChanged, this, [&](int n) { lastErrors = n; });
    QVERIFY(run.run(s));
    QTEST(ys(run.points(0)), "drawn");
    QTEST(run.errors(), "errors");
    // Because lastErrors starts at -1, the "none" row passes only if errorsChanged is emitted even
    // when no read fails.
    QCOMPARE(lastErrors, run.errors());
    for (int i : failing)
        QCOMPARE(shown[i], QStringLiteral("Err."));
}

// Values are hundredths, and the trigger fires on an upward crossing of 50: the opening 6000 is
// already above and does not fire, 4000 drops below, and 5500 then crosses.
void TestMonitorRun::trigger_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<QList<qint64>>("values"); // hundredths
    // ring is delayPercent of N = 4: 0, 2 or 4. With delay 100 the five waiting samples 60, 70,
    // 40, 30, 20 keep only the newest four, so 60 is dropped and the draw is 70, 40, 30, 20, then
    // 0.01 after the trigger.
    QTest::addColumn<int>("ring");
    QTest::addColumn<QList<double>>("drawn");

    // Up at 50; N = 4. The firing sample (55) itself is not drawn.
    QTest::newRow("delay 0: nothing kept") << 0 << QList<qint64>{6000, 4000, 5500, 1, 2, 3, 4, 5} << 0
                                           << QList<double>{0.01, 0.02, 0.03, 0.04, 0.05};
    // 50 % of 4: two samples kept before the trigger.
    QTest::newRow("delay 50") << 50 << QList<qint64>{6000, 4000, 3000, 5500, 1, 2, 3} << 2
                              << QList<double>{40, 30, 0.01, 0.02, 0.03};
    // 100 %: N samples kept, one slot after the trigger.
    QTest::newRow("delay 100") << 100 << QList<qint64>{6000, 7000, 4000, 3000, 2000, 5500, 1} << 4
                               << QList<double>{70, 40, 30, 20, 0.01};
}

// Every row must end with slots 0 to 4 filled: kept samples first, then post-trigger ones, with x
// equal to the index.
void TestMonitorRun::trigger()
{
    QFETCH(int, delay);
    QFETCH(QList<qint64>, values);
    ScriptLine line(m_clock);
    for (qint64 v : values)
        line.words[0] << v;
    RunSetup s = setup(RunMode::Trigger, 4);
    s.level = 50;
    s.slope = Slope::Up;
    s.delayPercent = delay;
    MonitorRun run(line, m_clock);
    QList<bool> waiting;
    int triggeredAt = -1;
    // waitingForTrigger goes true once when waiting starts and false once when it fires; any extra
    // emission fails the list compare.
    connect(&run, &MonitorRun::waitingForTrigger, this, [&](bool w) { waiting << w; });
    // triggered carries the ring count, which is also the slot of the first sample after the
    // trigger.
    connect(&run, &MonitorRun::triggered, this, [&](int r) { triggeredAt = r; });
    QVERIFY(run.run(s));
    QTEST(run.ringCount(), "ring");
    QCOMPARE(triggeredAt, run.ringCount());
    QCOMPARE(waiting, (QList<bool>{true, false}));
    QTEST(ys(run.points(0)), "drawn");
    QCOMPARE(run.lastSlot(), 4);
    for (int x = 0; x < run.points(0).size(); ++x)
        QCOMPARE(run.points(0)[x].x(), double(x));
    // Times after the trigger restart at 0; those before count from the start of waiting.
    QCOMPARE(run.sampleTimes()[run.ringCount()], 0);
    // With delay 0 no kept sample precedes slot 0.
    if (run.ringCount() > 0)
        QVERIFY(run.sampleTimes()[run.ringCount() - 1] > 0);
}

// Channel 0 stays at 10, below the level of 50, so only requestStop from the pump ends the wait,
// and run() still returns true.
void TestMonitorRun::stopWhileWaiting()
{
    ScriptLine line(m_clock);
    line.words[0] = words({1000}); // never crosses 50
    RunSetup s = setup(RunMode::Trigger, 100);
    s.level = 50;
    s.delayPercent = 50;
    MonitorRun run(line, m_clock);
    int reads = 0;
    // Only channel 0 is used, so valueShown fires once per sample and reads counts samples.
    connect(&run, &MonitorRun::valueShown, this, [&] { ++reads; });
    run.pump = [&] {
        if (reads == 3)
            run.requestStop();
    };
    QVERIFY(run.run(s));
    // Three samples waited, then at most one more after the trigger's place.
    QVERIFY(reads <= 4);
    // delayPercent 50 of 100 would keep 50 samples, but the stop after three reads leaves 2 in the
    // ring.
    QCOMPARE(run.ringCount(), 2);
    QCOMPARE(run.lastSlot(), run.ringCount());
}

// The alarm word 0b1010 has bits 1 and 3 set and shows as "a1,a3,", each name followed by a comma,
// while 0 shows as an empty string. Trip word 16 is at index 2 of tripCodes and shows
// tripNames[2]. The zero codes before it emit no tripText.
void TestMonitorRun::alarmAndTrip()
{
    ScriptLine line(m_clock);
    line.words[3] = words({0, 0b1010, 0b1010});
    line.words[4] = words({0, 0, 16, 0});
    RunSetup s = setup(RunMode::Sweep, 10);
    s.alarm = bindComNo(QStringLiteral("FC91"), m_store);
    s.trip = bindComNo(QStringLiteral("FC90"), m_store);
    s.alarmNames = {"a0", "a1", "a2", "a3"};
    s.tripCodes = {0, 13, 16};
    s.tripNames = {"none", "OL1", "OH"};
    // Lets the trip finish the run early, at slot 2 of 10.
    s.tripEndsRun = true;
    MonitorRun run(line, m_clock);
    QStringList alarms;
    QStringList trips;
    connect(&run, &MonitorRun::alarmText, this, [&](const QString &t) { alarms << t; });
    connect(&run, &MonitorRun::tripText, this, [&](const QString &t) { trips << t; });
    QVERIFY(run.run(s));
    QCOMPARE(alarms.mid(0, 3), (QStringList{"", "a1,a3,", "a1,a3,"}));
    QCOMPARE(trips, QStringList{"OH"});
    QVERIFY(run.tripped());
    // Ended after the sample that saw the trip.
    QCOMPARE(run.lastSlot(), 2);
}

// The second sample's valueShown asks for Run; the unscripted row reads 0 throughout, and the
// command becomes exactly these three writes in this order.
void TestMonitorRun::commandAfterSample()
{
    ScriptLine line(m_clock);
    RunSetup s = setup(RunMode::Sweep, 3);
    MonitorRun run(line, m_clock);
    int reads = 0;
    connect(&run, &MonitorRun::valueShown, this, [&] {
        if (++reads == 2)
            run.requestCommand(DriveCommand::Run);
    });
    QVERIFY(run.run(s));
    // Compared as a whole list, so any extra or reordered write fails.
    const QList<DriveWrite> expect = {{"FA10", 1}, {"FA11", 25 * 256 + 1}, {"FA10", 0}};
    QCOMPARE(line.writes, expect);
}

// Five header lines, then one data line with the time and all ten channel values, used or not;
// unused channels are named "-". With decimalComma the separator becomes ';' and values drop the
// fixed six decimals, so 12.5 becomes "12,5" and 0 becomes "0".
void TestMonitorRun::csvLayout_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("point") << false
                           << QStringList{"QRA1-2004", "120(min)", "10(s/point)",
                                          "Time(ms),Output frequency,-,-,-,-,-,-,-,-,-",
                                          " ,(CH1),(CH2),(CH3),(CH4),(CH5),(CH6),(CH7),(CH8),(CH9),(CH10)",
                                          "10000,12.500000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
                                          "0.000000,0.000000,-0.100000"};
    QTest::newRow("comma") << true
                           << QStringList{"QRA1-2004", "120(min)", "10(s/point)",
                                          "Time(ms);Output frequency;-;-;-;-;-;-;-;-;-",
                                          " ;(CH1);(CH2);(CH3);(CH4);(CH5);(CH6);(CH7);(CH8);(CH9);(CH10)",
                                          "10000;12,5;0;0;0;0;0;0;0;0;-0,1"};
}

// csvHeader and csvLine are static, so the layout is checked without a line or a run.
void TestMonitorRun::csvLayout()
{
    QFETCH(bool, comma);
    QFETCH(QStringList, expected);
    RunSetup s = setup(RunMode::Continuous, 10);
    s.decimalComma = comma;
    s.csvTitle = QStringLiteral("QRA1-2004");
    s.csvFirstField = QStringLiteral("Time(ms)");
    QStringList lines = MonitorRun::csvHeader(s);
    // Value-initialized to zeros; indexes 0 and 9 get values so both ends of the row are checked.
    std::array<double, ChannelCount> v{};
    v[0] = 12.5;
    v[9] = -0.1;
    lines << MonitorRun::csvLine(10000, v, comma);
    QCOMPARE(lines, expected);
}

// Samples every 10 s for 60 s, writing each sample to the CSV but drawing only every second one.
// Reads are 10, 30, 50, 70, then 70 repeated, and the file gets 5 header lines plus 7 samples from
// 0 to 60000 ms.
void TestMonitorRun::continuousRecording()
{
    QTemporaryDir dir;
    ScriptLine line(m_clock);
    line.words[0] = words({1000, 3000, 5000, 7000});
    RunSetup s = setup(RunMode::Continuous, 10);
    s.recordMs = 60000;
    s.sampleMs = 10000;
    s.decimation = 2;
    s.csvPath = dir.filePath(QStringLiteral("rec.csv"));
    s.csvTitle = QStringLiteral("QRA1-2004");
    MonitorRun run(line, m_clock);
    QVERIFY(run.run(s));
    QFile f(s.csvPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // 0, 10, ... 60 s are written; the sample past the minute ends the run unwritten.
    QCOMPARE(lines.size(), 5 + 7);
    QVERIFY(lines[5].startsWith(QLatin1String("0,10.000000,")));
    QVERIFY(lines[6].startsWith(QLatin1String("10000,30.000000,")));
    QVERIFY(lines.last().startsWith(QLatin1String("60000,70.000000,")));
    // Every second sample is drawn, as the mean of it and the one before.
    QCOMPARE(ys(run.points(0)).mid(0, 3), (QList<double>{20, 60, 70}));
}

namespace {
// Set only in the child's environment; its value is the CSV path, and main then records instead of
// running the tests.
const char *ChildVar = "DXK_MONITOR_RECORDING_CHILD";

// The child: records until its fourth sample is written, then is killed.
int recordAndDie(const QString &path)
{
    // Builds its own store, clock and line, since the child process never runs init().
    ParameterStore store;
    fillStore(store, kLines);
    StepClock clock;
    ScriptLine line(clock);
    line.words[0] = words({1000, 2000, 3000, 4000, 5000, 6000});
    RunSetup s;
    s.mode = RunMode::Continuous;
    s.points = 10;
    s.channels[0].used = true;
    s.channels[0].source = bindItem(QStringLiteral("FE00"), store);
    s.csvPath = path;
    MonitorRun run(line, clock);
    int samples = 0;
    // SIGKILL cannot be caught, so the process dies inside the fifth sample's handler with no
    // cleanup, and run() does not return; whatever the file holds must already have been written.
    QObject::connect(&run, &MonitorRun::valueShown, [&] {
        if (++samples == 5)
            ::kill(::getpid(), SIGKILL);
    });
    run.run(s);
    return 0;
}
} // namespace

// Runs this same binary as a child with ChildVar set, so the recording can be killed without
// taking down the test runner.
void TestMonitorRun::killedRecordingStaysReadable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.csv"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ChildVar), path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    // SIGKILL shows up as a crash exit, showing the child did not end normally.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // The file must end on a complete line, with no half-written sample.
    QVERIFY(all.endsWith('\n'));
    // split yields an empty last element after the final newline, hence size - 1: 5 header lines
    // and 4 sample lines.
    const QList<QByteArray> lines = all.split('\n');
    // Header, and the four samples before the fifth read.
    QCOMPARE(lines.size() - 1, 5 + 4);
    for (int i = 5; i < 9; ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        // Time plus ten channels, unused ones included.
        QCOMPARE(fields.size(), 11);
        QCOMPARE(fields[1].toDouble(), double(i - 4) * 10);
    }
}

// Starts the virtual drive and opens its port; a start failure is logged with its reason, and any
// nonzero openPort result also counts as failure.
static bool startDrive(TransferRig &rig)
{
    QString why;
    if (!rig.start(false, TransferRig::driveConfig(), &why)) {
        qWarning("virtual drive: %s", qPrintable(why));
        return false;
    }
    return rig.comm->openPort() == 0;
}

// A real sweep over the transaction layer, paced by rig.clock instead of m_clock. The drive is set
// running at 60 Hz first, so the output frequency climbs while the run reads it. Twelve points
// give 13 samples.
void TestMonitorRun::sweepAgainstVirtualDrive()
{
    TransferRig rig;
    QVERIFY(startDrive(rig));
    TransactionLine line(rig.comm->transaction());
    // Run, as the monitor's command does it outside a run.
    QVERIFY(line.write(QStringLiteral("FA01"), 6000)); // 60 Hz
    // The Run command's writes as issued outside a run; each one must succeed.
    for (const DriveWrite &w : idleCommandWrites(20, DriveCommand::Run))
        QVERIFY(line.write(w.comNo, w.value));
    RunSetup s;
    s.mode = RunMode::Sweep;
    s.points = 12;
    s.timeBaseS = 0.5;
    s.channels[0].used = true;
    s.channels[0].source = bindItem(QStringLiteral("FE00"), rig.env.store);
    s.channels[1].used = true;
    s.channels[1].source = bindItem(QStringLiteral("FE01-1"), rig.env.store); // running
    MonitorRun run(line, rig.clock);
    QVERIFY(run.run(s));
    QCOMPARE(run.errors(), 0);
    const QList<double> hz = ys(run.points(0));
    QCOMPARE(hz.size(), 13);
    // The motor accelerates: every sample at least the one before, and moving.
    for (int i = 1; i < hz.size(); ++i)
        QVERIFY2(hz[i] >= hz[i - 1], qPrintable(QStringLiteral("slot %1").arg(i)));
    QVERIFY(hz.last() > hz.first());
    QCOMPARE(ys(run.points(1)).last(), 15.0);
}

// From valueShown, the drive gets alarm word 0b1000 after sample 3 and trip code 16 after sample
// 6. Each is therefore set between a slot's channel read and its alarm and trip polls. Bit 3 shows
// as "a3,", and code 16 sits at index 1 of tripCodes, naming "OH Overheat".
void TestMonitorRun::tripEndsRunAgainstVirtualDrive()
{
    TransferRig rig;
    QVERIFY(startDrive(rig));
    TransactionLine line(rig.comm->transaction());
    RunSetup s;
    s.mode = RunMode::Sweep;
    s.points = 50;
    s.timeBaseS = 0.1;
    s.channels[0].used = true;
    s.channels[0].source = bindItem(QStringLiteral("FE00"), rig.env.store);
    s.alarm = bindComNo(QStringLiteral("FC91"), rig.env.store);
    s.alarmNames = {"a0", "a1", "a2", "a3"};
    s.trip = bindComNo(QStringLiteral("FC90"), rig.env.store);
    s.tripCodes = {0, 16};
    s.tripNames = {"-", "OH Overheat"};
    s.tripEndsRun = true;
    MonitorRun run(line, rig.clock);
    QStringList alarms;
    QStringList trips;
    int samples = 0;
    connect(&run, &MonitorRun::alarmText, this, [&](const QString &t) { alarms << t; });
    connect(&run, &MonitorRun::tripText, this, [&](const QString &t) { trips << t; });
    connect(&run, &MonitorRun::valueShown, this, [&] {
        if (++samples == 3)
            rig.drive->setAlarm(0b1000);
        else if (samples == 6)
            rig.drive->setTrip(16);
    });
    QVERIFY(run.run(s));
    QVERIFY(run.tripped());
    QCOMPARE(trips, QStringList{"OH Overheat"});
    QVERIFY(alarms.contains(QStringLiteral("a3,")));
    // Set after slot 5's channel read, seen by its trip poll: slot 5 is the last.
    QCOMPARE(run.lastSlot(), 5);
    rig.drive->clearTrip();
}

// A custom main instead of QTEST_MAIN, so that with ChildVar set the process becomes the recording
// child before any QCoreApplication or test object exists.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVar))
        return recordAndDie(qEnvironmentVariable(ChildVar));
    QCoreApplication app(argc, argv);
    TestMonitorRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitorrun.moc"
