/*
 * Draws a trend chart: a QCustomPlot with one graph per channel, overlaid status labels and a
 * draggable trigger-level marker. The visible x window lives in m_range and is pushed to the axis
 * by applyRange. Drags of the axis come back through rangeChanged and are kept only when m_range
 * allows the pan; m_settingWindow tells programmatic changes apart from drags. Outside zoom mode,
 * left clicks on a graph emit seriesClicked; in zoom mode, presses emit backgroundClicked. Clicks
 * and marker drags are ignored while m_running is set, and the labels and marker are re-placed
 * after each layout and resize.
 */
#include "gui/trendchart.h"

#include "gui/customplot.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The trigger marker: a small arrow pointing into the plot; its tip is 7
// pixels below its top edge.
QPixmap markerPicture()
{
    // Transparent background, so only the triangle covers the plot.
    QPixmap p(12, 15);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(160, 0, 0), 1));
    g.setBrush(QColor(230, 40, 40));
    g.drawPolygon(QPolygonF({QPointF(0.5, 0.5), QPointF(11.5, 7), QPointF(0.5, 13.5)}));
    return p;
}

// Must match the tip's y of 7 in markerPicture; placeMarker subtracts it so the tip, not the top
// edge, sits on the level's pixel.
constexpr int MarkerTip = 7;

// A magnifier with a plus: the pointer over the background zooms. The hot
// spot is the lens centre, where the click is taken.
QCursor zoomCursorPicture()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // A wide white stroke under the black one keeps the cursor visible on dark backgrounds.
    g.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(19, 19), QPointF(29, 29));
    g.drawEllipse(QPointF(12, 12), 9, 9);
    g.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(19, 19), QPointF(29, 29));
    g.setPen(QPen(Qt::black, 2));
    g.setBrush(QColor(255, 255, 255, 170));
    g.drawEllipse(QPointF(12, 12), 9, 9);
    g.setPen(QPen(Qt::black, 2));
    g.drawLine(QPointF(8, 12), QPointF(16, 12));
    g.drawLine(QPointF(12, 8), QPointF(12, 16));
    return QCursor(p, 12, 12);
}

} // namespace

TrendChart::TrendChart(QWidget *parent)
    : QWidget(parent), m_plot(new QCustomPlot(this)), m_zoomCursor(zoomCursorPicture())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);
    m_plot->setObjectName(QStringLiteral("Chart2"));
    // Width 0 gives a cosmetic one-pixel pen.
    const QPen grid(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine);
    m_plot->xAxis->grid()->setPen(grid);
    m_plot->yAxis->grid()->setPen(grid);
    // Slots, not times: the time base label says what a division is.
    m_plot->xAxis->setTickLabels(false);
    // The y axis always spans 0 to m_maximum; setMaximum keeps it that way.
    m_plot->yAxis->setRange(0, m_maximum);
    m_plot->xAxis->setRange(0, 100);
    // Graph index equals channel number, which seriesAt, setColour and the click handler rely on.
    for (int ch = 0; ch < Channels; ++ch) {
        QCPGraph *g = m_plot->addGraph();
        g->setAdaptiveSampling(true);
        m_graphs << g;
    }
    // Wheel zoom is off in both directions, so the only built-in interaction is the horizontal
    // drag.
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Orientations());
    m_plot->setInteractions(QCP::iRangeDrag);

    connect(m_plot->xAxis, qOverload<const QCPRange &, const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &now, const QCPRange &before) {
        // Changes made by applyRange or by the revert below set this flag and are not treated as
        // drags.
        if (m_settingWindow)
            return;
        // A drag: only within what has been drawn.
        if (!m_range.canPan(now.lower, now.upper)) {
            // Puts the previous range back; the flag stops this setRange from coming back through
            // the check.
            m_settingWindow = true;
            m_plot->xAxis->setRange(before);
            m_settingWindow = false;
            return;
        }
        m_range.min = now.lower;
        m_range.max = now.upper;
        Q_EMIT windowChanged();
    });
    connect(m_plot, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable *p, int index, QMouseEvent *e) {
        if (m_running || m_zoomMode || e->button() != Qt::LeftButton)
            return;
        // indexOf gives -1 for any plottable that is not a channel graph, so such clicks are
        // dropped.
        const int ch = int(m_graphs.indexOf(qobject_cast<QCPGraph *>(p)));
        if (ch >= 0)
            Q_EMIT seriesClicked(ch, index);
    });
    connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent *e) {
        if (m_running || !m_zoomMode)
            return;
        const QRect r = m_plot->axisRect()->rect();
        // Offset from the axis rect's centre as a fraction of its width: with a 400-pixel rect
        // centred at x 250, a press at x 350 gives 0.25. max(1, width) avoids dividing by zero
        // before layout.
        const double fromCentre = (e->position().x() - r.center().x()) / std::max(1, r.width());
        Q_EMIT backgroundClicked(e->button() == Qt::LeftButton, fromCentre);
    });

    // Lets mouseMove arrive without a pressed button, so the cursor follows hovering.
    m_plot->setMouseTracking(true);
    connect(m_plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) { updateCursor(e->position()); });

    auto label = [this](const char *name, const QColor &colour, bool bold) {
        auto *l = new QLabel(m_plot);
        l->setObjectName(QLatin1String(name));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, colour);
        l->setPalette(pal);
        QFont f = l->font();
        f.setBold(bold);
        l->setFont(f);
        // Clicks and hovering pass through the labels to the plot.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    m_alarm = label("Label_Alarm", Qt::red, false);
    m_trip = label("Label_Trip", Qt::red, true);
    m_waiting = label("Label_Wait", Qt::blue, false);
    QFont italic = m_waiting->font();
    italic.setItalic(true);
    m_waiting->setFont(italic);
    m_waiting->hide();
    m_errors = label("Label_Err", Qt::red, false);
    m_errors->hide();
    m_time = label("Label_TimeVal", Qt::black, false);
    m_marker = new QLabel(m_plot);
    m_marker->setObjectName(QStringLiteral("TrigMak"));
    m_marker->setPixmap(markerPicture());
    m_marker->resize(m_marker->pixmap().size());
    m_marker->setCursor(Qt::SizeVerCursor);
    // Routes the marker's mouse events to eventFilter, which implements the drag.
    m_marker->installEventFilter(this);
    m_marker->hide();
    // The axis rect moves with each layout, and labels and marker are placed relative to it.
    connect(m_plot, &QCustomPlot::afterLayout, this, [this] {
        placeLabels();
        placeMarker();
    });
}

void TrendChart::clear()
{
    for (QCPGraph *g : std::as_const(m_graphs))
        g->data()->clear();
    // Back to m_range's default window, which applyRange then sets on the axis.
    m_range = {};
    applyRange();
}

// channel indexes m_graphs directly, so it must lie in 0 to Channels-1; the same holds for the
// other per-channel methods.
void TrendChart::setColour(int channel, const QColor &colour)
{
    m_graphs[channel]->setPen(QPen(colour, 1));
}

void TrendChart::setBackground(const QColor &colour)
{
    m_background = colour;
    m_plot->setBackground(colour);
    m_plot->replot();
}

void TrendChart::setChannelShown(int channel, bool shown)
{
    m_graphs[channel]->setVisible(shown);
}

void TrendChart::setPoints(int channel, const QList<QPointF> &points)
{
    QVector<QCPGraphData> graphData;
    graphData.reserve(points.size());
    for (const QPointF &p : points)
        graphData.append(QCPGraphData(p.x(), p.y()));
    // true tells QCustomPlot the data are already sorted by key, so points must arrive in
    // ascending x.
    m_graphs[channel]->data()->set(graphData, true);
}

void TrendChart::rescale(int channel, double factor, double add)
{
    QCPGraph *g = m_graphs[channel];
    // Each value v becomes v*factor+add in place; factor 2 with add 10 turns 5 into 20. Keys are
    // untouched.
    for (auto it = g->data()->begin(); it != g->data()->end(); ++it)
        it->value = it->value * factor + add;
    replot();
}

QPointF TrendChart::point(int channel, int index) const
{
    const QCPGraph *g = m_graphs[channel];
    // An out-of-range index returns (-1, 0) instead of reading the container.
    if (index < 0 || index >= g->dataCount())
        return QPointF(-1, 0);
    const auto it = g->data()->at(index);
    return QPointF(it->key, it->value);
}

int TrendChart::pointCount(int channel) const
{
    return m_graphs[channel]->dataCount();
}

void TrendChart::setMaximum(int maximum)
{
    m_maximum = maximum;
    m_plot->yAxis->setRange(0, maximum);
    // The level-to-pixel mapping depends on the maximum, so the marker moves too.
    placeMarker();
    m_plot->replot();
}

void TrendChart::follow(double newestX, int ring)
{
    m_range.follow(newestX, newestX, ring);
    applyRange();
}

void TrendChart::setWindow(double min, double max)
{
    m_range.min = min;
    m_range.max = max;
    applyRange();
}

void TrendChart::applyRange()
{
    // The flag keeps the rangeChanged handler from treating this as a drag, so windowChanged is
    // emitted here instead.
    m_settingWindow = true;
    m_plot->xAxis->setRange(m_range.min, m_range.max);
    m_settingWindow = false;
    Q_EMIT windowChanged();
    replot();
}

void TrendChart::replot()
{
    // A queued replot waits for the event loop, so several calls in a row draw once; replotNow
    // repaints at once.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TrendChart::replotNow()
{
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
}

void TrendChart::setZoomMode(bool on)
{
    m_zoomMode = on;
    // Uses the last pointer position so the cursor matches the new mode before the mouse moves.
    updateCursor(m_pointer);
    // Zoom mode drops the drag, so a press only emits backgroundClicked and does not pan.
    m_plot->setInteractions(on ? QCP::Interactions() : QCP::Interactions(QCP::iRangeDrag));
}

int TrendChart::seriesAt(const QPointF &pos) const
{
    for (int ch = 0; ch < int(m_graphs.size()); ++ch) {
        const QCPGraph *g = m_graphs[ch];
        if (!g->realVisibility())
            continue;
        // selectTest returns a pixel distance, or a negative value for no hit; the first visible
        // channel within tolerance wins.
        const double d = g->selectTest(pos, false);
        if (d >= 0 && d <= m_plot->selectionTolerance())
            return ch;
    }
    return -1;
}

// Over a series the pointer says what a click gives: a readout (help
// cursor) outside zoom mode, nothing (plain arrow) in it.
void TrendChart::updateCursor(const QPointF &pos)
{
    m_pointer = pos;
    // A negative x skips the hit test, and while running the pointer never counts as over a
    // series.
    const bool overSeries = !m_running && pos.x() >= 0 && seriesAt(pos) >= 0;
    if (m_zoomMode)
        m_plot->setCursor(overSeries ? QCursor(Qt::ArrowCursor) : m_zoomCursor);
    else
        m_plot->setCursor(overSeries ? Qt::WhatsThisCursor : Qt::ArrowCursor);
}

void TrendChart::setTriggerMarker(bool shown, int level)
{
    m_markerShown = shown;
    m_level = level;
    m_marker->setToolTip(QString::number(level));
    placeMarker();
}

void TrendChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabels();
    placeMarker();
}

void TrendChart::placeLabels()
{
    const QRect r = m_plot->axisRect()->rect();
    // Sizes are updated first because right and centre alignment use the widths.
    for (QLabel *l : {m_alarm, m_trip, m_waiting, m_errors, m_time})
        l->adjustSize();
    m_alarm->move(r.left() + 5, r.top() + 5);
    // The trip label sits 17 pixels below the alarm label.
    m_trip->move(r.left() + 5, m_alarm->y() + 17);
    m_waiting->move(r.center().x() - m_waiting->width() / 2, r.top() + 5);
    m_errors->move(r.right() - m_errors->width() - 5, r.top() + 5);
    m_time->move(r.right() - m_time->width() - 5, r.bottom() - 16);
}

void TrendChart::placeMarker()
{
    const QRect r = m_plot->axisRect()->rect();
    const int tip = Monitoring::pixelOfLevel(m_level, r.top(), r.bottom(), m_maximum);
    m_marker->move(r.left() + 1, tip - MarkerTip);
    // Hidden when switched off or when the level's pixel lies above the axis rect's top.
    m_marker->setVisible(m_markerShown && tip >= r.top());
}

bool TrendChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_marker)
        return QWidget::eventFilter(watched, event);
    const QRect r = m_plot->axisRect()->rect();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is consumed either way, but it starts a drag only when not running.
        m_dragging = !m_running;
        return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            return true;
        const auto *e = static_cast<QMouseEvent *>(event);
        // The event position is in marker coordinates, so it is mapped to the plot, the marker's
        // parent, to get the y that levelAtPixel expects.
        const int y = m_marker->mapToParent(e->position().toPoint()).y();
        m_level = Monitoring::levelAtPixel(y, r.top(), r.bottom(), m_maximum);
        m_marker->setToolTip(QString::number(m_level));
        placeMarker();
        // Moves only update the marker and tooltip; levelDragged is emitted once, on release.
        if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
            Q_EMIT levelDragged(m_level);
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
