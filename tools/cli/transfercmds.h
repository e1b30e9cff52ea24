#pragma once

#include <QCommandLineParser>
#include <QStringList>

class CliSession;

// The whole-table runs for scripts: import into a parameter file, export
// of a parameter file, comparison with a parameter file.
void addTransferOptions(QCommandLineParser &parser);
int cmdImport(CliSession &s, const QCommandLineParser &p, const QStringList &args);
int cmdExport(CliSession &s, const QCommandLineParser &p, const QStringList &args);
int cmdCompare(CliSession &s, const QCommandLineParser &p, const QStringList &args);
