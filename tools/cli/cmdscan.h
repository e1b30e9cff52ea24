#pragma once

#include <QStringList>

class CliSession;
class QCommandLineParser;

// scan: every drive on the line, one "id=N type=... form=... cpu=... protocol=..." line each.
int cmdScan(CliSession &session, const QCommandLineParser &parser, const QStringList &args);
