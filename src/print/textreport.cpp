/*
 * Lays text lines out on a paged device. The lines are first cut to the page width, measured in
 * the fixed-pitch font, and then dealt out page by page under a heading line that holds the title
 * on the left and "page / pages" on the right. A failed QPainter::begin makes print return false
 * without drawing anything.
 */
#include "print/textreport.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

TextReport::TextReport(const QString &title, const QStringList &lines, const PageSetup &setup)
    : m_title(title), m_lines(lines), m_setup(setup)
{
}

QStringList TextReport::wrapped(const QStringList &lines, int columns)
{
    // A zero or negative width would never advance the loop below, so it is raised to one
    // character per piece.
    columns = qMax(1, columns);
    QStringList out;
    for (const QString &line : lines) {
        // An empty line is kept as one empty piece, since the loop below starts at size zero and
        // adds none for it; a 170-character line at 80 columns gives pieces of 80, 80 and 10.
        if (line.isEmpty())
            out << line;
        for (qsizetype at = 0; at < line.size(); at += columns)
            out << line.mid(at, columns);
    }
    return out;
}

bool TextReport::print(QPagedPaintDevice &device) const
{
    QPainter p;
    if (!p.begin(&device))
        return false;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(m_setup.fontSize());
    p.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const double dots = device.logicalDpiX() / 25.4;
    const QRectF mmBand = device.pageLayout().paintRect(QPageLayout::Millimeter);
    const QRectF band(0, 0, mmBand.width() * dots, mmBand.height() * dots);
    const double lineH = metrics.lineSpacing();
    const QStringList lines =
        wrapped(m_lines, int(std::floor(band.width() / metrics.horizontalAdvance(QLatin1Char('M')))));
    // The title line and one empty line head every page.
    const int perPage = qMax(1, int(std::floor(band.height() / lineH)) - 2);
    // Ceiling division with at least one page, so an empty report still prints its heading; 117
    // lines at 58 per page give (117 + 57) / 58 = 3 pages.
    const int pages = qMax(1, int((lines.size() + perPage - 1) / perPage));
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        const QRectF head(0, 0, band.width(), lineH);
        p.drawText(head, Qt::AlignLeft | flags, m_title);
        p.drawText(head, Qt::AlignRight | flags, QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
        const qsizetype first = qsizetype(page) * perPage;
        for (qsizetype i = first; i < qMin(lines.size(), first + perPage); ++i)
            p.drawText(QRectF(0, lineH * double(2 + i - first), band.width(), lineH), Qt::AlignLeft | flags,
                       lines.at(i));
    }
    return p.end();
}
