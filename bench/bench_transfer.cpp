// Whole-table import against the virtual drive with line timing on, 8E1:
// how close the run comes to the time its exchanges take on a real line
// (the bytes of every request and reply, the drive's latency, and for
// MODBUS-RTU the silence between frames: 3.5 characters, 1.75 ms above
// 19200 bit/s), and the CPU time the program spends per row.
//
// The 2000-parameter import over MODBUS also runs with block reads (the
// fast import option): one read of up to 16 registers per run of
// consecutive numbers, its first run checked by single reads; its line time
// counts the exchanges that run makes.
//
// Usage: bench_transfer [baud-rate indexes, default 3,5]
#include "benchfigures.h"
#include "comm/frames.h"
#include "defgen.h"
#include "testdata.h"
#include "transfer/transferrun.h"
#include "transferrig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLatencyMs = 3;

// The wire time of reading each row of the transfer, as the transaction frames it.
std::vector<double> lineMs(const ParameterStore &store, bool modbus, int baud)
{
    const double charMs = 11.0 * 1000.0 / baud;
    const double silenceMs = modbus ? (baud > 19200 ? 1.75 : 3.5 * charMs) : 0.0;
    std::vector<double> ms;
    for (int i = 0; i <= store.transferLimit; ++i) {
        Frames::Request r;
        r.protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
        r.comNo = store.def(i, Def::ComNo);
        r.dataSize = store.is32Bit(i) ? 4 : 2;
        const int bytes = int(Frames::encodeRequest(r).size()) + Frames::expectedReplyLength(r);
        ms.push_back(bytes * charMs + kLatencyMs + silenceMs);
    }
    return ms;
}

// The wire time of a block import: a block per run of consecutive numbers
// (the first run read again row by row), a single read for a run of one.
std::vector<double> blockLineMs(const ParameterStore &store, int baud)
{
    const double charMs = 11.0 * 1000.0 / baud;
    const double silenceMs = baud > 19200 ? 1.75 : 3.5 * charMs;
    auto exchange = [&](int replyBytes) { return (8 + replyBytes) * charMs + kLatencyMs + silenceMs; };
    std::vector<double> ms;
    bool first = true;
    for (int i = 0; i <= store.transferLimit;) {
        const int n = TransferRun::runLength(store, i, store.transferLimit);
        if (n > 1)
            ms.push_back(exchange(5 + 2 * n));
        if (n == 1 || first)
            for (int k = 0; k < n; ++k)
                ms.push_back(exchange(7));
        first = first && n == 1;
        i += n;
    }
    return ms;
}

bool run(const char *name, const VirtualDrive::Config &base, bool modbus, int baudIndex, bool blocks = false)
{
    VirtualDrive::Config config = base;
    config.baudIndex = baudIndex;
    config.lineTiming = true;
    config.latencyMs = kLatencyMs;
    TransferRig rig;
    QString why;
    if (!rig.start(modbus, config, &why)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(why));
        return false;
    }
    rig.options.setFastModbusImport(blocks);
    TransferRun transfer({rig.env.state, rig.env.lang, rig.env.prompter, rig.env.store, *rig.conv, rig.options,
                          *rig.comm, rig.guard});
    if (transfer.begin(ResultReport::Import) != TransferRun::Entry::Ready) {
        std::fprintf(stderr, "%s: no drive\n", name);
        return false;
    }
    const int rows = rig.env.store.transferLimit + 1;
    QElapsedTimer wall;
    // The pump runs once before the first row and after every row.
    std::vector<qint64> marks;
    marks.reserve(size_t(rows) + 2);
    transfer.pump = [&] { marks.push_back(wall.nsecsElapsed()); };
    const double cpu0 = threadCpuMs();
    wall.start();
    transfer.start();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuMs = threadCpuMs() - cpu0;
    const int baud = CommSettings::baudOf(baudIndex);
    const std::vector<double> line = blocks ? blockLineMs(rig.env.store, baud) : lineMs(rig.env.store, modbus, baud);
    double lineSum = 0;
    for (double l : line)
        lineSum += l;
    std::vector<double> each;
    for (size_t i = 1; i < marks.size() && int(i) <= rows; ++i)
        each.push_back(double(marks[i] - marks[i - 1]) / 1e6);
    std::printf("  %-22s %-7s %5d rows  %8.0f ms  line %8.0f ms  ratio %.3f  (median row %.2f ms, line %.2f ms)"
                "  cpu %6.1f us/row  errors %d",
                name, modbus ? "MODBUS" : "MORVANE", rows, wallMs, lineSum, lineSum / wallMs, median(each),
                median(line), cpuMs * 1000.0 / rows, transfer.errors());
    if (blocks)
        std::printf("  block reads %d%s", transfer.blockReads(), transfer.blockReadsDropped() ? " (dropped)" : "");
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> indexes = {3, 5};
    if (argc > 1) {
        indexes.clear();
        for (const QString &i : QString::fromLocal8Bit(argv[1]).split(u','))
            indexes << qBound(0, i.toInt(), 5);
    }
    // The largest sample type, and 2000 generated parameters beside a catalogue that names them.
    VirtualDrive::Config sample = TransferRig::driveConfig(QStringLiteral("QRC5E"));
    sample.cpu = QStringLiteral("V120");
    sample.form = QStringLiteral("-2015");
    TestTree tree;
    tree.writeMinimalInstall();
    writeGeneratedType(tree.filePath(QStringLiteral("dat")), 2000);
    tree.write(QStringLiteral("dat/Inverter.ini"), "[Type]\nQRT1=7\nQRG1=90\n[QRT1]\n-2004=1\n-4015=2\n[QRG1]\n-2037=5\n");
    VirtualDrive::Config generated = TransferRig::driveConfig(QStringLiteral("QRG1"));
    generated.baseDir = tree.path();
    generated.cpu = QStringLiteral("V100");
    generated.form = QStringLiteral("-2037");

    std::printf("whole-table import, virtual drive with line timing (+%d ms latency), 8E1\n", kLatencyMs);
    std::printf("ratio = line time / measured; target 0.97 or better\n");
    bool ok = true;
    for (int baudIndex : indexes) {
        std::printf("%d bps\n", CommSettings::baudOf(baudIndex));
        for (bool modbus : {false, true}) {
            ok = run("QRC5E (largest sample)", sample, modbus, baudIndex) && ok;
            ok = run("2000 parameters", generated, modbus, baudIndex) && ok;
        }
        ok = run("2000, block reads", generated, true, baudIndex, true) && ok;
    }
    return ok ? 0 : 1;
}
