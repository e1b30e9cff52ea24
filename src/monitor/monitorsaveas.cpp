/*
 * Maps file names, save-dialog filters and filter indexes to the kinds a monitor can be saved as.
 * saveFilter lists its pairs in the same order as AllKinds, or as its picture part alone. A filter
 * index and a position in kinds() therefore name the same kind, and saveFilterIndex and savePath
 * rely on that.
 */
#include "monitor/monitorsaveas.h"

#include <QStringList>

#include <array>
#include <optional>
#include <span>

namespace Monitoring {

namespace {

// Order matters: the first two are data kinds and the rest pictures, and the filter pairs follow
// this order.
constexpr std::array AllKinds = {SaveKind::Mon, SaveKind::Csv, SaveKind::Bmp, SaveKind::Jpeg,
                                 SaveKind::Wmf, SaveKind::Png, SaveKind::Svg, SaveKind::Pdf};

std::span<const SaveKind> kinds(bool picturesOnly)
{
    return picturesOnly ? std::span<const SaveKind>(AllKinds).subspan(2) : std::span<const SaveKind>(AllKinds);
}

QString extension(SaveKind k)
{
    switch (k) {
    case SaveKind::Mon: return QStringLiteral(".mon");
    case SaveKind::Csv: return QStringLiteral(".csv");
    case SaveKind::Bmp: return QStringLiteral(".bmp");
    case SaveKind::Jpeg: return QStringLiteral(".jpg");
    case SaveKind::Wmf: return QStringLiteral(".wmf");
    case SaveKind::Png: return QStringLiteral(".png");
    case SaveKind::Svg: return QStringLiteral(".svg");
    case SaveKind::Pdf: break;
    }
    return QStringLiteral(".pdf");
}

std::optional<SaveKind> kindOfName(const QString &name)
{
    // ".jpeg" is checked first because it has no entry of its own; every match ignores case.
    if (name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return SaveKind::Jpeg;
    for (SaveKind k : AllKinds)
        if (name.endsWith(extension(k), Qt::CaseInsensitive))
            return k;
    return std::nullopt;
}

// Pair i of "text|pattern|text|pattern...", or the fallback's when the
// language's filter is shorter.
QString pair(const QString &filter, const QString &fallback, int i)
{
    const QStringList parts = filter.split(u'|');
    // A filter with too few parts, an empty one included, falls back to the built-in text for that
    // pair.
    if (parts.size() >= 2 * i + 2)
        return parts.at(2 * i) + u'|' + parts.at(2 * i + 1);
    const QStringList def = fallback.split(u'|');
    return def.at(2 * i) + u'|' + def.at(2 * i + 1);
}

const QString DefaultAll = QStringLiteral(
    "Monitor Datas(*.mon)|*.mon|Monitor Datas(*.csv)|*.csv|Monitor Picture(*.bmp)|*.bmp|Monitor Picture(*.jpg)|*.jpg");
const QString DefaultPictures = QStringLiteral("Monitor Picture(*.bmp)|*.bmp");

} // namespace

QString saveFilter(const QString &allKinds, const QString &pictures, bool picturesOnly)
{
    QStringList pairs;
    if (picturesOnly)
        pairs << pair(pictures, DefaultPictures, 0) << pair(allKinds, DefaultAll, 3);
    else
        for (int i = 0; i < 4; ++i)
            pairs << pair(allKinds, DefaultAll, i);
    // The last four pairs are fixed text, not taken from the language.
    pairs << QStringLiteral("Monitor Picture (*.wmf)|*.wmf") << QStringLiteral("Monitor Picture (*.png)|*.png")
          << QStringLiteral("Monitor Picture (*.svg)|*.svg") << QStringLiteral("Monitor Picture (*.pdf)|*.pdf");
    return pairs.join(u'|');
}

int saveFilterIndex(const QString &currentName, bool picturesOnly)
{
    const std::optional<SaveKind> k = kindOfName(currentName);
    const std::span<const SaveKind> list = kinds(picturesOnly);
    for (size_t i = 0; k && i < list.size(); ++i)
        if (list[i] == *k)
            return int(i);
    // An unknown extension, or a kind missing from the listed ones, selects the first entry.
    return 0;
}

QString savePath(const QString &name, int filterIndex, bool picturesOnly)
{
    const std::optional<SaveKind> k = kindOfName(name);
    // A name that already ends in an allowed extension is kept; otherwise the selected filter's
    // extension is appended, so "run1" with index 3 becomes "run1.jpg".
    if (k && (!picturesOnly || isPicture(*k)))
        return name;
    const std::span<const SaveKind> list = kinds(picturesOnly);
    // The index is clamped to the list, so -1 gives the first entry.
    return name + extension(list[size_t(qBound(0, filterIndex, int(list.size()) - 1))]);
}

SaveKind saveKind(const QString &path)
{
    // Unknown extensions are treated as monitor data.
    return kindOfName(path).value_or(SaveKind::Mon);
}

} // namespace Monitoring
