/*
 * Maps seven-segment patterns to font characters and back, and digits to their dotted characters.
 * It also decodes the drive's ten-byte display block into two phases of four characters with their
 * lamps. The pattern-to-character direction uses a 256-entry table built once from kFont; the
 * reverse direction searches kFont entry by entry.
 */
#include "keypad/panelfont.h"

#include <array>

namespace PanelFont {

namespace {

struct Entry
{
    quint8 pattern;
    char character;
};

// Most upper-case letters are their lower-case twins with the point lit:
// the font keeps the panel's two ways of writing a letter apart.
constexpr Entry kFont[] = {
    {0x01, '^'}, {0x04, '}'}, {0x06, '1'}, {0x07, '7'}, {0x08, '_'}, {0x0F, ']'}, {0x10, 'z'}, {0x14, '<'},
    {0x16, '>'}, {0x1C, 'v'}, {0x1E, 'j'}, {0x34, '@'}, {0x36, '?'}, {0x37, 'm'}, {0x38, 'l'}, {0x39, 'c'},
    {0x3D, 'g'}, {0x3E, 'u'}, {0x3F, '0'}, {0x40, '-'}, {0x4F, '3'}, {0x50, 'r'}, {0x54, 'n'}, {0x58, 'w'},
    {0x5B, '2'}, {0x5C, 'x'}, {0x5E, 'd'}, {0x66, '4'}, {0x67, 'q'}, {0x6D, '5'}, {0x6E, 'y'}, {0x6F, '9'},
    {0x71, 'f'}, {0x73, 'p'}, {0x74, 'k'}, {0x76, 'h'}, {0x77, 'a'}, {0x78, 't'}, {0x79, 'e'}, {0x7C, 'b'},
    {0x7D, '6'}, {0x7F, '8'}, {0x86, '!'}, {0x87, '*'}, {0x9C, 'V'}, {0x9E, 'J'}, {0xB7, 'M'}, {0xB8, 'L'},
    {0xB9, 'C'}, {0xBD, 'G'}, {0xBE, 'U'}, {0xBF, '='}, {0xCF, '#'}, {0xD0, 'R'}, {0xD4, 'N'}, {0xD8, 'W'},
    {0xDB, '+'}, {0xDC, 'X'}, {0xDE, 'D'}, {0xE6, '$'}, {0xE7, 'Q'}, {0xEC, 'S'}, {0xED, '%'}, {0xEE, 'Y'},
    {0xEF, ')'}, {0xF1, 'F'}, {0xF3, 'P'}, {0xF4, 'K'}, {0xF6, 'H'}, {0xF7, 'A'}, {0xF8, 'T'}, {0xF9, 'E'},
    {0xFC, 'B'}, {0xFD, '['}, {0xFF, '('},
};

// Indexed by digit value: position n holds digit n with its point lit.
constexpr char kDottedDigits[] = "=!+#$%[*()";

const std::array<QChar, 256> &characters()
{
    // Built on the first call and kept for the rest of the run; patterns without a kFont entry
    // stay blank.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t;
        t.fill(u' ');
        for (const Entry &e : kFont)
            t[e.pattern] = QChar::fromLatin1(e.character);
        return t;
    }();
    return table;
}

} // namespace

QChar character(quint8 pattern)
{
    return characters()[pattern];
}

quint8 pattern(QChar c)
{
    for (const Entry &e : kFont)
        if (c == QChar::fromLatin1(e.character))
            return e.pattern;
    // The "o" of "coMe", which the font writes "x".
    return c == u'o' ? 0x5C : 0;
}

QChar dotted(QChar digit)
{
    // Example: '5' is index 5 of kDottedDigits, giving '%'; any character outside '0'..'9' comes
    // back unchanged.
    if (digit >= u'0' && digit <= u'9')
        return QChar::fromLatin1(kDottedDigits[digit.unicode() - u'0']);
    return digit;
}

QChar undotted(QChar c)
{
    // Searches the ten dotted characters; '%' is found at index 5 and gives '5'.
    for (int i = 0; i < 10; ++i)
        if (c == QChar::fromLatin1(kDottedDigits[i]))
            return QChar(u'0' + i);
    return c;
}

bool isDotted(QChar c)
{
    // True only for the ten dotted digits, since undotted() returns every other character
    // unchanged.
    return undotted(c) != c;
}

Display decode(const QByteArray &block)
{
    Display d;
    // A short block leaves both phases blank with zero lamps; bytes past the tenth are ignored.
    if (block.size() < 10) {
        d.a.text = d.b.text = QStringLiteral("    ");
        return d;
    }
    auto at = [&](int i) { return quint8(block.at(i)); };
    auto phase = [&](int first, quint8 lamps) {
        Phase p;
        // The panel order is the group's second, first, fourth and third byte, so group 0 shows D1
        // D0 D3 D2. The point bit of the third byte is masked off, so the last character never
        // shows dotted.
        const QChar chars[] = {character(at(first + 1)), character(at(first)), character(at(first + 3)),
                               character(quint8(at(first + 2) & ~Point))};
        p.text = QString(chars, 4);
        p.lamps = lamps;
        return p;
    };
    // Phase A takes its lamps from the last byte and phase B from the one before it.
    d.a = phase(0, at(9));
    d.b = phase(4, at(8));
    return d;
}

} // namespace PanelFont
