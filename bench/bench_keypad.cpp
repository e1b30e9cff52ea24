// The key pad's poll loop against the virtual drive with line timing on,
// 8E1: the time of one cycle beside the wire time of its frames (the
// display read, and with UP held one key code more), and the CPU time the
// loop spends, most of it waiting for the drive.
//
// Usage: bench_keypad [cycles, default 200] [baud-rate indexes, default 3,5]
#include "benchfigures.h"
#include "comm/frames.h"
#include "keypad/keypadloop.h"
#include "transferrig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// The drive's added latency per exchange, in ms; it goes both into the drive's configuration and
// into every wire time computed here, so the two agree.
constexpr int kLatencyMs = 3;

// Computes a frame's wire time as the request bytes plus the expected reply bytes at 11 bits each
// (8E1), plus latency and, for MODBUS, the inter-frame silence. For example, at 9600 bit/s a
// character takes 1.146 ms, so the silence is 3.5 × 1.146 ≈ 4.01 ms; above 19200 bit/s it is a
// fixed 1.75 ms.
double frameMs(const Frames::Request &r, bool modbus, int baud)
{
    const double charMs = 11.0 * 1000.0 / baud;
    const double silenceMs = modbus ? (baud > 19200 ? 1.75 : 3.5 * charMs) : 0.0;
    const int bytes = int(Frames::encodeRequest(r).size()) + Frames::expectedReplyLength(r);
    return bytes * charMs + kLatencyMs + silenceMs;
}

bool run(bool modbus, int baudIndex, int cycles, bool upHeld)
{
    VirtualDrive::Config config = TransferRig::driveConfig();
    config.baudIndex = baudIndex;
    config.lineTiming = true;
    config.latencyMs = kLatencyMs;
    TransferRig rig;
    QString why;
    if (!rig.start(modbus, config, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }
    // Each pump call stamps the wall clock, and the gaps between stamps are taken as cycle times.
    // The loop is told to stop at the stamp after the `cycles`-th, so `cycles` gaps result, which
    // is why one extra mark is reserved.
    KeypadLoop loop(*rig.comm, rig.env.store, rig.guard, rig.clock);
    std::vector<qint64> marks;
    marks.reserve(size_t(cycles) + 1);
    QElapsedTimer wall;
    int failed = 0;
    loop.pump = [&] {
        marks.push_back(wall.nsecsElapsed());
        // Counts one failure for each pump call whose read did not succeed.
        failed += !loop.readOk();
        // UP is pressed only at the first pump call, so every measured gap follows the press.
        if (upHeld && marks.size() == 1)
            loop.press(KeypadLoop::Key::Up);
        if (int(marks.size()) > cycles)
            loop.stop();
    };
    const double cpu0 = threadCpuMs();
    wall.start();
    // `run` blocks until the loop ends; any end other than Stopped is reported as no drive.
    if (loop.run() != KeypadLoop::End::Stopped) {
        std::fprintf(stderr, "no drive\n");
        return false;
    }
    const double cpuMs = threadCpuMs() - cpu0;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;

    // Rebuilds the frames the loop is expected to send: the display read of FC10 and, with UP
    // held, a 'P' command to FA11. Their wire times are summed into the expected line time per
    // cycle.
    const int baud = CommSettings::baudOf(baudIndex);
    Frames::Request read;
    read.protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    read.comNo = QStringLiteral("FC10");
    read.display = true;
    Frames::Request key = read;
    key.comNo = QStringLiteral("FA11");
    key.command = 'P';
    key.display = false;
    const double lineMs = frameMs(read, modbus, baud) + (upHeld ? frameMs(key, modbus, baud) : 0.0);
    std::vector<double> each;
    for (size_t i = 1; i < marks.size(); ++i)
        each.push_back(double(marks[i] - marks[i - 1]) / 1e6);
    // Ratio is the line time over the median cycle. CPU per cycle divides by the number of marks,
    // not the number of gaps.
    std::printf("  %-7s %-9s %4d cycles  cycle %6.2f ms  line %6.2f ms  ratio %.3f  cpu %5.1f us/cycle (%4.1f %%)"
                "  failed reads %d\n",
                modbus ? "MODBUS" : "MORVANE", upHeld ? "UP held" : "display", int(each.size()), median(each),
                lineMs, lineMs / median(each), cpuMs * 1000.0 / double(marks.size()), 100.0 * cpuMs / wallMs,
                failed);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sets cycles to at least 10; a non-numeric argument reads as 0 and so becomes 10.
    const int cycles = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    QList<int> indexes = {3, 5};
    if (argc > 2) {
        indexes.clear();
        for (const QString &i : QString::fromLocal8Bit(argv[2]).split(u','))
            indexes << qBound(0, i.toInt(), 5);
    }
    std::printf("key pad poll loop, virtual drive with line timing (+%d ms latency), 8E1\n", kLatencyMs);
    std::printf("ratio = line time / measured cycle (median); cpu = the loop's thread, share of the wall time\n");
    bool ok = true;
    for (int baudIndex : indexes) {
        std::printf("%d bps\n", CommSettings::baudOf(baudIndex));
        for (bool modbus : {false, true})
            for (bool up : {false, true})
                ok = run(modbus, baudIndex, cycles, up) && ok;
    }
    return ok ? 0 : 1;
}
