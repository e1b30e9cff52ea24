// Pacing of a monitor sweep against the virtual drive on a pseudo-terminal:
// the read time is measured as the monitor window measures it, the sweep
// runs 500 samples of one channel at the least time base that allows, and
// the pacing error is how far the last sample's time lies from 500
// intervals (target: under 0.1 %). The mean and worst lateness of single
// samples are printed beside it.
#include "monitor/monitorrun.h"
#include "transferrig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Monitoring;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(10, atoi(argv[1])) : 500;
    TransferRig rig;
    QString why;
    if (!rig.start(false, TransferRig::driveConfig(), &why) || rig.comm->openPort() != 0) {
        std::fprintf(stderr, "virtual drive: %s\n", qPrintable(why));
        return 1;
    }
    TransactionLine line(rig.comm->transaction());
    const ChannelSource source = bindItem(QStringLiteral("FE00"), rig.env.store);
    const int checks = rig.options.checkTimes();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < checks; ++i)
        line.read(source.row);
    const int avg = int(t.elapsed() / checks);
    const int minRead = minReadTime(avg, rig.options.speedMargin());
    const int timeBaseMs = minTimeBaseMs(minRead, 1);

    RunSetup s;
    s.mode = RunMode::Sweep;
    s.points = samples;
    s.timeBaseS = timeBaseMs / 1000.0;
    s.channels[0].used = true;
    s.channels[0].source = source;
    MonitorRun run(line, rig.clock);
    run.pump = [] { QCoreApplication::processEvents(); };
    run.run(s);

    const double interval = sampleIntervalMs(s.timeBaseS);
    double worst = 0;
    double sum = 0;
    for (int i = 1; i <= samples; ++i) {
        const double late = double(run.sampleTimes()[i]) - i * interval;
        worst = std::max(worst, late);
        sum += late;
    }
    const double expected = samples * interval;
    const double error = std::abs(double(run.sampleTimes()[samples]) - expected) / expected * 100.0;
    std::printf("monitor sweep, %d samples of FE00 against the virtual drive\n"
                "  mean read %d ms, least time base %d ms/div, interval %.0f ms, errors %d\n"
                "  last sample at %lld ms of %.0f: pacing error %.4f %%  (target: under 0.1 %%)\n"
                "  single samples late by %.2f ms on average, %.0f ms at worst\n",
                samples, avg, timeBaseMs, interval, run.errors(), qint64(run.sampleTimes()[samples]), expected, error,
                sum / samples, worst);
    return 0;
}
