/*
 * Checks the monitor setup helpers without a GUI: the entry checkers that parse, clamp and
 * reformat typed values; MonitorSetup saved to and loaded from a Settings file in a temporary
 * directory; and MonitorItems read from an information file under builtDataDir(). Each entry check
 * returns an EntryCheck with a message of 0 when the text is accepted, plus the stored value and
 * the text to show back. Loading compares the saved inverter type and CPU version with the
 * requested ones. When either differs, it falls back to the defaults and removes the old keys.
 */
#include "base/settings.h"
#include "monitor/monitorsetup.h"
#include "testdata.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Monitoring;

// The monitor setup: item lists from the information file, the entries of
// the window, and the setup kept in section "Monitor".
class TestMonitorSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entries_data();
    void entries();
    void freshSettingsGiveDefaults();
    void roundTrip();
    void otherInverterDiscardsSetup_data();
    void otherInverterDiscardsSetup();
    void itemLists();
    void missingItems();
};

using Check = EntryCheck (*)(const QString &);

void TestMonitorSetup::entries_data()
{
    QTest::addColumn<int>("which"); // 0 multiplier, 1 offset, 2 level, 3 delay, 4 maximum, 5 time base
    QTest::addColumn<QString>("text");
    // Message 0 accepts the text. Every row with 42 is clamped to a bound, with value and shown
    // set to that bound. The 68 rows hold no number, keep the text as typed and leave value
    // unchecked.
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");

    // Multiplier values are tenths: 0.05 rises to the least, 1 (0.1), and 10.5 falls to 100
    // (10.0); 2.34 keeps one decimal as 23.
    QTest::newRow("multiplier 0.05 below") << 0 << "0.05" << 42 << 1 << "0.1";
    QTest::newRow("multiplier 10.5 above") << 0 << "10.5" << 42 << 100 << "10.0";
    QTest::newRow("multiplier 2.34") << 0 << "2.34" << 0 << 23 << "2.3";
    // 2.3 × 10 is just under 23 as a double, so plain truncation would give 22; this row requires
    // 23.
    QTest::newRow("multiplier 2.3 is not 2.2") << 0 << "2.3" << 0 << 23 << "2.3";
    QTest::newRow("multiplier 0.1") << 0 << "0.1" << 0 << 1 << "0.1";
    QTest::newRow("multiplier text") << 0 << "x" << 68 << 0 << "x";
    // Offset, level and delay keep whole numbers, so 499.9 truncates to 499; offset and level run
    // from 0 to 500, delay from 0 to 100.
    QTest::newRow("offset 499.9") << 1 << "499.9" << 0 << 499 << "499";
    QTest::newRow("offset -1") << 1 << "-1" << 42 << 0 << "0";
    QTest::newRow("offset 501") << 1 << "501" << 42 << 500 << "500";
    QTest::newRow("offset empty") << 1 << "" << 68 << 0 << "";
    QTest::newRow("level 55") << 2 << "55" << 0 << 55 << "55";
    QTest::newRow("level negative") << 2 << "-5" << 42 << 0 << "0";
    QTest::newRow("level above 500") << 2 << "600" << 42 << 500 << "500";
    QTest::newRow("delay 100") << 3 << "100" << 0 << 100 << "100";
    QTest::newRow("delay 101") << 3 << "101" << 42 << 100 << "100";
    // The maximum has a least of 100.
    QTest::newRow("maximum 99") << 4 << "99" << 42 << 100 << "100";
    QTest::newRow("maximum 250") << 4 << "250" << 0 << 250 << "250";
    // Time base values are milliseconds, shown in seconds with one decimal; the least is the 1000
    // that entries() passes, and the top is 30 s.
    QTest::newRow("time base below the least") << 5 << "0.5" << 42 << 1000 << "1.0";
    QTest::newRow("time base 2.5") << 5 << "2.5" << 0 << 2500 << "2.5";
    QTest::newRow("time base above 30") << 5 << "31" << 42 << 30000 << "30.0";
}

void TestMonitorSetup::entries()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    // which picks the checker; only the time base takes a least value, 1000 ms here.
    const EntryCheck c = which == 0   ? checkMultiplier(text)
                         : which == 1 ? checkOffset(text)
                         : which == 2 ? checkLevel(text)
                         : which == 3 ? checkDelay(text)
                         : which == 4 ? checkMaximum(text)
                                      : checkTimeBase(text, 1000);
    QTEST(c.message, "message");
    QCOMPARE(c.ok(), c.message == 0);
    // The 68 rows hold text with no number, so their value is not compared.
    if (c.message != 68)
        QTEST(c.value, "value");
    QTEST(c.text, "shown");
}

// The new directory holds no settings file, so every field must come from the defaults.
void TestMonitorSetup::freshSettingsGiveDefaults()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("DXK740R.ini")));
    const MonitorSetup s = MonitorSetup::load(settings, QStringLiteral("QRA1"), QStringLiteral("V030"));
    for (int ch = 0; ch < 10; ++ch) {
        QCOMPARE(s.channels[size_t(ch)].use, ch < 5);
        QCOMPARE(s.channels[size_t(ch)].item, ch);
        QCOMPARE(s.channels[size_t(ch)].multi, QStringLiteral("1"));
        QCOMPARE(s.channels[size_t(ch)].offset, QStringLiteral("0"));
    }
    QCOMPARE(s.channels[0].colour, 255u);      // red
    QCOMPARE(s.channels[9].colour, 8421376u);  // teal
    QCOMPARE(s.time, QStringLiteral("25"));
    QCOMPARE(s.max, QStringLiteral("100"));
}

void TestMonitorSetup::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DXK740R.ini"));
    MonitorSetup s = MonitorSetup::defaults();
    // Fields in order: use, item, unitChange, multi, offset, colour, as the checks below read them
    // back.
    s.channels[6] = {true, 12, true, QStringLiteral("2.5"), QStringLiteral("40"), 0x123456};
    s.trigger = true;
    s.triggerChannel = 6;
    s.slope = 2;
    s.level = QStringLiteral("55");
    s.delay = QStringLiteral("25");
    s.max = QStringLiteral("200");
    {
        Settings settings(path);
        QVERIFY(s.save(settings, QStringLiteral("QRA1"), QStringLiteral("-2004"), QStringLiteral("V030")));
    }
    Settings again(path);
    // The third save argument is stored under key "Inv2".
    QCOMPARE(again.readString(QStringLiteral("Monitor"), QStringLiteral("Inv2")), QStringLiteral("-2004"));
    const MonitorSetup r = MonitorSetup::load(again, QStringLiteral("QRA1"), QStringLiteral("V030"));
    const ChannelSettings &c = r.channels[6];
    QVERIFY(c.use);
    QCOMPARE(c.item, 12);
    QVERIFY(c.unitChange);
    QCOMPARE(c.multi, QStringLiteral("2.5"));
    QCOMPARE(c.offset, QStringLiteral("40"));
    QCOMPARE(c.colour, 0x123456u);
    QVERIFY(r.trigger);
    QCOMPARE(r.triggerChannel, 6);
    QCOMPARE(r.slope, 2);
    QCOMPARE(r.level, QStringLiteral("55"));
    QCOMPARE(r.delay, QStringLiteral("25"));
    QCOMPARE(r.max, QStringLiteral("200"));
}

// The setup is saved for one type and CPU version; loading with a different type or version must
// give the defaults, so channel 0's item returns to 0 and channel 8 is off.
void TestMonitorSetup::otherInverterDiscardsSetup_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same") << "QRA1" << "V030" << true;
    QTest::newRow("other type") << "QRB9" << "V030" << false;
    QTest::newRow("other CPU version") << "QRA1" << "V020" << false;
}

void TestMonitorSetup::otherInverterDiscardsSetup()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("DXK740R.ini")));
    MonitorSetup s = MonitorSetup::defaults();
    s.channels[0].item = 7;
    s.channels[8].use = true;
    QVERIFY(s.save(settings, QStringLiteral("QRA1"), QStringLiteral("-2004"), QStringLiteral("V030")));
    QFETCH(QString, type);
    QFETCH(QString, cpu);
    QFETCH(bool, kept);
    const MonitorSetup r = MonitorSetup::load(settings, type, cpu);
    QCOMPARE(r.channels[0].item, kept ? 7 : 0);
    QCOMPARE(r.channels[8].use, kept);
    // Nothing of the old setup is left behind for a later read either.
    QCOMPARE(settings.hasKey(QStringLiteral("Monitor"), QStringLiteral("Item1")), kept);
}

// Reads one built information file in English, then in two other languages. French has no sections
// of its own and falls back to the English names; German has its own names over the same keys.
// Trip names are found through the index of a code in tripCodes, not through the code itself.
void TestMonitorSetup::itemLists()
{
    const QString info = builtDataDir() + QStringLiteral("/dat/QRB9(V310)/Info.ini");
    const MonitorItems m = MonitorItems::load(info, QStringLiteral("QRB9"), QStringLiteral("Eng"));
    QVERIFY(!m.isEmpty());
    QVERIFY(m.hasUnits());
    // One alternative unit per item key.
    QCOMPARE(m.altUnits.size(), m.keys.size());
    QCOMPARE(m.keys.first(), QStringLiteral("FE00"));
    QCOMPARE(m.baseUnit(0), QStringLiteral("Hz"));
    QCOMPARE(m.altUnit(2), QStringLiteral("(A)"));
    QCOMPARE(m.alarmNames.size(), 16);
    QCOMPARE(m.alarmNames[3], QStringLiteral("Overheat pre-alarm"));
    QCOMPARE(m.tripCodes.first(), 0);
    QCOMPARE(m.tripNames[m.tripCodes.indexOf(16)], QStringLiteral("OH Overheat"));
    // A language without sections of its own gets the English ones.
    const MonitorItems fr = MonitorItems::load(info, QStringLiteral("QRB9"), QStringLiteral("Fre"));
    QCOMPARE(fr.names, m.names);
    const MonitorItems de = MonitorItems::load(info, QStringLiteral("QRB9"), QStringLiteral("Ger"));
    QCOMPARE(de.keys, m.keys);
    QVERIFY(de.names != m.names);
}

void TestMonitorSetup::missingItems()
{
    // This type's information file yields no monitor items, which load reports through isEmpty().
    const QString info = builtDataDir() + QStringLiteral("/dat/XRZ3(V010)/Info.ini");
    QVERIFY(MonitorItems::load(info, QStringLiteral("XRZ3"), QStringLiteral("Eng")).isEmpty());
}

QTEST_GUILESS_MAIN(TestMonitorSetup)
#include "tst_monitorsetup.moc"
