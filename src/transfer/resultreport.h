#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class EnvironmentOptions;
class Language;
class Prompter;

// The report a transfer run (or the inverter information) writes, without
// its window: the visible report, the comparison's second list of
// communication errors, the run kind that picks title and file filter, and
// saving it as a text file, automatically named or through a dialog.
class ResultReport
{
public:
    // The run kind shared by the runs and the result window.
    enum Kind { Import = 0, Export = 1, Compare = 2, Info = 3, Trip = 4 };

    explicit ResultReport(Kind runKind = Import) : kind(runKind) {}

    Kind kind;
    QStringList lines;
    QStringList errorLines;

    QString text() const { return lines.join(u'\n'); }

    QString title(const Language &language) const;
    QString saveFilter(const Language &language) const;
    // "8d14h5m9s.txt": day, hour, minute and second without leading zeros.
    static QString autoSaveName(const QDateTime &when);

    // Save: automatically into dir when the option "Save Comm./Comp.
    // Result" is active and the kind is not the inverter information,
    // else through the save dialog starting in dir. The path written, or
    // empty when the user cancelled; error tells a failed write.
    QString save(const EnvironmentOptions &options, const Language &language, Prompter &prompter,
                         const QString &dir, const QDateTime &now, QString *error = nullptr) const;
    // One line per report line.
    bool writeTo(const QString &path, QString *error = nullptr) const;
};
