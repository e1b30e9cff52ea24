#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace Monitoring {

// A Windows metafile (WMF) behind the placeable ("Aldus") header, the
// picture format office programs on Windows take from a clipboard or a file.
// It holds what a chart needs: lines, polylines, filled polygons and
// rectangles, and text, with pens, brushes and fonts made as they change.
// Coordinates are logical units: the picture is width x height of them,
// unitsPerInch to the inch, and every coordinate must fit 16 bits.
//
// Colours are 0xRRGGBB.
class WindowsMetafile
{
public:
    enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, None };

    struct Font
    {
        QString family;
        int height = 12;     // of the characters, in logical units
        int width = 0;       // their average; 0 leaves it to the player
        int weight = 400;    // 400 normal, 700 bold
        bool italic = false;
        bool underline = false;
        int escapement = 0;  // tenths of a degree, counter-clockwise
        bool operator==(const Font &) const = default;
    };

    // Points of one polyline record; longer lines go into several.
    static constexpr int MaxPoints = 8000;

    WindowsMetafile(int width, int height, int unitsPerInch);

    // width 0: one device pixel whatever the scale.
    void setPen(quint32 rgb, int width, PenStyle style = PenStyle::Solid);
    // Nothing: shapes are not filled.
    void setBrush(std::optional<quint32> rgb);
    void setFont(const Font &font);
    void setTextColour(quint32 rgb);

    void polyline(const QList<QPoint> &points);
    void polygon(const QList<QPoint> &points);
    void rectangle(const QRect &rect);
    // Left end of the base line.
    void text(const QPoint &baseline, const QString &text);

    // The whole file.
    QByteArray bytes() const;

private:
    struct Pen
    {
        quint32 rgb = 0;
        int width = 0;
        PenStyle style = PenStyle::Solid;
        bool operator==(const Pen &) const = default;
    };
    void record(quint16 function, const QByteArray &params);
    int createObject(quint16 function, const QByteArray &params);
    void replaceObject(int *slot, quint16 function, const QByteArray &params);
    void pointsRecord(quint16 function, const QList<QPoint> &points);
    void selectFont(quint8 charset);

    int m_width;
    int m_height;
    int m_unitsPerInch;
    QByteArray m_records;
    quint32 m_maxRecord = 0;
    std::vector<bool> m_slots; // the player's object table: true while in use
    int m_pen = -1;
    int m_brush = -1;
    int m_font = -1;
    std::optional<Pen> m_penNow;
    std::optional<std::optional<quint32>> m_brushNow;
    std::optional<quint32> m_textColour;
    Font m_fontWanted;
    std::optional<Font> m_fontNow;
    quint8 m_charsetNow = 0;
};

} // namespace Monitoring
