/*
 * Draws the tool bar's icons with QPainter on a 24 by 24 unit canvas. A static map from a tool
 * button's object name to a drawing function holds each picture. Shared helpers draw the parts
 * that recur (a page, a diskette, the inverter box, arrows) in the same ink, accent and paper
 * colours. forTool looks up the name and renders that drawing at scales 1 and 2 into one icon.
 */
#include "gui/commandicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace CommandIcons {

namespace {

// Ink is used for outlines, accent for highlighted strokes and tinted fills, and paper for the
// light fill of shapes.
const QColor kInk(52, 64, 84);
const QColor kAccent(26, 115, 200);
const QColor kPaper(250, 251, 253);

using Draw = std::function<void(QPainter &)>;

// Round caps and joins keep the ends and corners of these thin lines soft at 24 pixels.
QPen ink(qreal w = 1.6)
{
    return QPen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen accent(qreal w = 2.0)
{
    return QPen(kAccent, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with its top right corner folded: the outline cuts that corner by fold units, and the
// polyline draws the crease. The default sheet spans x 5 to 19, centred on the canvas.
void page(QPainter &p, const QRectF &r = QRectF(5, 2.5, 14, 19))
{
    QPainterPath path;
    const qreal fold = 4.5;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
}

// Draws a line with an open head at to. u is the unit direction and n its normal, so each head
// stroke reaches 4.5 units back along the line and 4 units to one side. from and to must differ,
// or len is 0 and u has no finite value.
void arrow(QPainter &p, QPointF from, QPointF to)
{
    p.setPen(accent());
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.drawPolyline(QPolygonF({to - u * 4.5 + n * 4, to, to - u * 4.5 - n * 4}));
}

// A diskette outline with its top right corner cut, a shutter at the top and a tinted label at the
// bottom.
void floppy(QPainter &p)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    QPainterPath body;
    body.moveTo(3.5, 3.5);
    body.lineTo(17, 3.5);
    body.lineTo(20.5, 7);
    body.lineTo(20.5, 20.5);
    body.lineTo(3.5, 20.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(7, 3.5, 9, 5.5));
    p.setBrush(kAccent.lighter(170));
    p.drawRect(QRectF(6.5, 13, 11, 7.5));
}

void drive(QPainter &p)
{
    // An inverter: a box with a display and a knob.
    p.setPen(ink());
    p.setBrush(kPaper);
    // The box fills the lower half of the canvas, y 12.5 to 21, which leaves the upper half for
    // the arrows drawn above it.
    p.drawRoundedRect(QRectF(3.5, 12.5, 17, 8.5), 1.5, 1.5);
    p.setBrush(kAccent.lighter(160));
    p.drawRect(QRectF(6, 15, 6, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16.5, 16.75), 1.8, 1.8);
}

// A table: a tinted header row, two row lines and one column line.
void grid(QPainter &p)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 4.5, 17, 15));
    p.setBrush(kAccent.lighter(175));
    p.drawRect(QRectF(3.5, 4.5, 17, 4));
    for (qreal y : {12.5, 16.0})
        p.drawLine(QPointF(3.5, y), QPointF(20.5, y));
    p.drawLine(QPointF(9.5, 4.5), QPointF(9.5, 19.5));
}

// A curved arrow whose head is at the left. For redo the drawing is mirrored about x = 12
// (translate by 24, then scale x by -1), so the same path points right. save and restore keep the
// mirroring from reaching later drawing.
void curved(QPainter &p, bool redo)
{
    p.save();
    if (redo) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(18.5, 18);
    path.cubicTo(20.5, 10, 14, 6.5, 6.5, 9.5);
    p.setPen(accent());
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawPolyline(QPolygonF({QPointF(9.5, 5.0), QPointF(5.5, 9.8), QPointF(10.5, 12.5)}));
    p.restore();
}

void printer(QPainter &p)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawRect(QRectF(7, 3.5, 10, 6));
    p.setBrush(QColor(225, 230, 238));
    p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(7, 14.5, 10, 6.5));
    p.setPen(accent(1.4));
    p.drawLine(QPointF(9, 17.5), QPointF(15, 17.5));
}

// Centres bold text in the whole canvas at the given pixel size. It leaves the painter's font and
// pen changed for any later drawing.
void text(QPainter &p, const QString &t, qreal size, const QColor &c = kInk)
{
    QFont f = p.font();
    f.setPixelSize(int(size));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, t);
}

const std::map<QString, Draw> &pictures()
{
    // The map is built once, on the first call. Keys are compared case-sensitively and must match
    // the tool buttons' object names exactly.
    static const std::map<QString, Draw> m = {
        {QStringLiteral("ToolBnew"), [](QPainter &p) { page(p); }},
        {QStringLiteral("ToolBopen"),
         [](QPainter &p) {
             p.setPen(ink());
             p.setBrush(QColor(236, 214, 150));
             QPainterPath back;
             back.moveTo(3, 19.5);
             back.lineTo(3, 5);
             back.lineTo(9, 5);
             back.lineTo(11, 7.5);
             back.lineTo(19, 7.5);
             back.lineTo(19, 10);
             p.drawPath(back);
             QPainterPath front;
             front.moveTo(3, 19.5);
             front.lineTo(6.5, 10.5);
             front.lineTo(21.5, 10.5);
             front.lineTo(18, 19.5);
             front.closeSubpath();
             p.setBrush(QColor(245, 226, 168));
             p.drawPath(front);
         }},
        {QStringLiteral("ToolBsav"), [](QPainter &p) { floppy(p); }},
        {QStringLiteral("ToolBsavas"),
         [](QPainter &p) {
             floppy(p);
             // A diagonal stroke across the diskette sets this icon apart from ToolBsav.
             p.setPen(QPen(kAccent, 2.6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(13.5, 21), QPointF(21, 13.5));
         }},
        {QStringLiteral("ToolBprinter"),
         [](QPainter &p) {
             page(p);
             p.setPen(QPen(kAccent, 1.2, Qt::DashLine));
             p.drawRect(QRectF(7.5, 8.5, 9, 10.5));
         }},
        {QStringLiteral("ToolBprint"), [](QPainter &p) { printer(p); }},
        {QStringLiteral("ToolBrs"),
         [](QPainter &p) {
             // A nine-pin serial connector.
             p.setPen(ink());
             p.setBrush(QColor(225, 230, 238));
             p.drawPolygon(QPolygonF({QPointF(2.5, 7.5), QPointF(21.5, 7.5), QPointF(18.5, 16.5), QPointF(5.5, 16.5)}));
             p.setBrush(kAccent);
             p.setPen(Qt::NoPen);
             // Five pins in the top row and four in the bottom row, 2.9 units apart.
             for (int i = 0; i < 5; ++i)
                 p.drawEllipse(QPointF(6.2 + i * 2.9, 10.5), 1.0, 1.0);
             for (int i = 0; i < 4; ++i)
                 p.drawEllipse(QPointF(7.6 + i * 2.9, 13.6), 1.0, 1.0);
         }},
        {QStringLiteral("ToolBTable"), [](QPainter &p) { grid(p); }},
        {QStringLiteral("ToolBundo"), [](QPainter &p) { curved(p, false); }},
        {QStringLiteral("ToolBredo"), [](QPainter &p) { curved(p, true); }},
        {QStringLiteral("ToolBpr"),
         [](QPainter &p) {
             drive(p);
             // ToolBpr and ToolBpw draw the same box and differ only in the direction of the
             // arrow, up here and down there.
             arrow(p, QPointF(12, 10), QPointF(12, 2.5));
         }},
        {QStringLiteral("ToolBpw"),
         [](QPainter &p) {
             drive(p);
             arrow(p, QPointF(12, 2.5), QPointF(12, 10));
         }},
        {QStringLiteral("ToolBpsr"),
         [](QPainter &p) {
             drive(p);
             // The arrow moves left to make room for a tick mark at the right.
             arrow(p, QPointF(9, 10), QPointF(9, 2.5));
             p.setPen(ink(1.4));
             p.drawPolyline(QPolygonF({QPointF(14, 6), QPointF(16, 8.5), QPointF(20.5, 3)}));
         }},
        {QStringLiteral("ToolBpsw"),
         [](QPainter &p) {
             drive(p);
             arrow(p, QPointF(9, 2.5), QPointF(9, 10));
             p.setPen(ink(1.4));
             p.drawPolyline(QPolygonF({QPointF(14, 6), QPointF(16, 8.5), QPointF(20.5, 3)}));
         }},
        {QStringLiteral("ToolBpcp"),
         [](QPainter &p) {
             drive(p);
             // One arrow pointing up and one pointing down, on either side of the canvas.
             arrow(p, QPointF(7.5, 10), QPointF(7.5, 2.5));
             arrow(p, QPointF(16.5, 2.5), QPointF(16.5, 10));
         }},
        {QStringLiteral("ToolBCV"), [](QPainter &p) { text(p, QStringLiteral("A/V"), 10); }},
        {QStringLiteral("ToolBQuick"),
         [](QPainter &p) {
             p.setPen(ink(1.3));
             p.setBrush(QColor(255, 196, 0));
             p.drawPolygon(QPolygonF({QPointF(13.5, 2.5), QPointF(5.5, 13.5), QPointF(11.5, 13.5), QPointF(10, 21.5),
                                      QPointF(18.5, 10), QPointF(12.5, 10)}));
         }},
        {QStringLiteral("ToolBfind"),
         [](QPainter &p) {
             p.setPen(ink(2.0));
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(10, 10), 6, 6);
             p.setPen(QPen(kInk, 3.0, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
         }},
        {QStringLiteral("ToolBpanel"),
         [](QPainter &p) {
             p.setPen(ink());
             p.setBrush(QColor(225, 230, 238));
             p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
             p.setBrush(kAccent.lighter(160));
             p.drawRect(QRectF(7.5, 5, 9, 4));
             p.setBrush(kInk);
             p.setPen(Qt::NoPen);
             // A three by three grid of keys under the display, 3.5 units apart across and 3.2
             // units apart down.
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c)
                     p.drawEllipse(QPointF(8.5 + c * 3.5, 12 + r * 3.2), 1.1, 1.1);
         }},
        {QStringLiteral("ToolBInvInfo"),
         [](QPainter &p) {
             p.setPen(ink());
             p.setBrush(kAccent);
             p.drawEllipse(QPointF(12, 12), 9, 9);
             text(p, QStringLiteral("i"), 13, Qt::white);
         }},
        {QStringLiteral("ToolBmon"),
         [](QPainter &p) {
             p.setPen(ink());
             p.setBrush(kPaper);
             p.drawRect(QRectF(3.5, 4.5, 17, 15));
             p.setPen(accent(1.8));
             p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(9, 10), QPointF(12, 13), QPointF(16, 7), QPointF(19, 9)}));
         }},
        {QStringLiteral("ToolBop"),
         [](QPainter &p) {
             // Three sliders.
             p.setPen(ink());
             for (int i = 0; i < 3; ++i)
                 p.drawLine(QPointF(4, 6 + i * 6), QPointF(20, 6 + i * 6));
             p.setBrush(kAccent);
             // Each pair gives a knob's x position and the row it sits on; the rows lie 6 units
             // apart from y 6.
             for (auto [x, i] : {std::pair{15.0, 0}, std::pair{8.0, 1}, std::pair{13.0, 2}})
                 p.drawEllipse(QPointF(x, 6 + i * 6), 2.4, 2.4);
         }},
        {QStringLiteral("ToolBhelp"),
         [](QPainter &p) {
             p.setPen(ink());
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(12, 12), 9, 9);
             text(p, QStringLiteral("?"), 13, kAccent);
         }},
    };
    return m;
}

QPixmap render(const Draw &draw, qreal scale)
{
    // The pixmap has 24 times scale pixels, and the device pixel ratio maps them back to 24
    // logical units, so the same coordinates work at both scales. Scale 2 gives 48 by 48 pixels.
    QPixmap pix(int(24 * scale), int(24 * scale));
    pix.setDevicePixelRatio(scale);
    // A transparent fill leaves only the drawn shapes visible on the bar.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    return pix;
}

} // namespace

QIcon forTool(const QString &toolName)
{
    const auto it = pictures().find(toolName);
    if (it == pictures().end())
        return QIcon();
    QIcon icon;
    // The pixmaps at 24 and 48 pixels let QIcon pick the one that suits the screen's pixel ratio.
    icon.addPixmap(render(it->second, 1.0));
    icon.addPixmap(render(it->second, 2.0));
    return icon;
}

} // namespace CommandIcons
