/*
 * Reads the monitor's item lists from an inverter's information file, keeps the monitor window's
 * setup in the settings file, and checks the numbers typed into the window's entries.
 * MonitorItems::load fills parallel lists from language sections, falling back to English, and
 * find then looks items up by key or by name. MonitorSetup::load starts from defaults() and lays
 * the stored values over them, after erasing a section written for another type or CPU; save
 * writes the same keys back. Each check function parses the text with number() and returns an
 * EntryCheck that rejects it, clamps it to a bound or accepts it with normalised text.
 */
#include "monitor/monitorsetup.h"

#include "base/inifile.h"
#include "base/settings.h"

#include <cmath>
#include <optional>

namespace Monitoring {

namespace {

// Every key that load and save use lives in this one section, and load may erase it whole.
const QString Section = QStringLiteral("Monitor");
// The colour of each of the ten channels in defaults(), indexed by channel, in the integer form
// the settings file stores.
constexpr unsigned DefaultColours[10] = {255, 16711680, 65280, 16711935, 16776960, 128, 8388608, 32768, 8388736, 8421376};

// The language's section, or the English one when the file has none for it.
QString localSection(const IniFile &info, const QString &type, const char *what, const QString &lang3)
{
    // For type "X" and lang3 "Fra" this gives "X Monitor (Fra)"; the callers pass what with its
    // opening parenthesis.
    const QString own = type + QLatin1String(what) + lang3 + u')';
    const QString english = type + QLatin1String(what) + QStringLiteral("Eng)");
    // The language's own section wins when it exists, and also when neither section exists, so a
    // file with neither yields the own, empty section.
    return info.hasSection(own) || !info.hasSection(english) ? own : english;
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    // A copy is made so trimmed and replace can work on it; a comma counts as the decimal point,
    // so "2,5" parses as 2.5.
    const double v = QString(text).trimmed().replace(u',', u'.').toDouble(&ok);
    // Infinity and NaN parse but cannot be clamped to a bound, so they count as not a number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

EntryCheck notANumber(const QString &text)
{
    EntryCheck c;
    c.outcome = EntryCheck::Outcome::NotANumber;
    // The message number handed to the window for text that is not a number.
    c.message = 68;
    c.text = text;
    return c;
}

EntryCheck clamped(int value, const QString &text)
{
    EntryCheck c;
    c.outcome = EntryCheck::Outcome::clamped;
    // The message number for a value pushed to a bound.
    c.message = 42;
    c.value = value;
    c.text = text;
    return c;
}

EntryCheck accepted(int value, const QString &text)
{
    EntryCheck c;
    // outcome keeps its default from EntryCheck, which is the accepted case.
    c.value = value;
    c.text = text;
    return c;
}

// A whole-number entry: the integer part is taken.
EntryCheck wholeEntry(const QString &text, int min, int max)
{
    const auto v = number(text);
    if (!v)
        return notANumber(text);
    // Bounds are tested before truncation, so "-0.5" is reported as clamped to 0 even though
    // truncation would also give 0; clamped text is the bound itself.
    if (*v < min)
        return clamped(min, QString::number(min));
    if (*v > max)
        return clamped(max, QString::number(max));
    // Truncation is toward zero: "12.7" gives value 12 and text "12", which replaces the entry's
    // text.
    const int value = int(std::trunc(*v));
    return accepted(value, QString::number(value));
}

} // namespace

MonitorItems MonitorItems::load(const QString &infoFile, const QString &type, const QString &lang3)
{
    MonitorItems m;
    const IniFile info(infoFile);
    // Keys and names are appended in the same order, so index k pairs them.
    const QString items = localSection(info, type, " Monitor (", lang3);
    for (const QString &key : info.keys(items)) {
        m.keys << key;
        // A name that cannot be read becomes "99".
        m.names << info.readString(items, key, QStringLiteral("99"));
    }
    const QString units = type + QStringLiteral(" Monitor Unit");
    for (const QString &key : info.keys(units)) {
        // The first two characters of each unit key are dropped; the rest is the base unit kept at
        // the item's index.
        m.baseUnits << key.mid(2);
        m.altUnits << info.readString(units, key, QStringLiteral("(-)"));
    }
    const QString alarms = localSection(info, type, " Alarm (", lang3);
    for (const QString &key : info.keys(alarms))
        m.alarmNames << info.readString(alarms, key, QStringLiteral("-"));
    const QString trips = localSection(info, type, " Trip (", lang3);
    for (const QString &key : info.keys(trips)) {
        // A key that is not a number gives trip code 0.
        m.tripCodes << key.toInt();
        m.tripNames << info.readString(trips, key, QStringLiteral("-"));
    }
    return m;
}

namespace {
// "FE06-02" and "fe06-2" are one item: the number, and the bit as a number.
QString normalKey(const QString &key)
{
    // Example: "fe06-02" gives comNo "FE06" and bit 2, so "FE06-2"; a key of four characters is
    // only upper-cased.
    const QString comNo = key.left(4).toUpper();
    if (key.size() == 4)
        return comNo;
    // Shorter words are names ("XYZ"), never keys.
    if (key.size() < 6 || key.at(4) != u'-')
        return {};
    bool ok = false;
    const int bit = key.mid(5).toInt(&ok);
    // A bit part that is not a number yields an empty key, which matches nothing in the key
    // search.
    return ok ? comNo + u'-' + QString::number(bit) : QString();
}
} // namespace

int MonitorItems::find(const QString &keyOrName) const
{
    // An empty wanted, from a word that is no key, skips the key search and goes straight to the
    // names.
    const QString wanted = normalKey(keyOrName);
    for (qsizetype i = 0; !wanted.isEmpty() && i < keys.size(); ++i)
        if (normalKey(keys.at(i)) == wanted)
            return int(i);
    // Keys are searched before names, so a name that looks like another item's key finds that
    // item.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(keyOrName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

MonitorSetup MonitorSetup::defaults()
{
    MonitorSetup s;
    for (int ch = 0; ch < 10; ++ch) {
        // Channels 1 to 5 are on by default, and each shows the item with its own index.
        s.channels[size_t(ch)].use = ch < 5;
        s.channels[size_t(ch)].item = ch;
        s.channels[size_t(ch)].colour = DefaultColours[ch];
    }
    return s;
}

MonitorSetup MonitorSetup::load(Settings &settings, const QString &type, const QString &cpu)
{
    // Only type and CPU are compared. On a mismatch the whole section is erased, so items and
    // colours stored for another inverter are not applied, and every read below falls back to the
    // defaults.
    if (settings.readString(Section, QStringLiteral("Inv1"), QStringLiteral("-")) != type
        || settings.readString(Section, QStringLiteral("Inv3"), QStringLiteral("-")) != cpu)
        settings.eraseSection(Section);
    MonitorSetup s = defaults();
    for (int ch = 0; ch < 10; ++ch) {
        ChannelSettings &c = s.channels[size_t(ch)];
        const QString n = QString::number(ch + 1);
        c.use = settings.readBool(Section, QStringLiteral("Select") + n, c.use);
        // A negative stored item is raised to 0; no upper bound against the item list is applied
        // here.
        c.item = qMax(0, settings.readInteger(Section, QStringLiteral("Item") + n, c.item));
        c.unitChange = settings.readBool(Section, QStringLiteral("Unit") + n, false);
        c.multi = settings.readString(Section, QStringLiteral("Bi") + n, c.multi);
        c.offset = settings.readString(Section, QStringLiteral("Plus") + n, c.offset);
        // Only the low 24 bits are kept, dropping any high byte the file holds.
        c.colour = unsigned(settings.readInteger(Section, QStringLiteral("MonCh") + n, int(c.colour))) & 0xFFFFFF;
    }
    s.time = settings.readString(Section, QStringLiteral("Time"), s.time);
    s.max = settings.readString(Section, QStringLiteral("Max"), s.max);
    s.zoom = settings.readBool(Section, QStringLiteral("Zoom"), false);
    s.trigger = settings.readBool(Section, QStringLiteral("Trig"), false);
    // The trigger channel is held within the ten channels and the slope within the three Slope
    // values.
    s.triggerChannel = qBound(0, settings.readInteger(Section, QStringLiteral("TrigCh"), 0), 9);
    s.slope = qBound(0, settings.readInteger(Section, QStringLiteral("TrigSlope"), 0), 2);
    s.level = settings.readString(Section, QStringLiteral("TrigLv"), s.level);
    s.delay = settings.readString(Section, QStringLiteral("TrigPos"), s.delay);
    return s;
}

bool MonitorSetup::save(Settings &settings, const QString &type, const QString &form, const QString &cpu) const
{
    // The batch lives until the function returns, so every write below happens while it is held.
    Settings::Batch batch(settings);
    // ok gathers each write's result with &=, so one failed write makes the result false while the
    // remaining writes are still attempted.
    bool ok = settings.writeString(Section, QStringLiteral("Inv1"), type);
    // The form is stored, but load compares only Inv1 and Inv3.
    ok &= settings.writeString(Section, QStringLiteral("Inv2"), form);
    ok &= settings.writeString(Section, QStringLiteral("Inv3"), cpu);
    for (int ch = 0; ch < 10; ++ch) {
        const ChannelSettings &c = channels[size_t(ch)];
        const QString n = QString::number(ch + 1);
        ok &= settings.writeBool(Section, QStringLiteral("Select") + n, c.use);
        ok &= settings.writeInteger(Section, QStringLiteral("Item") + n, c.item);
        ok &= settings.writeBool(Section, QStringLiteral("Unit") + n, c.unitChange);
        ok &= settings.writeString(Section, QStringLiteral("Bi") + n, c.multi);
        ok &= settings.writeString(Section, QStringLiteral("Plus") + n, c.offset);
        ok &= settings.writeInteger(Section, QStringLiteral("MonCh") + n, int(c.colour));
    }
    ok &= settings.writeString(Section, QStringLiteral("Time"), time);
    ok &= settings.writeString(Section, QStringLiteral("Max"), max);
    ok &= settings.writeBool(Section, QStringLiteral("Zoom"), zoom);
    ok &= settings.writeBool(Section, QStringLiteral("Trig"), trigger);
    ok &= settings.writeInteger(Section, QStringLiteral("TrigCh"), triggerChannel);
    ok &= settings.writeInteger(Section, QStringLiteral("TrigSlope"), slope);
    ok &= settings.writeString(Section, QStringLiteral("TrigLv"), level);
    ok &= settings.writeString(Section, QStringLiteral("TrigPos"), delay);
    return ok;
}

EntryCheck checkMultiplier(const QString &text)
{
    const auto v = number(text);
    if (!v)
        return notANumber(text);
    // Tenths, with room for 2.3 being 22.999... in binary.
    const double tenths = *v * 10.0;
    // The same tolerance on the bounds lets exactly 0.1 and 10.0 pass; "0.05" clamps to position
    // 1, shown as "0.1".
    if (tenths < 1.0 - 1e-9)
        return clamped(1, QStringLiteral("0.1"));
    if (tenths > 100.0 + 1e-9)
        return clamped(100, QStringLiteral("10.0"));
    const int position = int(std::trunc(tenths + 1e-9));
    return accepted(position, QString::number(position / 10.0, 'f', 1));
}

EntryCheck checkOffset(const QString &text)
{
    return wholeEntry(text, 0, 500);
}

EntryCheck checkLevel(const QString &text, int max)
{
    return wholeEntry(text, 0, max);
}

EntryCheck checkDelay(const QString &text)
{
    return wholeEntry(text, 0, 100);
}

EntryCheck checkMaximum(const QString &text)
{
    return wholeEntry(text, 100, 500);
}

EntryCheck checkTimeBase(const QString &text, int minMs)
{
    const auto v = number(text);
    if (!v)
        return notANumber(text);
    // Seconds become whole milliseconds: "0.025" gives 25, which with minMs 100 clamps to 100 and
    // text "0.1".
    const double ms = std::round(*v * 1000.0);
    if (ms < minMs)
        return clamped(minMs, QString::number(minMs / 1000.0, 'f', 1));
    if (ms > 30000)
        return clamped(30000, QStringLiteral("30.0"));
    // The text keeps one decimal of the seconds typed, while the value is the rounded
    // milliseconds.
    return accepted(int(ms), QString::number(*v, 'f', 1));
}

} // namespace Monitoring
