// The Parameter Table with 2000 parameters: one fillTable (every row's texts,
// changed marks and limits) and one full paint of the visible grid, rendered
// offscreen into an image as the window would paint it.
#include "model/environmentoptions.h"
#include "defgen.h"
#include "table/parametertablemodel.h"
#include "gui/parametertablewindow.h"
#include "model/valueconversion.h"
#include "loadenv.h"
#include "testdata.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times `work` `rounds` times with no warm-up round, then sorts. The median is `ms[size/2]`, the
// upper middle value when the count is even.
void report(const char *what, int rounds, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s, %d rounds\n  min %.2f ms  median %.2f ms  max %.2f ms  (target: under 30 ms)\n", what, rounds,
                ms.front(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char **argv)
{
    // Forces the offscreen platform unless one is already set, so the bench runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    TestTree tree;
    tree.writeMinimalInstall();
    writeGeneratedType(tree.filePath(QStringLiteral("dat")), 2000);
    LoadEnv env;
    env.choose(tree.path(), QStringLiteral("English"), QStringLiteral("QRG1"), QStringLiteral("V100"),
               QStringLiteral("-2037"));
    if (env.loader().loadAll() != ParameterLoader::Result::Ok || env.store.count() != 2000) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    // Raising `shownLimit` to the last index makes the model show every row; the row count printed
    // next confirms it.
    env.store.shownLimit = env.store.lastIndex(); // every row, as in maintenance mode
    ValueConversion conv(env.store);
    ParameterTableModel model(env.store, conv, env.lang, env.prompter, env.state);
    EnvironmentOptions options;
    ParameterTableWindow window(env.state, env.lang, env.prompter, env.store, conv, model, options);
    window.resize(1000, 560);
    // The window is shown before the image is made, so the grid's size used for the image is its
    // laid-out size.
    window.show();
    std::printf("%d rows shown\n", model.rowCount());
    report("FillTable of 2000 parameters", rounds, [&] { model.fillTable(); });
    QTableView *grid = window.grid();
    QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
    // Scrolls row 1000 to the top, so the timed paint draws rows from the middle of the table
    // rather than the first screen.
    grid->scrollTo(model.index(1000, 0), QAbstractItemView::PositionAtTop);
    // Every round renders into the same image, so only painting is timed, not allocation.
    report("one paint of the visible grid (1000 x 560 window)", rounds, [&] { grid->render(&image); });
    return 0;
}
