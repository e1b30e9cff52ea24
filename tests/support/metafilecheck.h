/*
 * Parses a Windows metafile with a placeable header and returns either what it draws or the first
 * structural error found. checkMetafile validates the 22-byte placeable header and its XOR
 * checksum, then the 18-byte standard header. It then walks the records by their word sizes,
 * collecting function codes, polyline and polygon points, text bytes and font charsets into a
 * MetafileCheck. A vector of flags stands for the player's object table: a creation takes the
 * lowest free slot, a select needs a live slot and a delete frees it. A failure returns the partly
 * filled result with error set.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtEndian>

#include <vector>

// A reader of Windows metafiles for tests: it walks the file as a player
// would and says what is wrong with it, or what it holds. It checks the
// placeable header's checksum, that the header's size and largest record
// agree with the records, that the record sizes add up to the file, that
// each drawing record is as long as its point or text count says, and that
// every object selected or deleted exists in the player's table.
struct MetafileCheck
{
    QString error; // empty when the file is sound
    // Frame of the placeable header, with right and bottom made inclusive.
    QRect box;
    int unitsPerInch = 0;
    int objectTable = 0;
    QList<quint16> functions;
    QList<QList<QPoint>> polylines;
    QList<QList<QPoint>> polygons;
    QList<QByteArray> texts;
    QList<quint8> fontCharsets; // of every font made
    int largestTable = 0;       // objects alive at once, at most

    // How many records carried this function code.
    int count(quint16 function) const { return int(functions.count(function)); }
};

inline MetafileCheck checkMetafile(const QByteArray &file)
{
    MetafileCheck c;
    // Reads a little-endian 16-bit word at a byte offset; dword joins two, low word first.
    auto word = [&](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    auto dword = [&](qsizetype at) { return quint32(word(at)) | (quint32(word(at + 2)) << 16); };
    // Sets the reason and returns the partial result, so each check can return it at once.
    auto fail = [&](const QString &why) {
        c.error = why;
        return c;
    };
    // Needs the 22-byte placeable header, the 18-byte metafile header and one 6-byte record. The
    // file is made of 16-bit words, so odd sizes fail.
    if (file.size() < 22 + 18 + 6 || file.size() % 2)
        return fail(QStringLiteral("%1 bytes").arg(file.size()));
    if (dword(0) != 0x9AC6CDD7u)
        return fail(QStringLiteral("no placeable header"));
    // The checksum is the XOR of the ten words before it, bytes 0 to 19.
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= word(2 * i);
    if (sum != word(20))
        return fail(QStringLiteral("placeable header checksum %1, not %2").arg(word(20)).arg(sum));
    // Left, top, right and bottom are signed words. QRect takes inclusive corners, so right 1000
    // becomes 999.
    c.box = QRect(QPoint(qint16(word(6)), qint16(word(8))), QPoint(qint16(word(10)) - 1, qint16(word(12)) - 1));
    c.unitsPerInch = word(14);
    const qsizetype h = 22;
    // The standard header must be type 1, 9 words long, version 0x0300.
    if (word(h) != 1 || word(h + 2) != 9 || word(h + 4) != 0x0300)
        return fail(QStringLiteral("metafile header type, size or version"));
    // The size field counts words from this header to the end, without the placeable header.
    if (qsizetype(dword(h + 6)) * 2 != file.size() - h)
        return fail(QStringLiteral("header says %1 words, the file has %2").arg(dword(h + 6)).arg((file.size() - h) / 2));
    c.objectTable = word(h + 10);
    const quint32 maxRecord = dword(h + 12);

    std::vector<bool> table(size_t(c.objectTable), false);
    quint32 largest = 0;
    qsizetype at = h + 18;
    bool eof = false;
    while (at < file.size()) {
        if (eof)
            return fail(QStringLiteral("records after the end record"));
        if (at + 6 > file.size())
            return fail(QStringLiteral("a record header cut at byte %1").arg(at));
        const quint32 words = dword(at);
        const quint16 fn = word(at + 4);
        // A record is at least 3 words, a 32-bit size and a function code, and it must end inside
        // the file.
        if (words < 3 || at + qsizetype(words) * 2 > file.size())
            return fail(QStringLiteral("record %1 at byte %2: size %3").arg(fn, 4, 16).arg(at).arg(words));
        // The largest record size is compared with the header's field once all records are read.
        largest = std::max(largest, words);
        c.functions << fn;
        const qsizetype p = at + 6;
        auto points = [&] {
            QList<QPoint> pts;
            const int n = qint16(word(p));
            for (int i = 0; i < n; ++i)
                pts << QPoint(qint16(word(p + 2 + 4 * i)), qint16(word(p + 4 + 4 * i)));
            return pts;
        };
        auto create = [&] {
            // Takes the lowest free slot, as the player assigns object indices, and tracks how
            // many are live at the peak.
            const auto slot = std::find(table.begin(), table.end(), false);
            if (slot == table.end())
                return false;
            *slot = true;
            c.largestTable = std::max(c.largestTable, int(std::count(table.begin(), table.end(), true)));
            return true;
        };
        switch (fn) {
        case 0x0000: eof = true; break;
        case 0x0324:
        case 0x0325: {
            const QList<QPoint> pts = points();
            // A count word plus two words per point after the 3-word record header: 3 points need
            // 4 + 6 = 10 words.
            if (words != quint32(4 + 2 * pts.size()))
                return fail(QStringLiteral("polyline of %1 points in %2 words").arg(pts.size()).arg(words));
            (fn == 0x0325 ? c.polylines : c.polygons) << pts;
            break;
        }
        case 0x0521: {
            const int length = qint16(word(p));
            // A length word, the bytes padded to whole words and two coordinate words after the
            // header: 5 bytes need 3 + 1 + 3 + 2 = 9 words.
            if (words != quint32(3 + 1 + (length + 1) / 2 + 2))
                return fail(QStringLiteral("text of %1 bytes in %2 words").arg(length).arg(words));
            c.texts << file.mid(p + 2, length);
            break;
        }
        case 0x02FB:
            // Byte 13 of the font parameters is the charset, after five words and the italic,
            // underline and strike-out bytes.
            c.fontCharsets << quint8(file.at(p + 13));
            if (!create())
                return fail(QStringLiteral("object table full"));
            break;
        case 0x02FA:
        case 0x02FC:
            if (!create())
                return fail(QStringLiteral("object table full"));
            break;
        case 0x012D:
        case 0x01F0: {
            const int slot = word(p);
            // Selecting or deleting needs a live slot; a delete then frees it for the next
            // creation.
            if (slot >= int(table.size()) || !table[size_t(slot)])
                return fail(QStringLiteral("object %1 used but not made").arg(slot));
            if (fn == 0x01F0)
                table[size_t(slot)] = false;
            break;
        }
        default: break;
        }
        // Record sizes are in words, so the offset advances by twice the size.
        at += qsizetype(words) * 2;
    }
    if (!eof)
        return fail(QStringLiteral("no end record"));
    // The header's largest-record field must equal the true maximum, not just bound it.
    if (largest != maxRecord)
        return fail(QStringLiteral("header says the largest record has %1 words, it has %2").arg(maxRecord).arg(largest));
    return c;
}
