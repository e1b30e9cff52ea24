// Pictures of the trend chart from the monitor window's Save As: each kind
// is written, decodes, and shows the curves and the legend; the metafile is
// played back by libwmf's tools as another program would.
#include "gui/monitorwindow.h"
#include "gui/trendchart.h"
#include "metafilecheck.h"
#include "transferrig.h"

#include <QImageReader>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTest>

#include <cmath>

using namespace Monitoring;

class TestMonitorPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pictures_data();
    void pictures();
    void metafilePlaysBack();

private:
    // The window with the fixture's sweep opened; the picture saved through
    // Save As with this filter; its path.
    QString savePicture(const QString &name, int filter, bool continuous);
    std::unique_ptr<TransferRig> m_rig;
    std::unique_ptr<MonitorWindow> m_window;
    QTemporaryDir m_dir;
};

namespace {
const QString Frequency = QStringLiteral("Output frequency");
const QString Voltage = QStringLiteral("DC voltage");
const QString Unused = QStringLiteral("Output voltage"); // on CH3, which is off

// CH1 a wave, CH2 a ramp drawn at twice its value plus 10; CH3 off.
MonitorFile sweepFile()
{
    MonitorFile f;
    f.type = QStringLiteral("QRA1");
    f.form = QStringLiteral("-2004");
    f.cpu = QStringLiteral("V030");
    f.timeBase = QStringLiteral("0.5");
    f.channels[0] = {0, 10, QStringLiteral("0"), true};
    f.channels[1] = {3, 20, QStringLiteral("10"), true};
    f.channels[2] = {4, 10, QStringLiteral("0"), false};
    for (int j = 0; j < 200; ++j) {
        f.times << j * 100;
        f.values[0] << 50 + 40 * std::sin(j / 15.0);
        f.values[1] << j / 5.0;
        f.values[2] << 0.0;
    }
    return f;
}

// Pixels in a part of the image that are clearly red (or blue): thin
// lines come out pale from JPEG's colour blocks, but keep their hue.
int pixelsLike(const QImage &image, const QRect &part, Qt::GlobalColor colour)
{
    int n = 0;
    const QRect r = part.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int main = colour == Qt::red ? c.red() : c.blue();
            const int other = colour == Qt::red ? std::max(c.green(), c.blue()) : std::max(c.green(), c.red());
            if (main - other > 60)
                ++n;
        }
    return n;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}
} // namespace

void TestMonitorPictures::init()
{
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    m_rig->env.state.choice.lang3 = QStringLiteral("Eng");
    // DXK_KEEP_PICTURES=1 keeps them to be looked at.
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("DXK_KEEP_PICTURES"));
}

void TestMonitorPictures::cleanup()
{
    m_window.reset();
    m_rig.reset();
}

QString TestMonitorPictures::savePicture(const QString &name, int filter, bool continuous)
{
    TransferRig &r = *m_rig;
    m_window = std::make_unique<MonitorWindow>(r.env.state, r.env.lang, r.env.prompter, r.env.store, r.options,
                                               *r.comm, r.guard, r.clock);
    m_window->resize(900, 520);
    m_window->show();
    const QString mon = m_dir.filePath(QStringLiteral("sweep.mon"));
    if (!sweepFile().write(mon))
        return QString();
    r.env.prompter.queueFile(mon);
    m_window->openFile();
    // Continuous recording, set after the file is open: Save As offers pictures only.
    r.options.setContinuousMonitoring(continuous);
    m_window->refreshForRun();
    auto *saveAs = m_window->findChild<QPushButton *>(QStringLiteral("Button4"));
    if (!saveAs->isEnabled())
        return QString();
    r.env.prompter.queueFile(m_dir.filePath(name), filter);
    saveAs->click();
    return m_dir.filePath(r.env.state.monFileName);
}

void TestMonitorPictures::pictures_data()
{
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bitmap") << false << 2 << "pic.bmp";
    QTest::newRow("JPEG") << false << 3 << "pic.jpg";
    QTest::newRow("metafile") << false << 4 << "pic.wmf";
    QTest::newRow("PNG") << false << 5 << "pic.png";
    QTest::newRow("SVG") << false << 6 << "pic.svg";
    QTest::newRow("PDF") << false << 7 << "pic.pdf";
    QTest::newRow("continuous: bitmap first") << true << 0 << "pic.bmp";
    QTest::newRow("continuous: metafile third") << true << 2 << "pic.wmf";
}

void TestMonitorPictures::pictures()
{
    QFETCH(bool, continuous);
    QFETCH(int, filter);
    QFETCH(QString, saved);
    const QString path = savePicture(QStringLiteral("pic"), filter, continuous);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).fileName(), saved);
    QVERIFY2(m_rig->env.prompter.texts().isEmpty(), qPrintable(m_rig->env.prompter.texts().join(u'\n')));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QSize plot = m_window->chart()->size(); // the plot fills it
    const QString ext = QFileInfo(path).suffix();

    if (ext == QLatin1String("svg")) {
        QSvgRenderer svg(bytes);
        QVERIFY(svg.isValid());
        QVERIFY(svg.defaultSize().width() > plot.width());
        QVERIFY(bytes.contains(Frequency.toUtf8()) && bytes.contains(Voltage.toUtf8()));
        QVERIFY(!bytes.contains(Unused.toUtf8()));
        return;
    }
    if (ext == QLatin1String("pdf")) {
        QVERIFY(bytes.startsWith("%PDF"));
        if (hasPdfText()) {
            const QString text = pdfText(path);
            QVERIFY2(text.contains(Frequency) && text.contains(Voltage) && !text.contains(Unused), qPrintable(text));
        }
        return;
    }
    if (ext == QLatin1String("wmf")) {
        const MetafileCheck c = checkMetafile(bytes);
        QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
        QVERIFY(c.box.width() > plot.width() && c.box.height() >= plot.height());
        QVERIFY(c.texts.contains(Frequency.toLatin1()) && c.texts.contains(Voltage.toLatin1()));
        QVERIFY(!c.texts.contains(Unused.toLatin1()));
        QVERIFY(c.texts.contains("100")); // the value axis
        QVERIFY(c.polylines.size() > 10);
        return;
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QVERIFY(image.width() > plot.width());
    QCOMPARE(image.height(), plot.height());
    // CH1 is red, CH2 blue: in the legend at the left and in the plot.
    const int legend = image.width() - plot.width();
    QVERIFY(pixelsLike(image, QRect(0, 0, legend, image.height()), Qt::red) > 10);
    QVERIFY(pixelsLike(image, QRect(0, 0, legend, image.height()), Qt::blue) > 10);
    QVERIFY(pixelsLike(image, QRect(legend, 0, plot.width(), plot.height()), Qt::red) > 100);
    QVERIFY(pixelsLike(image, QRect(legend, 0, plot.width(), plot.height()), Qt::blue) > 100);
}

void TestMonitorPictures::metafilePlaysBack()
{
    const QString wmf2gd = QStandardPaths::findExecutable(QStringLiteral("wmf2gd"));
    const QString wmf2svg = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
    if (wmf2gd.isEmpty() || wmf2svg.isEmpty())
        QSKIP("wmf2gd and wmf2svg (Debian package libwmf-bin) are not installed: the metafile is not played back.");
    const QString path = savePicture(QStringLiteral("play"), 4, false);
    QVERIFY(path.endsWith(QLatin1String(".wmf")));
    const QString png = m_dir.filePath(QStringLiteral("play.png"));
    const QString svg = m_dir.filePath(QStringLiteral("play.svg"));
    QCOMPARE(run(wmf2gd, {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), png, path}), QString());
    QCOMPARE(run(wmf2svg, {QStringLiteral("-o"), svg, path}), QString());

    // libwmf's picture: both curves, and both in the legend left of the plot.
    QImage image(png);
    QVERIFY(!image.isNull());
    QFile wmf(path);
    QVERIFY(wmf.open(QIODevice::ReadOnly));
    const QRect box = checkMetafile(wmf.readAll()).box;
    const QSize plot = m_window->chart()->size(); // the plot fills it
    QVERIFY(qAbs(image.width() * box.height() / box.width() - image.height()) <= 1);
    // The legend's share of the width, in the player's pixels.
    const int legend = int(image.width() * (1.0 - double(plot.width()) / (box.width() * plot.height() / box.height())));
    QVERIFY(legend > 10);
    QVERIFY(pixelsLike(image, QRect(0, 0, legend, image.height()), Qt::red) > 5);
    QVERIFY(pixelsLike(image, QRect(0, 0, legend, image.height()), Qt::blue) > 5);
    QVERIFY(pixelsLike(image, QRect(legend, 0, image.width() - legend, image.height()), Qt::red) > 100);
    QVERIFY(pixelsLike(image, QRect(legend, 0, image.width() - legend, image.height()), Qt::blue) > 100);
    // Its texts: the legend's names, the value axis and the time base.
    QFile f(svg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const QString &t : {Frequency, Voltage, QStringLiteral(">100<"), QStringLiteral("0.5 (s/div)")})
        QVERIFY2(text.contains(t), qPrintable(t));
}

QTEST_MAIN(TestMonitorPictures)
#include "tst_monitorpictures.moc"
