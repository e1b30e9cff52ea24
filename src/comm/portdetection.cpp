/*
 * Lists candidate serial ports once each, keyed by the device a path resolves to. The by-id links
 * come first, then the ports Qt reports sorted by path, then whatever the extra patterns expand
 * to. Because the first path for a device wins, an adapter appears under its by-id name rather
 * than its tty name.
 */
#include "comm/portdetection.h"

#include "comm/portentry.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace PortDetection {

QStringList expand(const QString &pattern)
{
    // A serial device server is listed as it is written.
    if (PortEntry::isNetwork(pattern))
        return {pattern.trimmed()};
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    // Without a wildcard the path is listed only if it exists, made absolute.
    if (!name.contains(u'*') && !name.contains(u'?') && !name.contains(u'[')) {
        return info.exists() ? QStringList{info.absoluteFilePath()} : QStringList{};
    }
    const QDir dir = info.dir();
    QStringList out;
    // Only the file-name part is matched as a glob; the directory part is taken literally.
    for (const QString &entry : dir.entryList({name}, QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                              QDir::Name))
        out << dir.absoluteFilePath(entry);
    return out;
}

QStringList detect(const QStringList &extraPatterns)
{
    QStringList ports;
    QStringList canonical;
    auto add = [&](const QString &path) {
        const QString real = QFileInfo(path).canonicalFilePath();
        // A path that does not resolve, such as a network entry, is keyed as written.
        const QString key = real.isEmpty() ? path : real;
        if (canonical.contains(key))
            return;
        canonical << key;
        ports << path;
    };
    // Stable names first, so an adapter keeps its name when plugged elsewhere.
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QString &link : byId.entryList(QDir::System | QDir::Files, QDir::Name))
        add(byId.absoluteFilePath(link));
    QStringList system;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        system << info.systemLocation();
    system.sort();
    for (const QString &path : std::as_const(system))
        add(path);
    for (const QString &pattern : extraPatterns)
        for (const QString &path : expand(pattern))
            add(path);
    return ports;
}

} // namespace PortDetection
