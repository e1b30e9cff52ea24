#pragma once

#include "clisession.h"

// convert IN OUT: a parameter file (.dxk) or configuration file (.cfg) of
// the chosen inverter into a .dxk, .cfg or table CSV file.
void addConvertOptions(QCommandLineParser &parser);
int cmdConvert(CliSession &session, const QCommandLineParser &parser, const QStringList &args);
