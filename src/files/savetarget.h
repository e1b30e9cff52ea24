#pragma once

#include <QString>

// Which file Save As writes: the filter offered first, the extension added
// to a name typed without one, and the writer its extension selects.
namespace SaveTarget {

enum Filter { ParameterFilter = 0, CsvFilter = 1, ConfigurationFilter = 2 };
enum class Writer { Parameter, Csv, Configuration };

// The filter selected first for the current file name.
Filter filterFor(const QString &currentName);
// The name with ".dxk", ".csv" or ".cfg" added when it has none of them.
QString withExtension(const QString &name, Filter chosen);
Writer writerFor(const QString &path);
// Parameter and configuration files become the target of Save and name
// the caption; a CSV file changes neither.
inline bool becomesSaveTarget(Writer w) { return w != Writer::Csv; }

} // namespace SaveTarget
