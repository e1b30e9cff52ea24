/*
 * Converts between the raw integer text the store holds and the texts the user reads and types,
 * reading the store but never writing it. Limits come from the definition columns, or from the
 * current value of a referenced parameter when HIndex or LIndex is not "0"; clampToLimits applies
 * them to entered numbers. displayText chooses the ampere/volt, hexadecimal or scaled decimal
 * form. ratedCurrent and baseVoltage stay 0 until computeBases or computeBasesOnline has run, and
 * percentFromEntry then returns entries unchanged.
 */
#include "model/valueconversion.h"

#include "model/parameterstore.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Refuses infinities and NaN as well as unparsable text, and leaves *out untouched on failure, so
// each caller's zero initialiser becomes the fallback.
bool toDouble(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v)) {
        *out = v;
        return true;
    }
    return false;
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

int ValueConversion::mulOf(int index) const
{
    bool ok = false;
    const int mul = m_store.def(index, Def::Mul).trimmed().toInt(&ok);
    // A Mul of 0 or below becomes 1, which keeps every division by mulOf finite.
    return ok && mul > 0 ? mul : 1;
}

qint64 ValueConversion::valueOfComNo(const QString &comNo) const
{
    if (comNo.isEmpty())
        return -1;
    // Padding lets "91" match "0091"; numbers of four or more characters pass unchanged.
    const QString padded = comNo.rightJustified(4, u'0');
    const int i = m_store.indexOfComNo(padded);
    if (i < 0)
        return -1;
    bool ok = false;
    // Integer parse first, keeping full precision; decimal text such as "12.6" falls through to
    // the double parse and rounds to 13.
    const qint64 v = m_store.val(i, Val::Value).trimmed().toLongLong(&ok);
    if (ok)
        return v;
    double d = 0;
    return toDouble(m_store.val(i, Val::Value), &d) ? qint64(std::llround(d)) : -1;
}

double ValueConversion::referencedValue(const QString &comNo, bool *found) const
{
    const int i = m_store.indexOfComNo(comNo);
    double v = 0;
    *found = i >= 0 && toDouble(m_store.val(i, Val::Value), &v);
    return v;
}

double ValueConversion::upperLimit(int index) const
{
    double v = 0;
    // Any HIndex but "0" means High names a parameter; if it is missing or its value does not
    // parse, this row's stored HValue is used.
    if (m_store.def(index, Def::HIndex) != QLatin1String("0")) {
        bool found = false;
        v = referencedValue(m_store.def(index, Def::High), &found);
        if (found)
            return v;
        toDouble(m_store.val(index, Val::HValue), &v);
        return v;
    }
    toDouble(m_store.def(index, Def::High), &v);
    return v;
}

double ValueConversion::lowerLimit(int index) const
{
    double v = 0;
    const QString &lindex = m_store.def(index, Def::LIndex);
    if (lindex != QLatin1String("0")) {
        bool found = false;
        v = referencedValue(m_store.def(index, Def::Low), &found);
        if (found)
            return lindex == QLatin1String("-1") ? -v : v;
        toDouble(m_store.val(index, Val::LValue), &v);
        return v;
    }
    toDouble(m_store.def(index, Def::Low), &v);
    return v;
}

QString ValueConversion::upperLimitText(int index) const
{
    if (m_store.def(index, Def::HIndex) == QLatin1String("0"))
        return m_store.def(index, Def::High);
    const int r = m_store.indexOfComNo(m_store.def(index, Def::High));
    // Falls back to HValue only when the reference is missing; an unparsable referenced value is
    // returned as it stands.
    return r < 0 ? m_store.val(index, Val::HValue) : m_store.val(r, Val::Value);
}

QString ValueConversion::lowerLimitText(int index) const
{
    const QString &lindex = m_store.def(index, Def::LIndex);
    if (lindex == QLatin1String("0"))
        return m_store.def(index, Def::Low);
    const int r = m_store.indexOfComNo(m_store.def(index, Def::Low));
    if (r < 0)
        return m_store.val(index, Val::LValue);
    const QString v = m_store.val(r, Val::Value).trimmed();
    if (lindex != QLatin1String("-1"))
        return v;
    // Negated, so a negative reference does not turn into "--5".
    return v.startsWith(u'-') ? v.mid(1) : (v == QLatin1String("0") ? v : u'-' + v);
}

double ValueConversion::clampToLimits(const QString &rawText, int index)
{
    double value = 0;
    // A non-numeric entry leaves clamped as it was and returns the current value truncated toward
    // zero, or 0 when that also fails to parse.
    if (!toDouble(rawText, &value)) {
        if (onMessage)
            onMessage(43);
        double current = 0;
        toDouble(m_store.val(index, Val::Value), &current);
        return std::trunc(current);
    }
    const double high = upperLimit(index);
    const double low = lowerLimit(index);
    // clamped is only ever set here, never cleared. The upper limit is checked first: limits
    // 0..500 and entry 620 give 500.
    if (value > high) {
        clamped = true;
        return high;
    }
    if (value < low) {
        clamped = true;
        return low;
    }
    return value;
}

int ValueConversion::decimalsOf(const QString &tmul)
{
    static const struct
    {
        const char *tmul;
        int decimals;
    } table[] = {{"#.#", 1},  {"#.##", 2},  {"#.###", 3}, {"#.x", 1},  {"#.xx", 2},
                 {"#.xxx", 3}, {"#.#x", 2}, {"#.#xx", 3}, {"#.##x", 3}};
    // Exact, case-sensitive match; any other TMul, including an empty one, gives 0 decimals.
    for (const auto &row : table)
        if (tmul == QLatin1String(row.tmul))
            return row.decimals;
    return 0;
}

QString ValueConversion::formatDecimal(int index, double scaled) const
{
    char buf[64];
    // "%8.*f" right-aligns in at least 8 characters: 12.5 with 2 decimals gives "   12.50"; longer
    // numbers widen the field.
    std::snprintf(buf, sizeof buf, "%8.*f", decimalsOf(m_store.def(index, Def::TMul)), scaled);
    QString text = QString::fromLatin1(buf);
    if (decimalComma) {
        const qsizetype dot = text.indexOf(u'.');
        // Only the first dot is replaced; %f writes at most one.
        if (dot >= 0)
            text[dot] = u',';
    }
    return text;
}

QString ValueConversion::valueToHex(double raw, bool *ok)
{
    // The range admits both signed and unsigned 32-bit values; negatives become their two's
    // complement pattern, so -1 gives "FFFFFFFF" and 255 gives "FF".
    const double r = std::nearbyint(raw);
    const bool fits = std::isfinite(r) && r >= double(std::numeric_limits<qint32>::min())
                      && r <= double(std::numeric_limits<quint32>::max());
    if (ok)
        *ok = fits;
    if (!fits)
        return QString();
    const quint32 pattern = quint32(qint64(r) & 0xFFFFFFFFLL);
    return QString::number(pattern, 16).toUpper();
}

qint64 ValueConversion::hexToValue(const QString &digits, int index, bool *ok) const
{
    const QString d = digits.trimmed();
    // More than 8 digits are refused before parsing; toUInt refuses non-hexadecimal characters.
    bool parsed = !d.isEmpty() && d.size() <= 8;
    const quint32 pattern = parsed ? d.toUInt(&parsed, 16) : 0;
    *ok = parsed;
    if (!parsed)
        return 0;
    // "FFFFFFFF" gives -1 for a signed parameter and 4294967295 for an unsigned one.
    if (m_store.isSigned(index))
        return qint64(qint32(pattern));
    return qint64(pattern);
}

QString ValueConversion::normalText(const QString &rawText, int index) const
{
    double raw = 0;
    if (!toDouble(rawText, &raw))
        return rawText;
    if (m_store.val(index, Val::HexIndex) == QLatin1String("1")) {
        bool ok = false;
        const QString hex = valueToHex(raw, &ok);
        // A value that does not fit 32 bits shows the raw text instead of the "h" form.
        return ok ? u'h' + hex : rawText;
    }
    // Example: raw 1234 with Mul 10 and TMul "#.#" gives "   123.4".
    return formatDecimal(index, raw / mulOf(index));
}

QString ValueConversion::displayText(const QString &rawText, int index) const
{
    const QString &cv = m_store.def(index, Def::CurrentVoltIndex);
    double raw = 0;
    if ((cv == QLatin1String("C") || cv == QLatin1String("V")) && toDouble(rawText, &raw)) {
        const double base = cv == QLatin1String("C") ? ratedCurrent : baseVoltage;
        const int mul = mulOf(index);
        // raw is a percentage of the base in units of 1/Mul; step is one raw unit in ampere or
        // volt. Example: base 5 A, Mul 10, raw 1000 gives 5.0, and step 0.005 selects 1 decimal,
        // so "5.0A".
        const double step = base * 0.01 / mul;
        QString text = fixed(raw / mul * 0.01 * base, step >= 0.1 ? 2 : 1);
        if (decimalComma)
            text.replace(u'.', u',');
        return text + (cv == QLatin1String("C") ? u'A' : u'V');
    }
    return normalText(rawText, index);
}

QString ValueConversion::percentFromEntry(const QString &entry, int index) const
{
    const int mul = mulOf(index);
    // Mul 10 gives 1 decimal, 100 gives 2, and 1000 or any other value 3.
    const int decimals = mul == 1 ? 0 : mul == 10 ? 1 : mul == 100 ? 2 : 3;
    const QString &cv = m_store.def(index, Def::CurrentVoltIndex);
    const bool isC = cv == QLatin1String("C");
    const bool isV = cv == QLatin1String("V");
    QString text = entry;
    double base = 0;
    // A unit letter is only stripped when it matches the parameter's kind; a bare number on a C or
    // V parameter is still read as ampere or volt.
    if (text.contains(u'A') && isC) {
        text.remove(text.indexOf(u'A'), 1);
        base = ratedCurrent;
    } else if (text.contains(u'V') && isV) {
        text.remove(text.indexOf(u'V'), 1);
        base = baseVoltage;
    } else if (isC || isV) {
        base = isC ? ratedCurrent : baseVoltage;
    } else {
        return entry;
    }
    if (decimalComma)
        text.replace(u',', u'.');
    double number = 0;
    // A zero base returns the entry unchanged rather than dividing. Example: 2.5 A on a 5 A base
    // with Mul 10 gives "50.0".
    if (!toDouble(text, &number) || base == 0.0)
        return entry; // the caller's conversion reports it
    return fixed(number / base * 100.0, decimals);
}

QString ValueConversion::rawFromDrive(quint32 word, int index) const
{
    const bool sign = m_store.isSigned(index);
    // 32-bit parameters use the whole word; others only the low 16 bits, so 0xFFFF reads as -1
    // signed or 65535 unsigned.
    if (m_store.is32Bit(index))
        return sign ? QString::number(qint32(word)) : QString::number(word);
    const quint16 low = quint16(word & 0xFFFFu);
    return sign ? QString::number(qint16(low)) : QString::number(low);
}

double ValueConversion::voltageOfForm(const QString &formName)
{
    // If the character at that position is '2', the result is 200; a non-digit or a name too short
    // gives 0.
    const int pos = formName.startsWith(u'S') ? 2 : 1;
    if (pos >= formName.size() || !formName.at(pos).isDigit())
        return 0.0;
    return formName.at(pos).digitValue() * 100.0;
}

void ValueConversion::computeBases(const QString &formName)
{
    // Each value is divided by its own parameter's Mul: a stored 2000 with Mul 10 gives 200.
    auto scaled = [this](const char *comNo, bool *found) {
        const int i = m_store.indexOfComNo(QLatin1String(comNo));
        double v = 0;
        *found = i >= 0 && toDouble(m_store.val(i, Val::Value), &v);
        return *found ? v / mulOf(i) : 0.0;
    };
    bool found = false;
    baseVoltage = scaled("FE71", &found);
    if (!found)
        baseVoltage = voltageOfForm(formName);
    ratedCurrent = scaled("FE70", &found);
    // When neither FE70 nor FB58 gives a value, ratedCurrent ends as 0.0.
    if (!found)
        ratedCurrent = scaled("FB58", &found);
}

void ValueConversion::computeBasesOnline(const QString &formName,
                                         const std::function<std::optional<quint32>(int index)> &readRaw)
{
    // Stored values first, so a missing FE71 or FE70 row, or a failed current read, keeps this
    // result.
    computeBases(formName);
    const int fe71 = m_store.indexOfComNo(QStringLiteral("FE71"));
    if (fe71 >= 0) {
        const std::optional<quint32> v = readRaw(fe71);
        // A failed read here skips the stored FE71 value and uses the form's voltage class
        // directly.
        baseVoltage = v ? rawFromDrive(*v, fe71).toDouble() / mulOf(fe71) : voltageOfForm(formName);
    }
    const int fe70 = m_store.indexOfComNo(QStringLiteral("FE70"));
    if (fe70 >= 0) {
        const std::optional<quint32> v = readRaw(fe70);
        if (v)
            ratedCurrent = rawFromDrive(*v, fe70).toDouble() / mulOf(fe70);
    }
}
