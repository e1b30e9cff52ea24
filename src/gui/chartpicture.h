#pragma once

#include "monitor/monitorsaveas.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

class QCPPainter;
class QPainter;
class TrendChart;

// The trend chart as a picture file: the chart as shown (curves, axes, the
// labels over it) with a legend at its left naming each channel in use in
// its colour. Channels not in use are left out of the picture.
class ChartPicture
{
public:
    // names: the legend's text of each channel; empty for a channel not in use.
    ChartPicture(TrendChart &chart, const QStringList &names);

    QSize size() const { return m_size; }
    // The file's bytes in a picture kind (not .mon or .csv); empty, with
    // the reason, when the encoder failed.
    QByteArray encode(Monitoring::SaveKind kind, QString *error) const;
    // Encoded and written whole, replacing the file only when all is written.
    bool save(const QString &path, Monitoring::SaveKind kind, QString *error) const;

private:
    void paint(QCPPainter &painter) const;
    void paintLegend(QPainter &painter) const;
    void paintLabels(QPainter &painter) const;

    TrendChart &m_chart;
    QStringList m_names;
    int m_legendWidth = 0;
    QSize m_size;
};
