#pragma once

#include <QCommandLineParser>
#include <QStringList>

class CliSession;

void addMonitorOptions(QCommandLineParser &parser);

// The inverter information and the present value of every monitor item,
// one LABEL=VALUE line each.
int cmdInfo(CliSession &s, const QCommandLineParser &p, const QStringList &args);

// A recording of up to ten monitor items into the continuous-recording CSV,
// or with --trigger one sweep around a level crossing into the monitor CSV
// export. Ctrl+C ends it with what was taken so far.
int cmdMonitor(CliSession &s, const QCommandLineParser &p, const QStringList &args);
