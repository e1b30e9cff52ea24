// Reads against the virtual drive with line timing on, 8 data bits, even
// parity: how close the transaction comes to the time the bytes take on a
// real line plus the drive's latency, the CPU time it spends per exchange,
// and the same reads by a libmodbus master on the same drive.
//
// Usage: bench_line [reads per run, default 2000] [baud-rate indexes, default 3,5]
#include "benchfigures.h"
#include "base/clock.h"
#include "comm/commsettings.h"
#include "comm/seriallink.h"
#include "comm/transaction.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "testdata.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <modbus.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLatencyMs = 3;

// Holds the figures of one run of reads. On a setup failure the functions return `{0, 0, reads}`,
// which counts every read as an error and leaves both times at zero, so `report` prints a ratio of
// 0.
struct Figures
{
    // The wall time of the whole read loop, in ms.
    double wallMs = 0;
    double cpuMs = 0;
    int errors = 0;
    double medianMs = 0; // of one exchange
};

// The time one exchange takes on the wire: 11 bits a byte with parity.
double lineMs(int requestBytes, int replyBytes, int baud)
{
    // For example, a MORVANE read (5 request and 7 reply bytes) at 9600 bit/s takes 12 × 11 × 1000
    // / 9600 = 13.75 ms, plus 3 ms of latency, for 16.75 ms.
    return (requestBytes + replyBytes) * 11.0 * 1000.0 / baud + kLatencyMs;
}

// Starts a virtual drive for one fixed type, CPU and form at unit 1. On failure it prints the
// drive's error and returns null.
std::unique_ptr<VirtualDrive> startDrive(int baudIndex, VirtualDrive::Protocol protocol)
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V030");
    c.form = QStringLiteral("-2004");
    c.baudIndex = baudIndex;
    c.parityIndex = 1;
    c.number = 1;
    c.protocol = protocol;
    c.lineTiming = true;
    c.latencyMs = kLatencyMs;
    auto drive = std::make_unique<VirtualDrive>(c);
    if (!drive->start()) {
        std::fprintf(stderr, "virtual drive: %s\n", qPrintable(drive->errorString()));
        return nullptr;
    }
    return drive;
}

// Times `reads` reads of FB07 through the program's own Transaction on a fresh drive. `numbered`
// turns on drive addressing, and `quiet` false drops the frame gap.
Figures ours(LoadEnv &env, int baudIndex, Frames::Protocol protocol, int reads, bool numbered, bool quiet = true)
{
    Figures f;
    auto drive = startDrive(baudIndex, protocol == Frames::Protocol::Modbus ? VirtualDrive::Protocol::Modbus
                                                                             : VirtualDrive::Protocol::Morvane);
    if (!drive)
        return {0, 0, reads};
    TtySerialLink link;
    LineSettings line;
    line.baud = CommSettings::baudOf(baudIndex);
    line.parity = LineSettings::Parity::Even;
    if (!link.open(drive->slavePath(), line))
        return {0, 0, reads};
    SteadyClock clock;
    Transaction t(link, clock, env.store);
    t.protocol = protocol;
    t.addressed = numbered;
    t.driveNumber = 1;
    t.timeoutMs = 500;
    // Without the quiet time the next request may follow the reply at once, as libmodbus does it.
    t.frameGapMs = quiet ? CommSettings::frameGapOf(baudIndex) : -1;
    // Looks up the row index once, outside the timed loop.
    const int fb07 = env.store.indexOfComNo(QStringLiteral("FB07"));
    QElapsedTimer wall;
    const double cpu0 = threadCpuMs();
    wall.start();
    std::vector<double> each;
    each.reserve(size_t(reads));
    // Times each read on its own for the median, while the wall clock spans the whole loop.
    for (int i = 0; i < reads; ++i) {
        const qint64 t0 = wall.nsecsElapsed();
        const bool ok = t.read(fb07).ok();
        each.push_back(double(wall.nsecsElapsed() - t0) / 1e6);
        f.errors += ok ? 0 : 1;
    }
    f.wallMs = double(wall.nsecsElapsed()) / 1e6;
    f.medianMs = median(each);
    f.cpuMs = threadCpuMs() - cpu0;
    return f;
}

// Runs the same reads through a libmodbus RTU master, 8E1 at unit 1, against its own fresh drive.
Figures libmodbus(int baudIndex, int reads)
{
    Figures f;
    auto drive = startDrive(baudIndex, VirtualDrive::Protocol::Modbus);
    if (!drive)
        return {0, 0, reads};
    const QByteArray path = drive->slavePath().toLocal8Bit();
    modbus_t *ctx = modbus_new_rtu(path.constData(), CommSettings::baudOf(baudIndex), 'E', 8, 1);
    // The conditions short-circuit, so connecting is tried only once a context exists and the
    // slave is set.
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        if (ctx)
            modbus_free(ctx);
        return {0, 0, reads};
    }
    // Sets a timeout of 0 s plus 500000 µs, the same 500 ms the Transaction uses.
    modbus_set_response_timeout(ctx, 0, 500000);
    QElapsedTimer wall;
    const double cpu0 = threadCpuMs();
    wall.start();
    std::vector<double> each;
    each.reserve(size_t(reads));
    for (int i = 0; i < reads; ++i) {
        uint16_t reg = 0;
        const qint64 t0 = wall.nsecsElapsed();
        // A read counts as good only when it returns exactly one register holding 21.
        f.errors += modbus_read_registers(ctx, 0xFB07, 1, &reg) == 1 && reg == 21 ? 0 : 1;
        each.push_back(double(wall.nsecsElapsed() - t0) / 1e6);
    }
    f.wallMs = double(wall.nsecsElapsed()) / 1e6;
    f.medianMs = median(each);
    f.cpuMs = threadCpuMs() - cpu0;
    modbus_close(ctx);
    modbus_free(ctx);
    return f;
}

// Computes the ratio as expected time × reads over wall time. For example, 2000 reads at 16.75 ms
// expected is 33500 ms; a wall time of 34000 ms gives 0.985. CPU is reported in µs per exchange.
void report(const char *what, const Figures &f, double expectedMs, int reads)
{
    std::printf("  %-30s %8.0f ms  ratio %.3f  (wire %.2f ms, median %.2f ms)  cpu %6.1f us/exchange  errors %d\n",
                what, f.wallMs, f.wallMs > 0 ? expectedMs * reads / f.wallMs : 0.0, expectedMs, f.medianMs,
                f.cpuMs * 1000.0 / reads, f.errors);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sets reads to at least 1; a non-numeric argument reads as 0 and so becomes 1.
    const int reads = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    LoadEnv env;
    env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
               QStringLiteral("-2004"));
    // Loads the parameter definitions once; every run of the Transaction shares this store.
    if (env.loader().loadAll() != ParameterLoader::Result::Ok)
        return 1;
    std::printf("%d reads of FB07, virtual drive with line timing (+%d ms latency), 8E1\n", reads, kLatencyMs);
    std::printf("ratio = (bytes on the line + latency) / measured; target 0.97 or better\n");
    QList<int> indexes = {3, 5};
    if (argc > 2) {
        indexes.clear();
        for (const QString &i : QString::fromLocal8Bit(argv[2]).split(u','))
            indexes << qBound(0, i.toInt(), 5);
    }
    for (int baudIndex : indexes) {
        const int baud = CommSettings::baudOf(baudIndex);
        std::printf("%d bps\n", baud);
        // A MORVANE read counts 5 request and 7 reply bytes, a MODBUS read 8 and 7.
        report("MORVANE, ours", ours(env, baudIndex, Frames::Protocol::Morvane, reads, false),
               lineMs(5, 7, baud), reads);
        const double modbusMs = lineMs(8, 7, baud);
        report("MODBUS-RTU unit 1, ours", ours(env, baudIndex, Frames::Protocol::Modbus, reads, true), modbusMs,
               reads);
        // The no-gap run lets requests follow replies at once, as the libmodbus master does, for a
        // like-for-like comparison.
        report("MODBUS-RTU unit 1, ours, no gap", ours(env, baudIndex, Frames::Protocol::Modbus, reads, true, false),
               modbusMs, reads);
        report("MODBUS-RTU unit 1, libmodbus", libmodbus(baudIndex, reads), modbusMs, reads);
    }
    return 0;
}
