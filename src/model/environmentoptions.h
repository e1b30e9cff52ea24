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
        StartLang, StartInv, PrinterChk, TypCapChk,
        EEPWriteEnable, WriteNotChgPara, ParaErrDisp, ParaResult, CompMsgDisp, CompResult, SUMode,
        SaveNotChgPara, ParaSkipSave, FileRegist, ParaEnt,
        FreeUnitMon, CntMon, MonInvDrive, MonAlrmDisp, MonTripDisp, MonTripDataDisp, MonKeep,
        CheckBox2, CheckBox3, WinHelpSlct, CheckBox1,
        MainteClear, DispBuffer, Option2Chk,
        Count
    };
    // Numeric entry fields.
    enum class Field {
        UndoMaxSet, LedDispTime, TBValSet, ValMulti, MonRecPoint, CntMonTime, CntMonSmp, ComSpMarg, ComChkTimes,
        Count
    };
    enum class Color { MonCB, PSTextC, PSCellC, PNTextC, PNCellC, PSlctTextC, PCVCellC, WaitMsgC, CTimeC, CErrC, Count };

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
        enum class Outcome { Ok, NotANumber, OutOfRange };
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
        bool maintenance = false; // any maintenance level (MainteFlag)
        bool privileged = false;  // SMainteFlag
        bool operator==(const ControlInputs &) const = default;
    };

    // Enabled and visible states the rules give.
    struct ControlStates
    {
        bool ParaSkipSave = true;
        bool MonAlrmDisp = true;
        bool MonTripDisp = true;
        bool MonTripDataDisp = true;
        bool ValMulti = true;
        bool CntMonTime = true;
        bool CntMonSmp = true;
        bool MonInvDrive = true;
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
    void LoadOptions(const Settings &settings);
    // Writes every stored key; "Mainte" is left as it is while maintenance is
    // active, so a maintenance run never stores its own switch. False when
    // the file could not be written.
    bool SaveOptions(Settings &settings, bool maintenanceActive) const;
    // "Set Default" of the Master's page: its stored options only.
    void SetDefault();

    // The entry-field rule: empty or no number -> Message68; outside the
    // range -> Message42 and the nearest bound; else the value truncated.
    // The free-unit factor is typed as a decimal and checked in hundredths.
    static FieldCheck validate(Field f, const QString &text, bool decimalComma = false);
    static QString fieldText(Field f, int value, bool decimalComma = false);

    static ControlInputs readInputs(const ParameterStore &store, const QString &infoFile);
    ControlStates evaluateControls(const ControlInputs &in) const;
    // Keeps the inputs, so controls() and active() follow later changes of
    // the options; also mirrors "Option2" into Option2Chk.
    void refreshControls(const ControlInputs &in);
    const ControlInputs &controlInputs() const { return m_inputs; }
    ControlStates controls() const { return evaluateControls(m_inputs); }
    // Ticked and enabled, which is what the readers of a dependent option ask.
    bool active(Check c) const;

    // Shown limit and transfer limit for the maintenance level: the whole
    // store while maintenance is on, else the display limit.
    static void setVisibleRange(ParameterStore &store);

    bool StartLang() const { return check(Check::StartLang); }
    void setStartLang(bool on) { setCheck(Check::StartLang, on); }
    bool StartInv() const { return check(Check::StartInv); }
    void setStartInv(bool on) { setCheck(Check::StartInv, on); }
    bool PrinterChk() const { return check(Check::PrinterChk); }
    void setPrinterChk(bool on) { setCheck(Check::PrinterChk, on); }
    bool TypCapChk() const { return check(Check::TypCapChk); }
    void setTypCapChk(bool on) { setCheck(Check::TypCapChk, on); }
    bool EEPWriteEnable() const { return check(Check::EEPWriteEnable); }
    void setEEPWriteEnable(bool on) { setCheck(Check::EEPWriteEnable, on); }
    bool WriteNotChgPara() const { return check(Check::WriteNotChgPara); }
    void setWriteNotChgPara(bool on) { setCheck(Check::WriteNotChgPara, on); }
    bool ParaErrDisp() const { return check(Check::ParaErrDisp); }
    void setParaErrDisp(bool on) { setCheck(Check::ParaErrDisp, on); }
    bool ParaResult() const { return check(Check::ParaResult); }
    void setParaResult(bool on) { setCheck(Check::ParaResult, on); }
    bool CompMsgDisp() const { return check(Check::CompMsgDisp); }
    void setCompMsgDisp(bool on) { setCheck(Check::CompMsgDisp, on); }
    bool CompResult() const { return check(Check::CompResult); }
    void setCompResult(bool on) { setCheck(Check::CompResult, on); }
    bool SUMode() const { return check(Check::SUMode); }
    void setSUMode(bool on) { setCheck(Check::SUMode, on); }
    bool SaveNotChgPara() const { return check(Check::SaveNotChgPara); }
    void setSaveNotChgPara(bool on) { setCheck(Check::SaveNotChgPara, on); }
    bool ParaSkipSave() const { return check(Check::ParaSkipSave); }
    void setParaSkipSave(bool on) { setCheck(Check::ParaSkipSave, on); }
    bool FileRegist() const { return check(Check::FileRegist); }
    void setFileRegist(bool on) { setCheck(Check::FileRegist, on); }
    bool ParaEnt() const { return check(Check::ParaEnt); }
    void setParaEnt(bool on) { setCheck(Check::ParaEnt, on); }
    int UndoMaxSet() const { return number(Field::UndoMaxSet); }
    void setUndoMaxSet(int v) { setNumber(Field::UndoMaxSet, v); }
    int LedDispTime() const { return number(Field::LedDispTime); }
    void setLedDispTime(int v) { setNumber(Field::LedDispTime, v); }
    unsigned MonCB() const { return color(Color::MonCB); }
    void setMonCB(unsigned c) { setColor(Color::MonCB, c); }
    int TBValSet() const { return number(Field::TBValSet); }
    void setTBValSet(int v) { setNumber(Field::TBValSet, v); }
    bool FreeUnitMon() const { return check(Check::FreeUnitMon); }
    void setFreeUnitMon(bool on) { setCheck(Check::FreeUnitMon, on); }
    int ValMulti() const { return number(Field::ValMulti); }
    void setValMulti(int hundredths) { setNumber(Field::ValMulti, hundredths); }
    double freeUnitFactor() const { return ValMulti() / 100.0; }
    int MonRecPoint() const { return number(Field::MonRecPoint); }
    void setMonRecPoint(int v) { setNumber(Field::MonRecPoint, v); }
    bool CntMon() const { return check(Check::CntMon); }
    void setCntMon(bool on) { setCheck(Check::CntMon, on); }
    int CntMonTime() const { return number(Field::CntMonTime); }
    void setCntMonTime(int v) { setNumber(Field::CntMonTime, v); }
    int CntMonSmp() const { return number(Field::CntMonSmp); }
    void setCntMonSmp(int v) { setNumber(Field::CntMonSmp, v); }
    bool MonInvDrive() const { return check(Check::MonInvDrive); }
    void setMonInvDrive(bool on) { setCheck(Check::MonInvDrive, on); }
    bool MonAlrmDisp() const { return check(Check::MonAlrmDisp); }
    void setMonAlrmDisp(bool on) { setCheck(Check::MonAlrmDisp, on); }
    bool MonTripDisp() const { return check(Check::MonTripDisp); }
    void setMonTripDisp(bool on) { setCheck(Check::MonTripDisp, on); }
    bool MonTripDataDisp() const { return check(Check::MonTripDataDisp); }
    void setMonTripDataDisp(bool on) { setCheck(Check::MonTripDataDisp, on); }
    bool MonKeep() const { return check(Check::MonKeep); }
    void setMonKeep(bool on) { setCheck(Check::MonKeep, on); }
    unsigned PSTextC() const { return color(Color::PSTextC); }
    void setPSTextC(unsigned c) { setColor(Color::PSTextC, c); }
    unsigned PSCellC() const { return color(Color::PSCellC); }
    void setPSCellC(unsigned c) { setColor(Color::PSCellC, c); }
    unsigned PNTextC() const { return color(Color::PNTextC); }
    void setPNTextC(unsigned c) { setColor(Color::PNTextC, c); }
    unsigned PNCellC() const { return color(Color::PNCellC); }
    void setPNCellC(unsigned c) { setColor(Color::PNCellC, c); }
    unsigned PSlctTextC() const { return color(Color::PSlctTextC); }
    void setPSlctTextC(unsigned c) { setColor(Color::PSlctTextC, c); }
    bool CheckBox2() const { return check(Check::CheckBox2); }
    void setCheckBox2(bool on) { setCheck(Check::CheckBox2, on); }
    unsigned PCVCellC() const { return color(Color::PCVCellC); }
    void setPCVCellC(unsigned c) { setColor(Color::PCVCellC, c); }
    bool CheckBox3() const { return check(Check::CheckBox3); }
    void setCheckBox3(bool on) { setCheck(Check::CheckBox3, on); }
    bool WinHelpSlct() const { return check(Check::WinHelpSlct); }
    void setWinHelpSlct(bool on) { setCheck(Check::WinHelpSlct, on); }
    int ComSpMarg() const { return number(Field::ComSpMarg); }
    void setComSpMarg(int v) { setNumber(Field::ComSpMarg, v); }
    int ComChkTimes() const { return number(Field::ComChkTimes); }
    void setComChkTimes(int v) { setNumber(Field::ComChkTimes, v); }
    unsigned WaitMsgC() const { return color(Color::WaitMsgC); }
    void setWaitMsgC(unsigned c) { setColor(Color::WaitMsgC, c); }
    unsigned CTimeC() const { return color(Color::CTimeC); }
    void setCTimeC(unsigned c) { setColor(Color::CTimeC, c); }
    unsigned CErrC() const { return color(Color::CErrC); }
    void setCErrC(unsigned c) { setColor(Color::CErrC, c); }
    bool CheckBox1() const { return check(Check::CheckBox1); }
    void setCheckBox1(bool on) { setCheck(Check::CheckBox1, on); }
    bool MainteClear() const { return check(Check::MainteClear); }
    void setMainteClear(bool on) { setCheck(Check::MainteClear, on); }
    bool DispBuffer() const { return check(Check::DispBuffer); }
    void setDispBuffer(bool on) { setCheck(Check::DispBuffer, on); }
    bool Option2Chk() const { return check(Check::Option2Chk); }
    void setOption2Chk(bool on) { setCheck(Check::Option2Chk, on); }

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
