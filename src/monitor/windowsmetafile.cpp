/*
 * Builds a Windows metafile in memory. Drawing calls append records to m_records, and bytes() puts
 * the placeable and metafile headers in front and the end record after them. The constructor
 * writes the window set-up records first, so the coordinate space is fixed before any drawing.
 * Pens, brushes and fonts are objects in a table mirrored by m_slots: each change creates the new
 * object, selects it and then deletes the old one, and a setting equal to the current one writes
 * nothing. A font is written only when text() knows which character set its bytes need.
 */
#include "monitor/windowsmetafile.h"

#include "base/textcodec.h"

#include <QtEndian>

#include <algorithm>

// File layout (every number little-endian, sizes in 16-bit words):
//
//   placeable header  22 bytes: key 9AC6CDD7, 0, bounding box, units per
//                     inch, 0, and the XOR of its first ten words
//   metafile header   18 bytes: type 1, 9 words, version 0300, file size,
//                     object table size, largest record, 0
//   records           size (32 bits, words, header included), function
//                     (16 bits), parameters; points as (x, y) pairs, but
//                     the set-up records and TEXTOUT's position take y first
//   end of file       3 words, function 0
namespace Monitoring {

namespace {

enum Function : quint16 {
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetPolyFillMode = 0x0106,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DeleteObject = 0x01F0,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    Rectangle = 0x041B,
    TextOut = 0x0521,
};

constexpr quint16 Transparent = 1;
constexpr quint16 Anisotropic = 8;
constexpr quint16 Winding = 2;
constexpr quint16 AlignBaseline = 24;
constexpr quint8 AnsiCharset = 0;
constexpr quint8 ShiftJisCharset = 128;
constexpr int FaceBytes = 32;

class Params
{
public:
    Params &word(int v)
    {
        // Every parameter is a signed 16-bit word, so coordinates outside -32768..32767 are
        // clamped rather than wrapped.
        const qint16 w = qint16(std::clamp(v, -32768, 32767));
        char b[2];
        qToLittleEndian(w, b);
        m_bytes.append(b, 2);
        return *this;
    }
    Params &byte(quint8 v)
    {
        m_bytes.append(char(v));
        return *this;
    }
    Params &colour(quint32 rgb) // COLORREF: red, green, blue, 0
    {
        // The input is read as 0x00RRGGBB, so red from bits 16..23 is written first.
        return byte(quint8(rgb >> 16)).byte(quint8(rgb >> 8)).byte(quint8(rgb)).byte(0);
    }
    Params &bytes(const QByteArray &b)
    {
        m_bytes += b;
        // Record sizes count 16-bit words, so an odd-length byte string gets one zero pad byte.
        if (m_bytes.size() % 2)
            m_bytes.append('\0');
        return *this;
    }
    const QByteArray &data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

quint16 penStyleCode(WindowsMetafile::PenStyle s)
{
    switch (s) {
    case WindowsMetafile::PenStyle::Solid: return 0;
    case WindowsMetafile::PenStyle::Dash: return 1;
    case WindowsMetafile::PenStyle::Dot: return 2;
    case WindowsMetafile::PenStyle::DashDot: return 3;
    case WindowsMetafile::PenStyle::DashDotDot: return 4;
    case WindowsMetafile::PenStyle::None: break;
    }
    // None, and any value outside the switch, maps to code 5.
    return 5;
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    // Low word first, as the format keeps its 32-bit sizes.
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

} // namespace

WindowsMetafile::WindowsMetafile(int width, int height, int unitsPerInch)
    : m_width(width), m_height(height), m_unitsPerInch(unitsPerInch)
{
    record(SetWindowOrg, Params().word(0).word(0).data());
    record(SetWindowExt, Params().word(height).word(width).data());
    record(SetMapMode, Params().word(Anisotropic).data());
    record(SetBkMode, Params().word(Transparent).data());
    record(SetTextAlign, Params().word(AlignBaseline).data());
    record(SetPolyFillMode, Params().word(Winding).data());
}

void WindowsMetafile::record(quint16 function, const QByteArray &params)
{
    // Three words come before the parameters: the 32-bit size and the 16-bit function. Example:
    // SetMapMode with one parameter word is 4 words long.
    const quint32 words = 3 + quint32(params.size() / 2);
    put32(m_records, words);
    put16(m_records, function);
    m_records += params;
    // The largest record size is needed for the metafile header.
    m_maxRecord = std::max(m_maxRecord, words);
}

// The player puts a new object into the lowest free place of its table.
int WindowsMetafile::createObject(quint16 function, const QByteArray &params)
{
    // Example: with slots {true, false, true} the new object takes slot 1; when no slot is free
    // the table grows by one, and its size becomes the header's object count.
    const auto freeSlot = std::find(m_slots.begin(), m_slots.end(), false);
    const int slot = int(freeSlot - m_slots.begin());
    if (freeSlot == m_slots.end())
        m_slots.push_back(true);
    else
        *freeSlot = true;
    record(function, params);
    return slot;
}

// The new object is selected before the old one goes, so no object is
// deleted while the player has it selected.
void WindowsMetafile::replaceObject(int *slot, quint16 function, const QByteArray &params)
{
    const int old = *slot;
    *slot = createObject(function, params);
    record(SelectObject, Params().word(*slot).data());
    // A slot of -1 means no object of this kind exists yet, so only the first pen, brush or font
    // skips the delete.
    if (old >= 0) {
        record(DeleteObject, Params().word(old).data());
        m_slots[size_t(old)] = false;
    }
}

void WindowsMetafile::setPen(quint32 rgb, int width, PenStyle style)
{
    // The colour is masked and a negative width raised to 0 before comparing, so a pen equal after
    // that writes no record.
    const Pen pen{rgb & 0xFFFFFF, std::max(0, width), style};
    if (m_penNow == pen)
        return;
    m_penNow = pen;
    replaceObject(&m_pen, CreatePenIndirect,
                  Params().word(penStyleCode(style)).word(pen.width).word(0).colour(pen.rgb).data());
}

void WindowsMetafile::setBrush(std::optional<quint32> rgb)
{
    if (rgb)
        *rgb &= 0xFFFFFF;
    // While m_brushNow holds nothing a brush is always written; an empty rgb means no fill and is
    // written as style 1 with colour 0.
    if (m_brushNow && *m_brushNow == rgb)
        return;
    m_brushNow = rgb;
    replaceObject(&m_brush, CreateBrushIndirect,
                  Params().word(rgb ? 0 : 1).colour(rgb.value_or(0)).word(0).data());
}

void WindowsMetafile::setFont(const Font &font)
{
    // The font is only remembered here; selectFont writes it when text needs it, with the charset
    // that text chose.
    m_fontWanted = font;
}

void WindowsMetafile::selectFont(quint8 charset)
{
    // The m_font >= 0 test makes sure a font object exists even when the wanted font equals the
    // remembered one.
    if (m_fontNow == m_fontWanted && m_charsetNow == charset && m_font >= 0)
        return;
    m_fontNow = m_fontWanted;
    m_charsetNow = charset;
    const Font &f = m_fontWanted;
    QByteArray face;
    if (!encodeInCodePage(f.family, CodePage::Windows1252, &face))
        face = f.family.toLatin1();
    // The face name keeps at most 31 bytes plus a terminating zero.
    face = face.left(FaceBytes - 1) + '\0';
    Params p;
    // A negative height asks for that character height; the escapement fills both the escapement
    // and the orientation word.
    p.word(-std::max(1, f.height)).word(std::max(0, f.width)).word(f.escapement).word(f.escapement).word(f.weight);
    p.byte(f.italic ? 1 : 0).byte(f.underline ? 1 : 0).byte(0).byte(charset);
    p.byte(0).byte(0).byte(0).byte(0); // default precision, clipping, quality, pitch and family
    p.bytes(face);
    replaceObject(&m_font, CreateFontIndirect, p.data());
}

void WindowsMetafile::setTextColour(quint32 rgb)
{
    rgb &= 0xFFFFFF;
    if (m_textColour == rgb)
        return;
    m_textColour = rgb;
    record(SetTextColor, Params().colour(rgb).data());
}

void WindowsMetafile::pointsRecord(quint16 function, const QList<QPoint> &points)
{
    Params p;
    p.word(int(points.size()));
    for (const QPoint &pt : points)
        p.word(pt.x()).word(pt.y());
    record(function, p.data());
}

void WindowsMetafile::polyline(const QList<QPoint> &points)
{
    if (points.size() < 2)
        return;
    // Pieces share their end points, so the line stays unbroken.
    for (qsizetype first = 0; first + 1 < points.size(); first += MaxPoints - 1)
        pointsRecord(Polyline, points.mid(first, MaxPoints));
}

void WindowsMetafile::polygon(const QList<QPoint> &points)
{
    if (points.size() < 3)
        return;
    if (points.size() <= MaxPoints) {
        pointsRecord(Polygon, points);
        return;
    }
    // Too many corners for one record: the outline alone.
    polyline(QList<QPoint>(points) << points.first());
}

void WindowsMetafile::rectangle(const QRect &r)
{
    // QRect's right and bottom are inclusive while the record's are not, hence the +1; the corners
    // go in reverse order, bottom first.
    record(Rectangle, Params().word(r.bottom() + 1).word(r.right() + 1).word(r.top()).word(r.left()).data());
}

void WindowsMetafile::text(const QPoint &baseline, const QString &text)
{
    if (text.isEmpty())
        return;
    QByteArray bytes;
    quint8 charset = AnsiCharset;
    // Windows-1252 is tried first, then Shift-JIS with its own charset; text that fits neither is
    // sent as ASCII, with '?' for every other character.
    if (!encodeInCodePage(text, CodePage::Windows1252, &bytes)) {
        if (encodeInCodePage(text, CodePage::ShiftJis, &bytes)) {
            charset = ShiftJisCharset;
        } else {
            bytes.clear();
            for (const QChar c : text)
                bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
        }
    }
    selectFont(charset);
    // The length is one word, so text is cut at 32767 bytes, and the bytes are padded to even
    // length before y and x.
    const int length = int(std::min<qsizetype>(bytes.size(), 32767));
    record(TextOut, Params().word(length).bytes(bytes.left(length)).word(baseline.y()).word(baseline.x()).data());
}

QByteArray WindowsMetafile::bytes() const
{
    QByteArray out;
    put32(out, 0x9AC6CDD7u);
    put16(out, 0);
    for (int v : {0, 0, m_width, m_height})
        put16(out, quint16(qint16(v)));
    put16(out, quint16(m_unitsPerInch));
    put32(out, 0);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(out.constData() + 2 * i);
    put16(out, sum);

    constexpr quint32 HeaderWords = 9;
    constexpr quint32 EofWords = 3;
    // The total size in words counts the header, every record and the end record.
    const quint32 total = HeaderWords + quint32(m_records.size() / 2) + EofWords;
    put16(out, 1);
    put16(out, HeaderWords);
    put16(out, 0x0300);
    put32(out, total);
    // The object count is at least 1 and the largest record at least the end record's 3 words,
    // which covers a file with no objects or no drawing records.
    put16(out, quint16(std::max<size_t>(m_slots.size(), 1)));
    put32(out, std::max(m_maxRecord, EofWords));
    put16(out, 0);
    out += m_records;
    put32(out, EofWords);
    put16(out, 0);
    return out;
}

} // namespace Monitoring
