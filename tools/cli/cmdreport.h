#pragma once

#include "clisession.h"

// report FILE.dxk -o REPORT.pdf: the printed parameter list of a parameter
// file, with the page set-up of the settings file.
void addReportOptions(QCommandLineParser &parser);
int cmdReport(CliSession &session, const QCommandLineParser &parser, const QStringList &args);
