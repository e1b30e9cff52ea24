/*
 * Carries a run from start to a loaded parameter store. It picks the base directory, reads and
 * writes the folder settings, lets the type selection fix the inverter, loads the language buffer
 * and runs the parameter loader. A parameter file given on the command line takes the place of the
 * type selection: its header lines set the language and inverter before the same loads, and then
 * its values are applied. Failures the user is told about set AppState::abort, and a loader
 * Reselect goes back to the type window when there is one.
 */
#include "session/startup.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"
#include "base/inifile.h"
#include "base/textcodec.h"
#include "files/parameterfile.h"
#include "session/typeselection.h"
#include "model/parameterstore.h"

#include <QDir>
#include <QFileInfo>

Startup::Startup(AppState &state, Language &language, Prompter &prompter, ParameterStore &store, CommSetup *comm)
    : m_state(state), m_lang(language), m_prompter(prompter), m_store(store), m_comm(comm)
{
}

QString Startup::chooseBaseDir(const QString &workingDir, const QString &programDir)
{
    // Any one of the lng or dat folders, or the settings file named after the program, marks a
    // data directory.
    const auto holdsData = [](const QDir &d) {
        return d.exists(QStringLiteral("lng")) || d.exists(QStringLiteral("dat"))
               || d.exists(QLatin1String(AppState::ProgramName) + QStringLiteral(".ini"));
    };
    const QDir wd(workingDir);
    if (holdsData(wd))
        return wd.absolutePath();
    const QDir pd(programDir);
    const QDir installed(pd.absoluteFilePath(QStringLiteral("../share/dxk740r")));
    // The share folder is taken only when the program folder itself holds no data, so a build run
    // from its own folder keeps using that folder; with neither, the program folder is returned.
    if (!holdsData(pd) && holdsData(installed))
        return QDir::cleanPath(installed.absolutePath());
    return pd.absolutePath();
}

void Startup::ensureLanguageKeys()
{
    const QString section = QStringLiteral("Language");
    // The presence of the Japanese key alone decides, and the English key is written with 0 even
    // if it is already there.
    if (m_state.settings.hasKey(section, QStringLiteral("Japanese")))
        return;
    m_state.settings.writeInteger(section, QStringLiteral("Japanese"), 0);
    m_state.settings.writeInteger(section, QStringLiteral("English"), 0);
}

bool Startup::chooseInverter(bool newCommand)
{
    TypeSelection selection(m_state, m_lang, m_prompter, m_comm);
    selection.languageEnabled = !newCommand;
    // With a window, a cancel by the user shows only as the abort flag; without one, a failing
    // build ends the choice and confirm is skipped.
    if (showTypeWindow) {
        // The window builds the selection once it is on screen.
        showTypeWindow(selection);
        if (m_state.abort)
            return false;
    } else if (!selection.build()) {
        return false;
    }
    selection.confirm();
    return true;
}

bool Startup::selectInverterAndLoad(bool newCommand)
{
    // The settings file holds the folders of the last exit; New keeps those
    // of this run.
    if (!newCommand)
        readDirectories();
    m_state.saveFileName.clear();
    m_state.loadFileName.clear();
    m_state.monFileName.clear();

    for (;;) {
        if (!chooseInverter(newCommand))
            return false;

        // The blind and comment state of the previous set is cleared before each load attempt, so
        // a reselect starts from nothing.
        m_store.blindActive = 0;
        m_store.blindCount = 0;
        m_store.hasComment = false;
        m_store.comment.clear();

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
            m_prompter.message(m_lang.caption(), m_lang.message(86), Prompter::Icon::Warning, Prompter::Buttons::Ok);
            m_state.abort = true;
        }
        return false;
    }
    m_store.shownLimit = m_store.displayLimit;
    return true;
}

bool Startup::openOnCommandLine(const QString &path, bool *opened)
{
    *opened = false;
    auto refuse = [&](const char *kind) {
        m_prompter.message(QStringLiteral("Confirmation (%1)").arg(QLatin1String(kind)), QStringLiteral("Data is incorrect."),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
        m_state.abort = true;
        return false;
    };
    if (!path.toUpper().endsWith(QLatin1String(".DXK")))
        return refuse("File-type error");
    QStringList lines;
    if (!readTextLines(path, &lines, 2008) || lines.value(0) != QLatin1String("###"))
        return refuse("Data error");
    const QStringList languages = m_state.languageList();
    const int langNo = int(languages.indexOf(lines.value(4)));
    if (langNo < 0)
        return refuse("Language error");
    // The comment is in the code page of the language that wrote the file.
    readTextLines(path, &lines, 2008, 65536, codePageOf(lines.value(4)));

    readDirectories();
    m_state.selectLanguage(langNo);
    m_state.settings.writeInteger(QStringLiteral("Default"), QStringLiteral("LangNo"), langNo);
    InverterChoice &c = m_state.choice;
    c.typeName = lines.value(1);
    c.formName = lines.value(2);
    c.cpuCode = lines.value(3);
    // The CPU number is the code after its first character, so "V12" gives 12; a non-numeric rest
    // gives 0.
    c.cpuNumber = c.cpuCode.mid(1).toInt();
    const IniFile catalogue(m_state.catalogueFile);
    // An unknown type or form reads the placeholder text, which converts to 0.
    c.typeCode = catalogue.readString(QStringLiteral("Type"), c.typeName, QStringLiteral("Not_Support_Type")).toInt();
    c.formCode = catalogue.readString(c.typeName, c.formName, QStringLiteral("Not_Support_Form")).toInt();
    m_state.langFile = joinPath(m_state.langDir, c.language + QStringLiteral(".ini"));
    m_state.setInverterPaths(true);
    m_state.loadDir = QFileInfo(path).absolutePath();
    m_state.loadFileName = QFileInfo(path).fileName();

    if (!m_lang.hasBuffer() && !m_lang.loadBuffer(m_state, m_prompter))
        return false;
    ParameterLoader loader(m_state, m_lang, m_prompter, m_store);
    if (loader.loadAll() != ParameterLoader::Result::Ok) {
        m_state.abort = true;
        return false;
    }
    m_store.shownLimit = m_store.displayLimit;
    ParameterFile file(m_state, m_lang, m_prompter, m_store);
    const QString comment = lines.value(5);
    // The file's own no-comment marker counts as no comment, like an empty line.
    m_store.hasComment = !comment.isEmpty() && comment != QLatin1String(ParameterFile::NoComments);
    m_store.comment = m_store.hasComment ? comment : QString();
    m_store.blindActive = lines.value(6).trimmed().toInt() != 0 ? 1 : 0;
    m_store.blindCount = lines.value(7).trimmed().toInt();
    *opened = file.applyValues(lines, 8, false, true);
    // Only a complete apply gives the caption with the file name; true is still returned when
    // values were missing, since the store was loaded.
    if (*opened) {
        m_openedCaption = caption() + u' ' + m_lang.message(2) + m_state.loadFileName + QStringLiteral(" (")
                          + c.typeName + c.formName + u')';
    }
    return true;
}

QString Startup::caption() const
{
    const InverterChoice &c = m_state.choice;
    return QLatin1String(AppState::ProgramName) + u' ' + c.typeName + c.formName + QStringLiteral(" (CPU Ver.")
           + c.cpuCode + u')';
}

void Startup::readDirectories()
{
    const Settings &set = m_state.settings;
    m_state.saveDir = set.readString(QStringLiteral("File"), QStringLiteral("SavePath"), m_state.userDir);
    m_state.loadDir = set.readString(QStringLiteral("File"), QStringLiteral("LoadPath"), m_state.userDir);
    m_state.monDir = set.readString(QStringLiteral("Monitor"), QStringLiteral("MonPath"), m_state.userDir);
}

void Startup::saveDirectories()
{
    Settings &s = m_state.settings;
    s.writeString(QStringLiteral("File"), QStringLiteral("SavePath"), m_state.saveDir);
    s.writeString(QStringLiteral("File"), QStringLiteral("LoadPath"), m_state.loadDir);
    s.writeString(QStringLiteral("Monitor"), QStringLiteral("MonPath"), m_state.monDir);
}
