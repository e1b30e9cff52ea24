/*
 * Draws a small page centred in a fixed square widget, with a line for each margin at one pixel
 * per millimetre. Each setter stores its value and schedules a repaint. pageRect() and
 * marginLine() work out the geometry from the stored state, so paintEvent() only fills and
 * strokes.
 */
#include "gui/pagesketch.h"

#include <QPainter>

namespace {
// The sketch's page, upright: large enough for the widest margins (30 mm
// a side) to leave paper between them.
constexpr int kShort = 84;
constexpr int kLong = 118;
constexpr int kBorder = 6;
} // namespace

PageSketch::PageSketch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageSketch"));
    // The widget is a 130-pixel square in both orientations, so turning the page never resizes the
    // dialog.
    setFixedSize(sizeHint());
}

QSize PageSketch::sizeHint() const
{
    return QSize(kLong + 2 * kBorder, kLong + 2 * kBorder);
}

void PageSketch::setPortrait(bool portrait)
{
    m_portrait = portrait;
    update();
}

void PageSketch::setMargin(Side side, double mm)
{
    m_margins[side] = mm;
    update();
}

void PageSketch::setHighlighted(int side)
{
    m_highlighted = side;
    update();
}

QRect PageSketch::pageRect() const
{
    const QSize page = m_portrait ? QSize(kShort, kLong) : QSize(kLong, kShort);
    // The page is centred: upright it is 84x118 at (23, 6), and lying it is 118x84 at (6, 23).
    return QRect(QPoint((width() - page.width()) / 2, (height() - page.height()) / 2), page);
}

QLine PageSketch::marginLine(Side side) const
{
    const QRect p = pageRect();
    // The margin is rounded to whole pixels. For an upright page with Top at 30, the line is drawn
    // at y 6 + 30 = 36.
    const int m = qRound(m_margins[side]);
    switch (side) {
    case Top:
        return QLine(p.left(), p.top() + m, p.right(), p.top() + m);
    case Bottom:
        return QLine(p.left(), p.bottom() - m, p.right(), p.bottom() - m);
    case Left:
        return QLine(p.left() + m, p.top(), p.left() + m, p.bottom());
    case Right:
        break;
    }
    // Right falls through to here, measuring inward from the page's right edge.
    return QLine(p.right() - m, p.top(), p.right() - m, p.bottom());
}

void PageSketch::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    const QRect page = pageRect();
    // A page-sized block offset by two pixels is drawn first, so the white page leaves an L-shaped
    // shadow.
    g.fillRect(page.translated(2, 2), palette().color(QPalette::Mid));
    g.fillRect(page, Qt::white);
    g.setPen(palette().color(QPalette::Dark));
    g.drawRect(page.adjusted(0, 0, -1, -1));
    for (Side s : {Top, Bottom, Left, Right}) {
        // The side that equals m_highlighted is drawn red; with -1 no side matches.
        g.setPen(QPen(s == m_highlighted ? Qt::red : Qt::black, 1));
        g.drawLine(marginLine(s));
    }
}
