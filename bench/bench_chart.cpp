// Repaint time of the trend chart's two candidate libraries, Qt Charts and
// QCustomPlot, on one case each: ten line series drawn into a 640x360
// widget, rendered offscreen. Case one is the largest sweep the options allow
// (10,000 points over all channels: ten series of 1,000); case two, for
// headroom, ten series of 10,000 points. Each round changes the data a
// little first, as a running sweep does, so neither library can reuse a
// cached path.
#include "benchfigures.h"
#include "gui/customplot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Series = 10;
constexpr QSize Size(640, 360);

double sample(int series, int x, int round)
{
    return 50.0 + 40.0 * std::sin((x + round) * 0.01 + series) + series;
}

void report(const char *what, int rounds, const std::function<void(int)> &work)
{
    work(-1); // first paint: layout, fonts, caches
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        work(r);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s, %d rounds\n  min %.2f ms  median %.2f ms  max %.2f ms  (target: under 16 ms)\n", what, rounds,
                ms.front(), median(ms), ms.back());
}

void qtCharts(int points, int rounds)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *ax = new QValueAxis;
    auto *ay = new QValueAxis;
    ax->setRange(0, points);
    ay->setRange(0, 100);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    std::vector<QLineSeries *> series;
    for (int s = 0; s < Series; ++s) {
        auto *l = new QLineSeries;
        chart->addSeries(l);
        l->attachAxis(ax);
        l->attachAxis(ay);
        series.push_back(l);
    }
    QChartView view(chart);
    view.resize(Size);
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    const QString what = QStringLiteral("Qt Charts, %1 series of %2 points").arg(Series).arg(points);
    report(what.toUtf8().constData(), rounds, [&](int round) {
        for (int s = 0; s < Series; ++s) {
            QList<QPointF> pts;
            pts.reserve(points);
            for (int x = 0; x < points; ++x)
                pts.append(QPointF(x, sample(s, x, round)));
            series[size_t(s)]->replace(pts);
        }
        QPainter p(&image);
        view.render(&p);
    });
}

void customPlot(int points, int rounds)
{
    QCustomPlot plot;
    plot.resize(Size);
    plot.xAxis->setRange(0, points);
    plot.yAxis->setRange(0, 100);
    for (int s = 0; s < Series; ++s)
        plot.addGraph();
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    const QString what = QStringLiteral("QCustomPlot, %1 series of %2 points").arg(Series).arg(points);
    report(what.toUtf8().constData(), rounds, [&](int round) {
        QVector<double> xs(points);
        QVector<double> ys(points);
        for (int s = 0; s < Series; ++s) {
            for (int x = 0; x < points; ++x) {
                xs[x] = x;
                ys[x] = sample(s, x, round);
            }
            plot.graph(s)->setData(xs, ys, true);
        }
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QPainter p(&image);
        plot.render(&p);
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    for (int points : {1000, 10000}) {
        qtCharts(points, rounds);
        customPlot(points, rounds);
    }
    return 0;
}
