/*
 * Reads the memory load from /proc/meminfo text and lists the data folders that follow the
 * type(CPU version) naming.
 */
#include "base/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace SystemInfo {

std::optional<int> memoryLoad(const QByteArray &meminfo)
{
    auto field = [&](const char *name) -> std::optional<qint64> {
        // MultilineOption lets ^ match the start of any line, so "MemTotal:" is found wherever it
        // sits.
        const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+)").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(meminfo));
        if (!m.hasMatch())
            return std::nullopt;
        return m.captured(1).toLongLong();
    };
    const std::optional<qint64> total = field("MemTotal");
    const std::optional<qint64> available = field("MemAvailable");
    // A missing field, a zero total or more available than total would give a meaningless
    // percentage, so these give nullopt.
    if (!total || !available || *total <= 0 || *available > *total)
        return std::nullopt;
    // Rounds to the nearest percent: total 3 and available 1 give (200 + 1) / 3 = 67.
    return int((100 * (*total - *available) + *total / 2) / *total);
}

std::optional<int> memoryLoad()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return memoryLoad(f.read(8192));
}

QStringList dataFolders(const QString &dataFolder)
{
    // A data folder is named type(CPU version) and holds the information file.
    QStringList found;
    // Needs at least one character before and inside the brackets: "QRA1(V030)" matches, "QRA1"
    // does not.
    const QRegularExpression name(QStringLiteral("^.+\\(.+\\)$"));
    // Entries come sorted by name; a matching folder without an Info.ini is skipped.
    for (const QString &d : QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (name.match(d).hasMatch() && QFileInfo::exists(QDir(dataFolder).filePath(d + QStringLiteral("/Info.ini"))))
            found << d;
    return found;
}

} // namespace SystemInfo
