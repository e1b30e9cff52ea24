/*
 * Checks a numeric entry against an inclusive range, rounding to an integer; "nan" and "inf" count
 * as not a number.
 */
#include "base/entrycheck.h"

#include <cmath>

EntryCheck checkIntegerEntry(const QString &text, int min, int max)
{
    EntryCheck c;
    c.text = text;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        c.outcome = EntryCheck::Outcome::NotANumber;
        c.message = 68;
        return c;
    }
    const double r = std::round(v);
    // E.g. range 0..100: "100.6" rounds to 101 and is clamped to 100 with message 42.
    if (r < min || r > max) {
        c.outcome = EntryCheck::Outcome::clamped;
        c.message = 42;
        c.value = r < min ? min : max;
        c.text = QString::number(c.value);
        return c;
    }
    c.value = int(r);
    c.text = QString::number(c.value);
    return c;
}
