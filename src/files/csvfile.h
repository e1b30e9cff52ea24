#pragma once

#include <QByteArray>
#include <QString>

class ParameterTableModel;

// The Parameter Table as a CSV file: the header and every row the table
// shows now, eight cells each, in the table's current presentation.
namespace CsvFile {

// "," normally, ";" when the language writes numbers with a decimal comma.
QByteArray toBytes(const ParameterTableModel &table, bool decimalComma);
// Written whole through a temporary file beside the target.
bool write(const ParameterTableModel &table, const QString &path, bool decimalComma, QString *error = nullptr);

} // namespace CsvFile
