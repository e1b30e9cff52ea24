#pragma once

#include "base/textcodec.h"

#include <QByteArray>
#include <QString>

class ParameterTableModel;

// The Parameter Table as a CSV file: the header and every row the table
// shows now, eight cells each, in the table's current presentation.
namespace CsvFile {

// "," normally, ";" when the language writes numbers with a decimal comma.
// In the language's code page when every cell fits, for spreadsheets on
// Windows; else UTF-8 with a byte-order mark.
QByteArray toBytes(const ParameterTableModel &table, bool decimalComma, CodePage page);
// Written whole through a temporary file beside the target.
bool write(const ParameterTableModel &table, const QString &path, bool decimalComma, CodePage page,
           QString *error = nullptr);

} // namespace CsvFile
