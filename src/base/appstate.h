#pragma once

#include "base/settings.h"

#include <QString>
#include <QStringList>

// The inverter the user works on: names and list positions from the type
// selection, and the codes the drive reports, kept for the connected-drive
// check.
struct InverterChoice
{
    QString language;     // language name, e.g. "English"
    QString lang3;        // its first three characters, e.g. "Eng"
    int languageNo = 0;
    bool decimalComma = false;

    QString typeName;
    QString formName;
    QString cpuCode;      // "V030"
    int typeNo = 999;
    int formNo = 999;
    int cpuNo = 999;
    int typeCode = 0;
    int formCode = 0;
    int cpuNumber = 0;
};

// Paths, flags and the current choice of the run. One object, created at
// start and passed to whatever needs it, instead of process-wide globals.
class AppState
{
public:
    static constexpr const char *ProgramName = "DXK740R";

    // Fixes the base directory and everything that hangs on it, and reads
    // the settings file there. A base the user cannot write to (an
    // installed program) keeps the drive data and texts, while the settings
    // file and the user's own files go to $XDG_CONFIG_HOME/DXK740R and
    // $XDG_DATA_HOME/DXK740R; the settings start as a copy of the base's.
    void setBaseDir(const QString &dir);
    // Data directory, information, language and help files of the choice.
    // commandLine: a file opened from the command line always uses "dat".
    void setInverterPaths(bool commandLine = false);
    // The data folder below the base directory (option "DF", default "\dat").
    QString dataFolder() const;

    QStringList languageList() const;
    // Makes the language at position no the language of the run.
    void selectLanguage(int no);

    QString baseDir;
    QString userDir; // where the user's files go by default: baseDir when writable
    QString langDir;
    QString helpDir; // the program help, one folder per language code ("help/en")
    QString settingsFile;
    QString catalogueFile;
    QString dataDir;
    QString infoFile;
    QString langFile;
    QString programHelpFile;
    QString paraHelpFile;

    QString saveDir;
    QString loadDir;
    QString monDir;
    QString saveFileName;
    QString loadFileName;
    QString monFileName;

    // The printer chosen in Printer Setup: empty for the system's default;
    // printToPdf chooses a PDF file instead of any printer.
    QString printerName;
    bool printToPdf = false;

    bool abort = false;   // start-up cannot go on
    bool running = false; // a monitor run is on the line

    InverterChoice choice;
    Settings settings;
};

// Joins a directory and a name written with either separator ("\dat").
QString joinPath(const QString &dir, const QString &name);
