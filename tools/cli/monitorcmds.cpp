#include "monitorcmds.h"

#include "clisession.h"
#include "monitor/inverterreport.h"
#include "monitor/monitorrun.h"
#include "monitor/monitorsetup.h"

#include <cstdio>

using namespace Monitoring;

int cmdInfo(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (!args.isEmpty()) {
        printError(QStringLiteral("usage: info"));
        return CliBadInput;
    }
    const MonitorItems items = MonitorItems::load(s.state.infoFile, s.state.choice.typeName, s.state.choice.lang3);
    if (!s.openLine(p))
        return CliCommError;
    TransactionLine line(s.comm->transaction());
    ReportInputs in;
    in.section = InfoSection::load(s.state.langFile);
    in.catalogueFile = s.state.catalogueFile;
    // Scripts read "." whatever the language.
    in.decimalComma = false;
    const InverterReport report = inverterReport(line, s.store, items, in);
    if (report.sectionMissing)
        printError(s.language.message(9));
    int status = CliOk;
    for (const InverterReport::Line &l : report.lines) {
        if (!l.isValue())
            continue;
        std::printf("%s=%s\n", l.bareLabel().toUtf8().constData(), l.value.toUtf8().constData());
        if (l.failed) {
            printError(QStringLiteral("%1: no answer").arg(l.bareLabel()));
            status = CliCommError;
        }
    }
    return status;
}
