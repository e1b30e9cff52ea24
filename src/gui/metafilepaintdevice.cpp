/*
 * Turns QPainter drawing into Windows metafile records instead of pixels. MetafilePaintEngine
 * stores the pen, brush, transform and one rectangular clip that QPainter sends through
 * updateState, and applies them to each later primitive. Each primitive is mapped through the
 * transform, clipped to the rectangle and multiplied by an integer scale into metafile units, then
 * written as a polyline, polygon or text record. Segments are clipped with Liang-Barsky and
 * polygons with Sutherland-Hodgman. MetafilePaintDevice owns the engine, reports a 96 dpi surface
 * of the requested pixel size, and reads the finished file back from the engine's metafile.
 */
#include "gui/metafilepaintdevice.h"

#include "monitor/windowsmetafile.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <optional>

using Monitoring::WindowsMetafile;

namespace {

// Logical pixels per inch, as metric() reports them; the metafile's own resolution is this times
// the engine's scale.
constexpr int Dpi = 96;

// Liang-Barsky: the part of segment a-b inside r; false when none is.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &r)
{
    // The segment is a + t*(b - a) for t in [0, 1]; p[i] is how fast t moves across side i and
    // q[i] is how far a sits inside it. Example: a=(-5,5), b=(5,5), r=(0,0,10,10): side 0 gives
    // t=-5/-10=0.5, so t0=0.5 and a becomes (0,5).
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    double t0 = 0;
    double t1 = 1;
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this side lies wholly outside it when q < 0; otherwise this side
        // sets no limit on t.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, which raises the start; a
        // positive p leaves, which lowers the end.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both new ends are computed from the unclipped start and dx, dy, so the order in which a and
    // b are replaced does not matter.
    const QPointF start = a;
    if (t1 < 1)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    if (t0 > 0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    return true;
}

// The pieces of a polyline inside r.
QList<QPolygonF> clipPolyline(const QPolygonF &line, const QRectF &r)
{
    // Each segment is clipped on its own, and the clipped segments whose ends meet are joined into
    // one run.
    QList<QPolygonF> runs;
    QPolygonF run;
    auto flush = [&] {
        if (run.size() >= 2)
            runs << run;
        run.clear();
    };
    // A line of fewer than two points has no segment and yields no runs.
    for (qsizetype i = 1; i < line.size(); ++i) {
        QPointF a = line.at(i - 1);
        QPointF b = line.at(i);
        if (!clipSegment(a, b, r)) {
            flush();
            continue;
        }
        // When a segment comes back into r, its clipped start differs from the run's last point,
        // so the old run is closed and a new one starts.
        if (run.isEmpty() || run.last() != a) {
            flush();
            run << a;
        }
        run << b;
    }
    flush();
    return runs;
}

// Sutherland-Hodgman against the four sides of r.
QPolygonF clipPolygon(const QPolygonF &polygon, const QRectF &r)
{
    // Each pass keeps the part of the polygon on the inside of one side and feeds its output to
    // the next pass; an empty result ends the passes early.
    QPolygonF out = polygon;
    for (int side = 0; side < 4 && !out.isEmpty(); ++side) {
        auto inside = [&](const QPointF &p) {
            switch (side) {
            case 0: return p.x() >= r.left();
            case 1: return p.x() <= r.right();
            case 2: return p.y() >= r.top();
            default: return p.y() <= r.bottom();
            }
        };
        auto cross = [&](const QPointF &a, const QPointF &b) {
            // This is only called when exactly one of a and b is inside, so the difference across
            // the side line is never zero.
            const double edge = side == 0 ? r.left() : side == 1 ? r.right() : side == 2 ? r.top() : r.bottom();
            const double t = side < 2 ? (edge - a.x()) / (b.x() - a.x()) : (edge - a.y()) / (b.y() - a.y());
            return a + t * (b - a);
        };
        const QPolygonF in = out;
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF &cur = in.at(i);
            // For i = 0 the previous vertex is the last one, which closes the polygon.
            const QPointF &prev = in.at((i + in.size() - 1) % in.size());
            // The four cases are: both inside keep cur; entering adds the crossing then cur;
            // leaving adds only the crossing; both outside add nothing.
            if (inside(cur)) {
                if (!inside(prev))
                    out << cross(prev, cur);
                out << cur;
            } else if (inside(prev)) {
                out << cross(prev, cur);
            }
        }
    }
    return out;
}

// Custom dash patterns become plain dashes; NoPen and any other style map to no pen.
WindowsMetafile::PenStyle penStyle(Qt::PenStyle s)
{
    switch (s) {
    case Qt::SolidLine: return WindowsMetafile::PenStyle::Solid;
    case Qt::DashLine:
    case Qt::CustomDashLine: return WindowsMetafile::PenStyle::Dash;
    case Qt::DotLine: return WindowsMetafile::PenStyle::Dot;
    case Qt::DashDotLine: return WindowsMetafile::PenStyle::DashDot;
    case Qt::DashDotDotLine: return WindowsMetafile::PenStyle::DashDotDot;
    default: return WindowsMetafile::PenStyle::None;
    }
}

quint32 rgbOf(const QColor &c)
{
    // QColor::rgb() carries alpha in the top byte; the mask keeps only the red, green and blue
    // bytes.
    return c.rgb() & 0xFFFFFF;
}

} // namespace

// QPainter hands over every primitive untransformed with the state beside
// it; the engine maps, clips and scales it into the metafile's units.
class MetafilePaintEngine : public QPaintEngine
{
public:
    // The scale is the largest integer factor, from 1 to 10, that keeps the longer side within
    // 32000 units. Example: 800 px wide gives 32000/800 = 40, clamped to 10; 4000 px gives 8;
    // 40000 px gives 0, clamped to 1. m_scale is declared before m_metafile, so it is already set
    // when the metafile is built.
    explicit MetafilePaintEngine(const QSize &pixels)
        : QPaintEngine(AllFeatures), m_scale(std::clamp(32000 / std::max({pixels.width(), pixels.height(), 1}), 1, 10)),
          m_metafile(pixels.width() * m_scale, pixels.height() * m_scale, Dpi * m_scale)
    {
    }

    const WindowsMetafile &metafile() const { return m_metafile; }

    // begin and end do nothing: records go into the metafile as each primitive arrives, and
    // bytes() reads it whenever asked.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Pixmaps leave no record at all.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    // Only the parts flagged dirty are copied, so a state that did not change keeps its earlier
    // value.
    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags f = s.state();
        if (f & DirtyPen)
            m_pen = s.pen();
        if (f & DirtyBrush)
            m_brush = s.brush();
        if (f & DirtyTransform)
            m_transform = s.transform();
        // Turning clipping off drops the stored rectangle.
        if (f & DirtyClipEnabled && !s.isClipEnabled())
            m_clip.reset();
        // Region and path clips are reduced to their bounding rectangles in device coordinates,
        // using the state's transform.
        if (f & DirtyClipRegion)
            clipTo(s.clipOperation(), s.transform().mapRect(QRectF(s.clipRegion().boundingRect())));
        if (f & DirtyClipPath)
            clipTo(s.clipOperation(), s.transform().map(s.clipPath()).boundingRect());
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // Polyline mode is stroked; the other modes are filled, and the fill draws its outline
        // with the pen.
        const QPolygonF polygon = m_transform.map(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode == PolylineMode)
            stroke(polygon);
        else
            fill(polygon);
    }

    // Each rectangle becomes a four-corner polygon before the transform, so a rotated rectangle
    // keeps its true shape.
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            fill(m_transform.map(QPolygonF(rects[i])));
    }

    void drawPath(const QPainterPath &path) override
    {
        // The subpaths come back already transformed. A path is filled when there is a brush and
        // only stroked otherwise.
        for (const QPolygonF &p : path.toSubpathPolygons(m_transform)) {
            if (hasBrush())
                fill(p);
            else
                stroke(p);
        }
    }

    // The text is kept or dropped whole, depending on whether its anchor point is inside the clip.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QPointF at = m_transform.map(p);
        if (m_clip && !m_clip->contains(at))
            return;
        const QFont font = item.font();
        // A point size is turned into pixels at 96 dpi: 9 pt gives 9 * 96 / 72 = 12 px.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * Dpi / 72.0;
        // The length of the transformed x axis is the text's scale, and its angle is the rotation.
        const double scale = std::hypot(m_transform.m11(), m_transform.m12());
        const double degrees = std::atan2(m_transform.m12(), m_transform.m11()) * 180 / M_PI;
        WindowsMetafile::Font f;
        f.family = font.family();
        // Example: 12 px at scale 1 with m_scale 10 gives a height of 120 units.
        f.height = int(std::lround(pixels * scale * m_scale));
        // Players differ in what they make of no width; the font's own
        // average keeps the text as long as it was laid out.
        f.width = int(std::lround(QFontMetricsF(font, paintDevice()).averageCharWidth() * scale * m_scale));
        f.weight = int(font.weight());
        f.italic = font.italic();
        f.underline = font.underline();
        // Escapement is in tenths of a degree, counted against the screen's clockwise angle.
        // Example: rotate(-90) gives atan2(-1, 0) = -90 degrees, so the escapement is 900.
        f.escapement = int(std::lround(-degrees * 10));
        m_metafile.setFont(f);
        m_metafile.setTextColour(rgbOf(m_pen.color()));
        m_metafile.text(units(at), item.text());
    }

private:
    // NoClip removes the clip. Intersecting with an existing clip narrows it. Any other case,
    // including an intersect with no clip set, replaces it with r.
    void clipTo(Qt::ClipOperation op, const QRectF &r)
    {
        if (op == Qt::NoClip)
            m_clip.reset();
        else if (op == Qt::IntersectClip && m_clip)
            m_clip = m_clip->intersected(r);
        else
            m_clip = r;
    }

    // A fully transparent pen or brush counts as absent, so it writes nothing.
    bool hasPen() const { return m_pen.style() != Qt::NoPen && m_pen.color().alpha() > 0; }
    bool hasBrush() const { return m_brush.style() != Qt::NoBrush && m_brush.color().alpha() > 0; }

    // Each coordinate is rounded to the nearest whole metafile unit.
    QPoint units(const QPointF &p) const
    {
        return QPoint(int(std::lround(p.x() * m_scale)), int(std::lround(p.y() * m_scale)));
    }

    // Neighbouring points that round to the same unit are merged, so tiny segments do not leave
    // zero-length steps.
    QList<QPoint> units(const QPolygonF &polygon) const
    {
        QList<QPoint> out;
        out.reserve(polygon.size());
        for (const QPointF &p : polygon) {
            const QPoint u = units(p);
            if (out.isEmpty() || out.last() != u)
                out << u;
        }
        return out;
    }

    // With no pen a null pen is selected, so a filled polygon is drawn without an outline.
    void selectPen()
    {
        if (!hasPen()) {
            m_metafile.setPen(0, 0, WindowsMetafile::PenStyle::None);
            return;
        }
        const WindowsMetafile::PenStyle style = penStyle(m_pen.style());
        // Styled lines are drawn thin only; a cosmetic pen is one pixel at any scale.
        int width = 0;
        // Only solid, non-cosmetic pens get a width: widthF times the transform's scale times
        // m_scale, so 1.5 px at scale 1 with m_scale 10 gives 15. All other pens stay at width 0.
        if (style == WindowsMetafile::PenStyle::Solid && !m_pen.isCosmetic())
            width = int(std::lround(m_pen.widthF() * std::hypot(m_transform.m11(), m_transform.m12()) * m_scale));
        m_metafile.setPen(rgbOf(m_pen.color()), width, style);
    }

    void stroke(const QPolygonF &line)
    {
        if (!hasPen())
            return;
        selectPen();
        // Without a clip the whole line is a single run.
        const QList<QPolygonF> runs = m_clip ? clipPolyline(line, *m_clip) : QList<QPolygonF>{line};
        for (const QPolygonF &run : runs)
            m_metafile.polyline(units(run));
    }

    void fill(const QPolygonF &polygon)
    {
        if (!hasPen() && !hasBrush())
            return;
        // Fewer than three points after clipping encloses no area, so nothing is written.
        const QPolygonF shape = m_clip ? clipPolygon(polygon, *m_clip) : polygon;
        if (shape.size() < 3)
            return;
        selectPen();
        // With no brush the polygon is written with no fill, so only the pen's outline shows.
        m_metafile.setBrush(hasBrush() ? std::optional<quint32>(rgbOf(m_brush.color())) : std::nullopt);
        m_metafile.polygon(units(shape));
    }

    // Must stay declared before m_metafile, whose initialiser reads it.
    int m_scale;
    WindowsMetafile m_metafile;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    std::optional<QRectF> m_clip;
};

// The device and its engine are built from the same pixel size; metric() reports m_size.
MetafilePaintDevice::MetafilePaintDevice(const QSize &pixels)
    : m_size(pixels), m_engine(std::make_unique<MetafilePaintEngine>(pixels))
{
}

MetafilePaintDevice::~MetafilePaintDevice() = default;

QPaintEngine *MetafilePaintDevice::paintEngine() const
{
    return m_engine.get();
}

// Returns whatever the engine's metafile holds at the moment of the call.
QByteArray MetafilePaintDevice::bytes() const
{
    return m_engine->metafile().bytes();
}

int MetafilePaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    // Millimetres from pixels at 96 dpi, in integer arithmetic: 960 px gives 960 * 254 / 960 = 254
    // mm.
    case PdmWidthMM: return m_size.width() * 254 / (Dpi * 10);
    case PdmHeightMM: return m_size.height() * 254 / (Dpi * 10);
    // Reported as a 24-bit truecolour surface with no palette limit.
    case PdmNumColors: return 0x7FFFFFFF;
    case PdmDepth: return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return Dpi;
    case PdmDevicePixelRatio: return 1;
    // Passes on the base class's fixed scale factor for the device pixel ratio.
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}
