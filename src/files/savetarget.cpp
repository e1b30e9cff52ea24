/*
 * Maps a file name's extension, compared without regard to case, to the filter Save As offers
 * first, the extension added to a bare name and the writer used; a name with none of the three
 * known extensions falls back to the parameter kind.
 */
#include "files/savetarget.h"

namespace SaveTarget {

namespace {
bool endsWith(const QString &name, const char *ext)
{
    return name.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}
} // namespace

Filter filterFor(const QString &currentName)
{
    if (endsWith(currentName, ".csv"))
        return CsvFilter;
    if (endsWith(currentName, ".cfg"))
        return ConfigurationFilter;
    return ParameterFilter;
}

QString withExtension(const QString &name, Filter chosen)
{
    // A name that already has any known extension keeps it whatever filter was chosen, so "a.csv"
    // with ParameterFilter stays "a.csv".
    if (endsWith(name, ".dxk") || endsWith(name, ".csv") || endsWith(name, ".cfg"))
        return name;
    switch (chosen) {
    case CsvFilter: return name + QStringLiteral(".csv");
    case ConfigurationFilter: return name + QStringLiteral(".cfg");
    case ParameterFilter: break;
    }
    return name + QStringLiteral(".dxk");
}

Writer writerFor(const QString &path)
{
    if (endsWith(path, ".csv"))
        return Writer::Csv;
    if (endsWith(path, ".cfg"))
        return Writer::Configuration;
    return Writer::Parameter;
}

} // namespace SaveTarget
