// dxk740r-helpgen DATDIR: one help page per parameter for every definition
// file "<Type>(<Lng>).inv" below DATDIR, in both forms the table looks for:
// "<Type>(<Lng>).chm/html/<title in lower case>.htm" and, for the WinHelp
// option, "<Type>(<Lng>).hlp/<communication number>.htm".
#include "base/textcodec.h"
#include "model/definitionline.h"
#include "model/parameterstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// A drive integer as the table shows it: divided by Mul, with as many
// decimals as the display format ("#.##") has.
QString scaled(const QString &raw, const ParameterStore::ParaRow &row)
{
    // The raw value passes through escaped and unchanged when it is not an integer or when Mul is
    // 1 or less.
    bool ok = false;
    const qlonglong value = raw.toLongLong(&ok);
    const int mul = row[Def::Mul].toInt();
    if (!ok || mul <= 1)
        return raw.toHtmlEscaped();
    const QString format = row[Def::TMul];
    // The decimals are the characters after the dot in the display format. For example, raw "1234"
    // with Mul 100 and format "#.##" gives a dot at 1, size 4, two decimals, and so "12.34".
    const qsizetype dot = format.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
    return QString::number(double(value) / mul, 'f', decimals);
}

QString page(const ParameterStore::ParaRow &row, const QString &typeName)
{
    const QString unit = row[Def::Unit].isEmpty() ? QString() : u' ' + row[Def::Unit].toHtmlEscaped();
    const QString byForm = QStringLiteral("depends on the form (capacity)");
    // The range is printed only when both index fields are exactly "0"; otherwise it depends on
    // the form.
    const bool fixedRange = row[Def::HIndex] == u'0' && row[Def::LIndex] == u'0';
    const QString range = fixedRange ? scaled(row[Def::Low], row) + QStringLiteral(" to ") + scaled(row[Def::High], row) + unit
                                     : byForm;
    // The shipment value follows the same rule, using the DIndex field.
    const QString shipped = row[Def::DIndex] == u'0' ? scaled(row[Def::Default], row) + unit : byForm;
    // Only the codes EEP and RAM are recognised; anything else reads "not stated".
    const QString memory = row[Def::Memory] == QLatin1String("EEP") ? QStringLiteral("EEPROM (kept at power off)")
                           : row[Def::Memory] == QLatin1String("RAM") ? QStringLiteral("RAM only (lost at power off)")
                                                                      : QStringLiteral("not stated");
    const QString title = row[Def::FTitle].toHtmlEscaped();
    const QString name = row[Def::FName].toHtmlEscaped();
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n<body>\n")
                .arg(title);
    html += QStringLiteral("<h1>%1: %2</h1>\n<table>\n").arg(title, name);
    // Appends one table row; the label is Latin-1 and the value is expected to be already escaped.
    const auto line = [&html](const char *label, const QString &value) {
        html += QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>\n").arg(QLatin1String(label), value);
    };
    line("Communication number", row[Def::ComNo].toHtmlEscaped());
    line("Setting range", range);
    line("Shipment value", shipped);
    line("Stored in", memory);
    html += QStringLiteral("</table>\n<p>Inverter %1. This page is made from the parameter definitions; "
                           "the inverter's manual describes what the setting does.</p>\n</body></html>\n")
                .arg(typeName.toHtmlEscaped());
    return html;
}

bool writePages(const QFileInfo &inv)
{
    // A name such as "QRC5(Eng)" gives type "QRC5" and language "Eng". Files whose names do not
    // fit this pattern are skipped and count as success.
    static const QRegularExpression name(QStringLiteral("^(.+)\\((\\w+)\\)$"));
    const QRegularExpressionMatch m = name.match(inv.completeBaseName());
    if (!m.hasMatch())
        return true;
    QStringList lines;
    // Only the language "Jap" is read as Shift-JIS; every other language is read as Windows-1252.
    const CodePage codePage = m.captured(2) == QLatin1String("Jap") ? CodePage::ShiftJis : CodePage::Windows1252;
    if (!readTextLines(inv.filePath(), &lines, 100000, 65536, codePage))
        return false;
    const QDir folder = inv.dir();
    const QString stem = inv.completeBaseName();
    const QString chm = folder.filePath(stem + QStringLiteral(".chm/html"));
    const QString hlp = folder.filePath(stem + QStringLiteral(".hlp"));
    // Both output folders are created before any page is written, and a failure of either one
    // fails the file.
    if (!QDir().mkpath(chm) || !QDir().mkpath(hlp))
        return false;
    for (const QString &l : std::as_const(lines)) {
        if (l.trimmed().isEmpty())
            continue;
        // Blank definition lines produce no pages.
        const ParameterStore::ParaRow row = splitDefinitionLine(l);
        // The lower-cased title becomes the topic file name; the same HTML is written under both
        // names.
        const QString title = row[Def::FTitle].trimmed().toLower();
        const QByteArray html = page(row, m.captured(1)).toUtf8();
        // A title that is not a plain file name gets no topic page.
        if (!title.isEmpty() && !title.contains(u'/') && !title.startsWith(u'.')
            && !writeWholeFile(QDir(chm).filePath(title + QStringLiteral(".htm")), html))
            return false;
        // A communication number containing a slash, or an empty one, gets no WinHelp page.
        if (!row[Def::ComNo].isEmpty() && !row[Def::ComNo].contains(u'/')
            && !writeWholeFile(QDir(hlp).filePath(row[Def::ComNo] + QStringLiteral(".htm")), html))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Exactly one argument, the data directory, is accepted; otherwise the tool exits with status
    // 3.
    if (args.size() != 2) {
        std::fputs("usage: dxk740r-helpgen DATDIR\n", stderr);
        return 3;
    }
    // Searches DATDIR and all its subdirectories for *.inv files.
    QDirIterator it(args.at(1), {QStringLiteral("*.inv")}, QDir::Files, QDirIterator::Subdirectories);
    int written = 0;
    while (it.hasNext()) {
        const QFileInfo inv(it.next());
        // The first file that fails stops the tool with status 2; pages already written stay in
        // place.
        if (!writePages(inv)) {
            std::fprintf(stderr, "dxk740r-helpgen: cannot write the help of %s\n", qPrintable(inv.filePath()));
            return 2;
        }
        ++written;
    }
    std::printf("help pages written for %d definition files\n", written);
    return 0;
}
