/*
 * Locates the help page for a parameter. The configured help path has its extension swapped to
 * .hlp or .chm to suit the WinHelp option. A plain file of that name is returned as is, and a
 * folder of that name yields a topic path inside it.
 */
#include "table/parameterhelp.h"

#include <QFileInfo>

QString ParameterHelp::helpFileFor(const QString &helpFile, bool winHelp)
{
    if (helpFile.isEmpty())
        return QString();
    const qsizetype dot = helpFile.lastIndexOf(u'.');
    const qsizetype slash = helpFile.lastIndexOf(u'/');
    // The extension is cut only when the last dot comes after the last slash. "dat/a.b/help" keeps
    // its stem and becomes "dat/a.b/help.chm".
    const QString stem = dot > slash ? helpFile.left(dot) : helpFile;
    return stem + (winHelp ? QStringLiteral(".hlp") : QStringLiteral(".chm"));
}

ParameterHelp::Target ParameterHelp::locate(const QString &helpFile, bool winHelp, const QString &title,
                                            const QString &comNo)
{
    const QString file = helpFileFor(helpFile, winHelp);
    const QFileInfo info(file);
    // A missing file or folder gives the None kind with an empty path.
    if (file.isEmpty() || !info.exists())
        return {};
    if (!info.isDir())
        return {Kind::File, info.absoluteFilePath()};
    // A topic that does not exist is still the viewer's to report.
    const QString topic = winHelp ? comNo + QStringLiteral(".htm")
                                  : QStringLiteral("html/") + title.trimmed().toLower() + QStringLiteral(".htm");
    return {Kind::Topic, info.absoluteFilePath() + u'/' + topic};
}
