/*
 * Builds the texts the result window and the saved file need from the report's kind and lines, and
 * writes those lines to disk. title and saveFilter look up translated texts in the "WorkingRep"
 * section, with English texts as fallbacks. save decides between an automatic name in the given
 * directory and a path chosen in the save dialog, then hands that path to writeTo.
 */
#include "transfer/resultreport.h"

#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/prompter.h"

#include <QDir>
#include <QSaveFile>

namespace {
const QString kSection = QStringLiteral("WorkingRep");
}

QString ResultReport::title(const Language &lang) const
{
    // Trip, and any value beyond the four named kinds, falls to the default branch and gets the
    // trip title.
    switch (kind) {
    case Import: return lang.text(kSection, QStringLiteral("FormIm"), QStringLiteral("Import Result"));
    case Export: return lang.text(kSection, QStringLiteral("FormEx"), QStringLiteral("Export Result"));
    case Compare: return lang.text(kSection, QStringLiteral("FormComp"), QStringLiteral("Comparison Result"));
    case Info: return lang.text(kSection, QStringLiteral("FormInfo"), QStringLiteral("Inverter Infomation"));
    default: return lang.text(kSection, QStringLiteral("FormTrip"), QStringLiteral("Trip Information"));
    }
}

QString ResultReport::saveFilter(const Language &lang) const
{
    // Only the inverter information has its own filter text; every transfer kind shares the
    // communication-result filter.
    if (kind == Info)
        return lang.text(kSection, QStringLiteral("SaveFile2"),
                             QStringLiteral("Inverter Infomation (*.txt)|*.txt"));
    return lang.text(kSection, QStringLiteral("SaveFile1"), QStringLiteral("Communication Result (*.txt)|*.txt"));
}

QString ResultReport::autoSaveName(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("%1d%2h%3m%4s.txt").arg(d.day()).arg(t.hour()).arg(t.minute()).arg(t.second());
}

bool ResultReport::writeTo(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file, and commit replaces the target only if every step
    // succeeded, so a failed save leaves any existing file as it was.
    QSaveFile file(path);
    QByteArray bytes;
    // Each line is encoded as UTF-8 and ends with '\n', the last line included.
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString ResultReport::save(const EnvironmentOptions &options, const Language &lang, Prompter &prompter,
                                   const QString &dir, const QDateTime &now, QString *error) const
{
    QString path;
    // The automatic name is used only when both conditions hold; the inverter information always
    // goes through the dialog.
    if (options.active(EnvironmentOptions::Check::SaveResult) && kind != Info) {
        path = QDir(dir).filePath(autoSaveName(now));
    } else {
        Prompter::FileRequest request;
        request.title = lang.text(QStringLiteral("Main"), QStringLiteral("Menu14"), QStringLiteral("Save As"));
        request.directory = dir;
        request.filter = saveFilter(lang);
        path = prompter.saveFile(request).path;
        // A cancelled dialog returns an empty path and leaves error untouched, so callers can tell
        // a cancel from a failed write.
        if (path.isEmpty())
            return QString();
        // ".txt" is added only when the chosen name has no suffix: "result" becomes "result.txt",
        // while "result.log" stays as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
    }
    if (!writeTo(path, error))
        return QString();
    return path;
}
