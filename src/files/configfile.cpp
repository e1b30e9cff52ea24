/*
 * Writes and reads the drive configuration file described in configfile.h. toBytes walks ten
 * blocks of a hundred numbers in each of the three groups, looks each number up in the store and
 * writes only the blocks that hold at least one entry. It then appends a CRC line computed over
 * every byte before it. parse works from the text lines: it gathers entries from each Data line,
 * checks the special entries 0998, 0999 and 0099, and reads the identification numbers from the
 * line after DeviceCompatibilityData.
 */
#include "files/configfile.h"

#include "model/parameterstore.h"

#include <array>
#include <cctype>

namespace ConfigFile {

namespace {

// Indexed by group 0..2: group 0 numbers begin with the digit 0.
constexpr std::array<char, 3> kGroupLetter = {'0', 'A', 'C'};

// Builds the table for a right-shifting byte-wise CRC: each entry is its byte value after eight
// shift-and-XOR steps.
std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        quint16 c = quint16(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? quint16((c >> 1) ^ 0x8408) : quint16(c >> 1);
        t[i] = c;
    }
    return t;
}

QString hex4(qint64 v, bool upper)
{
    // Masked to 16 bits: 0x6E gives "006e", and -1 gives "ffff".
    const QString s = QStringLiteral("%1").arg(quint64(v) & 0xFFFF, 4, 16, QLatin1Char('0'));
    return upper ? s.toUpper() : s;
}

// The store's name of a number in a group and how the file writes it.
QString storeNumber(int group, int n)
{
    const QString digits = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    // Group 1, number 5 gives "A005".
    return QLatin1Char(kGroupLetter[group]) + digits;
}

QString fileNumber(int group, int n)
{
    // Group 0 stays "0005"; the other groups are lower-cased, so "A005" is written "a005".
    return group == 0 ? storeNumber(group, n) : storeNumber(group, n).toLower();
}

bool isHex(QStringView s)
{
    for (const QChar ch : s)
        if (!isxdigit(ch.unicode() < 128 ? ch.unicode() : 'x'))
            return false;
    return !s.isEmpty();
}

int hexField(const QString &line, int from, int length)
{
    const QStringView piece = QStringView(line).mid(from, length);
    // Gives -1 when the line is too short or the piece is not hex: "FB070021" from 4, length 4,
    // reads "0021", which is 33.
    return piece.size() == length && isHex(piece) ? piece.toInt(nullptr, 16) : -1;
}

bool isEntryNumber(QStringView n)
{
    // The first character is a group letter in either case; the other three must be decimal, so
    // "B001" and "A0x1" are rejected.
    if (n.size() != 4 || !QStringLiteral("0123456789AaCc").contains(n.at(0)))
        return false;
    for (int i = 1; i < 4; ++i)
        if (n.at(i) < u'0' || n.at(i) > u'9')
            return false;
    return true;
}

} // namespace

quint16 crc16(QByteArrayView data)
{
    static const std::array<quint16, 256> table = makeTable();
    quint16 crc = 0xFFFF;
    for (const char ch : data)
        crc = quint16((crc >> 8) ^ table[(crc ^ quint8(ch)) & 0xFF]);
    return crc;
}

QByteArray toBytes(const ParameterStore &store, const Identity &id, QStringList *leftOut)
{
    QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<n1:SystemConfigurationFile SystemCfgTransferMode=\"MVN\">"),
        QStringLiteral("<SystemConfigurationFilecomment>"),
        QStringLiteral("Created By DXK740R"),
        QStringLiteral("</SystemConfigurationFilecomment>"),
        QStringLiteral("<Device DeviceSlot=\"0\" DeviceID=\"") + id.deviceId + QStringLiteral("\">"),
        QStringLiteral("<DeviceCompatibilityData>"),
        QStringLiteral("FB07") + hex4(id.typeCode, true) + QStringLiteral("FB05") + hex4(id.formCode, true)
            + QStringLiteral("FB72") + hex4(id.fb72, true) + QStringLiteral("FE08") + hex4(id.cpuNumber, true),
        QStringLiteral("</DeviceCompatibilityData>"),
        QStringLiteral("<ConfigurationSlot ConfigurationSlotID=\"0\">"),
    };
    for (int group = 0; group < 3; ++group) {
        for (int block = 0; block < 10; ++block) {
            QString data;
            int entries = 0;
            // Block b covers numbers b*100 to b*100+99.
            for (int n = block * 100; n < block * 100 + 100; ++n) {
                const QString number = storeNumber(group, n);
                const int i = store.indexOfComNo(number);
                if (i < 0)
                    continue;
                bool ok = false;
                const qint64 v = store.val(i, Val::Value).toLongLong(&ok);
                // A value that does not convert to an integer is skipped and not listed in
                // leftOut.
                if (!ok)
                    continue;
                if (v < 0 || v > 0xFFFF) {
                    if (leftOut)
                        *leftOut << QStringLiteral("%1 (%2)").arg(number).arg(v);
                    continue;
                }
                data += fileNumber(group, n) + hex4(v, false);
                ++entries;
            }
            if (entries == 0)
                continue;
            // Block 10 is "16": the block number is read back as hexadecimal.
            const int blockId = QString::number(block + 1).toInt(nullptr, 16);
            // DataSize is eight characters per entry: two entries give 16. Blocks 0..8 get ids
            // 1..9, and block 9 gets 16.
            lines << QStringLiteral("<CfgFile DataSize=\"%1\" CfgFileID=\"0.0.%2.%3\">")
                         .arg(8 * entries)
                         .arg(group)
                         .arg(blockId)
                  << QStringLiteral("<Data>") << data + QStringLiteral("</Data>") << QStringLiteral("</CfgFile>");
        }
    }
    lines << QStringLiteral("</ConfigurationSlot>") << QStringLiteral("</Device>")
          << QStringLiteral("</n1:SystemConfigurationFile>");
    QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    // The CRC covers the UTF-8 bytes of all lines, including the last newline, and is written as
    // four upper-case hex digits: 0x1A gives "001A".
    bytes += "<!--ChecksumData::" + QByteArray::number(crc16(bytes), 16).toUpper().rightJustified(4, '0') + "-->\n";
    return bytes;
}

Contents parse(const QStringList &lines)
{
    Contents c;
    auto trimmedAt = [&](qsizetype n) { return lines.at(n).trimmed(); };
    qsizetype at = 0;
    while (at < lines.size() && trimmedAt(at) != QLatin1String("<Data>"))
        ++at;
    c.hasData = at < lines.size();
    // Steps four lines at a time, the span toBytes writes per block, and stops at the first line
    // at that stride without "<Data>".
    for (; at + 1 < lines.size() && lines.at(at).contains(QLatin1String("<Data>")); at += 4) {
        const QString data = lines.at(at + 1).trimmed();
        // Eight characters per entry; a piece that is not a number and four
        // hex digits is skipped, so one bad entry costs only itself.
        for (qsizetype p = 0; p + 4 <= data.size(); p += 8) {
            const QStringView number = QStringView(data).mid(p, 4);
            // The closing tag ends the line's entries.
            if (number.contains(u'<'))
                break;
            const QStringView value = QStringView(data).mid(p + 4, 4);
            if (value.size() != 4 || !isHex(value) || !isEntryNumber(number))
                continue;
            // The number is upper-cased to the store's form, so "a001" becomes "A001".
            c.entries.append({number.toString().toUpper(), value.toLongLong(nullptr, 16)});
        }
    }
    for (const Entry &e : std::as_const(c.entries)) {
        if (e.number == QLatin1String("0998") && e.value != 1)
            c.bad0998 = true;
        if (e.number == QLatin1String("0999") && e.value != 2)
            c.bad0999 = true;
        if (e.number == QLatin1String("0099"))
            c.identValue = e.value;
    }
    // The identification text follows its opening tag (line 8 of a file we write).
    qsizetype idLine = 7;
    // Without the tag, the default index 7 stays. lines.value gives an empty string past the end,
    // which makes all three fields -1.
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        if (trimmedAt(n) == QLatin1String("<DeviceCompatibilityData>")) {
            idLine = n + 1;
            break;
        }
    }
    const QString id = lines.value(idLine).trimmed();
    // The offsets read the four digits after the 1st, 2nd and 4th labels of the layout toBytes
    // writes; the FB72 field at 20 is not read.
    c.typeCode = hexField(id, 4, 4);
    c.formCode = hexField(id, 12, 4);
    c.cpuNumber = hexField(id, 28, 4);
    return c;
}

} // namespace ConfigFile
