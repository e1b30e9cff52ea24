/*
 * Implements the monitor and info commands. monitor loads the type's monitor items, turns
 * arguments and options into a MonitorRequest, and turns that into a RunSetup. It then checks that
 * the drive answers the first item and runs a MonitorRun, which a signal flag polled by its pump
 * can stop. A continuous recording is written by the run itself, to a file or to stdout; a
 * triggered sweep is written afterwards as the monitor window's CSV. info reads the inverter
 * report and prints each value as LABEL=VALUE.
 */
#include "monitorcmds.h"

#include "clisession.h"
#include "base/textcodec.h"
#include "comm/transaction.h"
#include "monitor/inverterreport.h"
#include "monitor/monitorfile.h"
#include "monitor/monitorrun.h"
#include "monitor/monitorsetup.h"

#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>

using namespace Monitoring;

namespace {

// Appended to several errors, so a malformed call shows the full syntax.
const QString Usage = QStringLiteral(
    "usage: monitor ITEM... --interval MS (--count N | --duration S) -o FILE.csv\n"
    "       monitor ITEM... --interval MS --trigger ITEM:up|down|both:LEVEL [--pre PERCENT]\n"
    "               [--count N | --duration S] -o FILE.csv\n"
    "ITEM: a monitor item's key (FE00, FE01-3) or its name; at most ten. -o - writes to standard output.");

// volatile sig_atomic_t is the type a signal handler may set; the run's pump polls it.
volatile std::sig_atomic_t g_interrupted = 0;

// Only sets the flag; the stop itself happens in the pump, outside the handler.
void interrupt(int)
{
    g_interrupted = 1;
}

// Ctrl+C (or a polite kill) ends the run as Stop does; a second one ends
// the program at once.
class StopOnSignals
{
public:
    // Clears any earlier interrupt so it cannot stop this run. SA_RESETHAND restores the default
    // action after the first delivery, so a second Ctrl+C kills at once. The previous actions are
    // saved for the destructor.
    StopOnSignals()
    {
        g_interrupted = 0;
        struct sigaction a = {};
        a.sa_handler = interrupt;
        a.sa_flags = SA_RESETHAND;
        sigemptyset(&a.sa_mask);
        sigaction(SIGINT, &a, &m_int);
        sigaction(SIGTERM, &a, &m_term);
    }
    // Puts back the actions saved by the constructor when the run's scope ends, on every return
    // path.
    ~StopOnSignals()
    {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
    }
    StopOnSignals(const StopOnSignals &) = delete;
    StopOnSignals &operator=(const StopOnSignals &) = delete;

private:
    struct sigaction m_int = {};
    struct sigaction m_term = {};
};

// Prints the reason and returns false, so a check can end with return bad(...).
bool bad(const QString &text)
{
    printError(text);
    return false;
}

// A whole number from min to max, or nothing (with the reason on stderr).
std::optional<qint64> wholeNumber(const QCommandLineParser &p, const char *name, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 v = p.value(QLatin1String(name)).toLongLong(&ok);
    if (ok && v >= min && v <= max)
        return v;
    printError(QStringLiteral("--%1: %2 is not a whole number from %3 to %4.")
                   .arg(QLatin1String(name), p.value(QLatin1String(name)))
                   .arg(min)
                   .arg(max));
    return std::nullopt;
}

// count and durationMs are each optional, and readRequest sets at most one. triggerChannel is a
// position among the recorded items, not an index into the item list. level is in the trigger
// item's units.
struct MonitorRequest
{
    QList<int> items;           // indexes into the item list, one per channel
    qint64 intervalMs = 0;
    std::optional<qint64> count;
    std::optional<qint64> durationMs;
    bool triggered = false;
    int triggerChannel = 0;
    Slope slope = Slope::Up;
    int level = 0;
    int prePercent = 0;
    QString output;
};

// At most ChannelCount items. Each must be found in the item list and bound to a row of the
// store's parameter table, or the whole request is refused.
bool readItems(const MonitorItems &items, const CliSession &s, const QStringList &args, MonitorRequest *r)
{
    if (args.isEmpty())
        return bad(QStringLiteral("monitor: name at least one item.\n") + Usage);
    if (args.size() > ChannelCount)
        return bad(QStringLiteral("monitor: at most %1 items, %2 given.").arg(ChannelCount).arg(args.size()));
    for (const QString &a : args) {
        const int i = items.find(a);
        if (i < 0)
            return bad(QStringLiteral("%1: not a monitor item of %2 (V%3): give a key such as %4 or a name such as \"%5\".")
                           .arg(a, s.state.choice.typeName, s.state.choice.cpuCode.mid(1), items.keys.value(0),
                                items.names.value(0)));
        if (bindItem(items.keys.at(i), s.store).row < 0)
            return bad(QStringLiteral("%1: %2 is not in the parameter table of %3.")
                           .arg(a, items.keys.at(i).left(4), s.state.choice.typeName));
        r->items << i;
    }
    return true;
}

// Parsed from the right, so the item part may hold colons. For "FE01-3:up:150", levelAt is 9 and
// slopeAt is 6, giving item "FE01-3", slope "up" and level 150. A missing colon or an empty item
// makes slopeAt at most 0.
bool readTrigger(const MonitorItems &items, const QCommandLineParser &p, MonitorRequest *r)
{
    const QString t = p.value(QStringLiteral("trigger"));
    const qsizetype levelAt = t.lastIndexOf(u':');
    const qsizetype slopeAt = levelAt > 0 ? t.lastIndexOf(u':', levelAt - 1) : -1;
    if (slopeAt <= 0)
        return bad(QStringLiteral("--trigger: ITEM:up|down|both:LEVEL, not \"%1\".").arg(t));
    const int item = items.find(t.left(slopeAt));
    // The trigger item must be one of the recorded items; its channel is its position among them.
    r->triggerChannel = int(r->items.indexOf(item));
    if (item < 0 || r->triggerChannel < 0)
        return bad(QStringLiteral("--trigger: %1 is not one of the items recorded.").arg(t.left(slopeAt)));
    const QString slope = t.mid(slopeAt + 1, levelAt - slopeAt - 1).toLower();
    const QStringList slopes{QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("both")};
    if (!slopes.contains(slope))
        return bad(QStringLiteral("--trigger: the slope is up, down or both, not \"%1\".").arg(slope));
    // The Slope is taken from the position in this list: up 0, down 1, both 2.
    r->slope = Slope(slopes.indexOf(slope));
    bool ok = false;
    r->level = t.mid(levelAt + 1).toInt(&ok);
    if (!ok)
        return bad(QStringLiteral("--trigger: the level is a whole number in the item's units, not \"%1\".")
                       .arg(t.mid(levelAt + 1)));
    r->triggered = true;
    // --pre is read only here, so it keeps its default of 0 when not given.
    if (p.isSet(QStringLiteral("pre"))) {
        const std::optional<qint64> pre = wholeNumber(p, "pre", 0, 100);
        if (!pre)
            return false;
        r->prePercent = int(*pre);
    }
    return true;
}

// Checks run in a fixed order: items, output, interval, count against duration, trigger or a stop
// condition, then the limits. The first failure prints its reason and refuses the request.
bool readRequest(const MonitorItems &items, const CliSession &s, const QCommandLineParser &p, const QStringList &args,
                 MonitorRequest *r)
{
    if (!readItems(items, s, args, r))
        return false;
    r->output = p.value(QStringLiteral("output"));
    if (r->output.isEmpty())
        return bad(QStringLiteral("monitor: -o FILE.csv is needed (-o - for standard output).\n") + Usage);
    if (!p.isSet(QStringLiteral("interval")))
        return bad(QStringLiteral("monitor: --interval MS is needed.\n") + Usage);
    const std::optional<qint64> interval = wholeNumber(p, "interval", 1, 3600000);
    if (!interval)
        return false;
    r->intervalMs = *interval;
    const bool count = p.isSet(QStringLiteral("count"));
    const bool duration = p.isSet(QStringLiteral("duration"));
    if (count && duration)
        return bad(QStringLiteral("monitor: --count or --duration, not both."));
    if (p.isSet(QStringLiteral("trigger"))) {
        if (!readTrigger(items, p, r))
            return false;
    } else if (p.isSet(QStringLiteral("pre"))) {
        return bad(QStringLiteral("monitor: --pre belongs to --trigger."));
    } else if (!count && !duration) {
        return bad(QStringLiteral("monitor: --count N or --duration S is needed.\n") + Usage);
    }
    // A sweep has its slots; a recording may run for weeks.
    const qint64 most = r->triggered ? SlotCapacity : std::numeric_limits<int>::max();
    if (count) {
        // A sweep needs at least 2 samples; a recording needs 1.
        r->count = wholeNumber(p, "count", r->triggered ? 2 : 1, most);
        return r->count.has_value();
    }
    if (duration) {
        bool ok = false;
        const double seconds = p.value(QStringLiteral("duration")).toDouble(&ok);
        // The sample count must stay below the limit: 10 s at 100 ms is 100 samples.
        if (!ok || seconds <= 0 || seconds * 1000 / double(r->intervalMs) >= double(most))
            return bad(QStringLiteral("--duration: %1 is not a number of seconds above 0 that fits %2 samples.")
                           .arg(p.value(QStringLiteral("duration")))
                           .arg(most));
        // Rounded to the nearest millisecond: 1.2345 s gives 1235 ms.
        r->durationMs = qint64(seconds * 1000 + 0.5);
    }
    return true;
}

// Channels are filled in request order. The slot count comes from --count, else from the duration
// plus one, else from the option's recording points for a sweep; the points are one fewer, at
// least 1. Example: 1000 ms at 100 ms gives 11 slots and 10 points.
RunSetup runSetup(const CliSession &s, const MonitorItems &items, const MonitorRequest &r)
{
    RunSetup setup;
    setup.mode = r.triggered ? RunMode::Trigger : RunMode::Continuous;
    for (qsizetype ch = 0; ch < r.items.size(); ++ch) {
        RunChannel &c = setup.channels[size_t(ch)];
        c.used = true;
        c.source = bindItem(items.keys.at(r.items.at(ch)), s.store);
        c.name = items.names.at(r.items.at(ch));
    }
    setup.bitLevel = s.options.terminalSignalLevel();
    setup.zeroOnError = s.options.zeroOnCommError();
    setup.decimalComma = s.state.choice.decimalComma;
    setup.csvTitle = s.state.choice.typeName + s.state.choice.formName;
    setup.csvFirstField = s.language.message(56);
    setup.sampleMs = r.intervalMs;
    if (r.count) {
        setup.sampleLimit = int(*r.count);
        setup.recordMs = *r.count * r.intervalMs;
    } else if (r.durationMs) {
        setup.recordMs = *r.durationMs;
    }
    // Five samples a division.
    setup.timeBaseS = double(r.intervalMs) / 200;
    const qint64 slots = r.count ? *r.count
                         : r.durationMs ? *r.durationMs / r.intervalMs + 1
                                        : sweepPoints(s.options.recordingPoints(), int(r.items.size())) + 1;
    setup.points = int(std::max<qint64>(1, slots - 1));
    setup.triggerChannel = r.triggerChannel;
    setup.slope = r.slope;
    setup.level = r.level;
    setup.delayPercent = r.prePercent;
    return setup;
}

// Lines are joined with newlines plus a trailing one. "-" writes to stdout, where both the byte
// count written and the flush are checked.
bool writeOut(const QString &output, const QStringList &lines, QString *error)
{
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    if (output != QLatin1String("-"))
        return writeWholeFile(output, bytes, error);
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
                    && std::fflush(stdout) == 0;
    if (!ok)
        *error = QStringLiteral("standard output is closed");
    return ok;
}

// The sweep as the monitor window's CSV export writes it.
QStringList sweepCsv(const CliSession &s, const MonitorRun &run, const RunSetup &setup)
{
    MonitorFile f;
    f.type = s.state.choice.typeName;
    f.form = s.state.choice.formName;
    f.errors = QString::number(run.errors());
    f.times = run.sampleTimes().mid(0, run.lastSlot() + 1);
    QStringList names;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const RunChannel &c = setup.channels[size_t(ch)];
        f.channels[size_t(ch)].use = c.used;
        names << c.name;
        for (const QPointF &pt : run.points(ch))
            f.values[size_t(ch)] << pt.y();
    }
    return monitorCsvLines(f, names, MonitorCsvCaptions::fromLanguage(s.language), setup.decimalComma);
}

} // namespace

void addMonitorOptions(QCommandLineParser &p)
{
    p.addOptions({
        {QStringLiteral("interval"), QStringLiteral("monitor: milliseconds from one sample to the next."),
         QStringLiteral("MS")},
        {QStringLiteral("count"), QStringLiteral("monitor: samples to take."), QStringLiteral("N")},
        {QStringLiteral("duration"), QStringLiteral("monitor: seconds to record."), QStringLiteral("S")},
        {QStringLiteral("trigger"),
         QStringLiteral("monitor: one sweep, started when ITEM crosses LEVEL (in its units) going up, down or "
                        "either way."),
         QStringLiteral("ITEM:up|down|both:LEVEL")},
        {QStringLiteral("pre"), QStringLiteral("monitor --trigger: per cent of the sweep kept from before the "
                                               "trigger (default 0)."),
         QStringLiteral("PERCENT")},
    });
}

// Items are loaded and the request checked before the line is opened, so bad input never touches
// the drive. A recording with failed reads is still written but ends with status 2.
int cmdMonitor(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    const MonitorItems items = MonitorItems::load(s.state.infoFile, s.state.choice.typeName, s.state.choice.lang3);
    if (items.isEmpty()) {
        printError(s.language.message(9));
        return CliBadInput;
    }
    MonitorRequest request;
    if (!readRequest(items, s, p, args, &request))
        return CliBadInput;
    const RunSetup setup = runSetup(s, items, request);
    if (!s.openLine(p))
        return CliCommError;
    // A drive that does not answer the first item makes no recording.
    const Transaction::Result first = s.comm->transaction().read(setup.channels[0].source.row);
    if (!first.ok()) {
        printError(QStringLiteral("%1: %2").arg(setup.channels[0].name,
                                                Transaction::reasonText(s.language, first.error)));
        return CliCommError;
    }

    // Lives until the function returns, so the old handlers come back on every exit.
    const StopOnSignals signalsStop;
    TransactionLine line(s.comm->transaction());
    MonitorRun run(line, s.clock);
    // Called by the run, and turns the flag set by a signal into an orderly stop.
    run.pump = [&run] {
        if (g_interrupted)
            run.requestStop();
    };
    const bool toStdout = request.output == QLatin1String("-");
    // For stdout the run hands its lines to this callback, and any write error text is dropped.
    // For a file it writes to csvPath itself.
    if (toStdout)
        run.recordTo = [](const QStringList &lines) {
            QString error;
            return writeOut(QStringLiteral("-"), lines, &error);
        };
    // setup itself keeps no path; sweepCsv below reads it for the channels and the decimal comma.
    RunSetup go = setup;
    go.csvPath = request.output;
    QObject::connect(&run, &MonitorRun::waitingForTrigger, [](bool waiting) {
        if (waiting)
            printError(QStringLiteral("Waiting for the trigger; Ctrl+C ends the wait."));
    });
    QString error;
    bool written = run.run(go);
    // A sweep is written only after the run completes, in the window's CSV form.
    if (written && request.triggered)
        written = writeOut(request.output, sweepCsv(s, run, setup), &error);
    if (!written) {
        // trimmed drops the trailing space when there is no error text.
        printError(QStringLiteral("%1: cannot be written. %2").arg(request.output, error).trimmed());
        return CliBadInput;
    }
    if (run.errors() > 0) {
        printError(QStringLiteral("%1 samples with failed reads (values repeated from the sample before).")
                       .arg(run.errors()));
        return CliCommError;
    }
    return CliOk;
}

// Unlike monitor, an empty item list is not refused here; the report is read with whatever items
// there are.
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
        // Only value lines are printed. A failed line is still printed, then named on stderr, and
        // sets status 2.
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
