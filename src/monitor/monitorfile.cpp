/*
 * Turns a monitor recording into text lines and back, and into CSV lines for spreadsheets. toLines
 * always writes the marked layout: the marker, fourteen setting lines, four Data rows giving each
 * of the ten channels' item, multiplier, offset and use flag, then one line per slot with its time
 * and ten values. fromLines accepts that layout or the older unmarked one. It cuts the rows from
 * the Data part on into columns and checks every number it needs, so a file read as older is
 * written back marked with ten channels. read and write wrap these two around whole-file text
 * input and output.
 */
#include "monitor/monitorfile.h"

#include "base/language.h"
#include "base/textcodec.h"
#include "model/definitionline.h"

#include <QLocale>

namespace Monitoring {

namespace {

const QString Marker = QStringLiteral("###");
constexpr int FirstRow = 15;     // "Data1" of the marked layout
// The older layout has only type and form before its Data rows.
constexpr int OlderFirstRow = 2;
// Rows past this index are not read in the older layout, even when the file goes on.
constexpr int OlderLastRow = 500;
constexpr int OlderChannels = 5;
constexpr int HeadRows = 4;      // Data1..Data4 before the slots

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The rows of the comma part, cut into columns: column 0 the times, 1.. the channels.
QList<QStringList> columns(const QStringList &lines, int first, int last, int channels)
{
    // One list per column; a row with fewer fields adds an empty string, so every column keeps the
    // same length.
    QList<QStringList> cols(channels + 1);
    // Stops at the first empty line, so rows after a blank are ignored.
    for (int i = first; i < lines.size() && i <= last; ++i) {
        if (lines.at(i).isEmpty())
            break;
        const QStringList fields = splitFields(lines.at(i));
        for (int c = 0; c <= channels; ++c)
            cols[c] << fields.value(c);
    }
    return cols;
}

// An empty field is no error and takes the fallback; a field that isn't an integer returns false,
// with *out left at the 0 QString::toInt gives on failure.
bool toInt(const QString &text, int fallback, int *out)
{
    if (text.isEmpty()) {
        *out = fallback;
        return true;
    }
    bool ok = false;
    *out = text.toInt(&ok);
    return ok;
}

QString fieldError(int line, int field, const QString &text)
{
    return QStringLiteral("line %1, field %2: \"%3\"").arg(line + 1).arg(field + 1).arg(text);
}

} // namespace

MonitorFile::Match MonitorFile::match(const QString &selectedType, const QString &selectedCpu) const
{
    // The type is checked first, so a file of another type reports OtherType even when its CPU
    // also differs.
    if (type != selectedType)
        return Match::OtherType;
    if (!older && cpu != selectedCpu)
        return Match::OtherCpu;
    return Match::Same;
}

QStringList MonitorFile::toLines() const
{
    // Flags become "1" or "0"; neither the older flag nor olderTimePosition is written, so the
    // output is always the marked layout.
    QStringList out{Marker, type, form, cpu, flag(alarm), flag(trip), flag(tripData), max, timeBase,
                    QString::number(triggerChannel), QString::number(slope), level, delay, flag(trigger), errors};
    const char *heads[] = {"Data1", "Data2", "Data3", "Data4"};
    // Each Data row holds one property for all ten channels: row 0 the item, 1 the multiplier in
    // tenths, 2 the offset, 3 the use flag.
    for (int row = 0; row < HeadRows; ++row) {
        QString line = QLatin1String(heads[row]);
        for (const Channel &c : channels) {
            line += u',';
            switch (row) {
            case 0: line += QString::number(c.item); break;
            case 1: line += QString::number(c.multiTenths); break;
            case 2: line += c.offset; break;
            default: line += flag(c.use); break;
            }
        }
        out << line;
    }
    // A value list shorter than times writes 0 for the missing slots, since value(j) falls back to
    // 0.
    for (qsizetype j = 0; j < times.size(); ++j) {
        QString line = QString::number(times.at(j));
        for (const QList<double> &v : values)
            line += u',' + QString::number(v.value(j), 'f', 6);
        out << line;
    }
    return out;
}

bool MonitorFile::fromLines(const QStringList &lines, MonitorFile *file, QString *error)
{
    MonitorFile f;
    // Only an exact "###" first line selects the marked layout; anything else is read as older.
    const bool marked = !lines.isEmpty() && lines.at(0) == Marker;
    const int channelCount = marked ? int(f.channels.size()) : OlderChannels;
    const int first = marked ? FirstRow : OlderFirstRow;
    // The Data rows must at least exist as lines: a marked file needs 19 lines, an older one 6.
    if (lines.size() < first + HeadRows) {
        *error = QStringLiteral("%1 lines, too few").arg(lines.size());
        return false;
    }
    // A marked file is read to its end, an older one only to index 500.
    const QList<QStringList> cols = columns(lines, first, marked ? int(lines.size()) : OlderLastRow, channelCount);
    // Fewer than four rows before a blank line: the error names the line where the Data rows broke
    // off, with an empty text.
    if (cols.at(0).size() < HeadRows) {
        *error = fieldError(first + int(cols.at(0).size()), 0, QString());
        return false;
    }
    // Reads an integer at a column and head row, and sets error to the file position when it isn't
    // one.
    auto number = [&](int col, int row, int fallback, int *out) {
        if (toInt(cols.at(col).value(row), fallback, out))
            return true;
        *error = fieldError(first + row, col, cols.at(col).value(row));
        return false;
    };

    f.older = !marked;
    if (marked) {
        f.type = lines.at(1);
        f.form = lines.at(2);
        f.cpu = lines.at(3);
        // Flags that aren't numbers read as 0 and so as false.
        f.alarm = lines.at(4).toInt() != 0;
        f.trip = lines.at(5).toInt() != 0;
        f.tripData = lines.at(6).toInt() != 0;
        f.max = lines.at(7);
        f.timeBase = lines.at(8);
        // An out-of-range trigger channel or slope is clamped instead of refused.
        f.triggerChannel = qBound(0, lines.at(9).toInt(), 9);
        f.slope = qBound(0, lines.at(10).toInt(), 2);
        f.level = lines.at(11);
        f.delay = lines.at(12);
        f.trigger = lines.at(13).toInt() != 0;
        f.errors = lines.at(14);
    } else {
        f.type = lines.at(0);
        f.form = lines.at(1);
        // In the older layout the maximum sits in the first channel's column of the second Data
        // row, so that channel's multiplier is not read (see below) and stays at its default of
        // 10.
        f.max = cols.at(1).value(1);
        // The time-base position is the first field of the fourth Data row; empty gives 0.
        if (!number(0, 3, 0, &f.olderTimePosition))
            return false;
    }
    for (int ch = 0; ch < channelCount; ++ch) {
        Channel &c = f.channels[size_t(ch)];
        const int col = ch + 1;
        // An empty item field gives 0, not the default of -1.
        if (!number(col, 0, 0, &c.item))
            return false;
        if (marked || ch > 0) {
            if (!number(col, 1, 10, &c.multiTenths))
                return false;
        }
        // An empty offset becomes "0"; any use field other than "0", an empty one included,
        // switches the channel on.
        const QString offset = cols.at(col).value(2);
        c.offset = offset.isEmpty() ? QStringLiteral("0") : offset;
        c.use = cols.at(col).value(3) != QLatin1String("0");
    }

    // Rows after the four Data rows are samples; a time that isn't an integer fails the whole
    // read.
    for (qsizetype row = HeadRows; row < cols.at(0).size(); ++row) {
        const QString t = cols.at(0).at(row);
        bool ok = false;
        const qint64 time = t.toLongLong(&ok);
        if (!ok) {
            *error = fieldError(first + int(row), 0, t);
            return false;
        }
        f.times << time;
        // All ten value lists grow by one per row, so unused channels and the last five channels
        // of an older file hold 0 at every slot.
        for (int ch = 0; ch < int(f.channels.size()); ++ch) {
            double v = 0;
            if (ch < channelCount && f.channels[size_t(ch)].use) {
                // QString::toDouble reads "." whatever the locale.
                const QString text = cols.at(ch + 1).at(row);
                v = text.toDouble(&ok);
                if (!ok) {
                    *error = fieldError(first + int(row), ch + 1, text);
                    return false;
                }
            }
            f.values[size_t(ch)] << v;
        }
    }
    *file = std::move(f);
    return true;
}

bool MonitorFile::write(const QString &path, QString *error) const
{
    return writeWholeFile(path, (toLines().join(u'\n') + u'\n').toUtf8(), error);
}

bool MonitorFile::read(const QString &path, MonitorFile *file, QString *error)
{
    QStringList lines;
    // When the file can't be read, the error holds only the path.
    if (!readTextLines(path, &lines, 20000)) {
        *error = path;
        return false;
    }
    return fromLines(lines, file, error);
}

MonitorCsvCaptions MonitorCsvCaptions::fromLanguage(const Language &language)
{
    MonitorCsvCaptions c;
    const QString printMon = QStringLiteral("PrintMon");
    c.items = language.text(printMon, QStringLiteral("Label3"), c.items);
    c.multi = language.text(printMon, QStringLiteral("Label4"), c.multi);
    c.offset = language.text(printMon, QStringLiteral("Label5"), c.offset);
    c.time = language.message(56);
    c.errors = language.message(85);
    return c;
}

QStringList monitorCsvLines(const MonitorFile &data, const QStringList &itemNames, const MonitorCsvCaptions &captions,
                            bool decimalComma)
{
    // With a decimal comma the fields are separated by ";", so a comma inside a number stays in
    // its field.
    const QChar s = decimalComma ? u';' : u',';
    auto general = [decimalComma](double v, int precision) {
        QString t = QString::number(v, 'g', precision);
        if (decimalComma)
            t.replace(u'.', u',');
        return t;
    };
    QStringList items{captions.items}, multis{captions.multi}, offsets{captions.offset}, heads{captions.time};
    for (size_t ch = 0; ch < data.channels.size(); ++ch) {
        const MonitorFile::Channel &c = data.channels[ch];
        items << (c.use ? itemNames.value(qsizetype(ch)) : QStringLiteral("-"));
        // The multiplier is shown in whole units: 25 tenths gives "2.5", or "2,5" with a decimal
        // comma.
        multis << general(c.multiTenths / 10.0, 7);
        // The offset is written as an integer; text that isn't one, such as "1.5", gives 0.
        offsets << QString::number(c.offset.toInt());
        heads << QStringLiteral("(CH%1)").arg(ch + 1);
    }
    // Type and form are joined without a separator; the error count follows its caption the same
    // way.
    QStringList out{data.type + data.form, items.join(s), multis.join(s), offsets.join(s), heads.join(s),
                    captions.errors + data.errors};
    for (qsizetype j = 0; j < data.times.size(); ++j) {
        QString line = QString::number(data.times.at(j));
        for (size_t ch = 0; ch < data.channels.size(); ++ch) {
            // Unused channels write 0 whatever values they hold.
            const double v = data.channels[ch].use ? data.values[ch].value(j) : 0.0;
            line += s;
            if (decimalComma)
                line += data.channels[ch].use ? general(v, QLocale::FloatingPointShortest) : QStringLiteral("0");
            else
                line += QString::number(v, 'f', 6);
        }
        out << line;
    }
    return out;
}

} // namespace Monitoring
