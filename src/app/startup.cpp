#include "startup.h"

#include "appstate.h"
#include "language.h"
#include "prompter.h"
#include "model/catalogue.h"
#include "model/parameterstore.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kDefault = QStringLiteral("Default");
}

Startup::Startup(AppState &state, Language &language, Prompter &prompter, ParameterStore &store)
    : m_state(state), m_lang(language), m_prompter(prompter), m_store(store)
{
}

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
    if (m_state.settings.hasKey(section, QStringLiteral("Japanese")))
        return;
    m_state.settings.writeInteger(section, QStringLiteral("Japanese"), 0);
    m_state.settings.writeInteger(section, QStringLiteral("English"), 0);
}

bool Startup::chooseInverter()
{
    const Settings &set = m_state.settings;
    int langNo = set.readInteger(kDefault, QStringLiteral("LangNo"), 0);
    if (set.readInteger(QStringLiteral("Options"), QStringLiteral("CheckLang"), 999) == 999 || langNo < 0)
        langNo = 0;
    m_state.selectLanguage(langNo);
    m_state.langFile = joinPath(m_state.langDir, m_state.choice.language + QStringLiteral(".ini"));
    m_lang.setFile(m_state.langFile);

    Catalogue cat;
    cat.load(joinPath(m_state.baseDir, m_state.dataFolder()));
    if (cat.typeNames().isEmpty()) {
        m_prompter.message(m_lang.builtinMessage(1), m_lang.builtinMessage(94) + u'\n' + m_lang.builtinMessage(86),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
        m_state.abort = true;
        return false;
    }

    // Until the drive can be asked, the last choice stands when it is still
    // on disk, else the first type, CPU version and form.
    InverterChoice &c = m_state.choice;
    const QString lastType = set.readString(kDefault, QStringLiteral("InvType"));
    const QString lastCpu = set.readString(kDefault, QStringLiteral("InvCpu"));
    const QString lastForm = set.readString(kDefault, QStringLiteral("InvForm"));
    int t = qMax(0, int(cat.typeNames().indexOf(lastType)));
    c.typeName = cat.typeNames().at(t);
    const QStringList cpus = cat.cpuVersions(c.typeName);
    int p = qMax(0, int(cpus.indexOf(lastCpu)));
    c.cpuCode = cpus.value(p);
    c.cpuNumber = cat.cpuNumbers(c.typeName).value(p);
    const QStringList forms = cat.forms(c.typeName, c.cpuCode);
    int f = qMax(0, int(forms.indexOf(lastForm)));
    c.formName = forms.value(f);
    c.typeNo = t;
    c.cpuNo = p;
    c.formNo = f;
    c.typeCode = cat.typeCodes().value(t);
    c.formCode = cat.formCodes(c.typeName, {c.formName}).value(0);

    Settings &out = m_state.settings;
    out.writeInteger(kDefault, QStringLiteral("LangNo"), c.languageNo);
    out.writeInteger(kDefault, QStringLiteral("InvTypeNo"), c.typeNo);
    out.writeInteger(kDefault, QStringLiteral("InvFormNo"), c.formNo);
    out.writeInteger(kDefault, QStringLiteral("InvCpuNo"), c.cpuNo);
    out.writeString(kDefault, QStringLiteral("InvType"), c.typeName);
    out.writeString(kDefault, QStringLiteral("InvForm"), c.formName);
    out.writeString(kDefault, QStringLiteral("InvCpu"), c.cpuCode);
    m_state.setInverterPaths();
    return true;
}

bool Startup::SelectInverterAndLoad()
{
    const Settings &set = m_state.settings;
    m_state.saveDir = set.readString(QStringLiteral("File"), QStringLiteral("SavePath"), m_state.baseDir);
    m_state.loadDir = set.readString(QStringLiteral("File"), QStringLiteral("LoadPath"), m_state.baseDir);
    m_state.monDir = set.readString(QStringLiteral("Monitor"), QStringLiteral("MonPath"), m_state.baseDir);
    m_state.saveFileName.clear();
    m_state.loadFileName.clear();
    m_state.monFileName.clear();

    if (!chooseInverter())
        return false;

    m_store.BlindActive = 0;
    m_store.BlindCount = 0;
    m_store.hasComment = false;
    m_store.comment.clear();

    if (!m_lang.hasBuffer() && !m_lang.loadBuffer(m_state, m_prompter))
        return false;

    ParameterLoader loader(m_state, m_lang, m_prompter, m_store);
    const ParameterLoader::Result r = loader.loadAll();
    if (r == ParameterLoader::Result::Reselect) {
        // Without a type window there is no other inverter to offer.
        m_prompter.message(m_lang.caption(), m_lang.Message(86), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        m_state.abort = true;
    }
    if (m_state.abort)
        return false;
    m_store.shownLimit = m_store.displayLimit;
    return true;
}

QString Startup::caption() const
{
    const InverterChoice &c = m_state.choice;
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
