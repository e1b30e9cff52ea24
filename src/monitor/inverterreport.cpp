/*
 * Builds the inverter information report as labelled text lines from words read over a
 * MonitorLine. The information section of the language file gives labels and communication
 * numbers, each shown by a rule chosen from its number. Every monitor item follows, as ON/OFF for
 * bit items or as a scaled value. A failed read gives "-" marked failed, and text() appends the
 * caller's note to those lines.
 */
#include "monitor/inverterreport.h"

#include "base/inifile.h"
#include "comm/driveidentity.h"
#include "model/valueconversion.h"
#include "monitor/monitorrun.h"
#include "monitor/monitorsetup.h"

#include <QLocale>

namespace Monitoring {

namespace {

const QString None = QStringLiteral("-");

struct Read
{
    QString text = None;
    bool failed = false;
};

// The word of a communication number, or why there is none.
struct Word
{
    ChannelSource source;
    std::optional<qint64> raw;
    bool failed = false;
};

Word readWord(MonitorLine &line, const ChannelSource &source)
{
    // A negative row means no parameter: raw stays empty and failed false, so the line shows "-"
    // with no failure note.
    Word w{source, std::nullopt, false};
    if (source.row < 0)
        return w;
    if (const std::optional<qint64> word = line.read(source.row))
        w.raw = rawValue(*word, source);
    else
        w.failed = true;
    return w;
}

QString general(double v, bool decimalComma)
{
    // The shortest text that reads back as the same double, e.g. "0.5" rather than "0.500000".
    QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (decimalComma)
        t.replace(u'.', u',');
    return t;
}

} // namespace

InfoSection InfoSection::load(const QString &languageFile)
{
    const QString name = QStringLiteral("InverterInfo");
    const IniFile ini(languageFile);
    InfoSection s;
    s.keys = ini.keys(name);
    // Values are read in key order, so keys and values stay index-aligned.
    for (const QString &k : std::as_const(s.keys))
        s.values << ini.readString(name, k, None);
    return s;
}

QString InverterReport::Line::bareLabel() const
{
    QString l = label.trimmed();
    // Trailing colons, equals signs and spaces are stripped together: "Type :" becomes "Type".
    while (!l.isEmpty() && (l.back() == u':' || l.back() == u'=' || l.back().isSpace()))
        l.chop(1);
    return l;
}

QStringList InverterReport::text(const QString &failedNote) const
{
    QStringList out;
    out.reserve(lines.size());
    for (const Line &l : lines)
        out << l.label + l.value + (l.failed ? u' ' + failedNote : QString());
    return out;
}

InverterReport inverterReport(MonitorLine &line, const ParameterStore &store, const MonitorItems &items,
                              const ReportInputs &in)
{
    InverterReport report;
    const InfoSection &sec = in.section;
    report.sectionMissing = sec.isEmpty();
    auto add = [&report](const QString &label, const QString &value = QString(), bool failed = false) {
        report.lines.append({label, value, failed});
    };

    // Section value 1 comes first and value 0 second; for an empty section value(1) gives an empty
    // line.
    add(sec.values.value(1));
    if (!sec.isEmpty()) {
        add(sec.values.value(0));
        // The write comes before every read of the section's entries.
        line.write(QStringLiteral("FB91"), 743);
        const DriveIdentity catalogue(in.catalogueFile);
        QString typeName;
        // Entries start at the third key; keys starting with "cr" in any case become blank spacer
        // lines.
        for (qsizetype i = 2; i < sec.keys.size(); ++i) {
            const QString &key = sec.keys.at(i);
            if (key.left(2).compare(QLatin1String("cr"), Qt::CaseInsensitive) == 0) {
                add(QString());
                continue;
            }
            const QString comNo = sec.values.at(i).trimmed().toUpper();
            const Word w = readWord(line, bindComNo(comNo, store));
            if (!w.raw) {
                add(key, None, w.failed);
                continue;
            }
            const qint64 raw = *w.raw;
            const double value = double(raw) / w.source.mul;
            QString text;
            // The form name of FB05 uses the type name found here, so FB07 must come earlier in
            // the section or typeName is still empty.
            if (comNo == QLatin1String("FB07")) {
                // The catalogue can ask for further words by communication number; they are read
                // over the same line.
                typeName = catalogue.typeNameOf(int(raw), [&](const QString &no) -> std::optional<qint64> {
                    return readWord(line, bindComNo(no, store)).raw;
                });
                text = typeName;
            } else if (comNo == QLatin1String("FB05")) {
                text = catalogue.formNameOf(typeName, int(raw));
            } else if (comNo == QLatin1String("FE73")) {
                text = ValueConversion::valueToHex(double(raw));
            } else if (comNo >= QLatin1String("FE10") && comNo <= QLatin1String("FE13")) {
                // A code the information file does not name shows as its number.
                const qsizetype at = items.tripCodes.indexOf(int(raw));
                text = at >= 0 ? items.tripNames.value(at) : QString::number(raw);
            } else if (comNo == QLatin1String("FE14")) {
                // FE14 is shown times 100 in shortest form, not through its multiplier text.
                text = general(value * 100, in.decimalComma);
            } else {
                text = formatForDisplay(value, w.source.mulText, in.decimalComma);
            }
            add(key, text);
        }
    }

    // A blank line separates the section from the monitor items.
    add(QString());
    for (qsizetype i = 0; i < items.keys.size(); ++i) {
        const QString label = items.names.value(i) + QStringLiteral(" : ");
        const ChannelSource source = bindItem(items.keys.at(i), store);
        const Word w = readWord(line, source);
        if (!w.raw) {
            add(label, None, w.failed);
            continue;
        }
        if (source.isBit())
            add(label, (*w.raw >> source.bit) & 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
        else
            add(label, formatForDisplay(double(*w.raw) / source.mul, source.mulText, in.decimalComma));
    }
    return report;
}

} // namespace Monitoring
