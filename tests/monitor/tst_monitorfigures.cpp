/*
 * Table-driven Qt tests for the monitor's calculations that need no drawn chart: level triggering,
 * sweep and continuous sizing, binding of store items and bits to channels, unit conversion and
 * formatting, the figures read back from a drawn line, the run/stop gate, drive command words,
 * chart scrolling and zoom, trigger marker pixels and item lookup. Each _data slot adds rows that
 * the slot of the same name reads with QFETCH, and QTEST compares a result with the named column
 * of the current row. The slots share no state; bitItems and words each build a fresh
 * ParameterStore from kLines through fillStore.
 */
#include "monitor/chartrange.h"
#include "monitor/monitorsetup.h"
#include "monitor/runstop.h"
#include "monitor/sampling.h"
#include "storefill.h"

#include <QTest>

using namespace Monitoring;

// The figures of a run that need no line: trigger, sweep size and pace,
// continuous figures, item binding, the value shown, the run/stop rule.
class TestMonitorFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trigger_data();
    void trigger();
    void sweepFigures_data();
    void sweepFigures();
    void continuous_data();
    void continuous();
    void bitItems_data();
    void bitItems();
    void words_data();
    void words();
    void display_data();
    void display();
    void drawnFigures_data();
    void drawnFigures();
    void runStopGate_data();
    void runStopGate();
    // commandWords, chartFollowsNewest and triggerMarker have no _data slot; their cases are
    // written inline.
    void commandWords();
    void chartFollowsNewest();
    void chartZoom_data();
    void chartZoom();
    void triggerMarker();
    void itemLookup_data();
    void itemLookup();
};

// Slope 0 is up, 1 down and 2 both, as the row names use them. The rows expect that a crossing
// needs a value strictly on the other side of the level first, and that values equal to the level
// neither arm nor fire: 40, 50, 50, 51 fires only at 51, index 3.
void TestMonitorFigures::trigger_data()
{
    QTest::addColumn<int>("slope");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("multi");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("fires"); // index of the firing value, -1: never

    // 60 is already above 50 and arms nothing; 40 goes below, and 55 crosses back up at index 2.
    QTest::newRow("up: 60 40 55 fires on 55") << 0 << 50 << 1.0 << 0 << QList<double>{60, 40, 55} << 2;
    // 50 sits on the level, so it is not below it, and 60 never fires.
    QTest::newRow("up: 50 60 needs a value below first") << 0 << 50 << 1.0 << 0 << QList<double>{50, 60} << -1;
    QTest::newRow("up: 40 60") << 0 << 50 << 1.0 << 0 << QList<double>{40, 60} << 1;
    QTest::newRow("up: level values change nothing") << 0 << 50 << 1.0 << 0 << QList<double>{40, 50, 50, 51} << 3;
    QTest::newRow("up ignores falling") << 0 << 50 << 1.0 << 0 << QList<double>{60, 40, 30} << -1;
    QTest::newRow("down: 40 60 45") << 1 << 50 << 1.0 << 0 << QList<double>{40, 60, 45} << 2;
    QTest::newRow("down: 50 40 never") << 1 << 50 << 1.0 << 0 << QList<double>{50, 40} << -1;
    QTest::newRow("down ignores rising") << 1 << 50 << 1.0 << 0 << QList<double>{40, 60} << -1;
    QTest::newRow("both: rising") << 2 << 50 << 1.0 << 0 << QList<double>{40, 60} << 1;
    QTest::newRow("both: falling") << 2 << 50 << 1.0 << 0 << QList<double>{60, 40} << 1;
    QTest::newRow("both: first value fires nothing") << 2 << 50 << 1.0 << 0 << QList<double>{60} << -1;
    // Compared in chart units: 24.9 * 2 + 1 = 50.8 is above 50.
    QTest::newRow("multiplier and offset") << 0 << 50 << 2.0 << 1 << QList<double>{20, 24.9} << 1;
    // 20 * 2 = 40, then 25 * 2 = 50: reaching the level exactly is not above it.
    QTest::newRow("exactly on the level after scaling") << 0 << 50 << 2.0 << 0 << QList<double>{20, 25} << -1;
    // 0.1 * 3 is 0.30000000000000004 in binary: still on the level.
    QTest::newRow("fixed point keeps the level exact") << 0 << 3 << 10.0 << 0 << QList<double>{0.2, 0.1 * 3} << -1;
}

// All values go through one LevelTrigger, so each test() call sees the state left by the earlier
// ones. The loop stops at the first value that fires, so later values are never tested; fired
// stays -1 when none fires.
void TestMonitorFigures::trigger()
{
    QFETCH(int, slope);
    QFETCH(int, level);
    QFETCH(double, multi);
    QFETCH(int, offset);
    QFETCH(QList<double>, values);
    QFETCH(int, fires);
    LevelTrigger t(Slope(slope), level, multi, offset);
    int fired = -1;
    for (int i = 0; i < values.size() && fired < 0; ++i)
        if (t.test(values[i]))
            fired = i;
    QCOMPARE(fired, fires);
}

// The rows fit points = recPoints / k rounded down (1250 / 3 = 416), minRead = the next multiple
// of 50 strictly above avgRead + margin (67 gives 100, 100 gives 150, 0 gives 50), and minTimeBase
// = minRead * k * 5 (100 * 4 * 5 = 2000).
void TestMonitorFigures::sweepFigures_data()
{
    QTest::addColumn<int>("recPoints");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("avgRead");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("minRead");
    QTest::addColumn<int>("minTimeBase");

    // Two channels with alarm and trip.
    QTest::newRow("k 4 of 3000") << 3000 << 4 << 17 << 50 << 750 << 100 << 2000;
    QTest::newRow("k 2, 17 ms read") << 3000 << 2 << 17 << 50 << 1500 << 100 << 1000;
    // 50 + 50 = 100 is already on a 50 step and still moves up to 150.
    QTest::newRow("on a 50 ms step") << 10000 << 10 << 50 << 50 << 1000 << 150 << 7500;
    QTest::newRow("no margin") << 1250 << 3 << 0 << 0 << 416 << 50 << 750;
    // k = 0 gives 0 points and a 0 time base, while minRead does not depend on k.
    QTest::newRow("nothing polled") << 3000 << 0 << 17 << 50 << 0 << 100 << 0;
}

// minRead is computed once and fed to minTimeBaseMs, so an error in minReadTime fails both of the
// last two checks.
void TestMonitorFigures::sweepFigures()
{
    QFETCH(int, recPoints);
    QFETCH(int, k);
    QFETCH(int, avgRead);
    QFETCH(int, margin);
    QTEST(sweepPoints(recPoints, k), "points");
    const int minRead = minReadTime(avgRead, margin);
    QTEST(minRead, "minRead");
    QTEST(minTimeBaseMs(minRead, k), "minTimeBase");
}

// The rows fit n = minutes * 60 / seconds (120 * 60 / 10 = 720), size = (110 * n - 17930) / 1000
// with 1 as the least (720 gives 61), d = the smallest whole number with minutes * n < 50 * d *
// sweep, and timeBase = seconds * 5 * d (10 * 5 * 2 = 100).
void TestMonitorFigures::continuous_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("sweep");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("timeBase");

    // 120 * 720 = 86400 must be below 5 * 10 * d * 1500: d = 2.
    QTest::newRow("defaults, two channels") << 120 << 10 << 1500 << 720 << 61 << 2 << 100;
    // 86400 < 50 * d * 3000 already for d = 1.
    QTest::newRow("one channel") << 120 << 10 << 3000 << 720 << 61 << 1 << 50;
    // Exactly equal is not greater: 30 * 180 = 5400 = 50 * 1 * 108.
    QTest::newRow("equal needs one more") << 30 << 10 << 108 << 180 << 1 << 2 << 100;
    // 110 * 6 - 17930 < 0: shown as 1.
    QTest::newRow("short recording") << 30 << 300 << 3000 << 6 << 1 << 1 << 1500;
    // 1440 * 8640 = 12441600, and 12441600 / (50 * 1000) = 248.8, so d = 249 and timeBase = 10 * 5
    // * 249 = 12450; size = (110 * 8640 - 17930) / 1000 = 932.
    QTest::newRow("longest, finest") << 1440 << 10 << 1000 << 8640 << 932 << 249 << 12450;
}

void TestMonitorFigures::continuous()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, sweep);
    const ContinuousFigures f = continuousFigures(minutes, seconds, sweep);
    QTEST(f.points, "n");
    QTEST(f.sizeFigure, "size");
    QTEST(f.decimation, "d");
    QTEST(f.timeBaseS, "timeBase");
}

namespace {
// FE01: 16-bit status word; FE03 signed with two decimals; FE10 32-bit signed;
// FE11 32-bit unsigned; FE04 one decimal.
const QStringList kLines = {
    "FE01,0,0,I,Fe01,-,2,0,0,65535,0,0,#,1,,0,0",
    "FE03,0,0,I,Fe03,%,2,0,0,32767,0,-32768,#.##,100,,0,0",
    "FE04,0,0,I,Fe04,%,2,0,0,65535,0,0,#.#,10,,0,0",
    "FE10,0,0,I,Fe10,-,4,0,0,99999,0,-99999,#,1,,0,0",
    "FE11,0,0,I,Fe11,-,4,0,0,99999,0,0,#.###,1000,,0,0",
};
} // namespace

// A key with a dash binds one bit of the item before the dash, and a leading zero in the bit
// number is accepted. A set bit reads as 15, the value passed to physicalValue in bitItems, and a
// clear bit reads as 0. A key without a dash gives bit -1 and returns the word itself.
void TestMonitorFigures::bitItems_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("word");
    QTest::addColumn<int>("bit");
    QTest::addColumn<double>("physical");

    QTest::newRow("FE01-3 set") << "FE01-3" << qint64(8) << 3 << 15.0;
    // 0xFFF7 has every bit set except bit 3, so neighbouring bits must not leak into the result.
    QTest::newRow("FE01-3 clear") << "FE01-3" << qint64(0xFFF7) << 3 << 0.0;
    // 0x000C sets bits 2 and 3; only bit 3 is read.
    QTest::newRow("FE01-03 set") << "FE01-03" << qint64(0x000C) << 3 << 15.0;
    QTest::newRow("FE01-0 is the lowest bit") << "FE01-0" << qint64(1) << 0 << 15.0;
    QTest::newRow("FE01-12") << "FE01-12" << qint64(0x1000) << 12 << 15.0;
    QTest::newRow("FE01-12 clear") << "FE01-12" << qint64(0x0FFF) << 12 << 0.0;
    // Bit 15, the top bit of the 16-bit word, still reads as set.
    QTest::newRow("FE01-15 of a signed view") << "FE01-15" << qint64(0x8000) << 15 << 15.0;
    QTest::newRow("whole word") << "FE01" << qint64(8) << -1 << 8.0;
}

// Every key in the rows names FE01, the first line of kLines, so the row is 0 whatever the bit.
void TestMonitorFigures::bitItems()
{
    QFETCH(QString, key);
    QFETCH(qint64, word);
    ParameterStore store;
    fillStore(store, kLines);
    const ChannelSource s = bindItem(key, store);
    QCOMPARE(s.row, 0);
    QTEST(s.bit, "bit");
    QTEST(physicalValue(word, s, 15), "physical");
}

// The width and sign come from the item's line in kLines. 0xFFFF is -1 as FE03 (signed, two
// decimals), giving -0.01, and 65535 as FE04 (unsigned, one decimal), giving 6553.5.
void TestMonitorFigures::words_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("word");
    QTest::addColumn<double>("physical");

    QTest::newRow("signed 16-bit -1") << "FE03" << qint64(0xFFFF) << -0.01;
    QTest::newRow("unsigned 16-bit 65535") << "FE04" << qint64(0xFFFF) << 6553.5;
    // As a 16-bit item, 0x10005 keeps only its low word, 5, which shows as 0.5.
    QTest::newRow("16-bit keeps the low word") << "FE04" << qint64(0x10005) << 0.5;
    QTest::newRow("signed 32-bit") << "FE10" << qint64(0xFFFFFFFE) << -2.0;
    // 0xFFFFFFFF read unsigned is 4294967295; with three decimals that is 4294967.295.
    QTest::newRow("unsigned 32-bit") << "FE11" << qint64(0xFFFFFFFF) << 4294967.295;
    // FE99 is not in kLines: the bound row must equal whatever indexOfComNo returns, and the word
    // passes through unscaled.
    QTest::newRow("not in the store reads as 1:1") << "FE99" << qint64(7) << 7.0;
}

void TestMonitorFigures::words()
{
    QFETCH(QString, key);
    QFETCH(qint64, word);
    QFETCH(double, physical);
    ParameterStore store;
    fillStore(store, kLines);
    const ChannelSource s = bindItem(key, store);
    QCOMPARE(s.row, store.indexOfComNo(key));
    // QCOMPARE on doubles is fuzzy, so values such as 4294967.295 need not be exact in binary.
    QCOMPARE(physicalValue(word, s, 15), physical);
}

// The divisor string picks the decimals: 10 gives one, 100 gives two, 1000 gives three, and any
// other gives none (99.6 rounds to 100). With unitChange and (A) or (V), the value is taken as a
// percent of the base: 50 % of 3.3 A is 1.65.
void TestMonitorFigures::display_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("freeUnit");
    QTest::addColumn<bool>("unitChange");
    QTest::addColumn<QString>("altUnit");
    QTest::addColumn<QString>("mul");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("shown");

    // Bases: 3.3 A and 200 V; free unit factor 1.5.
    QTest::newRow("plain, one decimal") << 12.34 << false << false << "(A)" << "10" << false << "12.3";
    QTest::newRow("plain, two decimals") << 12.346 << false << false << "(-)" << "100" << false << "12.35";
    QTest::newRow("three decimals") << 1.0 << false << false << "(-)" << "1000" << false << "1.000";
    QTest::newRow("no decimals for other divisors") << 99.6 << false << false << "(-)" << "1" << false << "100";
    QTest::newRow("percent to amperes") << 50.0 << false << true << "(A)" << "100" << false << "1.65";
    QTest::newRow("percent to volts") << 50.0 << false << true << "(V)" << "10" << false << "100.0";
    // With (-) there is no base to convert to, so 50 stays 50.
    QTest::newRow("unit change without unit") << 50.0 << false << true << "(-)" << "10" << false << "50.0";
    // The free unit multiplies by its factor, 50 * 1.5 = 75, and the (A) unit change does not
    // apply.
    QTest::newRow("free unit wins") << 50.0 << true << true << "(A)" << "10" << false << "75.0";
    QTest::newRow("decimal comma") << 12.34 << false << false << "(-)" << "100" << true << "12,34";
    QTest::newRow("decimal comma, none") << 12.0 << false << false << "(-)" << "1" << true << "12";
}

// The bases and the free unit factor are fixed here; only freeUnit comes from the row. The value
// is converted first, so the decimals follow the divisor after the unit change.
void TestMonitorFigures::display()
{
    QFETCH(double, value);
    QFETCH(bool, freeUnit);
    QFETCH(bool, unitChange);
    QFETCH(QString, altUnit);
    QFETCH(QString, mul);
    QFETCH(bool, comma);
    DisplayUnits u;
    u.freeUnit = freeUnit;
    u.freeUnitFactor = 1.5;
    u.rateA = 3.3;
    u.rateV = 200;
    QTEST(formatForDisplay(convertForDisplay(value, u, unitChange, altUnit), mul, comma), "shown");
}

// The points are drawn y values, and the figures undo y = value * multi + offset, formatted with
// divisor 10 and so one decimal. min and max cover all points, start is the point at x 0 and stop
// the point at lastSlot; a missing point gives an empty string.
void TestMonitorFigures::drawnFigures_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("multi");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("lastSlot");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QStringList>("figures"); // min, max, start, stop

    const QList<QPointF> sweep = {{0, 30}, {1, 70}, {2, 10}, {3, 50}};
    QTest::newRow("as drawn") << sweep << 1.0 << 0 << 3 << false << QStringList{"10.0", "70.0", "30.0", "50.0"};
    // Drawn y = value * multi + offset, read back.
    QTest::newRow("multiplier and offset") << sweep << 2.0 << 10 << 3 << false
                                           << QStringList{"0.0", "30.0", "10.0", "20.0"};
    // lastSlot 1 picks the point at x 1, y 70.
    QTest::newRow("the last slot before the end") << sweep << 1.0 << 0 << 1 << false
                                                  << QStringList{"10.0", "70.0", "30.0", "70.0"};
    // There is no point at x 9, so stop is empty while min and max still use every point.
    QTest::newRow("no point at the last slot") << sweep << 1.0 << 0 << 9 << false
                                               << QStringList{"10.0", "70.0", "30.0", ""};
    QTest::newRow("nothing drawn from slot 0") << QList<QPointF>{{2, 5}, {3, 6}} << 1.0 << 0 << 3 << false
                                               << QStringList{"5.0", "6.0", "", "6.0"};
    QTest::newRow("nothing drawn") << QList<QPointF>() << 1.0 << 0 << 3 << false << QStringList{"", "", "", ""};
    QTest::newRow("decimal comma") << sweep << 4.0 << 0 << 3 << true << QStringList{"2,5", "17,5", "7,5", "12,5"};
}

// The call names the namespace because, inside the class, the bare name drawnFigures finds this
// slot instead.
void TestMonitorFigures::drawnFigures()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, multi);
    QFETCH(int, offset);
    QFETCH(int, lastSlot);
    QFETCH(bool, comma);
    QFETCH(QStringList, figures);
    const DrawnFigures f = Monitoring::drawnFigures(points, multi, offset, lastSlot, QStringLiteral("10"), comma);
    // Packing the four strings into one list shows all figures at once when the check fails.
    QCOMPARE((QStringList{f.min, f.max, f.start, f.stop}), figures);
}

// The rows expect the gate to open only with the option checked, no continuous recording, both
// FA10 and FA11 present, and maintenance on when option2 is set.
void TestMonitorFigures::runStopGate_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<bool>("maintenance");
    QTest::addColumn<bool>("fa10");
    QTest::addColumn<bool>("fa11");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("all set") << true << false << false << false << true << true << true;
    QTest::newRow("option off") << false << false << false << false << true << true << false;
    QTest::newRow("continuous recording") << true << true << false << false << true << true << false;
    QTest::newRow("Option2 without maintenance") << true << false << true << false << true << true << false;
    QTest::newRow("Option2 in maintenance") << true << false << true << true << true << true << true;
    QTest::newRow("FA10 missing") << true << false << false << false << false << true << false;
    // Maintenance is on here to show that it does not make up for a missing FA11.
    QTest::newRow("FA11 missing") << true << false << false << true << true << false << false;
}

void TestMonitorFigures::runStopGate()
{
    RunStopInputs in;
    QFETCH(bool, option);
    QFETCH(bool, continuous);
    QFETCH(bool, option2);
    QFETCH(bool, maintenance);
    QFETCH(bool, fa10);
    QFETCH(bool, fa11);
    in.optionChecked = option;
    in.continuous = continuous;
    in.option2 = option2;
    in.maintenance = maintenance;
    in.hasFA10 = fa10;
    in.hasFA11 = fa11;
    QTEST(runStopAllowed(in), "allowed");
}

// Each command word is code * 256 + command, with Run 1 and Stop 2 in the low byte.
void TestMonitorFigures::commandWords()
{
    // Idle: a 17 ms read gives code 4.
    const QList<DriveWrite> run = idleCommandWrites(17, DriveCommand::Run);
    // When idle there are four writes in this order: FA11 cleared, FA10 raised, the word written
    // to FA11, then FA10 dropped. The list comparison checks that order.
    const QList<DriveWrite> expectRun = {{"FA11", 0}, {"FA10", 1}, {"FA11", 4 * 256 + 1}, {"FA10", 0}};
    QCOMPARE(run, expectRun);
    // Only the third write differs between Run and Stop: it has 2 in the low byte.
    QCOMPARE(idleCommandWrites(17, DriveCommand::Stop)[2].value, 4 * 256 + 2);
    // In a run, from the sample interval: 1000 ms gives code 250.
    const QList<DriveWrite> pending = pendingCommandWrites(1000.0f, DriveCommand::Stop);
    // During a run FA11 is not cleared first, so there are three writes.
    const QList<DriveWrite> expectPending = {{"FA10", 1}, {"FA11", 250 * 256 + 2}, {"FA10", 0}};
    QCOMPARE(pending, expectPending);
    // 6000 ms would be code 1500: clamped so the word stays 16 bits with its command.
    QCOMPARE(commandWord(6000, DriveCommand::Run), qint64(0xFF01));
    QCOMPARE(commandWord(6000, DriveCommand::Stop), qint64(0xFF02));
}

void TestMonitorFigures::chartFollowsNewest()
{
    ChartRange r;
    for (int x = 0; x <= 94; ++x)
        r.follow(x, x, 0);
    QCOMPARE(r.max, 100.0); // 94 is not yet within 5 of the edge
    r.follow(96, 96, 0);
    // 96 is within 5 of 100, so the window moves to end 5 past it, at 96 + 5 = 101, and keeps its
    // width of 100.
    QCOMPARE(r.max, 101.0);
    QCOMPARE(r.min, 1.0);
    for (int x = 97; x <= 750; ++x)
        r.follow(x, x, 0);
    // The extent follows the window's end: 750 + 5 = 755.
    QCOMPARE(r.extent, 755);
    // The window covers 100 / 755 = 13.2 % of the extent, shown as 13.
    QCOMPARE(r.zoomPercent(), 13);
    // After a trigger with 40 samples kept the window starts at 40..140 and
    // scrolls from the same slot as without a ring.
    ChartRange t{40, 140, 140};
    // 95 leaves the window as it is and 96 moves it, the same as without a ring above; the new end
    // is still 96 + 5 = 101.
    t.follow(95, 95, 40);
    QCOMPARE(t.max, 140.0);
    t.follow(96, 96, 40);
    QCOMPARE(t.max, 101.0);
}

void TestMonitorFigures::chartZoom_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("fromCentre"); // NaN: typed zoom value
    QTest::addColumn<double>("newMin");
    QTest::addColumn<double>("newMax");

    const double typed = qQNaN();
    QTest::newRow("50 % ends at the extent") << 655.0 << 755.0 << 50 << typed << 378.0 << 755.0;
    QTest::newRow("50 % from the left edge") << 0.0 << 100.0 << 50 << typed << 0.0 << 377.0;
    QTest::newRow("click left of centre moves left, widens") << 655.0 << 755.0 << 20 << -0.25 << 605.0 << 755.0;
    // The window runs past 755, so it is shifted back to end at the extent.
    QTest::newRow("click right of centre past the extent") << 600.0 << 700.0 << 20 << 0.4 << 604.0 << 755.0;
    QTest::newRow("click near the start never goes below 0") << 0.0 << 100.0 << 5 << -0.4 << 0.0 << 37.0;
    QTest::newRow("click in the middle narrows evenly") << 300.0 << 400.0 << 5 << 0.0 << 331.0 << 369.0;
}

void TestMonitorFigures::chartZoom()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, percent);
    QFETCH(double, fromCentre);
    // The extent is fixed at 755, the value chartFollowsNewest reaches.
    ChartRange r{min, max, 755};
    if (qIsNaN(fromCentre))
        r.zoomTo(percent);
    else
        r.zoomAt(percent, fromCentre);
    QTEST(r.min, "newMin");
    QTEST(r.max, "newMax");
    // Whatever the row, the window must stay inside 0 to the extent.
    QVERIFY(r.min >= 0);
    QVERIFY(r.max <= r.extent);
    // canPan accepts the resulting window and refuses the same window moved 1000 below it, off the
    // extent.
    QVERIFY(r.canPan(r.min, r.max));
    QVERIFY(!r.canPan(r.min - 1000, r.max - 1000));
}

void TestMonitorFigures::triggerMarker()
{
    // A plot from pixel 10 to 210, "Max." 100.
    QCOMPARE(levelAtPixel(10, 10, 210, 100), 100);
    QCOMPARE(levelAtPixel(210, 10, 210, 100), 0);
    QCOMPARE(levelAtPixel(-50, 10, 210, 100), 100);
    QCOMPARE(levelAtPixel(500, 10, 210, 100), 0);
    // Pixel 110 is halfway down, so it gives half of 200.
    QCOMPARE(levelAtPixel(110, 10, 210, 200), 100);
    // pixelOfLevel must invert levelAtPixel exactly at both ends and at 99, next to the top.
    for (int level : {0, 25, 50, 99, 100})
        QCOMPARE(levelAtPixel(pixelOfLevel(level, 10, 210, 100), 10, 210, 100), level);
}

// The rows expect a key to match without regard to case, a bit key to match with or without its
// leading zero but only for the same bit, and a name to match without regard to case. XYZ, F,
// FE01-, FE01x3 and the empty string find nothing, while the four-letter name Load is found.
void TestMonitorFigures::itemLookup_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("item");
    QTest::newRow("key") << "FE00" << 0;
    QTest::newRow("key in small letters") << "fe00" << 0;
    QTest::newRow("bit key") << "FE01-3" << 1;
    QTest::newRow("bit with leading zero") << "FE01-03" << 1;
    QTest::newRow("other bit") << "FE01-4" << -1;
    QTest::newRow("name, any case") << "OUTPUT FREQUENCY" << 0;
    QTest::newRow("bit item's name") << "Status: running" << 1;
    QTest::newRow("short word") << "XYZ" << -1;
    QTest::newRow("five letters") << "FE01-" << -1;
    QTest::newRow("one letter") << "F" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("no dash") << "FE01x3" << -1;
    QTest::newRow("four-letter name") << "Load" << 2;
}

// The keys hold bit 3 as FE01-03, so the bit rows test matching against the padded form.
void TestMonitorFigures::itemLookup()
{
    QFETCH(QString, wanted);
    QFETCH(int, item);
    MonitorItems items;
    items.keys = QStringList{"FE00", "FE01-03", "FE02"};
    items.names = QStringList{"Output frequency", "Status: running", "Load"};
    QCOMPARE(items.find(wanted), item);
}

QTEST_GUILESS_MAIN(TestMonitorFigures)
#include "tst_monitorfigures.moc"
