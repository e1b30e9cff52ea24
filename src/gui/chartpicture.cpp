/*
 * Paints the trend chart's plot into a picture file with a legend column on its left. The
 * constructor sizes that column from the widest channel name. paint() hides the unused channels
 * for the moment of drawing, draws the plot shifted right by the legend width, draws the overlaid
 * label texts and then the legend, and restores each graph's visibility. encode() picks a paint
 * device for each SaveKind, and save() writes the bytes it returns.
 */
#include "gui/chartpicture.h"

#include "base/textcodec.h"
#include "gui/customplot.h"
#include "gui/metafilepaintdevice.h"
#include "gui/trendchart.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QPdfWriter>
#include <QSvgGenerator>

using Monitoring::SaveKind;

namespace {

// The PDF page size converts pixels at this resolution to points at 72 per inch.
constexpr int Dpi = 96;
constexpr int Margin = 10;  // between the legend and the picture's edges
constexpr int Padding = 5;  // inside the legend's frame
constexpr int Swatch = 20;  // the colour line of an entry

int usedChannels(const QStringList &names)
{
    return int(std::count_if(names.begin(), names.end(), [](const QString &n) { return !n.isEmpty(); }));
}

} // namespace

ChartPicture::ChartPicture(TrendChart &chart, const QStringList &names) : m_chart(chart), m_names(names)
{
    const QFontMetrics fm(chart.plot()->font());
    int text = 0;
    for (const QString &n : names)
        text = std::max(text, fm.horizontalAdvance(n));
    // With no channel in use the legend width stays 0 and the picture is just the plot. A widest
    // name of 80 pixels gives 10+5+20+5+80+5+10 = 135.
    if (usedChannels(names) > 0)
        m_legendWidth = Margin + Padding + Swatch + Padding + text + Padding + Margin;
    m_size = QSize(m_legendWidth + chart.plot()->width(), chart.plot()->height());
}

void ChartPicture::paint(QCPPainter &painter) const
{
    QCustomPlot *plot = m_chart.plot();
    QList<bool> shown;
    // Each graph's visibility is kept so the live chart looks the same after painting. A graph
    // beyond the names list counts as unused, because value() gives an empty string there.
    for (int ch = 0; ch < plot->graphCount(); ++ch) {
        shown << plot->graph(ch)->visible();
        plot->graph(ch)->setVisible(shown.last() && !m_names.value(ch).isEmpty());
    }
    painter.fillRect(QRect(QPoint(0, 0), m_size), m_chart.background());
    painter.save();
    // The plot and its labels share the shifted origin; the legend is drawn after restore, in
    // unshifted coordinates.
    painter.translate(m_legendWidth, 0);
    plot->toPainter(&painter, plot->width(), plot->height());
    paintLabels(painter);
    painter.restore();
    paintLegend(painter);
    for (int ch = 0; ch < plot->graphCount(); ++ch)
        plot->graph(ch)->setVisible(shown.at(ch));
}

void ChartPicture::paintLegend(QPainter &painter) const
{
    const int used = usedChannels(m_names);
    if (used == 0)
        return;
    QCustomPlot *plot = m_chart.plot();
    painter.setFont(plot->font());
    const QFontMetrics fm = painter.fontMetrics();
    const int row = fm.height() + 2;
    // The frame starts at the top of the plot's axis rect and holds one row per used channel, with
    // padding above and below.
    const QRect frame(Margin, plot->axisRect()->top(), m_legendWidth - 2 * Margin, used * row + 2 * Padding);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(frame);
    int y = frame.top() + Padding;
    for (int ch = 0; ch < m_names.size() && ch < plot->graphCount(); ++ch) {
        if (m_names.at(ch).isEmpty())
            continue;
        const int middle = y + row / 2;
        QPen line = plot->graph(ch)->pen();
        // The swatch is drawn at least 2 pixels wide so a thin curve pen still shows in the
        // legend.
        line.setWidthF(std::max(2.0, line.widthF()));
        painter.setPen(line);
        painter.drawLine(frame.left() + Padding, middle, frame.left() + Padding + Swatch, middle);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(frame.left() + 2 * Padding + Swatch, middle + (fm.ascent() - fm.descent()) / 2),
                         m_names.at(ch));
        y += row;
    }
}

// The alarm, trip, error and time base labels lie over the plot as widgets
// of their own; the picture draws their texts where they stand.
void ChartPicture::paintLabels(QPainter &painter) const
{
    for (QLabel *l : {m_chart.alarmLabel(), m_chart.tripLabel(), m_chart.waitingLabel(), m_chart.errorLabel(),
                      m_chart.timeLabel()}) {
        // A label is drawn only when it is visible and has text, in its own font, colour, geometry
        // and alignment.
        if (l->isHidden() || l->text().isEmpty())
            continue;
        painter.setFont(l->font());
        painter.setPen(l->palette().color(QPalette::WindowText));
        painter.drawText(QRectF(l->geometry()), int(l->alignment()), l->text());
    }
}

QByteArray ChartPicture::encode(SaveKind kind, QString *error) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    switch (kind) {
    case SaveKind::Wmf: {
        MetafilePaintDevice device(m_size);
        QCPPainter painter(&device);
        painter.setMode(QCPPainter::pmVectorized);
        paint(painter);
        painter.end();
        // The metafile device holds its own bytes, so the buffer is not used for WMF.
        return device.bytes();
    }
    case SaveKind::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(m_size);
        svg.setViewBox(QRect(QPoint(0, 0), m_size));
        svg.setResolution(Dpi);
        QCPPainter painter(&svg);
        painter.setMode(QCPPainter::pmVectorized);
        paint(painter);
        painter.end();
        break;
    }
    case SaveKind::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(Dpi);
        pdf.setPageSize(QPageSize(QSizeF(m_size) * 72.0 / Dpi, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QCPPainter painter(&pdf);
        painter.setMode(QCPPainter::pmVectorized);
        paint(painter);
        painter.end();
        break;
    }
    default: {
        QImage image(m_size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        paint(painter);
        painter.end();
        // Every kind other than WMF, SVG and PDF is drawn into an image. Kinds other than JPEG and
        // PNG are written as BMP, and JPEG is written at full quality.
        const char *format = kind == SaveKind::Jpeg ? "jpeg" : kind == SaveKind::Png ? "png" : "bmp";
        QImageWriter writer(&buffer, format);
        if (kind == SaveKind::Jpeg)
            writer.setQuality(100);
        if (!writer.write(image)) {
            *error = writer.errorString();
            return {};
        }
        break;
    }
    }
    return buffer.data();
}

bool ChartPicture::save(const QString &path, SaveKind kind, QString *error) const
{
    const QByteArray bytes = encode(kind, error);
    // An empty encoding stops here before anything is written.
    return !bytes.isEmpty() && writeWholeFile(path, bytes, error);
}
