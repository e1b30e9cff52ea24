// dxk740r-cli: the work of DXK740R without a screen, for scripts.
#include "clisession.h"
#include "cmdconvert.h"
#include "monitorcmds.h"
#include "cmdreport.h"
#include "cmdscan.h"
#include "transfercmds.h"

#include "comm/driveprobe.h"
#include "session/typeselection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

// True only for exactly four characters, each a decimal digit or A to F in either case: "fe0a"
// passes, "FE0" and "FE0G" fail. Callers uppercase the number afterwards.
bool isComNo(const QString &s)
{
    if (s.size() != 4)
        return false;
    for (QChar c : s)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return false;
    return true;
}

// Results go to stdout one line each in UTF-8; reasons and warnings go to stderr through
// printError instead.
void out(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// A value of the drive as the store would keep it.
// A value as typed: decimal, or "0x" and hexadecimal digits.
qint64 parseRawValue(const QString &text, bool *ok)
{
    // Trimmed first, so " 0x1F " parses. The prefix test ignores case: "0X1f" gives 31, "-5" gives
    // -5, and text that parses in neither base leaves *ok false.
    const QString v = text.trimmed();
    if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return v.mid(2).toLongLong(ok, 16);
    return v.toLongLong(ok, 10);
}

// Looked up under LineErrors/ReadAs16Bits in the language, with the English sentence as the
// fallback.
QString readAs16BitsText(const Language &language)
{
    return language.text(QStringLiteral("LineErrors"), QStringLiteral("ReadAs16Bits"),
                         QStringLiteral("read as 16 bits over MODBUS; the drive may hold a larger value"));
}

// A number in the store is rendered by the conversion for its table row. An unknown number is
// printed as its low 16 bits unsigned: a word of 0x0001FFFF prints 65535.
QString rawText(CliSession &s, int index, quint32 word)
{
    return index >= 0 ? s.conversion->rawFromDrive(word, index) : QString::number(word & 0xFFFFu);
}

// Every argument is checked before the line is opened, so a typo costs no communication. Reads
// then run in argument order, and one failure does not stop the rest; any failure leaves the
// status at communication error.
int cmdRead(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (args.isEmpty()) {
        printError(QStringLiteral("usage: read COMNO..."));
        return CliBadInput;
    }
    for (const QString &a : args) {
        if (!isComNo(a)) {
            printError(QStringLiteral("%1: not a communication number (four hexadecimal digits).").arg(a));
            return CliBadInput;
        }
    }
    if (!s.openLine(p))
        return CliCommError;
    int status = CliOk;
    Transaction &t = s.comm->transaction();
    for (const QString &a : args) {
        const QString comNo = a.toUpper();
        const int index = s.store.indexOfComNo(comNo);
        // A number the store knows is read through its row index; any other is read by its raw
        // communication number.
        const Transaction::Result r = index >= 0 ? t.read(index) : t.readNumber(comNo);
        if (!r.ok()) {
            printError(QStringLiteral("%1: %2").arg(comNo, Transaction::reasonText(s.language, r.error)));
            status = CliCommError;
            // A lost port ends the loop, since the remaining numbers cannot be read either.
            if (r.error == Frames::LineError::PortLost)
                break;
            continue;
        }
        out(comNo + u'=' + rawText(s, index, r.value));
        // The value is still printed on stdout; the 16-bit note goes to stderr only.
        if (r.readAs16Bits)
            printError(QStringLiteral("%1: %2").arg(comNo, readAs16BitsText(s.language)));
    }
    return status;
}

// The accepted range depends on the store: a 32-bit parameter takes -2147483648 to 4294967295, so
// both signed and unsigned forms fit. Anything else, including a number the store does not know,
// takes -32768 to 65535; 70000 is refused there before the line is opened.
int cmdWrite(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (args.size() != 2 || !isComNo(args.at(0))) {
        printError(QStringLiteral("usage: write COMNO VALUE [--eeprom]"));
        return CliBadInput;
    }
    const QString comNo = args.at(0).toUpper();
    bool ok = false;
    const qint64 value = parseRawValue(args.at(1), &ok);
    const int index = s.store.indexOfComNo(comNo);
    const bool wide = index >= 0 && s.store.is32Bit(index);
    const qint64 lowest = wide ? -2147483648LL : -32768;
    const qint64 highest = wide ? 4294967295LL : 65535;
    if (!ok || value < lowest || value > highest) {
        printError(QStringLiteral("%1: not a raw value for %2.").arg(args.at(1), comNo));
        return CliBadInput;
    }
    if (!s.openLine(p))
        return CliCommError;
    Transaction &t = s.comm->transaction();
    // RAM unless --eeprom is given.
    const Transaction::Storage storage =
        p.isSet(QStringLiteral("eeprom")) ? Transaction::Storage::Eeprom : Transaction::Storage::Ram;
    const Transaction::Result r = index >= 0 ? t.write(index, value, storage) : t.writeNumber(comNo, value, storage);
    if (!r.ok()) {
        printError(QStringLiteral("%1: %2").arg(comNo, Transaction::reasonText(s.language, r.error)));
        return CliCommError;
    }
    // A broadcast write has no echo: the value as typed is printed, the warning goes to stderr,
    // and the status is still success.
    if (r.unconfirmed) {
        out(comNo + u'=' + QString::number(value));
        printError(QStringLiteral("%1: %2").arg(comNo, s.language.text(QStringLiteral("LineErrors"),
                                                                     QStringLiteral("Unconfirmed"),
                                                                     QStringLiteral("sent by broadcast, not confirmed"))));
        return CliOk;
    }
    // The drive's echo must be the value written, all of it; anything else
    // was refused, and is no value to print as if it were written.
    const QString echoed = rawText(s, index, r.value);
    // A 16-bit parameter compares only the low 16 bits. Writing -1 and getting back 0xFFFF counts
    // as the same, since both give 65535. A wide one compares all 32 bits.
    const bool same = wide ? quint32(value) == r.value : quint16(value) == quint16(r.value);
    if (!same) {
        printError(QStringLiteral("%1: %2").arg(comNo, Transaction::refusedText(s.language, echoed, QString::number(value))));
        return CliCommError;
    }
    out(comNo + u'=' + echoed);
    return CliOk;
}

// Protocol 1 is MODBUS; every other value prints as morvane.
const char *protocolName(int p)
{
    return p == 1 ? "modbus" : "morvane";
}

// Index 0 is none and 2 is odd; every other index prints as even.
const char *parityName(int p)
{
    return p == 0 ? "none" : p == 2 ? "odd" : "even";
}

// Unlike read and write, no openLine: the probe itself searches the chosen ports for port,
// protocol, baud and parity, and prints them as four key=value lines.
int cmdProbe(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (!args.isEmpty()) {
        printError(QStringLiteral("usage: probe"));
        return CliBadInput;
    }
    s.choosePorts(p);
    if (s.comm->ports().isEmpty()) {
        printError(s.language.message(3));
        return CliCommError;
    }
    const DriveProbe::Result r = DriveProbe(*s.comm).probe();
    if (!r.found) {
        printError(s.comm->noDriveText(r));
        return CliCommError;
    }
    out(QStringLiteral("port=") + r.port);
    out(QStringLiteral("protocol=") + QLatin1String(protocolName(r.protocol)));
    out(QStringLiteral("baud=%1").arg(CommSettings::baudOf(r.baudIndex)));
    out(QStringLiteral("parity=") + QLatin1String(parityName(r.parityIndex)));
    return CliOk;
}

// The lists must be built before identify. Each outcome maps to an exit status: identified prints
// three lines, an unknown drive is bad input with any text read appended on its own line, and
// every remaining outcome is a communication error.
int cmdIdentify(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    using Outcome = TypeSelection::Identification::Outcome;
    if (!args.isEmpty()) {
        printError(QStringLiteral("usage: identify"));
        return CliBadInput;
    }
    s.choosePorts(p);
    TypeSelection selection(s.state, s.language, s.prompter, s.comm.get());
    selection.buildLists();
    const TypeSelection::Identification id = selection.identify(false);
    switch (id.outcome) {
    case Outcome::Identified:
        out(QStringLiteral("type=") + id.typeName);
        out(QStringLiteral("form=") + id.formName);
        out(QStringLiteral("cpu=") + id.cpuCode);
        return CliOk;
    case Outcome::Unknown:
        printError(s.language.builtinMessage(94) + (id.readText.isEmpty() ? QString() : u'\n' + id.readText));
        return CliBadInput;
    case Outcome::NoPort:
        printError(s.language.message(3));
        return CliCommError;
    default:
        printError(s.comm->noDriveText(id.probe));
        return CliCommError;
    }
}

} // namespace

// Picks the application type, declares all options, hides negative numbers from the parser,
// parses, and then dispatches. The session is loaded and the line configured before any command
// handler runs.
int main(int argc, char **argv)
{
    // A report draws text, which needs Qt Gui's fonts; without a screen.
    // The other commands stay free of any display.
    const bool drawing = std::any_of(argv + 1, argv + argc, [](const char *a) { return std::strcmp(a, "report") == 0; });
    // A platform chosen by the user in the environment is left as it is.
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A pointer to the base class lets one variable hold either kind of application for the rest
    // of main.
    std::unique_ptr<QCoreApplication> application =
        drawing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    app.setApplicationName(QStringLiteral("dxk740r-cli"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "DXK740R without a screen.\n\nCommands:\n"
        "  read COMNO...            read parameters, one COMNO=VALUE line each\n"
        "  write COMNO VALUE        write a raw value (RAM; --eeprom: permanent)\n"
        "  probe                    find port, protocol, baud rate and parity of a drive\n"
        "  identify                 find the drive and name its type, form and CPU version\n"
        "  scan                     every drive on the line (inverter numbers 0..63, both\n"
        "                           protocols unless --protocol): one line each,\n"
        "                           id=N type=... form=... cpu=... protocol=...\n"
        "  import -o FILE.dxk       read the whole table from the drive into a parameter file\n"
        "  export FILE.dxk          write a parameter file's table into the drive\n"
        "                           [--eeprom|--ram] [--changed-only|--all]\n"
        "  compare FILE.dxk         compare a parameter file with the drive, print the report\n"
        "  convert IN OUT           a .dxk or .cfg file of the chosen inverter into .dxk, .cfg\n"
        "                           or .csv (the table as shown); questions of opening are\n"
        "                           answered by --other-form, --other-cpu, --skip-unknown\n"
        "  info                     the inverter information and every monitor item, one\n"
        "                           LABEL=VALUE line each (\"-\" where there is no value)\n"
        "  monitor ITEM... --interval MS (--count N | --duration S) -o FILE.csv\n"
        "                           record up to ten monitor items (a key such as FE00 or\n"
        "                           FE01-3, or the item's name) into the recording CSV;\n"
        "                           -o - for standard output; Ctrl+C ends it, status 0\n"
        "  monitor ITEM... --interval MS --trigger ITEM:up|down|both:LEVEL [--pre PERCENT]\n"
        "                           [--count N | --duration S] -o FILE.csv\n"
        "                           one sweep around a level crossing, as the monitor\n"
        "                           window's CSV export (slots: --count, or the options)\n\n"
        "  report FILE.dxk -o REPORT.pdf  the printed parameter list of a file, with the page\n"
        "                           set-up of the settings file [--changed-only]\n"
        "                           [--default-column on|off]\n\n"
        "--trace FILE writes every byte on the line to FILE, with the time it passed.\n\n"
        "Options not given follow the \"Options\" of the settings file. Failed rows are\n"
        "listed on stderr.\n\n"
        "Exit status: 0 done, 1 compare found differences, 2 communication error (or no\n"
        "drive answers, or the drive is specially set up), 3 bad input: a file refused or\n"
        "not written, or a drive the catalogue does not know.\n\nAn import with failed rows writes no\n"
        "file unless --partial asks for one; the status is 2 either way."));
    parser.addHelpOption();
    CliSession::addOptions(parser);
    parser.addOption({QStringLiteral("eeprom"), QStringLiteral("write, export: store permanently (command W).")});
    addTransferOptions(parser);
    addConvertOptions(parser);
    addReportOptions(parser);
    addMonitorOptions(parser);
    parser.addOption({QStringLiteral("verbose"), QStringLiteral("Log the line traffic in hexadecimal on stderr.")});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("read, write, probe, identify, scan, import, export, compare, convert, info, monitor, report"));
    // "-1" is a value, not an option (no option starts with a digit): it
    // passes the parser in disguise.
    const QChar minus(0x2212);
    // Rewritten in this copy only; the parser sees the rewritten list.
    QStringList arguments = app.arguments();
    static const QRegularExpression negative(QStringLiteral("^-[0-9]"));
    // An option's value stays one ("--form -2004"): a trial parse tells
    // whether the option before takes the next argument.
    auto takesValue = [&](const QString &option) {
        // A trial parse of program, option and "v": if it succeeds and "v" is not left over as a
        // positional, the option consumed it as its value. An option written with "=" already
        // carries its value. The real parse below replaces this trial state.
        return option.startsWith(u'-') && !option.contains(u'=')
               && parser.parse({arguments.first(), option, QStringLiteral("v")})
               && parser.positionalArguments().isEmpty();
    };
    // Starts at 1, so the program name is skipped and at(i - 1) always exists. For "write 2000
    // -1", "-1" follows "2000", so its first character becomes U+2212 and it parses as a
    // positional. After "--form" it is left alone as that option's value.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (negative.match(arguments.at(i)).hasMatch() && !takesValue(arguments.at(i - 1)))
            arguments[i][0] = minus;
    // An unknown option or a missing value ends with bad input before any session is loaded.
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return CliBadInput;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", parser.helpText().toUtf8().constData());
        return CliOk;
    }
    // Reasons reach stderr through the commands; the log is for --verbose.
    QLoggingCategory::setFilterRules(parser.isSet(QStringLiteral("verbose")) ? QStringLiteral("dxk.*.debug=true")
                                                                             : QStringLiteral("dxk.*=false"));
    QStringList args = parser.positionalArguments();
    // Puts the real minus back on positionals only. Option values were never rewritten, so they
    // need no restoring.
    for (QString &a : args)
        if (a.startsWith(minus))
            a[0] = u'-';
    using Handler = std::function<int(CliSession &, const QCommandLineParser &, const QStringList &)>;
    // std::function gives the free functions from several files one handler type.
    const std::map<QString, Handler> commands = {
        {QStringLiteral("read"), cmdRead},
        {QStringLiteral("write"), cmdWrite},
        {QStringLiteral("probe"), cmdProbe},
        {QStringLiteral("identify"), cmdIdentify},
        {QStringLiteral("scan"), cmdScan},
        {QStringLiteral("import"), cmdImport},
        {QStringLiteral("export"), cmdExport},
        {QStringLiteral("compare"), cmdCompare},
        {QStringLiteral("convert"), cmdConvert},
        {QStringLiteral("info"), cmdInfo},
        {QStringLiteral("monitor"), cmdMonitor},
        {QStringLiteral("report"), cmdReport},
    };
    // A missing or unknown command prints the short usage and does no work.
    if (args.isEmpty() || commands.find(args.first()) == commands.end()) {
        printError(QStringLiteral(
            "usage: dxk740r-cli [options] read|write|probe|identify|scan|import|export|compare|convert|info|monitor|report ...  "
            "(--help for more)"));
        return CliBadInput;
    }
    // The command name is removed, so each handler gets only its own arguments.
    const QString name = args.takeFirst();
    CliSession session;
    if (!session.load(parser) || !session.configureLine(parser))
        return CliBadInput;
    // at() cannot throw here, since the name was found above.
    return commands.at(name)(session, parser, args);
}
