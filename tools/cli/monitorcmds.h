#pragma once

#include <QCommandLineParser>
#include <QStringList>

class CliSession;

// The inverter information and the present value of every monitor item,
// one LABEL=VALUE line each.
int cmdInfo(CliSession &s, const QCommandLineParser &p, const QStringList &args);
