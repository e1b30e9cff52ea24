// Time to load and initialise a 2000-parameter inverter: definitions,
// capacity and values, as start-up and the New command do it.
#include "defgen.h"
#include "loadenv.h"
#include "testdata.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sets rounds to at least 1, with a default of 50.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    // Writes the install tree with its 2000 generated parameters once, outside the timing.
    TestTree tree;
    tree.writeMinimalInstall();
    writeGeneratedType(tree.filePath(QStringLiteral("dat")), 2000);

    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        // A fresh environment each round makes every round a full load; `choose` runs before the
        // timer starts.
        LoadEnv env;
        env.choose(tree.path(), QStringLiteral("English"), QStringLiteral("QRG1"), QStringLiteral("V100"),
                   QStringLiteral("-2037"));
        QElapsedTimer t;
        t.start();
        const auto result = env.loader().loadAll();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // Stops at the first load that fails or yields a wrong count, so no bad round is reported
        // as a time.
        if (result != ParameterLoader::Result::Ok || env.store.count() != 2000) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("load 2000 parameters (definitions + capacity + values), %d rounds\n", rounds);
    // For an even number of rounds, `ms[size/2]` takes the upper of the two middle values.
    std::printf("  min %.2f ms  median %.2f ms  max %.2f ms  (target: under 20 ms)\n", ms.front(),
                ms[ms.size() / 2], ms.back());
    return 0;
}
