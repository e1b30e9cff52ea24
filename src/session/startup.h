#pragma once

#include "model/parameterloader.h"

#include <QString>

#include <functional>

class AppState;
class CommSetup;
class TypeSelection;
class Language;
class Prompter;
class ParameterStore;

// Brings the run up to the point where the main window can show the table:
// fixes the directories, settles the language and the inverter, loads the
// Language Buffer and the parameter store. Every failure sets the abort flag
// after the user has seen why.
class Startup
{
public:
    // comm: the line the type selection may ask the drive on, or null.
    Startup(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
            CommSetup *comm = nullptr);

    // Shows the type selection to the user (the desktop program's window),
    // which runs TypeSelection::build itself; without it the
    // preselection stands.
    std::function<void(TypeSelection &)> showTypeWindow;

    // The base directory: the working directory when it holds the program's
    // data or settings (as when started from the program folder), else the
    // folder of the program file, so a launcher that starts the program
    // elsewhere still finds dat/ and lng/. An installed program keeps its
    // data in <prefix>/share/dxk740r beside <prefix>/bin.
    static QString chooseBaseDir(const QString &workingDir, const QString &programDir);

    // A settings file without the language "Japanese" gains "Japanese" and
    // "English", both without decimal comma.
    void ensureLanguageKeys();

    // Directories, inverter choice, Language Buffer and the three loads.
    // newCommand: the New command, which keeps the language and the folders
    // of the run.
    // Returns false when the abort flag is set.
    bool selectInverterAndLoad(bool newCommand = false);

    // A parameter file named on the command line replaces the type
    // selection: its inverter and language become the choice, the store is
    // loaded and the file's values applied. Returns false when the abort
    // flag is set; opened is false when the values could not all be applied
    // (the caption then stays and Save stays disabled).
    bool openOnCommandLine(const QString &path, bool *opened);
    QString openedCaption() const { return m_openedCaption; }

    // "DXK740R <type><form> (CPU Ver.<cpu>)"
    QString caption() const;

    // Shutdown: the last directories go back to the settings file.
    void saveDirectories();

private:
    bool chooseInverter(bool newCommand);
    void readDirectories();

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    CommSetup *m_comm;
    QString m_openedCaption;
};
