/*
 * Runs the scan command: it takes no arguments, opens the line, and lets a BusScan walk the bus
 * with timeouts derived from the comm settings, printing each hit the moment onFound reports it.
 * The exit status ranks a line error first, then no drive found, then any drive of unknown type.
 */
#include "cmdscan.h"

#include "clisession.h"
#include "comm/busscan.h"

#include <cstdio>

int cmdScan(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (!args.isEmpty()) {
        printError(QStringLiteral("usage: scan"));
        return CliBadInput;
    }
    if (!s.openLine(p))
        return CliCommError;
    const CommSettings &settings = s.comm->settings;
    BusScan scan(s.comm->transaction(), s.state.catalogueFile);
    // --protocol narrows the scan to one protocol; without it both are asked.
    if (p.isSet(QStringLiteral("protocol")))
        scan.protocols = {CommSettings::protocolOf(settings.protocol)};
    scan.timeoutMs = BusScan::addressTimeout(CommSettings::baudOf(settings.baudIndex), settings.timeoutMs);
    scan.identifyTimeoutMs = settings.timeoutMs;
    bool unknown = false;
    scan.onFound = [&unknown](const BusScan::Hit &hit) {
        std::printf("%s\n", BusScan::hitLine(hit).toUtf8().constData());
        std::fflush(stdout);
        // Captured by reference, so one unknown hit anywhere in the run turns the whole command
        // into bad input, after every hit has been printed.
        unknown = unknown || hit.typeName == QLatin1String(DriveIdentity::Unknown);
    };
    const QList<BusScan::Hit> hits = scan.run();
    if (scan.lineError() != Frames::LineError::None) {
        printError(Transaction::reasonText(s.language, scan.lineError()));
        return CliCommError;
    }
    if (hits.isEmpty()) {
        printError(s.language.message(4));
        return CliCommError;
    }
    if (unknown) {
        printError(s.language.builtinMessage(94));
        return CliBadInput;
    }
    return CliOk;
}
