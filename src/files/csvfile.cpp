#include "files/csvfile.h"

#include "base/textcodec.h"
#include "table/parametertablemodel.h"

#include <QStringList>

namespace CsvFile {

namespace {

// Cells stand as the table shows them, leading spaces included. Only a
// cell holding the separator, a quote or a line break is quoted, so that a
// title with a comma does not split into two columns in a spreadsheet.
QString cell(const QString &text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QByteArray toBytes(const ParameterTableModel &table, bool decimalComma, CodePage page)
{
    const QChar sep = decimalComma ? u';' : u',';
    QStringList lines;
    QStringList header;
    for (int c = 0; c < ParameterTableModel::ColumnCount; ++c)
        header << cell(table.headerData(c, Qt::Horizontal).toString(), sep);
    lines << header.join(sep);
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < ParameterTableModel::ColumnCount; ++c)
            row << cell(table.text(r, c), sep);
        lines << row.join(sep);
    }
    return encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), page);
}

bool write(const ParameterTableModel &table, const QString &path, bool decimalComma, CodePage page, QString *error)
{
    return writeWholeFile(path, toBytes(table, decimalComma, page), error);
}

} // namespace CsvFile
