#pragma once

#include <QString>

#include <functional>
#include <optional>

class ParameterStore;

// The one set of rules between raw values (the drive's integers, kept as
// decimal text in the store) and the texts the user reads and types:
// scaled decimals, hexadecimal, ampere and volt. Every part of the program
// that shows or reads a value goes through here.
class ValueConversion
{
public:
    explicit ValueConversion(const ParameterStore &store) : m_store(store) {}

    // Numbers are written with a comma when the language asks for it.
    bool decimalComma = false;
    // Bases of the current and voltage display.
    double ratedCurrent = 0.0;
    double baseVoltage = 0.0;
    // Set by clampToLimits when it had to clamp.
    bool clamped = false;
    // Told the message number of a refusal the user must see (Message43).
    std::function<void(int message)> onMessage;

    // Raw value of a parameter by its communication number ("91" is "0091");
    // -1 when the text is empty or names no parameter.
    qint64 valueOfComNo(const QString &comNo) const;

    // Limits from the current values of referenced parameters. A reference
    // to a parameter that does not exist keeps the limit resolved at load.
    double upperLimit(int index) const;
    double lowerLimit(int index) const;
    // The limits as text for HValue and LValue.
    QString upperLimitText(int index) const;
    QString lowerLimitText(int index) const;

    // The value clamped to the parameter's limits. Text that is no number
    // shows Message43 and gives the current value.
    double clampToLimits(const QString &rawText, int index);

    // Fixed point in a field of 8 characters, decimals by TMul.
    QString formatDecimal(int index, double scaled) const;
    static int decimalsOf(const QString &tmul);

    // Upper-case hexadecimal of the 32-bit pattern; a value that is no
    // 32-bit integer (after rounding to the nearest integer) gives ok=false.
    static QString valueToHex(double raw, bool *ok = nullptr);
    // Hexadecimal digits to a raw value: signed 32-bit for a signed
    // parameter, else unsigned. ok=false for digits that are no 32-bit number.
    qint64 hexToValue(const QString &digits, int index, bool *ok) const;

    // The text of the current display mode: ampere or volt for current and
    // voltage parameters, else normalText.
    QString displayText(const QString &rawText, int index) const;
    // "h" + hexadecimal when the parameter shows hexadecimal, else the
    // scaled decimal. Text that is no number is shown as it is.
    QString normalText(const QString &rawText, int index) const;

    // An entry in ampere or volt as a percentage of the base, with as many
    // decimals as Mul gives. Other entries come back unchanged.
    QString percentFromEntry(const QString &entry, int index) const;

    // A 32-bit word received from the drive, by width and sign.
    QString rawFromDrive(quint32 word, int index) const;

    // ratedCurrent from FE70 (else FB58); baseVoltage from FE71, else the
    // voltage-class digit of the form name (third character when the form
    // starts with "S", else the second) times 100.
    void computeBases(const QString &formName);
    // The same, reading FE71 and FE70 from the drive first (the option "Get
    // Current/Voltage Base using On-Line"): readRaw gives the raw value of a
    // parameter index, or nullopt when the read failed. A failed voltage read
    // falls back on the form's voltage class, a failed current read on the
    // stored value.
    void computeBasesOnline(const QString &formName, const std::function<std::optional<quint32>(int index)> &readRaw);
    static double voltageOfForm(const QString &formName);

    // Mul of a parameter as an integer (1 when unreadable or not positive).
    int mulOf(int index) const;

private:
    double referencedValue(const QString &comNo, bool *found) const;

    const ParameterStore &m_store;
};
