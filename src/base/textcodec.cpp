#include "base/textcodec.h"

#include <QSaveFile>

#include <QFile>
#include <QStringDecoder>

QString decodeText(const QByteArray &bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return s;
}

bool readTextLines(const QString &path, QStringList *lines, int maxLines, int maxLineBytes)
{
    lines->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray line;
    line.reserve(256);
    char buf[65536];
    bool overflow = false;
    bool first = true;
    bool pendingCr = false;
    auto flush = [&]() {
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        first = false;
        lines->append(decodeText(line));
        line.clear();
        overflow = false;
    };
    while (lines->size() < maxLines) {
        const qint64 n = file.read(buf, sizeof buf);
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n && lines->size() < maxLines; ++i) {
            const char c = buf[i];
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
            if (overflow)
                continue;
            if (line.size() >= maxLineBytes) {
                overflow = true;
                continue;
            }
            line.append(c);
        }
    }
    if (lines->size() < maxLines && (!line.isEmpty() || overflow))
        flush();
    return true;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
