/*
 * Tests the printed page of a monitor run without a window: the table text built from channels and
 * run settings, the geometry of the chart and the framed table cells, and a real PDF read back
 * both as text and as a 300 dpi picture. Each test builds a MonitorReport from a Language and a
 * PageSetup, feeds it channels, run settings, a header or a chart picture, and then asks for rows,
 * lines, a layout in millimetres or a printed page. The layout the report computes for a band size
 * also tells pdfPage where on the rendered page to look for each colour.
 */
#include "base/language.h"
#include "print/monitorreport.h"
#include "testdata.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

namespace {

using Channel = MonitorReport::Channel;

// The channel colours lie far apart, so near() never mistakes one for another: red and blue differ
// by 510, and red and green, like green and blue, by 415.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 160, 0);
const QColor kBlue(0, 0, 255);

// Three channels: one drawn from slot 0 to the last slot, one drawn but
// without a point at the last slot, one not in use.
std::vector<Channel> threeChannels()
{
    // Fields follow the caption order from the in-use flag: title, multiplier, offset, minimum,
    // maximum, start and stop, then the colour the row prints in. The empty stop of the second
    // channel and the off third channel are what rows() turns into dashes.
    return {
        {true, QStringLiteral("Output frequency"), QStringLiteral("1.0"), QStringLiteral("0"), QStringLiteral("0.00"),
         QStringLiteral("60.00"), QStringLiteral("0.00"), QStringLiteral("59.98"), kRed},
        {true, QStringLiteral("Output current"), QStringLiteral("2.5"), QStringLiteral("20"), QStringLiteral("0.1"),
         QStringLiteral("3.2"), QStringLiteral("0.1"), QString(), kGreen},
        {false, QStringLiteral("DC voltage"), QStringLiteral("1.0"), QStringLiteral("0"), QStringLiteral("280"),
         QStringLiteral("285"), QStringLiteral("280"), QStringLiteral("284"), kBlue},
    };
}

bool near(const QColor &a, const QColor &b)
{
    // Sums the differences of the three components and takes under 90 as the same colour. Example:
    // kGreen against (0, 255, 0) gives 95, so not near; the chart fill (250, 240, 120) against
    // kRed gives 365.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 90;
}

// A chart picture with a colour of its own, to be found on the page.
QImage chartPicture()
{
    // The pale yellow fill differs from every channel colour and from black, so pdfPage can find
    // the chart on the page. The black line crosses the centre at (250, 140), which is why that
    // check samples below the centre.
    QImage image(500, 280, QImage::Format_RGB32);
    image.fill(QColor(250, 240, 120));
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(0, 270, 500, 10);
    return image;
}

} // namespace

// The printed page of a monitor run, laid out without a window.
class TestMonitorReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rows();
    void settingsLines_data();
    void settingsLines();
    void rowsInTheirChannelsColours();
    void fitsThePage_data();
    void fitsThePage();
    void pdfPage();

private:
    Language m_lang;
};

void TestMonitorReport::rows()
{
    // A default PageSetup is enough here, because captions and rows are text only.
    MonitorReport report(m_lang, PageSetup());
    report.setChannels(threeChannels());
    QCOMPARE(report.captions(), QStringList({"CH", "Monitor", "Title", "Multi.", "Offset", "Min.", "Max.", "Start",
                                             "Stop"}));
    // One row per channel, the off one included, each a sequence of strings in caption order.
    const auto rows = report.rows();
    QCOMPARE(rows.size(), size_t(3));
    const auto asList = [](const MonitorReport::Row &r) { return QStringList(r.begin(), r.end()); };
    QCOMPARE(asList(rows[0]), QStringList({"1", "ON", "Output frequency", "1.0", "0", "0.00", "60.00", "0.00",
                                           "59.98"}));
    // No point at the last slot: "-" there only.
    QCOMPARE(asList(rows[1]), QStringList({"2", "ON", "Output current", "2.5", "20", "0.1", "3.2", "0.1", "-"}));
    // Off: the figures go, the item, multiplier and offset stay.
    QCOMPARE(asList(rows[2]), QStringList({"3", "OFF", "DC voltage", "1.0", "0", "-", "-", "-", "-"}));
}

void TestMonitorReport::settingsLines_data()
{
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("trigger, whole sweep") << true << 100
                                          << QStringList{"Time: 0.5(s/div)", "Zoom: 100(%)", "Trigger Sourse: CH3",
                                                         "Trigger Level: 40", "Trigger Slope: Down",
                                                         "Trigger Delay: 25"};
    QTest::newRow("trigger, zoomed: no delay") << true << 35
                                               << QStringList{"Time: 0.5(s/div)", "Zoom: 35(%)",
                                                              "Trigger Sourse: CH3", "Trigger Level: 40",
                                                              "Trigger Slope: Down", "Trigger Delay: -"};
    // With the trigger off, all four trigger lines show a dash whatever values are given; time and
    // zoom still print as given.
    QTest::newRow("no trigger") << false << 100
                                << QStringList{"Time: 0.5(s/div)", "Zoom: 100(%)", "Trigger Sourse: -",
                                               "Trigger Level: -", "Trigger Slope: -", "Trigger Delay: -"};
}

void TestMonitorReport::settingsLines()
{
    QFETCH(bool, trigger);
    QFETCH(int, zoom);
    QFETCH(QStringList, lines);
    MonitorReport report(m_lang, PageSetup());
    // Fields in order: time per division, zoom, trigger on, source index, level, slope and delay.
    // Source index 2 prints as CH3.
    report.setRunSettings({QStringLiteral("0.5"), zoom, trigger, 2, QStringLiteral("40"), QStringLiteral("Down"),
                           QStringLiteral("25")});
    QCOMPARE(report.settingsLines(), lines);
}

void TestMonitorReport::rowsInTheirChannelsColours()
{
    MonitorReport report(m_lang, PageSetup());
    report.setChannels(threeChannels());
    // 190 by 277 mm is the A4 band inside 10 mm margins.
    const MonitorReport::Layout layout = report.layout(QSizeF(190, 277));
    std::vector<MonitorReport::Cell> framed;
    for (const MonitorReport::Cell &c : layout.cells)
        if (c.framed)
            framed.push_back(c);
    // One black caption row plus three channel rows; the off channel keeps its frames.
    QCOMPARE(framed.size(), size_t(4 * MonitorReport::ColumnCount));
    // The caption row prints in black and each channel row in its own colour, blue included
    // although that channel is off.
    const QColor colours[] = {Qt::black, kRed, kGreen, kBlue};
    for (size_t i = 0; i < framed.size(); ++i) {
        const size_t row = i / MonitorReport::ColumnCount;
        QCOMPARE(framed[i].colour, colours[row]);
        // Rows run down the page below the chart, columns side by side.
        QVERIFY(framed[i].rect.top() >= layout.chart.bottom());
        // Each cell starts exactly where the one before it ends, so columns abut. The first cell
        // of a row is skipped, because its predecessor is the last cell of the row above.
        if (i % MonitorReport::ColumnCount > 0)
            QCOMPARE(framed[i].rect.left(), framed[i - 1].rect.right());
    }
    // The last column ends at the band's right edge, so the table spans the full 190 mm.
    QCOMPARE(framed.back().rect.right(), 190.0);
}

void TestMonitorReport::fitsThePage_data()
{
    QTest::addColumn<double>("margin");
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("defaults") << 10.0 << 15;
    QTest::newRow("widest margins, tallest rows") << 30.0 << 30;
}

void TestMonitorReport::fitsThePage()
{
    QFETCH(double, margin);
    QFETCH(int, rowHeight);
    PageSetup setup;
    // The same margin on all four sides. Example: a margin of 30 leaves 210 - 60 = 150 mm of
    // width, which the width check below expects.
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = margin;
    setup.rowHeight = rowHeight;
    setup.portrait = false; // the monitor page is A4 portrait whatever the list uses
    setup.paperIndex = 0;
    MonitorReport report(m_lang, setup);
    std::vector<Channel> ten(10, threeChannels().front());
    report.setChannels(ten);
    report.setChart(chartPicture());
    // paintRect gives the area inside the margins in millimetres. Its width is compared after
    // rounding to whole millimetres.
    const QRectF band = report.pageLayout().paintRect(QPageLayout::Millimeter);
    QCOMPARE(qRound(band.width()), qRound(210 - 2 * margin));
    const MonitorReport::Layout layout = report.layout(band.size());
    // With the widest margins and tallest rows, the chart shrinks but keeps more than 20 mm of
    // height and stays inside the band width. The last cell also stays inside the band height, and
    // the tiny tolerances absorb floating point error.
    QVERIFY(layout.chart.height() > 20);
    QVERIFY(layout.chart.width() <= band.width() + 1e-9);
    QVERIFY2(layout.cells.back().rect.bottom() <= band.height() + 1e-6,
             qPrintable(QString::number(layout.cells.back().rect.bottom())));
}

void TestMonitorReport::pdfPage()
{
    if (!hasPdfText())
        QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed: scripts/install-deps installs them");
    PageSetup setup;
    setup.printTime = true;
    setup.printComment = true;
    MonitorReport report(m_lang, setup);
    // A type, a comment and a print time; printTime and printComment above put the date, the time
    // and the comment on the page.
    report.setHeader({QStringLiteral("QRA1-2004"), QStringLiteral("Line 3 pump"), QDateTime(QDate(2026, 3, 4), QTime(5, 6))});
    report.setChart(chartPicture());
    report.setRunSettings({QStringLiteral("0.5"), 100, true, 0, QStringLiteral("40"), QStringLiteral("Up"),
                           QStringLiteral("25")});
    report.setChannels(threeChannels());
    TestTree dir;
    const QString pdf = dir.filePath(QStringLiteral("monitor.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageLayout(report.pageLayout());
        QVERIFY(report.print(writer));
    }
    QString text = pdfText(pdf);
    // pdftotext ends each page with a form feed, so one form feed means the report fills exactly
    // one page.
    QCOMPARE(text.count(u'\f'), 1);
    text.remove(u' ');
    // The last item checks the off channel: number, OFF, title, multiplier and offset, then four
    // dashes.
    for (const char *item : {"QRA1-2004", "Line3pump", "2026/03/04", "05:06", "Time:0.5(s/div)", "TriggerDelay:25",
                             "CHMonitorTitleMulti.", "Min.Max.StartStop", "1ONOutputfrequency1.000.0060.000.0059.98",
                             "3OFFDCvoltage1.00----"})
        QVERIFY2(text.contains(QString::fromLatin1(item).remove(u' ')), item);

    // On paper: the chart where the layout puts it, each row in its colour.
    constexpr int dpi = 300;
    const QString png = pdfPagePng(pdf, dpi);
    QVERIFY(!png.isEmpty());
    const QImage page(png);
    QVERIFY(!page.isNull());
    // Setting DXK_MONITOR_REPORT_PNG keeps a copy of the rendered page at that path.
    const QString keep = qEnvironmentVariable("DXK_MONITOR_REPORT_PNG");
    if (!keep.isEmpty())
        QVERIFY(page.save(keep));
    const QRectF band = report.pageLayout().paintRect(QPageLayout::Millimeter);
    const MonitorReport::Layout layout = report.layout(band.size());
    // Converts a band-relative rectangle in millimetres to page pixels. It adds the band's offset
    // from the paper edge, shrinks the rectangle by 0.5 mm on each side to stay clear of frame
    // lines, and scales by dpi / 25.4. Example: a cell with left 0 in a band starting at 10 mm
    // gives (10 + 0.5) * 300 / 25.4 ≈ 124 px.
    const auto pixels = [&](const QRectF &mm) {
        const double k = dpi / 25.4;
        return QRect(QPoint(qRound((band.left() + mm.left() + 0.5) * k), qRound((band.top() + mm.top() + 0.5) * k)),
                     QPoint(qRound((band.left() + mm.right() - 0.5) * k),
                            qRound((band.top() + mm.bottom() - 0.5) * k)));
    };
    const QRect chart = pixels(layout.chart);
    // Sampling a quarter of the height below the centre misses the black diagonal that runs
    // through the centre.
    QVERIFY(near(page.pixelColor(chart.center() + QPoint(0, chart.height() / 4)), QColor(250, 240, 120)));
    const auto countOf = [&](const QRect &r, const QColor &c) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += near(page.pixelColor(x, y), c);
        return n;
    };
    const QColor colours[] = {kRed, kGreen, kBlue};
    // Counts coloured cells, not rows: it rises once for each framed cell outside the black
    // caption row.
    int row = -1;
    for (const MonitorReport::Cell &c : layout.cells) {
        if (!c.framed || c.colour == Qt::black)
            continue;
        ++row;
        const QRect r = pixels(c.rect);
        // Each cell must hold more than two pixels near its own colour and none near the other
        // two. So every channel row, the off one included, prints in its own colour only.
        for (int k = 0; k < 3; ++k) {
            const int n = countOf(r, colours[k]);
            if (colours[k] == c.colour)
                QVERIFY2(n > 2, qPrintable(c.text));
            else
                QCOMPARE(n, 0);
        }
    }
    // Every framed cell of the three channel rows has been checked.
    QCOMPARE(row + 1, 3 * MonitorReport::ColumnCount);
}

QTEST_MAIN(TestMonitorReport)
#include "tst_monitorreport.moc"
