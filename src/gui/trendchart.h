#pragma once

#include "monitor/chartrange.h"

#include <QColor>
#include <QCursor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QCustomPlot;
class QCPGraph;
class QLabel;

// The monitor's trend chart: one line per channel over the sample slots,
// the value axis 0.."Max.", the labels drawn over the plot (alarm, trip,
// waiting for the trigger, errors, time base) and the trigger marker at
// the left edge that the user drags to set the level. Points are handed in
// whole per channel; the window does that on a timer, never per sample.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Channels = 10;

    explicit TrendChart(QWidget *parent = nullptr);

    QCustomPlot *plot() const { return m_plot; }
    Monitoring::ChartRange &range() { return m_range; }

    void clear();
    void setColour(int channel, const QColor &colour);
    void setBackground(const QColor &colour);
    QColor background() const { return m_background; }
    void setChannelShown(int channel, bool shown);
    void setPoints(int channel, const QList<QPointF> &points);
    // Every drawn point's y becomes y * factor + add (the multiplier and
    // offset arrows act on what is drawn).
    void rescale(int channel, double factor, double add);
    QPointF point(int channel, int index) const;
    int pointCount(int channel) const;
    void setMaximum(int maximum);
    int maximum() const { return m_maximum; }
    // Keeps the newest point in view (ring: samples kept before a trigger).
    void follow(double newestX, int ring);
    void setWindow(double min, double max);
    // Shows the horizontal window of range() and repaints.
    void applyRange();
    void replot();
    // At once, not at the next turn of the event loop (the end of a run).
    void replotNow();

    // Zoom mode: background clicks zoom; otherwise series clicks give a readout.
    void setZoomMode(bool on);
    bool zoomMode() const { return m_zoomMode; }
    // The channel whose line passes under this plot position, or -1.
    int seriesAt(const QPointF &pos) const;
    // The magnifier shown over the background in zoom mode.
    const QCursor &zoomCursor() const { return m_zoomCursor; }
    // During a run the mouse does nothing on the chart.
    void setRunning(bool running) { m_running = running; }
    void setTriggerMarker(bool shown, int level);

    QLabel *alarmLabel() const { return m_alarm; }
    QLabel *tripLabel() const { return m_trip; }
    QLabel *waitingLabel() const { return m_waiting; }
    QLabel *errorLabel() const { return m_errors; }
    QLabel *timeLabel() const { return m_time; }

Q_SIGNALS:
    void seriesClicked(int channel, int index);
    // Left button or not, and where: a fraction of the width from the centre.
    void backgroundClicked(bool left, double fromCentre);
    void levelDragged(int level);
    void windowChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeLabels();
    void placeMarker();
    void updateCursor(const QPointF &pos);

    QCustomPlot *m_plot;
    QList<QCPGraph *> m_graphs;
    Monitoring::ChartRange m_range;
    QColor m_background = Qt::white;
    int m_maximum = 100;
    bool m_zoomMode = false;
    bool m_running = false;
    bool m_markerShown = false;
    int m_level = 0;
    bool m_dragging = false;
    bool m_settingWindow = false;
    QLabel *m_marker;
    QLabel *m_alarm;
    QLabel *m_trip;
    QLabel *m_waiting;
    QLabel *m_errors;
    QLabel *m_time;
    QCursor m_zoomCursor;
    QPointF m_pointer{-1, -1};
};
