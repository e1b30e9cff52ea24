/*
 * Collects a frequency typed key by key on the keypad and writes it to the drive. DirectEntry
 * keeps up to four digits and at most one point. The point is stored as a dotted form of the digit
 * before it, and number() turns that text back into a double. FrequencyWriter finds which
 * parameter carries the frequency command for the chosen type and scales the number by that
 * parameter's whole multiplier. It rejects the value if the limits would change it and otherwise
 * writes it through the transaction to RAM or EEPROM.
 */
#include "keypad/directinput.h"

#include "base/appstate.h"
#include "base/inifile.h"
#include "keypad/panelfont.h"
#include "model/environmentoptions.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"

#include <cmath>

void DirectEntry::begin()
{
    // Starts from the idle text; type() clears it before the first digit whenever hasEntry() is
    // false.
    m_text = idleText();
    m_digits = 0;
    m_point = false;
}

void DirectEntry::clear()
{
    m_text.clear();
    m_digits = 0;
    m_point = false;
}

DirectEntry::Typed DirectEntry::type(QChar c)
{
    // Only ASCII digits count, and a fifth digit is ignored.
    if (c.isDigit() && c.unicode() < 128) {
        if (m_digits >= 4)
            return Typed::Ignored;
        if (!hasEntry())
            m_text.clear();
        m_text += c;
        ++m_digits;
        return Typed::Taken;
    }
    if (c != u'.' && c != u',')
        return Typed::Ignored;
    if (m_point)
        return Typed::Ignored;
    // A point needs a digit right before it and is folded into that digit's glyph, so typing 1, 2
    // and then a point leaves two characters, the second one dotted.
    if (!hasEntry() || !m_text.back().isDigit())
        return Typed::NoDigit;
    m_text.back() = PanelFont::dotted(m_text.back());
    m_point = true;
    return Typed::Taken;
}

void DirectEntry::backspace()
{
    if (!hasEntry())
        return;
    const QChar last = m_text.back();
    // Backspace removes a dot before its digit; a second backspace then removes the digit.
    if (PanelFont::isDotted(last)) {
        m_text.back() = PanelFont::undotted(last);
        m_point = false;
        return;
    }
    m_text.chop(1);
    --m_digits;
}

std::optional<double> DirectEntry::number() const
{
    if (!hasEntry())
        return std::nullopt;
    QString plain;
    // Each dotted glyph becomes its digit followed by '.', so 1, dotted 2, 5 reads as 12.5.
    for (QChar c : m_text) {
        plain += PanelFont::undotted(c);
        if (PanelFont::isDotted(c))
            plain += u'.';
    }
    bool ok = false;
    const double v = plain.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

FrequencyWriter::FrequencyWriter(const AppState &state, const ParameterStore &store, ValueConversion &conversion,
                                 const EnvironmentOptions &options, Transaction &transaction)
    : m_state(state), m_store(store), m_conversion(conversion), m_options(options), m_transaction(transaction)
{
}

int FrequencyWriter::commandIndex() const
{
    const QString comNo = IniFile(m_state.catalogueFile)
                              .readString(QStringLiteral("Freq Comm No"), m_state.choice.typeName, QStringLiteral("-"))
                              .trimmed();
    // A missing entry or "-" means this type has no frequency command, reported as -1.
    if (comNo.isEmpty() || comNo == QLatin1String("-"))
        return -1;
    return m_store.indexOfComNo(comNo);
}

FrequencyWriter::Outcome FrequencyWriter::write(const DirectEntry &entry)
{
    Outcome out;
    const int index = commandIndex();
    if (index < 0) {
        out.message = 41;
        return out;
    }
    const std::optional<double> number = entry.number();
    if (!number) {
        out.message = 68;
        return out;
    }
    // The multiplier is rounded to a whole number, so 12.5 with multiplier 100 gives raw 1250.
    const double multiplier = std::round(m_store.def(index, Def::Mul).toDouble());
    // Typed digits times a whole multiplier: round away the binary noise.
    const qint64 raw = std::llround(*number * multiplier);
    out.raw = raw;
    m_conversion.clamped = false;
    const double clamped = m_conversion.clampToLimits(QString::number(raw), index);
    // The value is refused, and nothing is written, when the limits would move it, whether
    // signalled by the clamped flag or by a different result.
    if (m_conversion.clamped || clamped != double(raw)) {
        out.message = 42;
        return out;
    }
    const Transaction::Storage storage =
        m_options.exportToEeprom() ? Transaction::Storage::Eeprom : Transaction::Storage::Ram;
    const Transaction::Result r = m_transaction.write(index, raw, storage);
    out.error = r.error;
    out.written = r.ok();
    return out;
}
