/*
 * Drives start-up and the New command: choosing the base directory, seeding the language keys in
 * the settings, letting the user pick an inverter, and loading that inverter's parameter set into
 * the store. SelectInverterAndLoad restores the save, load and monitor folders from the settings.
 * It then repeats selection and loading until a load succeeds or cannot go on. saveDirectories
 * writes those folders back.
 */
#include "startup.h"

#include "appstate.h"
#include "language.h"
#include "prompter.h"
#include "model/typeselection.h"
#include "model/parameterstore.h"

#include <QDir>
#include <QFileInfo>

Startup::Startup(AppState &state, Language &language, Prompter &prompter, ParameterStore &store, CommSetup *comm)
    : m_state(state), m_lang(language), m_prompter(prompter), m_store(store), m_comm(comm)
{
}

// The working directory wins when it holds a "lng" or "dat" entry or the program's settings file;
// otherwise the program's own directory is used.
QString Startup::chooseBaseDir(const QString &workingDir, const QString &programDir)
{
    const QDir wd(workingDir);
    if (wd.exists(QStringLiteral("lng")) || wd.exists(QStringLiteral("dat"))
        || wd.exists(QLatin1String(AppState::ProgramName) + QStringLiteral(".ini")))
        return wd.absolutePath();
    return QDir(programDir).absolutePath();
}

void Startup::ensureLanguageKeys()
{
    const QString section = QStringLiteral("Language");
    // Both keys are written, each as 0, only when Japanese is absent; an existing Japanese key
    // leaves the section alone even if English is missing.
    if (m_state.settings.hasKey(section, QStringLiteral("Japanese")))
        return;
    m_state.settings.writeInteger(section, QStringLiteral("Japanese"), 0);
    m_state.settings.writeInteger(section, QStringLiteral("English"), 0);
}

bool Startup::chooseInverter(bool newCommand)
{
    TypeSelection selection(m_state, m_lang, m_prompter, m_comm);
    // The language choice is offered at start-up but not for the New command.
    selection.languageEnabled = !newCommand;
    if (showTypeWindow) {
        // The window builds the selection once it is on screen.
        showTypeWindow(selection);
        // With a type window, a set abort flag means the selection was given up; without one,
        // FormCreate runs the selection itself, and FormClose follows only on success.
        if (m_state.abort)
            return false;
    } else if (!selection.FormCreate()) {
        return false;
    }
    selection.FormClose();
    return true;
}

bool Startup::SelectInverterAndLoad(bool newCommand)
{
    const Settings &set = m_state.settings;
    // Each folder falls back to the base directory when the settings hold none, and the file names
    // are cleared so no earlier file carries over.
    m_state.saveDir = set.readString(QStringLiteral("File"), QStringLiteral("SavePath"), m_state.baseDir);
    m_state.loadDir = set.readString(QStringLiteral("File"), QStringLiteral("LoadPath"), m_state.baseDir);
    m_state.monDir = set.readString(QStringLiteral("Monitor"), QStringLiteral("MonPath"), m_state.baseDir);
    m_state.saveFileName.clear();
    m_state.loadFileName.clear();
    m_state.monFileName.clear();

    for (;;) {
        if (!chooseInverter(newCommand))
            return false;

        // Blind and comment state of the previous set is reset before every load attempt,
        // including a repeated one.
        m_store.BlindActive = 0;
        m_store.BlindCount = 0;
        m_store.hasComment = false;
        m_store.comment.clear();

        // The language buffer is loaded once and reused on later rounds.
        if (!m_lang.hasBuffer() && !m_lang.loadBuffer(m_state, m_prompter))
            return false;

        ParameterLoader loader(m_state, m_lang, m_prompter, m_store);
        const ParameterLoader::Result r = loader.loadAll();
        if (r == ParameterLoader::Result::Ok)
            break;
        if (r == ParameterLoader::Result::Reselect && showTypeWindow)
            continue; // the type window opens again for another inverter
        if (r == ParameterLoader::Result::Reselect) {
            // Without a window there is no other inverter to offer.
            m_prompter.message(m_lang.caption(), m_lang.Message(86), Prompter::Icon::Warning, Prompter::Buttons::Ok);
            m_state.abort = true;
        }
        // Any other result, and Reselect without a window, ends start-up with false.
        return false;
    }
    m_store.shownLimit = m_store.displayLimit;
    return true;
}

QString Startup::caption() const
{
    const InverterChoice &c = m_state.choice;
    // E.g. type "QRT1", form "-2004" and CPU "V010" give "DXK740R QRT1-2004 (CPU Ver.V010)".
    return QLatin1String(AppState::ProgramName) + u' ' + c.typeName + c.formName + QStringLiteral(" (CPU Ver.")
           + c.cpuCode + u')';
}

void Startup::saveDirectories()
{
    Settings &s = m_state.settings;
    s.writeString(QStringLiteral("File"), QStringLiteral("SavePath"), m_state.saveDir);
    s.writeString(QStringLiteral("File"), QStringLiteral("LoadPath"), m_state.loadDir);
    s.writeString(QStringLiteral("Monitor"), QStringLiteral("MonPath"), m_state.monDir);
}
