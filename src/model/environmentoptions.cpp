/*
 * Holds the environment options: check boxes, bounded numbers and colours. Each option has a row
 * in the Checks, Fields or Colors table giving its name, settings key and default. Setters clamp
 * or mask the value, skip values that did not change and emit changed(); Batch groups nested
 * changes into a single signal at the outermost scope. load() and save() walk the same tables
 * against the Options section of the settings. evaluateControls() and active() combine the stored
 * checks with ControlInputs, taken from the parameter store and an info file, to decide which
 * options take effect.
 */
#include "model/environmentoptions.h"

#include "base/inifile.h"
#include "model/parameterstore.h"
#include "base/settings.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QString OptionsSection = QStringLiteral("Options");

struct CheckInfo
{
    const char *name;
    // Null for options that live only for the run: load() and save() skip them.
    const char *key;
    bool def;
};

struct FieldInfo
{
    const char *name;
    const char *key;
    EnvironmentOptions::Range range;
};

struct ColorInfo
{
    const char *name;
    const char *key;
    unsigned def;
};

// In the order of the enums; loading walks them in this order, which fixes
// how a stored pair of cleared comparison options resolves.
constexpr std::array<CheckInfo, EnvironmentOptions::CheckCount> Checks{{
    {"StartLang", "CheckLang", true},
    {"StartInv", "CheckInv", true},
    {"PrinterChk", "CheckPrt", false},
    {"TypCapChk", "CheckInvTyp", false},
    {"EEPWriteEnable", "Eeprom", true},
    {"WriteNotChgPara", "ChgPara1", true},
    {"ParaErrDisp", "ComDisp", false},
    {"ParaResult", "Result", true},
    {"CompMsgDisp", "CompDisp", false},
    {"CompResult", "ResultC", true},
    {"SUMode", "Mainte", false},
    {"FastImportChk", "FastImport", false},
    {"SaveNotChgPara", "ChgPara2", false},
    {"ParaSkipSave", "SkipFile", false},
    {"FileRegist", "RegistFile", true},
    {"ParaEnt", "Entkey", true},
    {"FreeUnitMon", "MonMode2", false},
    {"CntMon", "MonMode3", false},
    {"MonInvDrive", "MonMode4", false},
    {"MonAlrmDisp", "MonMode5", true},
    {"MonTripDisp", "MonMode6", true},
    {"MonTripDataDisp", "MonMode7", true},
    {"MonKeep", "MonKeep", false},
    {"CheckBox2", "MCVCCC", false},
    {"CheckBox3", "MCVBOC", false},
    {"WinHelpSlct", "WHP", false},
    {"CheckBox1", "MZV", false},
    {"MainteClear", nullptr, false},
    {"DispBuffer", nullptr, false},
    {"Option2Chk", nullptr, false},
}};

// A field whose scale is not 1 holds hundredths: validate() multiplies the typed value by the
// scale, and fieldText() prints value/100 with two decimals, so 250 shows as "2.50".
constexpr std::array<FieldInfo, EnvironmentOptions::FieldCount> Fields{{
    {"UndoMaxSet", "UndoMax", {0, 100, 10, 1}},
    {"LedDispTime", "PanelTime1", {0, 1000, 260, 1}},
    {"TBValSet", "MonVal", {0, 100, 15, 1}},
    {"ValMulti", "MonMode2Multi", {1, 20000, 100, 100}},
    {"MonRecPoint", "MonMode2Point", {1250, 10000, 3000, 1}},
    {"CntMonTime", "MonMode3T", {30, 1440, 120, 1}},
    {"CntMonSmp", "MonMode3Smp", {10, 300, 10, 1}},
    {"ComSpMarg", "MMG", {0, 100, 50, 1}},
    {"ComChkTimes", "MMCT", {1, 100, 5, 1}},
}};

constexpr unsigned White = 0xFFFFFF;
constexpr unsigned Grey = 8421504;

constexpr std::array<ColorInfo, EnvironmentOptions::ColorCount> Colors{{
    {"MonCB", "MonBack", White},
    {"PSTextC", "MSTC", 0},
    {"PSCellC", "MSCC", White},
    {"PNTextC", "MNTC", 0},
    {"PNCellC", "MNCC", 14745599},
    {"PSlctTextC", "MSLTC", White},
    {"PCVCellC", "MCVCC", 65535},
    {"WaitMsgC", "MWC", Grey},
    {"CTimeC", "MTC", Grey},
    {"CErrC", "MEC", Grey},
}};

using Check = EnvironmentOptions::Check;
using Field = EnvironmentOptions::Field;
using Color = EnvironmentOptions::Color;

// The options that restoreMastersDefaults() resets; every other option keeps its value.
constexpr std::array MastersChecks{Check::CurrentVoltageCellColour, Check::OnlineCurrentVoltageBase, Check::WinHelpAsParameterHelp, Check::ZeroOnCommError};
constexpr std::array MastersFields{Field::SpeedMargin, Field::CheckTimes};
constexpr std::array MastersColors{Color::SettingText, Color::SettingCell, Color::OtherText,
                                   Color::OtherCell, Color::SelectedText, Color::CurrentVoltageCell,
                                   Color::WaitingForTrigger, Color::ChartTime, Color::ChartErrors};

QString keyText(const char *key)
{
    return QString::fromLatin1(key);
}

} // namespace

// Several changes made as one: one changed() at the end, and none when the
// options end up as they were (a reload, or the comparison pair flipping
// through a forced state).
class EnvironmentOptions::Batch
{
public:
    // Every batch takes a snapshot of all four value groups, but only the outermost one compares
    // against its snapshot.
    explicit Batch(EnvironmentOptions &o)
        : m_o(o), m_checks(o.m_checks), m_numbers(o.m_numbers), m_colors(o.m_colors), m_inputs(o.m_inputs)
    {
        ++m_o.m_batchDepth;
    }
    ~Batch()
    {
        // Nested batches only lower the depth. The outermost compares the whole state with its
        // snapshot, so a value that was changed and then changed back emits nothing.
        if (--m_o.m_batchDepth > 0)
            return;
        if (m_checks != m_o.m_checks || m_numbers != m_o.m_numbers || m_colors != m_o.m_colors
            || !(m_inputs == m_o.m_inputs))
            Q_EMIT m_o.changed();
    }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

private:
    EnvironmentOptions &m_o;
    const std::array<bool, CheckCount> m_checks;
    const std::array<int, FieldCount> m_numbers;
    const std::array<unsigned, ColorCount> m_colors;
    const ControlInputs m_inputs;
};

EnvironmentOptions::EnvironmentOptions(QObject *parent) : QObject(parent)
{
    for (int i = 0; i < CheckCount; ++i)
        m_checks[size_t(i)] = Checks[size_t(i)].def;
    for (int i = 0; i < FieldCount; ++i)
        m_numbers[size_t(i)] = Fields[size_t(i)].range.def;
    for (int i = 0; i < ColorCount; ++i)
        m_colors[size_t(i)] = Colors[size_t(i)].def;
}

// These index the tables by enum value, so each enum and its table must list the options in the
// same order.
const char *EnvironmentOptions::name(Check c) { return Checks[size_t(c)].name; }
const char *EnvironmentOptions::name(Field f) { return Fields[size_t(f)].name; }
const char *EnvironmentOptions::name(Color c) { return Colors[size_t(c)].name; }
const char *EnvironmentOptions::key(Check c) { return Checks[size_t(c)].key; }
const char *EnvironmentOptions::key(Field f) { return Fields[size_t(f)].key; }
const char *EnvironmentOptions::key(Color c) { return Colors[size_t(c)].key; }
bool EnvironmentOptions::defaultValue(Check c) { return Checks[size_t(c)].def; }
unsigned EnvironmentOptions::defaultValue(Color c) { return Colors[size_t(c)].def; }
EnvironmentOptions::Range EnvironmentOptions::range(Field f) { return Fields[size_t(f)].range; }

// Swaps the lowest and the third byte and drops anything above 24 bits: stored 0x0000FF becomes
// 0xFF0000, and the middle byte stays.
unsigned EnvironmentOptions::toRgb(unsigned stored)
{
    return ((stored & 0xFFu) << 16) | (stored & 0xFF00u) | ((stored >> 16) & 0xFFu);
}

unsigned EnvironmentOptions::fromRgb(unsigned rgb)
{
    // The swap of red and blue is its own inverse.
    return toRgb(rgb);
}

// Inside a batch the signal is left to the outermost Batch destructor.
void EnvironmentOptions::touch()
{
    if (m_batchDepth == 0)
        Q_EMIT changed();
}

// The two comparison options are never both off. Clearing one while the other is off turns the
// other on within the same batch, so one changed() covers both.
void EnvironmentOptions::setCheck(Check c, bool on)
{
    bool &slot = m_checks[size_t(c)];
    if (slot == on)
        return;
    Batch batch(*this);
    slot = on;
    touch();
    // The recursive call finds its partner still on, so the chain stops after one step.
    if (!on && c == Check::ShowCompareResult && !showCompareMessage())
        setCheck(Check::ShowCompareMessage, true);
    else if (!on && c == Check::ShowCompareMessage && !showCompareResult())
        setCheck(Check::ShowCompareResult, true);
}

void EnvironmentOptions::setNumber(Field f, int value)
{
    const Range r = range(f);
    // Out-of-range values are clamped rather than refused: 150 for a 0..100 field becomes 100.
    value = std::clamp(value, r.min, r.max);
    int &slot = m_numbers[size_t(f)];
    if (slot == value)
        return;
    slot = value;
    touch();
}

void EnvironmentOptions::setColor(Color c, unsigned stored)
{
    // Bits above 24 are dropped, so only the three colour bytes are stored and compared.
    stored &= 0xFFFFFFu;
    unsigned &slot = m_colors[size_t(c)];
    if (slot == stored)
        return;
    slot = stored;
    touch();
}

void EnvironmentOptions::load(const Settings &settings)
{
    // One batch covers the whole load: reloading the same values emits nothing, and any difference
    // emits once.
    Batch batch(*this);
    for (int i = 0; i < CheckCount; ++i) {
        const CheckInfo &info = Checks[size_t(i)];
        // A missing key falls back to the table default, not to the current value.
        if (info.key)
            setCheck(Check(i), settings.readBool(OptionsSection, keyText(info.key), info.def));
    }
    for (int i = 0; i < FieldCount; ++i) {
        const FieldInfo &info = Fields[size_t(i)];
        setNumber(Field(i), settings.readInteger(OptionsSection, keyText(info.key), info.range.def));
    }
    for (int i = 0; i < ColorCount; ++i) {
        const ColorInfo &info = Colors[size_t(i)];
        // A system colour of the platform the file comes from is a value
        // above 0xFFFFFF, or negative; it means nothing here.
        bool ok = false;
        // An empty or non-numeric entry leaves ok false and also takes the default.
        const qint64 v = settings.readString(OptionsSection, keyText(info.key)).trimmed().toLongLong(&ok);
        const bool usable = ok && v >= 0 && v <= 0xFFFFFF;
        setColor(Color(i), usable ? unsigned(v) : info.def);
    }
}

bool EnvironmentOptions::save(Settings &settings, bool maintenanceActive) const
{
    bool ok = true;
    {
        Settings::Batch batch(settings); // one write of the file for all keys
        for (int i = 0; i < CheckCount; ++i) {
            const CheckInfo &info = Checks[size_t(i)];
            // While maintenance is active, the maintenance-mode check is not written, so the file
            // keeps its earlier value.
            if (!info.key || (maintenanceActive && Check(i) == Check::MaintenanceMode))
                continue;
            // The write comes before "&& ok", so every key is still written after one write fails.
            ok = settings.writeBool(OptionsSection, keyText(info.key), check(Check(i))) && ok;
        }
        for (int i = 0; i < FieldCount; ++i)
            ok = settings.writeInteger(OptionsSection, keyText(Fields[size_t(i)].key), number(Field(i))) && ok;
        for (int i = 0; i < ColorCount; ++i)
            ok = settings.writeInteger(OptionsSection, keyText(Colors[size_t(i)].key), int(color(Color(i)))) && ok;
    }
    // save() also fails when the settings report an error once the batch has ended.
    return ok && settings.lastError().isEmpty();
}

void EnvironmentOptions::restoreMastersDefaults()
{
    // Batched, so restoring all of these emits at most one changed().
    Batch batch(*this);
    for (Check c : MastersChecks)
        setCheck(c, defaultValue(c));
    for (Field f : MastersFields)
        setNumber(f, range(f).def);
    for (Color c : MastersColors)
        setColor(c, defaultValue(c));
}

// Example for a hundredths field: "2,5" with decimalComma becomes "2.5", then 250 after scaling. A
// value above the range yields the maximum with message 42. Empty text or text that is no number
// yields message 68 and keeps the typed text.
EnvironmentOptions::FieldCheck EnvironmentOptions::validate(Field f, const QString &text, bool decimalComma)
{
    FieldCheck out;
    out.text = text;
    QString t = text.trimmed();
    if (decimalComma)
        t.replace(u',', u'.');
    QLocale c = QLocale::c();
    // Group separators are refused, so "1,000" without decimalComma is not a number.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = t.isEmpty() ? 0.0 : c.toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) {
        out.outcome = FieldCheck::Outcome::NotANumber;
        out.message = 68;
        return out;
    }
    const Range r = range(f);
    if (r.scale != 1)
        v = std::round(v * r.scale);
    if (v < r.min || v > r.max) {
        out.outcome = FieldCheck::Outcome::clamped;
        out.message = 42;
        out.value = v < r.min ? r.min : r.max;
    } else {
        // An in-range value is truncated toward zero, so "12.9" in a scale-1 field stores 12.
        out.value = int(std::trunc(v));
    }
    // The text is rebuilt from the kept value, so the field shows exactly what was stored.
    out.text = fieldText(f, out.value, decimalComma);
    return out;
}

QString EnvironmentOptions::fieldText(Field f, int value, bool decimalComma)
{
    // Example: -5 with decimalComma gives "-0,05"; the sign is taken off before dividing, so the
    // hundredths come out positive.
    if (range(f).scale == 1)
        return QString::number(value);
    const QChar point = decimalComma ? u',' : u'.';
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const int a = std::abs(value);
    return sign + QString::number(a / 100) + point + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

EnvironmentOptions::ControlInputs EnvironmentOptions::readInputs(const ParameterStore &store, const QString &infoFile)
{
    ControlInputs in;
    in.hasFC90 = store.indexOfComNo(QStringLiteral("FC90")) >= 0;
    in.hasFC91 = store.indexOfComNo(QStringLiteral("FC91")) >= 0;
    const IniFile info(infoFile);
    in.option1 = info.readInteger(QStringLiteral("Setup"), QStringLiteral("Option1"), 0) != 0;
    in.option2 = info.readInteger(QStringLiteral("Setup"), QStringLiteral("Option2"), 0) != 0;
    in.maintenance = store.maintenance || store.privilegedMaintenance;
    in.privileged = store.privilegedMaintenance;
    return in;
}

EnvironmentOptions::ControlStates EnvironmentOptions::evaluateControls(const ControlInputs &in) const
{
    ControlStates s;
    // Example: with both the communication and the comparison result shown and option1 off,
    // saveResult is false; any other combination makes it true.
    s.saveResult = !(showCommResult() && showCompareResult()) || in.option1;
    s.showAlarm = in.hasFC91;
    s.showTrip = in.hasFC90;
    s.showTripData = in.hasFC90 && showTrip();
    s.freeUnitFactor = useFreeUnit();
    s.recordTime = continuousMonitoring();
    s.samplingTime = continuousMonitoring();
    // Run/stop monitoring is off during continuous monitoring, and with option2 set it also needs
    // maintenance.
    s.monitorRunStop = !continuousMonitoring() && (!in.option2 || in.maintenance);
    // Follows the stored check alone, not the computed monitorRunStop above.
    s.runStopKeysVisible = monitorRunStop();
    s.mastersPage = in.privileged;
    return s;
}

void EnvironmentOptions::refreshControls(const ControlInputs &in)
{
    // setInfoOption2 and the new inputs share one batch; the early return still runs the batch
    // destructor, which reports a change made by setInfoOption2.
    Batch batch(*this);
    setInfoOption2(in.option2);
    if (m_inputs == in)
        return;
    m_inputs = in;
    touch();
}

// An option counts only when it is checked. For the five listed here, the current controls must
// also allow it; all others count whenever checked.
bool EnvironmentOptions::active(Check c) const
{
    if (!check(c))
        return false;
    const ControlStates s = controls();
    switch (c) {
    case Check::SaveResult: return s.saveResult;
    case Check::ShowAlarm: return s.showAlarm;
    case Check::ShowTrip: return s.showTrip;
    case Check::ShowTripData: return s.showTripData;
    case Check::MonitorRunStop: return s.monitorRunStop;
    default: return true;
    }
}

// In maintenance, both the shown and the transfer range cover the whole table; otherwise both stop
// at displayLimit.
void EnvironmentOptions::setVisibleRange(ParameterStore &store)
{
    const bool whole = store.maintenance || store.privilegedMaintenance;
    store.shownLimit = whole ? store.lastIndex() : store.displayLimit;
    store.transferLimit = store.shownLimit;
}
