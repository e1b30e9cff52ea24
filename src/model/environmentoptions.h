#pragma once

#include <QObject>
#include <QString>

#include <array>

class ParameterStore;
class Settings;

// Every user preference of the program, alive for the whole run. The options
// window edits this object and every other part reads it at the moment it
// needs an option, so a change is seen at once. Persisted in section
// "Options" of the settings file; colours are kept as that file stores them
// (0x00BBGGRR).
class EnvironmentOptions : public QObject
{
    Q_OBJECT
public:
    // Check boxes; the last three are never stored.
    enum class Check {
        ShowLastLanguage, ShowLastInverter, CheckPrinter, CheckTypeForm,
        ExportToEeprom, ExportChangedOnly, ShowCommErrors, ShowCommResult, ShowCompareMessage, ShowCompareResult, MaintenanceMode,
        FastModbusImport,
        SaveChangedOnly, SaveResult, RegisterFileType, MoveOnEnter,
        FreeUnit, ContinuousMonitoring, MonitorRunStop, ShowAlarm, ShowTrip, ShowTripData, KeepMonitorSetup,
        CurrentVoltageCellColour, OnlineCurrentVoltageBase, WinHelpAsParameterHelp, ZeroOnCommError,
        ReleaseMaintenanceOnNew, ShowBufferTable, InfoOption2,
        Count
    };
    // Numeric entry fields.
    enum class Field {
        UndoLimit, LedDisplayTime, TerminalSignalLevel, FreeUnitFactor, RecordingPoints, RecordTime, SamplingTime, SpeedMargin, CheckTimes,
        Count
    };
    enum class Color { MonitorBack, SettingText, SettingCell, OtherText, OtherCell, SelectedText, CurrentVoltageCell, WaitingForTrigger, ChartTime, ChartErrors, Count };

    static constexpr int CheckCount = int(Check::Count);
    static constexpr int FieldCount = int(Field::Count);
    static constexpr int ColorCount = int(Color::Count);

    struct Range
    {
        int min;
        int max;
        int def;
        int scale; // 100: kept in hundredths, shown with two decimals
    };

    // Outcome of checking the text of a numeric field.
    struct FieldCheck
    {
        enum class Outcome { Ok, NotANumber, clamped };
        Outcome outcome = Outcome::Ok;
        int value = 0;   // the value taken; the nearest bound when out of range
        QString text;    // what the field shows afterwards
        int message = 0; // language message to show: 68, 42, or 0 when valid
    };

    // What the dependent-control rules look at besides the options.
    struct ControlInputs
    {
        bool hasFC90 = false;     // trip code in the parameter set
        bool hasFC91 = false;     // alarm word in the parameter set
        bool option1 = false;     // "Setup" "Option1" of the information file
        bool option2 = false;     // "Setup" "Option2" of the information file
        bool maintenance = false; // any maintenance level (the store's maintenance flag)
        bool privileged = false;  // the privileged maintenance level
        bool operator==(const ControlInputs &) const = default;
    };

    // Enabled and visible states the rules give.
    struct ControlStates
    {
        bool saveResult = true;
        bool showAlarm = true;
        bool showTrip = true;
        bool showTripData = true;
        bool freeUnitFactor = true;
        bool recordTime = true;
        bool samplingTime = true;
        bool monitorRunStop = true;
        bool runStopKeysVisible = false; // LabelA1, LabelA2
        bool mastersPage = false;
        bool operator==(const ControlStates &) const = default;
    };

    explicit EnvironmentOptions(QObject *parent = nullptr);

    // Component names, settings keys (nullptr when not stored) and defaults.
    static const char *name(Check c);
    static const char *name(Field f);
    static const char *name(Color c);
    static const char *key(Check c);
    static const char *key(Field f);
    static const char *key(Color c);
    static bool defaultValue(Check c);
    static unsigned defaultValue(Color c);
    static Range range(Field f);

    // Settings colour (low byte red) to 0xRRGGBB and back.
    static unsigned toRgb(unsigned stored);
    static unsigned fromRgb(unsigned rgb);

    bool check(Check c) const { return m_checks[size_t(c)]; }
    int number(Field f) const { return m_numbers[size_t(f)]; }
    unsigned color(Color c) const { return m_colors[size_t(c)]; }
    // The comparison pair can never be both off: clearing one while the
    // other is off sets the other.
    void setCheck(Check c, bool on);
    // Clamped into the field's range.
    void setNumber(Field f, int value);
    void setColor(Color c, unsigned stored);

    // Reads every key with its default; stored numbers outside their range
    // are clamped, colours outside 0..0xFFFFFF give the default.
    void load(const Settings &settings);
    // Writes every stored key; "Mainte" is left as it is while maintenance is
    // active, so a maintenance run never stores its own switch. False when
    // the file could not be written.
    bool save(Settings &settings, bool maintenanceActive) const;
    // "Set Default" of the Master's page: its stored options only.
    void restoreMastersDefaults();

    // The entry-field rule: empty or no number -> Message68; outside the
    // range -> Message42 and the nearest bound; else the value truncated.
    // The free-unit factor is typed as a decimal and checked in hundredths.
    static FieldCheck validate(Field f, const QString &text, bool decimalComma = false);
    static QString fieldText(Field f, int value, bool decimalComma = false);

    static ControlInputs readInputs(const ParameterStore &store, const QString &infoFile);
    ControlStates evaluateControls(const ControlInputs &in) const;
    // Keeps the inputs, so controls() and active() follow later changes of
    // the options; also mirrors "Option2" into infoOption2.
    void refreshControls(const ControlInputs &in);
    const ControlInputs &controlInputs() const { return m_inputs; }
    ControlStates controls() const { return evaluateControls(m_inputs); }
    // Ticked and enabled, which is what the readers of a dependent option ask.
    bool active(Check c) const;

    // Shown limit and transfer limit for the maintenance level: the whole
    // store while maintenance is on, else the display limit.
    static void setVisibleRange(ParameterStore &store);

    bool showLastLanguage() const { return check(Check::ShowLastLanguage); }
    void setShowLastLanguage(bool on) { setCheck(Check::ShowLastLanguage, on); }
    bool showLastInverter() const { return check(Check::ShowLastInverter); }
    void setShowLastInverter(bool on) { setCheck(Check::ShowLastInverter, on); }
    bool checkPrinter() const { return check(Check::CheckPrinter); }
    void setCheckPrinter(bool on) { setCheck(Check::CheckPrinter, on); }
    bool checkTypeForm() const { return check(Check::CheckTypeForm); }
    void setCheckTypeForm(bool on) { setCheck(Check::CheckTypeForm, on); }
    bool exportToEeprom() const { return check(Check::ExportToEeprom); }
    void setExportToEeprom(bool on) { setCheck(Check::ExportToEeprom, on); }
    bool exportChangedOnly() const { return check(Check::ExportChangedOnly); }
    void setExportChangedOnly(bool on) { setCheck(Check::ExportChangedOnly, on); }
    bool showCommErrors() const { return check(Check::ShowCommErrors); }
    void setShowCommErrors(bool on) { setCheck(Check::ShowCommErrors, on); }
    bool showCommResult() const { return check(Check::ShowCommResult); }
    void setShowCommResult(bool on) { setCheck(Check::ShowCommResult, on); }
    bool showCompareMessage() const { return check(Check::ShowCompareMessage); }
    void setShowCompareMessage(bool on) { setCheck(Check::ShowCompareMessage, on); }
    bool showCompareResult() const { return check(Check::ShowCompareResult); }
    void setShowCompareResult(bool on) { setCheck(Check::ShowCompareResult, on); }
    bool maintenanceMode() const { return check(Check::MaintenanceMode); }
    // An import over MODBUS reads runs of consecutive numbers in one read of
    // several registers. Off by default: a drive's register map is not known
    // to allow it.
    bool fastModbusImport() const { return check(Check::FastModbusImport); }
    void setFastModbusImport(bool on) { setCheck(Check::FastModbusImport, on); }
    void setMaintenanceMode(bool on) { setCheck(Check::MaintenanceMode, on); }
    bool saveChangedOnly() const { return check(Check::SaveChangedOnly); }
    void setSaveChangedOnly(bool on) { setCheck(Check::SaveChangedOnly, on); }
    bool saveResult() const { return check(Check::SaveResult); }
    void setSaveResult(bool on) { setCheck(Check::SaveResult, on); }
    bool registerFileType() const { return check(Check::RegisterFileType); }
    void setRegisterFileType(bool on) { setCheck(Check::RegisterFileType, on); }
    bool moveOnEnter() const { return check(Check::MoveOnEnter); }
    void setMoveOnEnter(bool on) { setCheck(Check::MoveOnEnter, on); }
    int undoLimit() const { return number(Field::UndoLimit); }
    void setUndoLimit(int v) { setNumber(Field::UndoLimit, v); }
    int ledDisplayTime() const { return number(Field::LedDisplayTime); }
    void setLedDisplayTime(int v) { setNumber(Field::LedDisplayTime, v); }
    unsigned monitorBackColour() const { return color(Color::MonitorBack); }
    void setMonitorBackColour(unsigned c) { setColor(Color::MonitorBack, c); }
    int terminalSignalLevel() const { return number(Field::TerminalSignalLevel); }
    void setTerminalSignalLevel(int v) { setNumber(Field::TerminalSignalLevel, v); }
    bool useFreeUnit() const { return check(Check::FreeUnit); }
    void setUseFreeUnit(bool on) { setCheck(Check::FreeUnit, on); }
    int freeUnitHundredths() const { return number(Field::FreeUnitFactor); }
    void setFreeUnitHundredths(int hundredths) { setNumber(Field::FreeUnitFactor, hundredths); }
    double freeUnitFactor() const { return freeUnitHundredths() / 100.0; }
    int recordingPoints() const { return number(Field::RecordingPoints); }
    void setRecordingPoints(int v) { setNumber(Field::RecordingPoints, v); }
    bool continuousMonitoring() const { return check(Check::ContinuousMonitoring); }
    void setContinuousMonitoring(bool on) { setCheck(Check::ContinuousMonitoring, on); }
    int recordTime() const { return number(Field::RecordTime); }
    void setRecordTime(int v) { setNumber(Field::RecordTime, v); }
    int samplingTime() const { return number(Field::SamplingTime); }
    void setSamplingTime(int v) { setNumber(Field::SamplingTime, v); }
    bool monitorRunStop() const { return check(Check::MonitorRunStop); }
    void setMonitorRunStop(bool on) { setCheck(Check::MonitorRunStop, on); }
    bool showAlarm() const { return check(Check::ShowAlarm); }
    void setShowAlarm(bool on) { setCheck(Check::ShowAlarm, on); }
    bool showTrip() const { return check(Check::ShowTrip); }
    void setShowTrip(bool on) { setCheck(Check::ShowTrip, on); }
    bool showTripData() const { return check(Check::ShowTripData); }
    void setShowTripData(bool on) { setCheck(Check::ShowTripData, on); }
    bool keepMonitorSetup() const { return check(Check::KeepMonitorSetup); }
    void setKeepMonitorSetup(bool on) { setCheck(Check::KeepMonitorSetup, on); }
    unsigned settingTextColour() const { return color(Color::SettingText); }
    void setSettingTextColour(unsigned c) { setColor(Color::SettingText, c); }
    unsigned settingCellColour() const { return color(Color::SettingCell); }
    void setSettingCellColour(unsigned c) { setColor(Color::SettingCell, c); }
    unsigned otherTextColour() const { return color(Color::OtherText); }
    void setOtherTextColour(unsigned c) { setColor(Color::OtherText, c); }
    unsigned otherCellColour() const { return color(Color::OtherCell); }
    void setOtherCellColour(unsigned c) { setColor(Color::OtherCell, c); }
    unsigned selectedTextColour() const { return color(Color::SelectedText); }
    void setSelectedTextColour(unsigned c) { setColor(Color::SelectedText, c); }
    bool colourCurrentVoltageCells() const { return check(Check::CurrentVoltageCellColour); }
    void setColourCurrentVoltageCells(bool on) { setCheck(Check::CurrentVoltageCellColour, on); }
    unsigned currentVoltageCellColour() const { return color(Color::CurrentVoltageCell); }
    void setCurrentVoltageCellColour(unsigned c) { setColor(Color::CurrentVoltageCell, c); }
    bool onlineCurrentVoltageBase() const { return check(Check::OnlineCurrentVoltageBase); }
    void setOnlineCurrentVoltageBase(bool on) { setCheck(Check::OnlineCurrentVoltageBase, on); }
    bool winHelpAsParameterHelp() const { return check(Check::WinHelpAsParameterHelp); }
    void setWinHelpAsParameterHelp(bool on) { setCheck(Check::WinHelpAsParameterHelp, on); }
    int speedMargin() const { return number(Field::SpeedMargin); }
    void setSpeedMargin(int v) { setNumber(Field::SpeedMargin, v); }
    int checkTimes() const { return number(Field::CheckTimes); }
    void setCheckTimes(int v) { setNumber(Field::CheckTimes, v); }
    unsigned waitingColour() const { return color(Color::WaitingForTrigger); }
    void setWaitingColour(unsigned c) { setColor(Color::WaitingForTrigger, c); }
    unsigned chartTimeColour() const { return color(Color::ChartTime); }
    void setChartTimeColour(unsigned c) { setColor(Color::ChartTime, c); }
    unsigned chartErrorColour() const { return color(Color::ChartErrors); }
    void setChartErrorColour(unsigned c) { setColor(Color::ChartErrors, c); }
    bool zeroOnCommError() const { return check(Check::ZeroOnCommError); }
    void setZeroOnCommError(bool on) { setCheck(Check::ZeroOnCommError, on); }
    bool releaseMaintenanceOnNew() const { return check(Check::ReleaseMaintenanceOnNew); }
    void setReleaseMaintenanceOnNew(bool on) { setCheck(Check::ReleaseMaintenanceOnNew, on); }
    bool showBufferTable() const { return check(Check::ShowBufferTable); }
    void setShowBufferTable(bool on) { setCheck(Check::ShowBufferTable, on); }
    bool infoOption2() const { return check(Check::InfoOption2); }
    void setInfoOption2(bool on) { setCheck(Check::InfoOption2, on); }

Q_SIGNALS:
    void changed();

private:
    class Batch;
    void touch();

    std::array<bool, CheckCount> m_checks{};
    std::array<int, FieldCount> m_numbers{};
    std::array<unsigned, ColorCount> m_colors{};
    ControlInputs m_inputs;
    int m_batchDepth = 0;
};
