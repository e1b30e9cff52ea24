/*
 * Converts between QString and bytes, trying UTF-8 first and falling back on a language's code
 * page. Windows-1252 is mapped by hand through the 32-entry table, and Shift-JIS goes through Qt's
 * converters. readTextLines splits a file into byte lines first and then decodes all of them the
 * same way. writeWholeFile replaces a file through QSaveFile.
 */
#include "base/textcodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

const char *const kShiftJis = "Shift_JIS";

// Windows-1252 differs from Latin-1 in 0x80-0x9F only. Its five unassigned
// bytes map to the C1 controls, as Windows itself reads them, so nothing is
// lost on the way back.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString decode1252(QByteArrayView bytes)
{
    // Each byte maps to one UTF-16 unit, so the string has exactly one character per byte.
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes below 0x80 and from 0xA0 up keep their value as the code point; 0x80..0x9F are
        // looked up at index b - 0x80.
        s[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t(b));
    }
    return s;
}

bool encode1252(const QString &text, QByteArray *out)
{
    // One byte per UTF-16 unit; a character outside both ranges and the table, surrogates
    // included, ends the loop with false.
    out->resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        int b = -1;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            b = u;
        // A character found at table index k encodes as byte 0x80 + k.
        for (size_t k = 0; b < 0 && k < kHigh1252.size(); ++k)
            if (kHigh1252[k] == u)
                b = int(0x80 + k);
        if (b < 0)
            return false;
        (*out)[i] = char(b);
    }
    return true;
}

bool encodeShiftJis(const QString &text, QByteArray *out)
{
    QStringEncoder encoder(kShiftJis);
    *out = encoder.encode(text);
    if (encoder.hasError())
        return false;
    // A character without a place in the code page may come out as a
    // substitute without an error; only an exact way back counts.
    QStringDecoder decoder(kShiftJis);
    // Encoding must decode back to the same text, or the code page is treated as unable to hold
    // it.
    return QString(decoder.decode(*out)) == text;
}

QString decodeCodePage(const QByteArray &bytes, CodePage page)
{
    if (page == CodePage::ShiftJis) {
        QStringDecoder sjis(kShiftJis);
        return sjis.decode(bytes);
    }
    return decode1252(bytes);
}

} // namespace

CodePage codePageOf(const QString &language)
{
    // The prefix test is case-insensitive, so "japanese" and "JAPAN" both select Shift-JIS.
    return language.startsWith(QLatin1String("Jap"), Qt::CaseInsensitive) ? CodePage::ShiftJis
                                                                          : CodePage::Windows1252;
}

bool isUtf8(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return true;
    // The stateless decoder counts an incomplete sequence at the end as an error instead of
    // keeping it for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    return !utf8.hasError();
}

QString decodeText(const QByteArray &bytes, CodePage page)
{
    // ASCII reads the same in Latin-1 and UTF-8, so the faster conversion is used.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = utf8.decode(bytes);
    return utf8.hasError() ? decodeCodePage(bytes, page) : s;
}

bool encodeInCodePage(const QString &text, CodePage page, QByteArray *out)
{
    return page == CodePage::ShiftJis ? encodeShiftJis(text, out) : encode1252(text, out);
}

QByteArray encodeText(const QString &text, CodePage page)
{
    QByteArray out;
    if (encodeInCodePage(text, page, &out))
        return out;
    // When any character fails, UTF-8 with a byte-order mark is written so a reader can tell the
    // encoding.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool readTextLines(const QString &path, QStringList *lines, int maxLines, int maxLineBytes, CodePage page)
{
    lines->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> raw;
    QByteArray line;
    line.reserve(256);
    char buf[65536];
    bool overflow = false;
    bool pendingCr = false;
    auto flush = [&]() {
        raw.append(line);
        line.clear();
        overflow = false;
    };
    // Reading stops once maxLines lines are collected; the rest of the file is never read.
    while (raw.size() < maxLines) {
        const qint64 n = file.read(buf, sizeof buf);
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n && raw.size() < maxLines; ++i) {
            const char c = buf[i];
            // pendingCr lives outside the read loop, so a CR LF split across two reads still ends
            // one line. For example, "a\r\nb" gives "a", "b", while "a\r\rb" gives "a", "", "b".
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\n' || c == '\r') {
                pendingCr = c == '\r';
                flush();
                continue;
            }
            // After maxLineBytes bytes, the rest of the line is dropped until its line end; flush
            // resets the flag.
            if (overflow)
                continue;
            if (line.size() >= maxLineBytes) {
                overflow = true;
                continue;
            }
            line.append(c);
        }
    }
    // Adds a last line that has no line end. "a\n" gives one line, because an empty final line is
    // not added unless it overflowed.
    if (raw.size() < maxLines && (!line.isEmpty() || overflow))
        flush();
    bool utf8 = false;
    // A byte-order mark on the first line decides UTF-8 for the whole file.
    if (!raw.isEmpty() && raw.first().startsWith("\xEF\xBB\xBF")) {
        raw.first().remove(0, 3);
        utf8 = true;
    }
    // Otherwise UTF-8 is used only when every line is valid, and a single invalid line sends all
    // lines through the code page.
    if (!utf8) {
        utf8 = true;
        for (const QByteArray &l : std::as_const(raw))
            utf8 = utf8 && isUtf8(l);
    }
    lines->reserve(raw.size());
    for (const QByteArray &l : std::as_const(raw))
        lines->append(utf8 ? QString::fromUtf8(l) : decodeCodePage(l, page));
    return true;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and commit() renames it over the target; on any failure
    // the error text comes from the same object.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
