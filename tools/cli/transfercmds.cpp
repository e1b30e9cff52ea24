/*
 * Runs whole-table import, export and compare for scripts. Each command first checks its
 * arguments, and export and compare also load the parameter file. The command then builds a
 * TransferRun from the session's shared parts and passes it to runWholeTable. runWholeTable
 * applies --on-error and --retries, chooses ports, primes the session's comm flags for the
 * special-setup check, and calls begin, start and end before printing failures on stderr. Each
 * command turns the run's aborted state, error count and difference count into its exit status,
 * and import writes its file only when the run was whole or --partial is set.
 */
#include "transfercmds.h"

#include "clisession.h"
#include "files/parameterfile.h"
#include "transfer/transferrun.h"

#include <cstdio>

namespace {

const QString kOnError = QStringLiteral("on-error");
const QString kRetries = QStringLiteral("retries");

// The per-row question has no one to ask: --on-error answers it.
bool applyErrorPolicy(CliSession &s, const QCommandLineParser &p, int *retries)
{
    // Lower-cased first, so "ABORT" and "Ignore" are accepted too; when the option is absent the
    // registered default "ignore" is used.
    const QString policy = p.value(kOnError).toLower();
    if (policy != QLatin1String("ignore") && policy != QLatin1String("abort")) {
        printError(QStringLiteral("--on-error: ignore or abort."));
        return false;
    }
    // Abort asks, and the CLI's prompter answers Abort; ignore records quietly.
    s.options.setShowCommErrors(policy == QLatin1String("abort"));
    // Differences are always listed in the report, never asked about.
    s.options.setShowCompareMessage(false);
    // toInt fails on empty or non-numeric text. "3" gives three automatic retries, while "11" or
    // "-1" is rejected as bad input.
    bool ok = false;
    *retries = p.value(kRetries).toInt(&ok);
    if (!ok || *retries < 0 || *retries > 10) {
        printError(QStringLiteral("--retries: a number from 0 to 10."));
        return false;
    }
    return true;
}

void reportFailures(const CliSession &s, const TransferRun &run)
{
    // One stderr line per failed row, in the form "comNo line: reason".
    for (const TransferRun::Failure &f : run.failures())
        printError(QStringLiteral("%1 %2: %3").arg(f.comNo, f.line, f.reason));
    // The text comes from the language tables under LineErrors/ReadAs16Bits, with the English
    // literal as fallback.
    const QString narrow = s.language.text(QStringLiteral("LineErrors"), QStringLiteral("ReadAs16Bits"),
                                           QStringLiteral("read as 16 bits over MODBUS; the drive may hold a larger value"));
    for (const QString &line : run.readAs16Bits())
        printError(QStringLiteral("%1: %2").arg(line, narrow));
    // Printed only when at least one row went by broadcast; that count fills %1.
    if (run.unconfirmed() > 0)
        printError(s.language.text(QStringLiteral("WorkingRep"), QStringLiteral("Info17"),
                                   QStringLiteral("* Sent by broadcast: no drive confirms a MODBUS broadcast (%1)"))
                       .arg(run.unconfirmed()));
    // When stoppedByLine is false, the stop is credited to --on-error abort and the message says
    // so.
    if (run.aborted()) {
        const TransferRun::Failure &f = run.abortedAt();
        printError(run.stoppedByLine()
                       ? QStringLiteral("Stopped at %1 %2: %3.").arg(f.comNo, f.line, f.reason)
                       : QStringLiteral("Stopped at %1 %2: %3 (--on-error abort).").arg(f.comNo, f.line, f.reason));
    }
}

// The entry checks and the run; CliOk when it ran (whatever the rows did).
int runWholeTable(CliSession &s, const QCommandLineParser &p, ResultReport::Kind kind, TransferRun &run)
{
    // The policy is checked before ports are chosen, so bad input returns CliBadInput without
    // touching ports or comm flags.
    int retries = 0;
    if (!applyErrorPolicy(s, p, &retries))
        return CliBadInput;
    run.autoRetries = retries;
    s.choosePorts(p);
    // The special-setup warning is shown once, on stderr.
    s.comm->tableActive = true;
    s.comm->specialCheckPending = true;
    s.comm->specialWarningShown = false;
    // Ready goes on to the run. SpecialSetup prints messages 100 and 101, unless begin already
    // showed them, and ends the command. Any other entry fails silently with CliCommError.
    switch (run.begin(kind)) {
    case TransferRun::Entry::Ready: break;
    case TransferRun::Entry::SpecialSetup:
        if (!s.comm->specialWarningShown) // warned already when specialWarningShown is set
            printError(s.language.messages({100, 101}));
        return CliCommError;
    default: return CliCommError;
    }
    // start and end run in this order, and failures are printed only after end returns.
    run.start();
    run.end();
    reportFailures(s, run);
    // CliOk here means only that the run took place; callers still inspect aborted(), errors() and
    // differences().
    return CliOk;
}

bool readFile(CliSession &s, const QString &path)
{
    // Built on the session's state, language, prompter and store; any read result other than
    // Opened counts as failure.
    ParameterFile file(s.state, s.language, s.prompter, s.store);
    if (file.read(path) != ParameterFile::Result::Opened) {
        printError(QStringLiteral("%1: not opened.").arg(path));
        return false;
    }
    return true;
}

TransferRun::Parts partsOf(CliSession &s)
{
    // The braces fill TransferRun::Parts in member order; conversion and comm are dereferenced
    // here.
    return {s.state, s.language, s.prompter, s.store, *s.conversion, s.options, *s.comm, s.guard};
}

} // namespace

void addTransferOptions(QCommandLineParser &p)
{
    // These options are shared by import, export, compare, report and monitor. The --on-error
    // option defaults to ignore and --retries defaults to 0.
    p.addOptions({
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("import: the parameter file to write; report: the PDF file; monitor: the CSV file "
                        "(- for standard output)."),
         QStringLiteral("FILE")},
        {QStringLiteral("ram"), QStringLiteral("export: write to RAM only (command P).")},
        {QStringLiteral("changed-only"), QStringLiteral("export, report: only parameters that differ from their default.")},
        {QStringLiteral("all"), QStringLiteral("export: every parameter.")},
        {kOnError,
         QStringLiteral("import, export, compare: what a failed row does: ignore (record it, go on; default) or "
                        "abort (stop the run; an import writes nothing)."),
         QStringLiteral("ignore|abort"), QStringLiteral("ignore")},
        {kRetries, QStringLiteral("import, export, compare: exchange a failed row again N times first (default 0)."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("partial"),
         QStringLiteral("import: write the file even when rows failed (they hold their defaults; status 2).")},
    });
}

int cmdImport(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    const QString output = p.value(QStringLiteral("output"));
    // Import takes no positional argument and requires -o.
    if (!args.isEmpty() || output.isEmpty()) {
        printError(QStringLiteral("usage: import -o FILE.dxk"));
        return CliBadInput;
    }
    TransferRun run(partsOf(s));
    const int status = runWholeTable(s, p, ResultReport::Import, run);
    if (status != CliOk)
        return status;
    // An aborted run writes nothing.
    if (run.aborted()) {
        printError(QStringLiteral("%1: not written.").arg(output));
        return CliCommError;
    }
    // A file that looks whole must be whole.
    const bool partial = p.isSet(QStringLiteral("partial"));
    // Without --partial, any failed row blocks the write.
    if (run.errors() > 0 && !partial) {
        printError(QStringLiteral("%1 parameters could not be read; %2 not written (--partial writes it with their "
                                  "defaults).")
                       .arg(run.errors())
                       .arg(output));
        return CliCommError;
    }
    QString error;
    ParameterFile file(s.state, s.language, s.prompter, s.store);
    // Whether only changed parameters are saved comes from the session option, not from a
    // command-line flag.
    if (!file.write(output, s.options.saveChangedOnly(), &error)) {
        printError(QStringLiteral("%1: %2").arg(output, error));
        // A write failure is treated as bad input, not as a comm error.
        return CliBadInput;
    }
    // A partial file was written, but the status still reports the failed rows.
    if (run.errors() > 0) {
        printError(QStringLiteral("%1 parameters could not be read; the file holds their defaults.").arg(run.errors()));
        return CliCommError;
    }
    return CliOk;
}

int cmdExport(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    // Exactly one file is required; giving both members of either flag pair is rejected.
    if (args.size() != 1 || (p.isSet(QStringLiteral("eeprom")) && p.isSet(QStringLiteral("ram")))
        || (p.isSet(QStringLiteral("changed-only")) && p.isSet(QStringLiteral("all")))) {
        printError(QStringLiteral("usage: export FILE.dxk [--eeprom|--ram] [--changed-only|--all]"));
        return CliBadInput;
    }
    if (!readFile(s, args.first()))
        return CliBadInput;
    // The session's EEPROM/RAM choice is overridden only when one of the two flags is given.
    if (p.isSet(QStringLiteral("eeprom")) || p.isSet(QStringLiteral("ram")))
        s.options.setExportToEeprom(p.isSet(QStringLiteral("eeprom")));
    // The same rule applies to changed-only versus all.
    if (p.isSet(QStringLiteral("changed-only")) || p.isSet(QStringLiteral("all")))
        s.options.setExportChangedOnly(p.isSet(QStringLiteral("changed-only")));
    TransferRun run(partsOf(s));
    const int status = runWholeTable(s, p, ResultReport::Export, run);
    if (status != CliOk)
        return status;
    return run.aborted() || run.errors() > 0 ? CliCommError : CliOk;
}

int cmdCompare(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (args.size() != 1) {
        printError(QStringLiteral("usage: compare FILE.dxk"));
        return CliBadInput;
    }
    if (!readFile(s, args.first()))
        return CliBadInput;
    TransferRun run(partsOf(s));
    const int status = runWholeTable(s, p, ResultReport::Compare, run);
    if (status != CliOk)
        return status;
    // The comparison report goes to stdout only for a run that finished.
    if (!run.aborted())
        for (const QString &line : run.report().lines)
            std::printf("%s\n", line.toUtf8().constData());
    if (run.aborted() || run.errors() > 0)
        return CliCommError;
    // Differences give CliDifferent only when no row failed; errors take precedence.
    return run.differences() > 0 ? CliDifferent : CliOk;
}
