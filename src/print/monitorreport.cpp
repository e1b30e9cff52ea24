/*
 * Builds the single printed page of a monitor run. layout() turns the page set-up, header, run
 * settings and channel list into a chart rectangle and a list of text cells, all in millimetres.
 * print() scales that layout to the device's dots and paints it. settingsLines(), captions() and
 * rows() supply the texts layout() places, so layout() can be checked without a device. The
 * setters must be called before print() for their data to appear on the page.
 */
#include "print/monitorreport.h"

#include "base/language.h"

#include <QPagedPaintDevice>
#include <QPageSize>
#include <QPainter>

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;
// Left edges of the nine table columns and the right edge, as fractions of
// the band width.
constexpr double kColumns[] = {0, 0.05, 0.13, 0.43, 0.51, 0.59, 0.695, 0.80, 0.905, 1.0};
// Index into kColumns of the one table column whose text is left-aligned and inset; every other
// table column is centred.
constexpr int kItemColumn = 2;
constexpr double kTextInset = 1.5;
constexpr double kGap = 2;
// Fraction of the band width where the type/form and the comment start; on a 190 mm band that is
// about 2.1 mm.
constexpr double kTypeFormAt = 0.0111;
// The time ends at the band's right edge, about where 0.96 of the width
// puts it in the usual font sizes, but never off the paper.
constexpr double kDateAt = 0.86;
const QString kDash = QStringLiteral("-");
} // namespace

MonitorReport::MonitorReport(const Language &language, const PageSetup &setup)
    : m_lang(language), m_setup(setup), m_font(setup.font(false))
{
}

// Looks a text up in the language file by section and key, falling back to the given UTF-8
// default.
QString MonitorReport::text(const char *section, const char *key, const char *def) const
{
    return m_lang.text(QLatin1String(section), QLatin1String(key), QString::fromUtf8(def));
}

QString MonitorReport::title() const
{
    return text("Print", "Title", "DXK740R");
}

// Only the margins of the page set-up are used here; paper and orientation are always A4 portrait.
QPageLayout MonitorReport::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(m_setup.leftMargin, m_setup.topMargin, m_setup.rightMargin, m_setup.bottomMargin),
                       QPageLayout::Millimeter);
}

double MonitorReport::rowHeightMm() const
{
    return m_setup.rowHeight * kMmPerPoint;
}

QStringList MonitorReport::settingsLines() const
{
    const auto line = [](const QString &caption, const QString &value) { return caption + QStringLiteral(": ") + value; };
    // Without a trigger the source, level, slope and delay all print as a dash.
    const bool t = m_run.trigger;
    // The delay places the trigger in the whole sweep; in a zoomed view
    // that figure would describe what is not shown.
    const QString delay = t && m_run.zoom == 100 ? m_run.delay : kDash;
    // Six lines in a fixed order; layout() reserves one row for each of them.
    return {
        line(text("Monitor", "Label22", "Time"), m_run.timeBase + text("Monitor", "Label23", "(s/div)")),
        line(text("Monitor", "Label24", "Zoom"), QString::number(m_run.zoom) + QStringLiteral("(%)")),
        line(text("Monitor", "Label81", "Trigger Sourse"),
             t ? QStringLiteral("CH%1").arg(m_run.triggerChannel + 1) : kDash),
        line(text("Monitor", "Label83", "Trigger Level"), t ? m_run.level : kDash),
        line(text("Monitor", "Label82", "Trigger Slope"), t ? m_run.slope : kDash),
        line(text("Monitor", "Label84", "Trigger Delay"), delay),
    };
}

QStringList MonitorReport::captions() const
{
    return {QStringLiteral("CH"),
            text("PrintMon", "Label2", "Monitor"),
            text("PrintMon", "Label3", "Title"),
            text("PrintMon", "Label4", "Multi."),
            text("PrintMon", "Label5", "Offset"),
            text("PrintMon", "Label6", "Min."),
            text("PrintMon", "Label7", "Max."),
            text("PrintMon", "Label8", "Start"),
            text("PrintMon", "Label9", "Stop")};
}

std::vector<MonitorReport::Row> MonitorReport::rows() const
{
    std::vector<Row> out;
    int n = 0;
    for (const Channel &c : m_channels) {
        // An unused channel prints dashes for all four figures even when their strings are set,
        // and a used channel prints a dash for any empty one.
        const auto figure = [&c](const QString &v) { return c.used && !v.isEmpty() ? v : kDash; };
        // The first column numbers rows from 1 in the order of m_channels.
        out.push_back({QString::number(++n), c.used ? QStringLiteral("ON") : QStringLiteral("OFF"), c.item, c.multi,
                       c.offset, figure(c.min), figure(c.max), figure(c.start), figure(c.stop)});
    }
    return out;
}

// From the top: the header at row 0, the comment at row 1, the chart from two rows down, then the
// settings lines, a gap, the caption row and one row per channel.
MonitorReport::Layout MonitorReport::layout(const QSizeF &band) const
{
    Layout out;
    const double w = band.width();
    const double rowH = rowHeightMm();
    // The caption row is 3 points taller than a data row.
    const double headingH = (m_setup.rowHeight + 3) * kMmPerPoint;
    const auto plain = [&](double x, double y, double width, const QString &t, Qt::Alignment align = Qt::AlignLeft) {
        out.cells.push_back({QRectF(x, y, width, rowH), t, Qt::black, false, align});
    };

    // Page header, then its child band with the comment.
    if (m_setup.printTypeForm)
        plain(w * kTypeFormAt, 0, w * (kDateAt - kTypeFormAt), m_header.typeForm);
    // Date and time share one box; the date is left-aligned and the time right-aligned, so both
    // show when the box is wide enough.
    if (m_setup.printDate)
        plain(w * kDateAt, 0, w * (1 - kDateAt), m_header.dateText());
    if (m_setup.printTime)
        plain(w * kDateAt, 0, w * (1 - kDateAt), m_header.timeText(), Qt::AlignRight);
    if (m_setup.printComment)
        plain(w * kTypeFormAt, rowH, w * (1 - kTypeFormAt), m_header.comment);

    // The chart takes what the texts leave, at its own proportions.
    const QStringList lines = settingsLines();
    const std::vector<Row> table = rows();
    // Height the texts need: two header rows, one row per settings line and per channel, the
    // caption row and both gaps. With 15-point rows (5.29 mm), 6 lines and 8 channels: 5.29 * 16 +
    // 6.35 + 4 is about 95.0 mm.
    const double texts = rowH * (2 + lines.size() + table.size()) + headingH + 2 * kGap;
    // Without an image a height-to-width ratio of 0.56 is assumed, so the chart area is still kept
    // free.
    const double aspect = m_chart.isNull() ? 0.56 : double(m_chart.height()) / m_chart.width();
    // The chart gets the height that is left, capped so its width never exceeds the band, and
    // never below zero. With a 277 by 190 mm band and ratio 0.56: 182 mm are left, the cap is
    // 106.4 mm, so the chart is 106.4 mm high and 190 mm wide.
    const double chartH = qBound(0.0, band.height() - texts, w * aspect);
    // The chart sits at the left edge; when the remaining height is what limits it, it is narrower
    // than the band.
    out.chart = QRectF(0, 2 * rowH, chartH / aspect, chartH);

    double y = out.chart.bottom() + kGap;
    for (const QString &l : lines) {
        plain(0, y, w, l);
        y += rowH;
    }
    y += kGap;
    const auto row = [&](double top, double height, const QStringList &cellTexts, const QColor &colour) {
        // Each column's width is the difference of neighbouring kColumns fractions, so kColumns
        // needs ColumnCount + 1 entries.
        for (int c = 0; c < ColumnCount; ++c) {
            const double left = w * kColumns[c];
            QRectF r(left, top, w * kColumns[c + 1] - left, height);
            out.cells.push_back(
                {r, cellTexts.at(c), colour, true, c == kItemColumn ? Qt::AlignLeft : Qt::AlignHCenter});
        }
    };
    row(y, headingH, captions(), Qt::black);
    y += headingH;
    for (size_t i = 0; i < table.size(); ++i) {
        // rows() yields one Row per channel in the same order, so m_channels[i] is the channel of
        // table[i] and gives the row its colour.
        row(y, rowH, QStringList(table[i].begin(), table[i].end()), m_channels[i].colour);
        y += rowH;
    }
    return out;
}

bool MonitorReport::print(QPagedPaintDevice &device) const
{
    // The band is measured from the device's own page layout, not from pageLayout(), so the
    // margins the device holds decide the band.
    const QRectF band = device.pageLayout().paintRect(QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&device))
        return false;
    // Dots per millimetre on the device; mm() scales a millimetre rectangle from layout() into
    // painter coordinates.
    const double dots = device.logicalDpiX() / 25.4;
    const auto mm = [dots](const QRectF &r) {
        return QRectF(r.left() * dots, r.top() * dots, r.width() * dots, r.height() * dots);
    };
    p.setFont(m_font);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Layout l = layout(band.size());
    // With no chart image the chart area stays blank.
    if (!m_chart.isNull())
        p.drawImage(mm(l.chart), m_chart);
    QPen frame(Qt::black);
    frame.setWidthF(0.2 * dots);
    for (const Cell &c : l.cells) {
        const QRectF r = mm(c.rect);
        if (c.framed) {
            p.setPen(frame);
            p.drawRect(r);
        }
        p.setPen(c.colour);
        // Only framed left-aligned cells, those of the item column, get the inset; header texts
        // start at their box edge.
        const double inset = c.framed && c.align == Qt::AlignLeft ? kTextInset * dots : 0;
        p.drawText(r.adjusted(inset, 0, -inset, 0), int(c.align | Qt::AlignVCenter | Qt::TextSingleLine), c.text);
    }
    // The result is whether the painter finished without error.
    return p.end();
}
