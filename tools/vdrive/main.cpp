// dxk740r-vdrive: a simulated inverter on a pseudo-terminal (or a serial
// device) for trying DXK740R without a drive. Prints "port=<path>" first,
// then runs until SIGINT or SIGTERM.

#include "comm/portdetection.h"
#include "sim/vdriveregisters.h"
#include "sim/virtualdrive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

// The list order defines the parity index: parse stores indexOf into it, and main prints
// kParities.at(index).
const QStringList kParities = {QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd")};
// The baud index points into this list, and main prints kBauds.at(c.baudIndex).
const QList<int> kBauds = {1200, 2400, 4800, 9600, 19200, 38400};

// Every bad option, and a drive that fails to start, ends the process with status 2.
[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "dxk740r-vdrive: %s\n", qPrintable(text));
    std::exit(2);
}

int intOption(const QCommandLineParser &p, const QString &name, int low, int high)
{
    bool ok = false;
    // Base 0 also accepts hex and octal prefixes, so --alarm 0x0010 gives 16.
    const int v = p.value(name).toInt(&ok, 0);
    if (!ok || v < low || v > high)
        fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high));
    return v;
}

// 0..5 is the index of the baud-rate list, anything else a rate in bit/s.
int baudIndex(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // Indices are tried before rates, so "3" means index 3 (4800) and "9600" also maps to index 3.
    if (ok && v >= 0 && v <= 5)
        return v;
    if (ok && kBauds.contains(v))
        return int(kBauds.indexOf(v));
    fail(QStringLiteral("--baud wants 0..5 or one of 1200, 2400, 4800, 9600, 19200, 38400"));
}

// Holds the settings applied after the drive has started; a zero means off, and a load of -1
// leaves the drive's own load.
struct Extras
{
    QList<QPair<QString, qint64>> values;
    int trip = 0;
    int alarm = 0;
    int load = -1;
    int drop = 0;
    int corrupt = 0;
    int wrongEcho = 0;
    int slow = 0;
    int exceptions = 0;
    int exceptionCode = 4;
    int late = 0;
    int noise = 0;
    bool echo = false;
    int vanishAfter = 0;
};

int numberOf(const QString &text, const char *option)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Inverter numbers must lie in 0..247.
    if (!ok || v < 0 || v > 247)
        fail(QStringLiteral("--%1 wants inverter numbers from 0 to 247").arg(QLatin1String(option)));
    return v;
}

VirtualDrive::Station &stationOf(VirtualDrive::Config *c, int number)
{
    // Returns the existing station with this number, or appends an empty one. The reference points
    // into the list and is valid only until the list grows.
    for (VirtualDrive::Station &s : c->stations)
        if (s.number == number)
            return s;
    c->stations.append({number, {}, {}, {}});
    return c->stations.last();
}

// --ids, --station and --silent-id: the first number of --ids is the drive's own.
void parseStations(const QCommandLineParser &p, VirtualDrive::Config *c)
{
    QList<int> ids;
    // Values can be comma-separated and the option can be repeated; the results are joined in
    // order.
    for (const QString &list : p.values(QStringLiteral("ids")))
        for (const QString &n : list.split(u',', Qt::SkipEmptyParts))
            ids << numberOf(n, "ids");
    // Without --id, "--ids 1,5,9" makes the drive number 1, with stations 5 and 9. With "--id 5"
    // nothing is taken, so 1 and 9 become stations and 5 is skipped as the drive's own number.
    if (!ids.isEmpty() && !p.isSet(QStringLiteral("id")))
        c->number = ids.takeFirst();
    for (int n : std::as_const(ids))
        if (n != c->number)
            stationOf(c, n);
    // "5=QRC5(V110)-2007" captures number 5, type QRC5, CPU V110 and form -2004's shape "-2007".
    static const QRegularExpression station(QStringLiteral("^(\\d+)=([^()]+)\\(([^()]+)\\)(.+)$"));
    for (const QString &s : p.values(QStringLiteral("station"))) {
        const QRegularExpressionMatch m = station.match(s.trimmed());
        if (!m.hasMatch())
            fail(QStringLiteral("--station wants N=TYPE(CPU)FORM, e.g. 5=QRC5(V110)-2007"));
        VirtualDrive::Station &st = stationOf(c, numberOf(m.captured(1), "station"));
        st.type = m.captured(2);
        st.cpu = m.captured(3);
        st.form = m.captured(4);
    }
    // Each repeat adds one number that is on the line but never answers.
    for (const QString &n : p.values(QStringLiteral("silent-id")))
        c->silentNumbers << numberOf(n, "silent-id");
}

VirtualDrive::Config parse(QCoreApplication &app, Extras *x, bool *verbose)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A simulated inverter that DXK740R can talk to."));
    p.addHelpOption();
    // With a value name the option takes an argument; without one it is a plain flag.
    auto opt = [&](const char *name, const char *help, const char *value = nullptr) {
        p.addOption(value ? QCommandLineOption(QLatin1String(name), QLatin1String(help), QLatin1String(value))
                          : QCommandLineOption(QLatin1String(name), QLatin1String(help)));
    };
    opt("base", "Base directory with dat/ and the settings file (default: beside this program).", "dir");
    opt("type", "Inverter type (default: the last choice in the settings file, else the first).", "name");
    opt("cpu", "CPU version code, e.g. V030.", "code");
    opt("form", "Form, e.g. -2004.", "name");
    opt("lang", "Language of the definitions (default English).", "name");
    opt("protocol", "morvane, modbus or auto (default auto).", "name");
    opt("baud", "Baud rate: index 0..5 or bit/s (default: the drive data's).", "n");
    opt("parity", "none, even or odd (default: the drive data's).", "name");
    opt("id", "Inverter number (default: the drive data's).", "n");
    opt("ids", "Several drives on one line: their inverter numbers, e.g. 1,5,9 (the first is --id).", "list");
    opt("station", "Number N on the same line plays another inverter, e.g. 5=QRC5(V110)-2007 (repeatable).",
        "N=TYPE(CPU)FORM");
    opt("silent-id", "This inverter number is on the line but never answers (repeatable).", "n");
    opt("timing", "Answer after the time the bytes take on a real line.");
    opt("latency", "Reaction time in ms added by --timing (default 3).", "ms");
    opt("special", "Play a specially set-up drive (0998/0999 not 1/2).");
    opt("link", "Symbolic link to the pseudo-terminal.", "path");
    opt("device", "Use this serial device instead of a pseudo-terminal.", "path");
    opt("silent", "Never answer this communication number (repeatable).", "comno");
    opt("set", "Start with a value, e.g. FB07=58 (repeatable).", "comno=value");
    opt("trip", "Start tripped with this trip code.", "code");
    opt("alarm", "Alarm bits of FC91.", "bits");
    opt("load", "Motor load in percent (default 50).", "percent");
    opt("drop", "Drop the first N replies.", "n");
    opt("corrupt", "Corrupt the checksum of the first N replies.", "n");
    opt("wrong-echo", "Echo another number in the first N replies.", "n");
    opt("slow", "Delay the first reply by this many ms.", "ms");
    opt("exception", "Answer the first N MODBUS requests with an exception.", "n");
    opt("exception-code", "Code of those exceptions (default 4).", "code");
    opt("late", "Delay every reply by this many ms.", "ms");
    opt("noise", "A stray zero byte before each of the first N replies.", "n");
    opt("echo", "Echo every request back, as some RS-485 adapters do.");
    opt("vanish-after", "Close the port after N replies, as an unplugged adapter.", "n");
    opt("silent-broadcast", "Act on broadcasts without replying, as MODBUS drives do.");
    opt("block-reads", "MODBUS reads of several registers: answer, refuse (exception 02) or shifted (the "
        "registers one further on).", "mode");
    opt("verbose", "Hex traffic on stderr (logging category dxk.vdrive.raw).");
    p.process(app);

    VirtualDrive::Config c;
    // Without --base, the directory holding the executable is used.
    c.baseDir = p.isSet(QStringLiteral("base")) ? p.value(QStringLiteral("base"))
                                                : QCoreApplication::applicationDirPath();
    c.type = p.value(QStringLiteral("type"));
    c.cpu = p.value(QStringLiteral("cpu"));
    c.form = p.value(QStringLiteral("form"));
    if (p.isSet(QStringLiteral("lang")))
        c.language = p.value(QStringLiteral("lang"));
    // An empty value or "auto" leaves the protocol at the Config default.
    const QString protocol = p.value(QStringLiteral("protocol")).toLower();
    if (protocol == QLatin1String("morvane"))
        c.protocol = VirtualDrive::Protocol::Morvane;
    else if (protocol == QLatin1String("modbus"))
        c.protocol = VirtualDrive::Protocol::Modbus;
    else if (!protocol.isEmpty() && protocol != QLatin1String("auto"))
        fail(QStringLiteral("--protocol wants morvane, modbus or auto"));
    if (p.isSet(QStringLiteral("baud")))
        c.baudIndex = baudIndex(p.value(QStringLiteral("baud")));
    if (p.isSet(QStringLiteral("parity"))) {
        // indexOf gives -1 for any text outside the list, and that is rejected.
        c.parityIndex = int(kParities.indexOf(p.value(QStringLiteral("parity")).toLower()));
        if (c.parityIndex < 0)
            fail(QStringLiteral("--parity wants none, even or odd"));
    }
    if (p.isSet(QStringLiteral("id")))
        c.number = intOption(p, QStringLiteral("id"), 0, 247);
    // Must run after --id is parsed, since parseStations reads c->number to skip the drive's own
    // id.
    parseStations(p, &c);
    const QString blockReads = p.value(QStringLiteral("block-reads")).toLower();
    if (blockReads == QLatin1String("refuse"))
        c.blockReads = VirtualDrive::BlockReads::Refuse;
    else if (blockReads == QLatin1String("shifted"))
        c.blockReads = VirtualDrive::BlockReads::Shifted;
    else if (!blockReads.isEmpty() && blockReads != QLatin1String("answer"))
        fail(QStringLiteral("--block-reads wants answer, refuse or shifted"));
    c.lineTiming = p.isSet(QStringLiteral("timing"));
    if (p.isSet(QStringLiteral("latency")))
        c.latencyMs = intOption(p, QStringLiteral("latency"), 0, 10000);
    c.special = p.isSet(QStringLiteral("special"));
    c.silentBroadcast = p.isSet(QStringLiteral("silent-broadcast"));
    c.linkPath = p.value(QStringLiteral("link"));
    c.devicePath = p.value(QStringLiteral("device"));
    c.silent = p.values(QStringLiteral("silent"));
    for (const QString &s : p.values(QStringLiteral("set"))) {
        // The text must split into exactly two parts, and the key must be accepted by
        // VDriveRegisters::parse. The value may use a base prefix, for example "FB07=0x3A".
        const QStringList kv = s.split(u'=');
        bool ok = false;
        const qint64 v = kv.size() == 2 ? kv.at(1).toLongLong(&ok, 0) : 0;
        if (!ok || !VDriveRegisters::parse(kv.at(0)))
            fail(QStringLiteral("--set wants COMNO=VALUE, e.g. FB07=58"));
        x->values << qMakePair(kv.at(0), v);
    }
    // Returns the default when the option is absent; otherwise the value is range-checked and bad
    // input exits.
    auto num = [&](const char *name, int low, int high, int def) {
        return p.isSet(QLatin1String(name)) ? intOption(p, QLatin1String(name), low, high) : def;
    };
    x->trip = num("trip", 0, 255, 0);
    x->alarm = num("alarm", 0, 0xFFFF, 0);
    x->load = num("load", 0, 200, -1);
    x->drop = num("drop", 0, 1000000, 0);
    x->corrupt = num("corrupt", 0, 1000000, 0);
    x->wrongEcho = num("wrong-echo", 0, 1000000, 0);
    x->slow = num("slow", 0, 600000, 0);
    x->exceptions = num("exception", 0, 1000000, 0);
    x->exceptionCode = num("exception-code", 1, 255, 4);
    x->late = num("late", 0, 600000, 0);
    x->noise = num("noise", 0, 1000000, 0);
    x->echo = p.isSet(QStringLiteral("echo"));
    x->vanishAfter = num("vanish-after", 0, 1000000, 0);
    *verbose = p.isSet(QStringLiteral("verbose"));
    return c;
}

void apply(VirtualDrive &drive, const Extras &x)
{
    // A value the drive does not define is reported on stderr but does not stop the program.
    for (const auto &[no, v] : x.values)
        if (!drive.setValue(no, v))
            std::fprintf(stderr, "dxk740r-vdrive: %s is not defined for this drive\n", qPrintable(no));
    // A trip code of 0 leaves the drive untripped.
    if (x.trip)
        drive.setTrip(x.trip);
    drive.setAlarm(quint16(x.alarm));
    if (x.load >= 0)
        drive.setLoad(x.load);
    drive.dropReplies(x.drop);
    drive.corruptReplies(x.corrupt);
    drive.wrongEchoReplies(x.wrongEcho);
    drive.delayNextReply(x.slow);
    drive.exceptionReplies(x.exceptions, quint8(x.exceptionCode));
    // The per-reply delay is applied only when --late is positive.
    if (x.late > 0)
        drive.delayReplies(-1, x.late);
    drive.noiseBeforeReplies(x.noise);
    drive.setEchoRequests(x.echo);
    drive.vanishAfter(x.vanishAfter);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dxk740r-vdrive"));
    Extras extras;
    bool verbose = false;
    VirtualDrive::Config config = parse(app, &extras, &verbose);
    // --verbose turns on both the debug and the raw-traffic categories.
    if (verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("dxk.vdrive.debug=true\ndxk.vdrive.raw.debug=true"));

    // The worker thread inherits this mask, so the signals reach sigwait() below.
    sigset_t signals;
    // SIGINT, SIGTERM and SIGHUP are blocked before the drive is constructed, so any thread it
    // starts inherits the mask and the signals wait for sigwait.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    VirtualDrive drive(config);
    // On a start failure the tool exits with the drive's error text.
    if (!drive.start())
        fail(drive.errorString());
    // Faults and starting values are applied only after a successful start.
    apply(drive, extras);
    // The config is read back from the drive after start and printed from there, not from the
    // parsed copy.
    const VirtualDrive::Config c = drive.config();
    // The port line is always the first output line.
    std::printf("port=%s\n", qPrintable(drive.slavePath()));
    if (!c.linkPath.isEmpty()) {
        // Where the program's port detection lists the link when it is its only extra port.
        const QStringList ports = PortDetection::detect({c.linkPath});
        // The index is -1 when port detection does not list the link.
        std::printf("link=%s\nindex=%d\n", qPrintable(c.linkPath), int(ports.indexOf(c.linkPath)));
    }
    // Indexed by the protocol enum's integer value.
    static const char *const protocols[] = {"morvane", "modbus", "auto"};
    std::printf("drive=%s(%s)%s protocol=%s baud=%d parity=%s id=%d\n", qPrintable(c.type), qPrintable(c.cpu),
                qPrintable(c.form), protocols[int(c.protocol)], kBauds.at(c.baudIndex),
                qPrintable(kParities.at(c.parityIndex)), c.number);
    for (const VirtualDrive::Station &st : c.stations)
        std::printf("station id=%d %s\n", st.number,
                    st.type.isEmpty() ? "" : qPrintable(st.type + u'(' + st.cpu + u')' + st.form));
    // Flushed so that a script reading stdout sees every line before the tool blocks.
    std::fflush(stdout);

    int sig = 0;
    // Blocks until one of the three blocked signals arrives.
    sigwait(&signals, &sig);
    // The drive is stopped before its counters are read.
    drive.stop();
    const VirtualDrive::Counters n = drive.counters();
    std::fprintf(stderr, "dxk740r-vdrive: %llu requests, %llu replies\n", static_cast<unsigned long long>(n.requests),
                 static_cast<unsigned long long>(n.replies));
    return 0;
}
