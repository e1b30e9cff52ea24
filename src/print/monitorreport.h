#pragma once

#include "print/pagedreport.h"
#include "print/pagesetup.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QStringList>

#include <array>
#include <vector>

class Language;

// The printed page of a monitor run: the trend chart as it was shown, the
// time base, zoom and trigger settings, and a table with one row for each
// channel the run could use, each row in its channel's colour. Always one
// A4 portrait page; margins, font, row height and the header items come
// from the page set-up.
class MonitorReport : public PagedReport
{
public:
    static constexpr int ColumnCount = 9;
    using Row = std::array<QString, ColumnCount>;

    struct Channel
    {
        bool used = false;
        QString item;
        QString multi;
        QString offset;
        // Figures of the drawn points, empty where there is no such point.
        QString min;
        QString max;
        QString start;
        QString stop;
        QColor colour;
    };
    // The settings the page documents, as the monitoring window shows them.
    struct RunSettings
    {
        QString timeBase; // seconds per division
        int zoom = 100;   // percent
        bool trigger = false;
        int triggerChannel = 0;
        QString level;
        QString slope;
        QString delay;
    };
    // A text of the page in millimetres from the top left of the margins.
    struct Cell
    {
        QRectF rect;
        QString text;
        QColor colour;
        bool framed = false;
        Qt::Alignment align = Qt::AlignLeft;
    };
    struct Layout
    {
        QRectF chart;
        std::vector<Cell> cells;
    };

    MonitorReport(const Language &language, const PageSetup &setup);

    void setHeader(const ReportHeader &header) { m_header = header; }
    void setChart(const QImage &chart) { m_chart = chart; }
    void setRunSettings(const RunSettings &settings) { m_run = settings; }
    // The channels the run could use: ten less the alarm and trip channels.
    void setChannels(const std::vector<Channel> &channels) { m_channels = channels; }
    void setFont(const QFont &font) { m_font = font; }

    // "Caption: value" lines below the chart.
    QStringList settingsLines() const;
    QStringList captions() const;
    std::vector<Row> rows() const;
    Layout layout(const QSizeF &band) const;

    QString title() const override;
    QPageLayout pageLayout() const override;
    bool print(QPagedPaintDevice &device) const override;

private:
    QString text(const char *section, const char *key, const char *def) const;
    double rowHeightMm() const;

    const Language &m_lang;
    PageSetup m_setup;
    ReportHeader m_header;
    QImage m_chart;
    RunSettings m_run;
    std::vector<Channel> m_channels;
    QFont m_font;
};
