/*
 * Tests EnvironmentOptions against real settings files. It covers the defaults written for each
 * key of the "Options" section, round trips of changed values, and clamping of stored and typed
 * values. It also covers the rules that enable or disable option controls from drive inputs, and
 * colour conversion. SettingsFile gives each test its own throw-away file, valueOf reads any
 * option by its component name, and changeAll moves every option off its default so that a later
 * load or reset visibly sets values. initTestCase saves two files once, one from a new object and
 * one from an object reset by loading an empty file, and defaultsWritten reads both.
 */
#include "model/environmentoptions.h"
#include "base/settings.h"
#include "model/parameterstore.h"
#include "testdata.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Opts = EnvironmentOptions;
using Check = Opts::Check;
using Field = Opts::Field;
using Color = Opts::Color;
using Outcome = Opts::FieldCheck::Outcome;

// Field and Outcome are used as test data columns, so they are declared as Qt meta types.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Outcome)

namespace {

const QString Options = QStringLiteral("Options");

// A settings file in a throw-away folder, with the given "Options" lines.
struct SettingsFile
{
    TestTree tree;
    Settings settings;
    // A null array writes no file, so the settings point at a path that does not exist. An empty
    // but non-null array still writes the section header.
    explicit SettingsFile(const QByteArray &options = QByteArray())
    {
        if (!options.isNull())
            tree.write(QStringLiteral("DXK740R.ini"), "[Options]\n" + options);
        settings.load(tree.filePath(QStringLiteral("DXK740R.ini")));
    }
};

// The value of an option by component name: booleans as 0/1, colours as stored.
qint64 valueOf(const Opts &o, const QString &component)
{
    // Checks, number fields and colours are searched in that order, and the first name that
    // matches is used. A name that matches nothing stops the test with qFatal.
    for (int i = 0; i < Opts::CheckCount; ++i)
        if (component == QLatin1String(Opts::name(Check(i))))
            return o.check(Check(i));
    for (int i = 0; i < Opts::FieldCount; ++i)
        if (component == QLatin1String(Opts::name(Field(i))))
            return o.number(Field(i));
    for (int i = 0; i < Opts::ColorCount; ++i)
        if (component == QLatin1String(Opts::name(Color(i))))
            return o.color(Color(i));
    qFatal("no option %s", qPrintable(component));
}

// Moves every option away from its default.
void changeAll(Opts &o)
{
    for (int i = 0; i < Opts::CheckCount; ++i)
        o.setCheck(Check(i), !Opts::defaultValue(Check(i)));
    for (int i = 0; i < Opts::FieldCount; ++i) {
        const Opts::Range r = Opts::range(Field(i));
        // Each field goes to its maximum, or to its minimum when the default already is the
        // maximum, so that it moves away from its default.
        o.setNumber(Field(i), r.def == r.max ? r.min : r.max);
    }
    // 0x123456 is not the default of any colour listed in defaultsWritten_data.
    for (int i = 0; i < Opts::ColorCount; ++i)
        o.setColor(Color(i), 0x123456);
}

bool isDefault(const Opts &o, const QString &component)
{
    // A new object holds the defaults to compare against.
    const Opts fresh;
    return valueOf(o, component) == valueOf(fresh, component);
}

} // namespace

class TestEnvironmentOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void defaultsWritten_data();
    void defaultsWritten();
    void roundTrip();
    void storedValuesRead_data();
    void storedValuesRead();
    void maintenanceSwitchKeptWhileActive_data();
    void maintenanceSwitchKeptWhileActive();
    void loadSignalsOnce();

    void validate_data();
    void validate();

    void comparisonPair_data();
    void comparisonPair();
    void saveResultRule_data();
    void saveResultRule();
    void alarmTripRule_data();
    void alarmTripRule();
    void monitorFieldsRule_data();
    void monitorFieldsRule();
    void runStopRule_data();
    void runStopRule();
    void readInputs_data();
    void readInputs();

    void setDefaultTouchesMastersPageOnly();
    void visibleRange_data();
    void visibleRange();
    void colorConversion_data();
    void colorConversion();

private:
    std::unique_ptr<SettingsFile> m_fresh;
    std::unique_ptr<SettingsFile> m_reloaded;
};

void TestEnvironmentOptions::defaultsWritten_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const char *rows[][2] = {
        {"CheckLang", "1"},   {"CheckInv", "1"},       {"CheckPrt", "0"},    {"CheckInvTyp", "0"},
        {"Eeprom", "1"},      {"ChgPara1", "1"},       {"ComDisp", "0"},     {"Result", "1"},
        {"CompDisp", "0"},    {"ResultC", "1"},        {"Mainte", "0"},      {"ChgPara2", "0"},
        {"SkipFile", "0"},    {"RegistFile", "1"},     {"Entkey", "1"},      {"UndoMax", "10"},
        {"PanelTime1", "260"}, {"MonBack", "16777215"}, {"MonVal", "15"},     {"MonMode2", "0"},
        {"MonMode2Multi", "100"}, {"MonMode2Point", "3000"}, {"MonMode3", "0"}, {"MonMode3T", "120"},
        {"MonMode3Smp", "10"}, {"MonMode4", "0"},      {"MonMode5", "1"},    {"MonMode6", "1"},
        {"MonMode7", "1"},    {"MonKeep", "0"},        {"MSTC", "0"},        {"MSCC", "16777215"},
        {"MNTC", "0"},        {"MNCC", "14745599"},    {"MSLTC", "16777215"}, {"MCVCCC", "0"},
        {"MCVCC", "65535"},   {"MCVBOC", "0"},         {"WHP", "0"},         {"MMG", "50"},
        {"MMCT", "5"},        {"MWC", "8421504"},      {"MTC", "8421504"},   {"MEC", "8421504"},
        {"MZV", "0"},         {"FastImport", "0"},
    };
    // Each row is named after its key, so a failure names the key.
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

// Every key of the section, with its default, both from a new object and
// from one that had been changed and then read a file without the key.
void TestEnvironmentOptions::defaultsWritten()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(m_fresh->settings.readString(Options, key, QStringLiteral("<absent>")), text);
    QCOMPARE(m_reloaded->settings.readString(Options, key, QStringLiteral("<absent>")), text);
}

void TestEnvironmentOptions::initTestCase()
{
    // Written once: every save rewrites the file once per key.
    m_fresh = std::make_unique<SettingsFile>();
    // Defaults as a new object saves them.
    Opts a;
    QVERIFY(a.save(m_fresh->settings, false));

    // b is changed and then loads a file with no keys. Saving it must write the defaults again,
    // which shows that load resets absent keys instead of keeping the old values.
    SettingsFile empty;
    Opts b;
    changeAll(b);
    b.load(empty.settings);
    m_reloaded = std::make_unique<SettingsFile>();
    QVERIFY(b.save(m_reloaded->settings, false));
}

void TestEnvironmentOptions::roundTrip()
{
    SettingsFile file;
    Opts a;
    changeAll(a);
    QVERIFY(a.save(file.settings, false));
    // 46 keys, the same list as in defaultsWritten_data.
    QCOMPARE(file.settings.keys(Options).size(), 46);

    Settings reread(file.settings.path());
    Opts b;
    b.load(reread);
    for (int i = 0; i < Opts::CheckCount; ++i) {
        // A check that has no key is not saved, so it comes back at its default.
        const bool stored = Opts::key(Check(i)) != nullptr;
        QCOMPARE(b.check(Check(i)), stored ? a.check(Check(i)) : Opts::defaultValue(Check(i)));
    }
    for (int i = 0; i < Opts::FieldCount; ++i)
        QCOMPARE(b.number(Field(i)), a.number(Field(i)));
    for (int i = 0; i < Opts::ColorCount; ++i)
        QCOMPARE(b.color(Color(i)), 0x123456u);
}

void TestEnvironmentOptions::storedValuesRead_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("component");
    QTest::addColumn<qint64>("value");
    // Stored values out of range are clamped to their bounds rather than replaced by the default.
    // UndoMax, for example, is kept within 0..100.
    QTest::newRow("undo 0 kept") << QByteArray("UndoMax=0\n") << "UndoMaxSet" << qint64(0);
    QTest::newRow("undo above clamped") << QByteArray("UndoMax=101\n") << "UndoMaxSet" << qint64(100);
    QTest::newRow("undo below clamped") << QByteArray("UndoMax=-5\n") << "UndoMaxSet" << qint64(0);
    // A text that is no number falls back to the default, 260.
    QTest::newRow("led timer no number") << QByteArray("PanelTime1=abc\n") << "LedDispTime" << qint64(260);
    QTest::newRow("points below") << QByteArray("MonMode2Point=100\n") << "MonRecPoint" << qint64(1250);
    // The free-unit factor is kept in hundredths within 1..20000, so 0 becomes 1, meaning 0.01.
    QTest::newRow("factor 0") << QByteArray("MonMode2Multi=0\n") << "ValMulti" << qint64(1);
    QTest::newRow("factor above") << QByteArray("MonMode2Multi=20001\n") << "ValMulti" << qint64(20000);
    QTest::newRow("record time above") << QByteArray("MonMode3T=1441\n") << "CntMonTime" << qint64(1440);
    QTest::newRow("sampling below") << QByteArray("MonMode3Smp=9\n") << "CntMonSmp" << qint64(10);
    QTest::newRow("check times 0") << QByteArray("MMCT=0\n") << "ComChkTimes" << qint64(1);
    QTest::newRow("margin in range") << QByteArray("MMG=0\n") << "ComSpMarg" << qint64(0);
    QTest::newRow("colour red") << QByteArray("MonBack=255\n") << "MonCB" << qint64(255);
    // This negative stored colour is read as 16777215, the MonBack default.
    QTest::newRow("system colour") << QByteArray("MonBack=-16777201\n") << "MonCB" << qint64(16777215);
    // A colour above 0xFFFFFF, and text that is no number in the next row, both give the colour's
    // default.
    QTest::newRow("colour too large") << QByteArray("MNCC=16777216\n") << "PNCellC" << qint64(14745599);
    QTest::newRow("colour no number") << QByteArray("MSTC=red\n") << "PSTextC" << qint64(0);
    QTest::newRow("bool 0") << QByteArray("CheckLang=0\n") << "StartLang" << qint64(0);
    QTest::newRow("bool 1") << QByteArray("MonKeep=1\n") << "MonKeep" << qint64(1);
    // A non-zero number such as 5 reads as a ticked box.
    QTest::newRow("bool non-zero") << QByteArray("MZV=5\n") << "CheckBox1" << qint64(1);
    // Both comparison outputs off is not kept: the load turns the message back on and leaves the
    // result off.
    QTest::newRow("both comparisons off: message") << QByteArray("CompDisp=0\nResultC=0\n") << "CompMsgDisp" << qint64(1);
    QTest::newRow("both comparisons off: result") << QByteArray("CompDisp=0\nResultC=0\n") << "CompResult" << qint64(0);
    QTest::newRow("message only") << QByteArray("CompDisp=1\nResultC=0\n") << "CompResult" << qint64(0);
}

void TestEnvironmentOptions::storedValuesRead()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, component);
    QFETCH(qint64, value);
    SettingsFile file(options);
    Opts o;
    // changeAll runs first, so a value equal to the default can only have come from the load.
    changeAll(o);
    o.load(file.settings);
    QCOMPARE(valueOf(o, component), value);
}

void TestEnvironmentOptions::maintenanceSwitchKeptWhileActive_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("maintenance");
    QTest::addColumn<bool>("maintenanceMode");
    QTest::addColumn<QString>("stored");
    // With maintenance true, the Mainte key stays as the file had it, whatever maintenanceMode is,
    // and no key is added if it was absent. A normal save writes maintenanceMode.
    QTest::newRow("maintenance keeps 0") << QByteArray("Mainte=0\n") << true << true << "0";
    QTest::newRow("maintenance keeps 1") << QByteArray("Mainte=1\n") << true << false << "1";
    QTest::newRow("maintenance adds no key") << QByteArray("UndoMax=3\n") << true << true << "<absent>";
    QTest::newRow("normal run writes on") << QByteArray("Mainte=0\n") << false << true << "1";
    QTest::newRow("normal run writes off") << QByteArray("Mainte=1\n") << false << false << "0";
}

void TestEnvironmentOptions::maintenanceSwitchKeptWhileActive()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, maintenance);
    QFETCH(bool, maintenanceMode);
    QFETCH(QString, stored);
    SettingsFile file(before);
    Opts o;
    o.setMaintenanceMode(maintenanceMode);
    o.setUndoLimit(42);
    QVERIFY(o.save(file.settings, maintenance));
    Settings reread(file.settings.path());
    QCOMPARE(reread.readString(Options, QStringLiteral("Mainte"), QStringLiteral("<absent>")), stored);
    // UndoMax is 42 in every row, which proves the save did write the file.
    QCOMPARE(reread.readString(Options, QStringLiteral("UndoMax")), QStringLiteral("42"));
}

void TestEnvironmentOptions::loadSignalsOnce()
{
    // Several values change in this one load, yet only one changed signal is expected.
    SettingsFile file("UndoMax=3\nMonBack=255\nCheckLang=0\nCompDisp=0\nResultC=0\n");
    Opts o;
    QSignalSpy spy(&o, &Opts::changed);
    o.load(file.settings);
    QCOMPARE(spy.count(), 1);
    // A second load of the same file changes nothing and sends no signal. Setting a value the
    // option already has does the same.
    o.load(file.settings);
    QCOMPARE(spy.count(), 1);
    o.setUndoLimit(3);
    QCOMPARE(spy.count(), 1);
}

void TestEnvironmentOptions::validate_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("message");
    // Message 0 means the text was accepted, 42 that the value was moved into range, and 68 that
    // the text is no number.
    const Outcome ok = Outcome::Ok, nan = Outcome::NotANumber, out = Outcome::clamped;
    QTest::newRow("undo 0 is valid") << Field::UndoLimit << "0" << false << ok << 0 << "0" << 0;
    QTest::newRow("undo 101") << Field::UndoLimit << "101" << false << out << 100 << "100" << 42;
    QTest::newRow("undo -1") << Field::UndoLimit << "-1" << false << out << 0 << "0" << 42;
    // The range is checked on the full value. So 100.5 is clamped to 100, while 12.7 is in range
    // and is cut to 12.
    QTest::newRow("undo 100.5 above") << Field::UndoLimit << "100.5" << false << out << 100 << "100" << 42;
    QTest::newRow("undo truncated") << Field::UndoLimit << "12.7" << false << ok << 12 << "12" << 0;
    QTest::newRow("undo spaces around") << Field::UndoLimit << " 7 " << false << ok << 7 << "7" << 0;
    // Text that is no number is shown again exactly as typed, blanks included.
    QTest::newRow("empty") << Field::UndoLimit << "" << false << nan << 0 << "" << 68;
    QTest::newRow("blank") << Field::UndoLimit << "   " << false << nan << 0 << "   " << 68;
    QTest::newRow("abc") << Field::UndoLimit << "abc" << false << nan << 0 << "abc" << 68;
    QTest::newRow("digits then letters") << Field::UndoLimit << "12a" << false << nan << 0 << "12a" << 68;
    QTest::newRow("comma without decimal comma") << Field::UndoLimit << "1,5" << false << nan << 0 << "1,5" << 68;
    QTest::newRow("inf") << Field::UndoLimit << "inf" << false << nan << 0 << "inf" << 68;
    QTest::newRow("nan") << Field::UndoLimit << "nan" << false << nan << 0 << "nan" << 68;
    // 1e300 is read as a number and clamped to the maximum, 1000.
    QTest::newRow("huge") << Field::LedDisplayTime << "1e300" << false << out << 1000 << "1000" << 42;
    QTest::newRow("led max") << Field::LedDisplayTime << "1000" << false << ok << 1000 << "1000" << 0;
    QTest::newRow("led above") << Field::LedDisplayTime << "1001" << false << out << 1000 << "1000" << 42;
    QTest::newRow("signal level above") << Field::TerminalSignalLevel << "101" << false << out << 100 << "100" << 42;
    // FreeUnitFactor is held in hundredths and shown with two decimals. 0.001 is 0.1 hundredths,
    // below 1, so it is clamped to 1 and shown as "0.01".
    QTest::newRow("factor 0.001") << Field::FreeUnitFactor << "0.001" << false << out << 1 << "0.01" << 42;
    QTest::newRow("factor 0") << Field::FreeUnitFactor << "0" << false << out << 1 << "0.01" << 42;
    // 0.005 rounds to 1 hundredth, which is in range, so it is Ok. 2.346 rounds to 235 in the same
    // way.
    QTest::newRow("factor rounds to 0.01") << Field::FreeUnitFactor << "0.005" << false << ok << 1 << "0.01" << 0;
    QTest::newRow("factor 1.5") << Field::FreeUnitFactor << "1.5" << false << ok << 150 << "1.50" << 0;
    QTest::newRow("factor rounded") << Field::FreeUnitFactor << "2.346" << false << ok << 235 << "2.35" << 0;
    QTest::newRow("factor 200") << Field::FreeUnitFactor << "200" << false << ok << 20000 << "200.00" << 0;
    QTest::newRow("factor 200.01") << Field::FreeUnitFactor << "200.01" << false << out << 20000 << "200.00" << 42;
    // With decimalComma a point is still accepted, and the text is shown back with a comma.
    QTest::newRow("factor comma") << Field::FreeUnitFactor << "2,25" << true << ok << 225 << "2,25" << 0;
    QTest::newRow("factor point in comma language") << Field::FreeUnitFactor << "2.25" << true << ok << 225 << "2,25" << 0;
    QTest::newRow("factor comma bound") << Field::FreeUnitFactor << "0,001" << true << out << 1 << "0,01" << 42;
    QTest::newRow("factor letters") << Field::FreeUnitFactor << "x" << false << nan << 0 << "x" << 68;
    // The ranges shown here are RecordingPoints 1250..10000, RecordTime 30..1440, SamplingTime
    // 10..300, and CheckTimes from 1.
    QTest::newRow("points below") << Field::RecordingPoints << "1249" << false << out << 1250 << "1250" << 42;
    QTest::newRow("points max") << Field::RecordingPoints << "10000" << false << ok << 10000 << "10000" << 0;
    QTest::newRow("record time below") << Field::RecordTime << "29" << false << out << 30 << "30" << 42;
    QTest::newRow("record time above") << Field::RecordTime << "1441" << false << out << 1440 << "1440" << 42;
    QTest::newRow("sampling below") << Field::SamplingTime << "9" << false << out << 10 << "10" << 42;
    QTest::newRow("sampling above") << Field::SamplingTime << "301" << false << out << 300 << "300" << 42;
    QTest::newRow("margin 0") << Field::SpeedMargin << "0" << false << ok << 0 << "0" << 0;
    QTest::newRow("check times 0") << Field::CheckTimes << "0" << false << out << 1 << "1" << 42;
}

void TestEnvironmentOptions::validate()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(bool, decimalComma);
    QFETCH(Outcome, outcome);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(int, message);
    const Opts::FieldCheck r = Opts::validate(field, text, decimalComma);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.message, message);
    QCOMPARE(r.text, shown);
    // For text that is no number the value is not checked.
    if (outcome != Outcome::NotANumber)
        QCOMPARE(r.value, value);
}

void TestEnvironmentOptions::comparisonPair_data()
{
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("clearResult");
    QTest::addColumn<bool>("messageAfter");
    QTest::addColumn<bool>("resultAfter");
    QTest::newRow("both on, clear message") << true << true << false << false << true;
    QTest::newRow("both on, clear result") << true << true << true << true << false;
    QTest::newRow("result only, clear result") << false << true << true << true << false;
    QTest::newRow("message only, clear message") << true << false << false << false << true;
}

void TestEnvironmentOptions::comparisonPair()
{
    QFETCH(bool, message);
    QFETCH(bool, result);
    QFETCH(bool, clearResult);
    QFETCH(bool, messageAfter);
    QFETCH(bool, resultAfter);
    Opts o;
    // The message is switched on first, so that setting the result keeps at least one of the pair
    // on while the row's start state is built.
    o.setShowCompareMessage(true);
    o.setShowCompareResult(result);
    o.setShowCompareMessage(message);
    QCOMPARE(o.showCompareMessage(), message);
    QCOMPARE(o.showCompareResult(), result);
    QSignalSpy spy(&o, &Opts::changed);
    if (clearResult)
        o.setShowCompareResult(false);
    else
        o.setShowCompareMessage(false);
    // At least one of the pair stays on: clearing one while the other is off turns the other on.
    // Each row sends exactly one changed signal.
    QCOMPARE(o.showCompareMessage(), messageAfter);
    QCOMPARE(o.showCompareResult(), resultAfter);
    QCOMPARE(spy.count(), 1);
}

void TestEnvironmentOptions::saveResultRule_data()
{
    QTest::addColumn<bool>("paraResult");
    QTest::addColumn<bool>("compResult");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("enabled");
    // In these rows, saving the result is disabled only when both results are shown and Option1 is
    // off.
    QTest::newRow("both results shown") << true << true << false << false;
    QTest::newRow("both results shown, Option1") << true << true << true << true;
    QTest::newRow("communication result only") << true << false << false << true;
    QTest::newRow("comparison result only") << false << true << false << true;
}

void TestEnvironmentOptions::saveResultRule()
{
    QFETCH(bool, paraResult);
    QFETCH(bool, compResult);
    QFETCH(bool, option1);
    QFETCH(bool, enabled);
    Opts o;
    o.setShowCompareMessage(true);
    o.setShowCommResult(paraResult);
    o.setShowCompareResult(compResult);
    o.setSaveResult(true);
    Opts::ControlInputs in;
    in.option1 = option1;
    // evaluateControls only computes the states, and refreshControls stores them. active is then
    // true when the box is ticked and its control is enabled.
    QCOMPARE(o.evaluateControls(in).saveResult, enabled);
    o.refreshControls(in);
    QCOMPARE(o.active(Check::SaveResult), enabled);
    o.setSaveResult(false);
    QVERIFY(!o.active(Check::SaveResult));
}

void TestEnvironmentOptions::alarmTripRule_data()
{
    QTest::addColumn<bool>("fc90");
    QTest::addColumn<bool>("fc91");
    QTest::addColumn<bool>("trip");
    QTest::addColumn<bool>("alarmEnabled");
    QTest::addColumn<bool>("tripEnabled");
    QTest::addColumn<bool>("tripDataEnabled");
    // The alarm control follows FC91 and the trip control follows FC90. Trip data needs FC90 and a
    // ticked trip box.
    QTest::newRow("neither") << false << false << true << false << false << false;
    QTest::newRow("alarm word only") << false << true << true << true << false << false;
    QTest::newRow("trip code, trip shown") << true << false << true << false << true << true;
    QTest::newRow("trip code, trip not shown") << true << false << false << false << true << false;
    QTest::newRow("both") << true << true << true << true << true << true;
}

void TestEnvironmentOptions::alarmTripRule()
{
    QFETCH(bool, fc90);
    QFETCH(bool, fc91);
    QFETCH(bool, trip);
    QFETCH(bool, alarmEnabled);
    QFETCH(bool, tripEnabled);
    QFETCH(bool, tripDataEnabled);
    Opts o;
    o.setShowTrip(trip);
    Opts::ControlInputs in;
    in.hasFC90 = fc90;
    in.hasFC91 = fc91;
    const Opts::ControlStates s = o.evaluateControls(in);
    QCOMPARE(s.showAlarm, alarmEnabled);
    QCOMPARE(s.showTrip, tripEnabled);
    QCOMPARE(s.showTripData, tripDataEnabled);
    // Readers ask for ticked and enabled; the options stay ticked.
    o.refreshControls(in);
    QCOMPARE(o.active(Check::ShowAlarm), alarmEnabled);
    QCOMPARE(o.active(Check::ShowTripData), tripDataEnabled);
    QVERIFY(o.showAlarm());
}

void TestEnvironmentOptions::monitorFieldsRule_data()
{
    QTest::addColumn<bool>("freeUnit");
    QTest::addColumn<bool>("continuous");
    QTest::newRow("neither") << false << false;
    QTest::newRow("free unit") << true << false;
    QTest::newRow("continuous") << false << true;
    QTest::newRow("both") << true << true;
}

void TestEnvironmentOptions::monitorFieldsRule()
{
    QFETCH(bool, freeUnit);
    QFETCH(bool, continuous);
    Opts o;
    o.setUseFreeUnit(freeUnit);
    o.setContinuousMonitoring(continuous);
    // The free-unit factor field follows its box, and the record and sampling time fields follow
    // continuous monitoring.
    const Opts::ControlStates s = o.evaluateControls({});
    QCOMPARE(s.freeUnitFactor, freeUnit);
    QCOMPARE(s.recordTime, continuous);
    QCOMPARE(s.samplingTime, continuous);
}

void TestEnvironmentOptions::runStopRule_data()
{
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<bool>("maintenance");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("keysVisible");
    // In these rows the run/stop box is enabled unless continuous monitoring is on, or Option2 is
    // set outside maintenance. The keys show whenever the box is ticked.
    QTest::newRow("plain drive") << false << false << false << false << true << false;
    QTest::newRow("ticked shows keys") << false << false << false << true << true << true;
    QTest::newRow("continuous") << true << false << false << false << false << false;
    QTest::newRow("during continuous") << true << false << true << true << false << true;
    QTest::newRow("Option2 without maintenance") << false << true << false << true << false << true;
    QTest::newRow("Option2 in maintenance") << false << true << true << false << true << false;
}

void TestEnvironmentOptions::runStopRule()
{
    QFETCH(bool, continuous);
    QFETCH(bool, option2);
    QFETCH(bool, maintenance);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    QFETCH(bool, keysVisible);
    Opts o;
    o.setContinuousMonitoring(continuous);
    o.setMonitorRunStop(ticked);
    Opts::ControlInputs in;
    in.option2 = option2;
    in.maintenance = maintenance;
    const Opts::ControlStates s = o.evaluateControls(in);
    QCOMPARE(s.monitorRunStop, enabled);
    QCOMPARE(s.runStopKeysVisible, keysVisible);
}

void TestEnvironmentOptions::readInputs_data()
{
    QTest::addColumn<QStringList>("comNos");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("mainte");
    QTest::addColumn<bool>("smainte");
    QTest::addColumn<QString>("expected"); // fc90 fc91 option1 option2 maintenance privileged
    QTest::newRow("nothing") << QStringList{"0000", "0001"} << QByteArray("[Setup]\n") << false << false << "000000";
    QTest::newRow("alarm and trip") << QStringList{"0000", "FC90", "FC91"} << QByteArray("[Setup]\nOption1=0\n") << false
                                    << false << "110000";
    // Option2=2 counts as set, just as 1 does.
    QTest::newRow("options set") << QStringList{"FC91"} << QByteArray("[Setup]\nOption1=1\nOption2=2\n") << false << false
                                 << "011100";
    // An empty array writes an empty Info.ini, so only maintenance, taken from the store, is set.
    QTest::newRow("maintenance") << QStringList{"FC90"} << QByteArray() << true << false << "100010";
    // privileged is set only in this row, where both store flags are on.
    QTest::newRow("privileged") << QStringList{"0000"} << QByteArray("[Setup]\nOption2=1\n") << true << true << "000111";
}

void TestEnvironmentOptions::readInputs()
{
    QFETCH(QStringList, comNos);
    QFETCH(QByteArray, info);
    QFETCH(bool, mainte);
    QFETCH(bool, smainte);
    QFETCH(QString, expected);
    TestTree tree;
    tree.write(QStringLiteral("Info.ini"), info);
    ParameterStore store;
    std::vector<ParameterStore::ParaRow> rows;
    for (const QString &n : comNos) {
        ParameterStore::ParaRow r;
        // Each row carries only a ComNo; FC90 and FC91 among them set hasFC90 and hasFC91.
        r[Def::ComNo] = n;
        rows.push_back(r);
    }
    store.setDefinitions(rows);
    store.maintenance = mainte;
    store.privilegedMaintenance = smainte;
    const Opts::ControlInputs in = Opts::readInputs(store, tree.filePath(QStringLiteral("Info.ini")));
    const bool got[] = {in.hasFC90, in.hasFC91, in.option1, in.option2, in.maintenance, in.privileged};
    QString text;
    for (bool b : got)
        text += b ? u'1' : u'0';
    QCOMPARE(text, expected);

    Opts o;
    o.refreshControls(in);
    // refreshControls keeps Option2, and the masters page is shown only for privileged
    // maintenance.
    QCOMPARE(o.infoOption2(), in.option2);
    QCOMPARE(o.controls().mastersPage, smainte);
}

void TestEnvironmentOptions::setDefaultTouchesMastersPageOnly()
{
    // These 15 options, and only they, must return to their defaults.
    const QStringList masters{"PSTextC",     "PSCellC",   "PNTextC",     "PNCellC",   "PSlctTextC",
                              "CheckBox2",   "PCVCellC",  "CheckBox3",   "WinHelpSlct", "ComSpMarg",
                              "ComChkTimes", "WaitMsgC",  "CTimeC",      "CErrC",     "CheckBox1"};
    Opts o;
    changeAll(o);
    QSignalSpy spy(&o, &Opts::changed);
    o.restoreMastersDefaults();
    // The whole reset sends a single changed signal.
    QCOMPARE(spy.count(), 1);
    QStringList all;
    for (int i = 0; i < Opts::CheckCount; ++i)
        all << QLatin1String(Opts::name(Check(i)));
    for (int i = 0; i < Opts::FieldCount; ++i)
        all << QLatin1String(Opts::name(Field(i)));
    for (int i = 0; i < Opts::ColorCount; ++i)
        all << QLatin1String(Opts::name(Color(i)));
    for (const QString &name : std::as_const(all))
        QVERIFY2(isDefault(o, name) == masters.contains(name), qPrintable(name));
}

void TestEnvironmentOptions::visibleRange_data()
{
    QTest::addColumn<bool>("mainte");
    QTest::addColumn<bool>("smainte");
    QTest::addColumn<int>("limit");
    // Outside maintenance, the store's displayLimit of 2 is used for both limits. In maintenance
    // both become 4, the last index of the five rows.
    QTest::newRow("normal") << false << false << 2;
    QTest::newRow("maintenance") << true << false << 4;
    QTest::newRow("privileged") << true << true << 4;
}

void TestEnvironmentOptions::visibleRange()
{
    QFETCH(bool, mainte);
    QFETCH(bool, smainte);
    QFETCH(int, limit);
    ParameterStore store;
    store.setDefinitions(std::vector<ParameterStore::ParaRow>(5));
    store.displayLimit = 2;
    store.maintenance = mainte;
    store.privilegedMaintenance = smainte;
    Opts::setVisibleRange(store);
    QCOMPARE(store.shownLimit, limit);
    QCOMPARE(store.transferLimit, limit);
}

void TestEnvironmentOptions::colorConversion_data()
{
    QTest::addColumn<unsigned>("stored");
    QTest::addColumn<unsigned>("rgb");
    // Stored colours have red in the low byte and blue in the high byte. Conversion swaps those
    // two bytes in both directions, e.g. 0x123456 ↔ 0x563412.
    QTest::newRow("red") << 0x0000FFu << 0xFF0000u;
    QTest::newRow("blue") << 0xFF0000u << 0x0000FFu;
    QTest::newRow("light yellow cells") << 14745599u << 0xFFFFE0u;
    QTest::newRow("yellow") << 65535u << 0xFFFF00u;
    QTest::newRow("grey") << 8421504u << 0x808080u;
    QTest::newRow("mixed") << 0x123456u << 0x563412u;
}

void TestEnvironmentOptions::colorConversion()
{
    QFETCH(unsigned, stored);
    QFETCH(unsigned, rgb);
    QCOMPARE(Opts::toRgb(stored), rgb);
    QCOMPARE(Opts::fromRgb(rgb), stored);
}

QTEST_GUILESS_MAIN(TestEnvironmentOptions)
#include "tst_environmentoptions.moc"
