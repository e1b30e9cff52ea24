#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The drive panel's seven-segment display: which character each segment
// pattern shows (bit 0 segment a, top, .. bit 6 g, middle; bit 7 the
// decimal point), and the display block the drive sends, D0..D9, as the
// two display phases. Digits with their point lit are characters of their
// own: "=" 0., "!" 1., "+" 2., "#" 3., "$" 4., "%" 5., "[" 6., "*" 7.,
// "(" 8., ")" 9.
namespace PanelFont {

constexpr quint8 Point = 0x80;

// A pattern the font has no character for shows a blank.
QChar character(quint8 pattern);
// The segments that draw a character of the font ("o" as "x"); 0 for a
// blank or a character the font does not have.
quint8 pattern(QChar c);

// "5" -> "%" and back; other characters unchanged.
QChar dotted(QChar digit);
QChar undotted(QChar c);
bool isDotted(QChar c);

// Lamps of a status byte, by bit.
enum Lamp : quint8 {
    Run = 0x01,
    Vector = 0x02,
    Economy = 0x04,
    Monitor = 0x08,
    Program = 0x10,
    Pc = 0x40,
    Fault = 0x80,
};

struct Phase
{
    QString text; // four characters of the font
    quint8 lamps = 0;
    bool operator==(const Phase &o) const { return text == o.text && lamps == o.lamps; }
};

// D1 D0 D3 D2 are phase A's characters, D5 D4 D7 D6 phase B's, D9 and D8
// their lamps; the fourth character never shows a point. Fewer than ten
// bytes decode as blanks.
struct Display
{
    Phase a;
    Phase b;
};
Display decode(const QByteArray &block);

} // namespace PanelFont
