#pragma once

#include "comm/transaction.h"

#include <QString>

#include <optional>

class AppState;
class EnvironmentOptions;
class ParameterStore;
class ValueConversion;

// What the user types in direct frequency input, as the panel font shows
// it: up to four digits, one of them dotted when a point was typed after
// it. "fc  " stands until the first digit.
class DirectEntry
{
public:
    static QString idleText() { return QStringLiteral("fc  "); }

    enum class Typed {
        Taken,
        Ignored,   // a fifth digit, a second point, another character
        NoDigit,   // a point with no digit before it (Message68)
    };

    void begin();
    const QString &text() const { return m_text; }
    // At least one character typed and still there.
    bool hasEntry() const { return m_text != idleText() && !m_text.isEmpty(); }

    // Digits, "." and ",".
    Typed type(QChar c);
    void backspace();
    void clear();

    // The typed number, the dotted digit read as digit and point.
    std::optional<double> number() const;

private:
    QString m_text = idleText();
    int m_digits = 0;
    bool m_point = false;
};

// Writes a direct entry to the inverter type's frequency command
// ("Freq Comm No" of the catalogue), scaled by the command's multiplier.
class FrequencyWriter
{
public:
    FrequencyWriter(const AppState &state, const ParameterStore &store, ValueConversion &conversion,
                    const EnvironmentOptions &options, Transaction &transaction);

    struct Outcome
    {
        int message = 0;        // 41 no command, 42 outside the limits, 68 no number
        bool written = false;
        qint64 raw = 0;
        Frames::LineError error = Frames::LineError::None; // the write failed
    };
    Outcome write(const DirectEntry &entry);

    // The frequency command's row; -1 when the catalogue names none or the
    // table has no such parameter.
    int commandIndex() const;

private:
    const AppState &m_state;
    const ParameterStore &m_store;
    ValueConversion &m_conversion;
    const EnvironmentOptions &m_options;
    Transaction &m_transaction;
};
