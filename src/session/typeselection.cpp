#include "session/typeselection.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/catalogue.h"
#include "comm/commsetup.h"
#include "comm/driveidentity.h"

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kComms = QStringLiteral("Comms");
constexpr int kNone = 999;
} // namespace

TypeSelection::TypeSelection(AppState &state, Language &language, Prompter &prompter, CommSetup *comm)
    : m_state(state), m_lang(language), m_prompter(prompter), m_comm(comm), m_cat(std::make_unique<Catalogue>())
{
}

TypeSelection::~TypeSelection() = default;

void TypeSelection::warn(const QString &text)
{
    m_prompter.message(m_lang.builtinMessage(1), text, Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

void TypeSelection::buildTypeList()
{
    m_cat->load(joinPath(m_state.baseDir, m_state.dataFolder()));
    types = m_cat->typeNames();
    typeNumbers = m_cat->typeCodes();
}

void TypeSelection::setType(int index)
{
    typeIndex = qBound(0, index, qMax(0, int(types.size()) - 1));
    const QString type = types.value(typeIndex);
    cpuVersions = m_cat->cpuVersions(type);
    cpuNumbers = m_cat->cpuNumbers(type);
    setCpu(0);
}

void TypeSelection::setCpu(int index)
{
    cpuIndex = qBound(0, index, qMax(0, int(cpuVersions.size()) - 1));
    const QString type = types.value(typeIndex);
    forms = m_cat->forms(type, cpuVersions.value(cpuIndex));
    formNumbers = m_cat->formCodes(type, forms);
    setForm(0);
}

void TypeSelection::setForm(int index)
{
    formIndex = qBound(0, index, qMax(0, int(forms.size()) - 1));
}

void TypeSelection::setLanguage(int index)
{
    if (languageEnabled)
        langIndex = qBound(0, index, qMax(0, int(languages.size()) - 1));
}

bool TypeSelection::buildLists()
{
    languages = m_state.languageList();
    buildTypeList();
    if (types.isEmpty())
        return false;
    selectFirst();
    return true;
}

void TypeSelection::selectFirst()
{
    setType(0);
}

bool TypeSelection::build()
{
    const Settings &s = m_state.settings;
    const int langNo = s.readInteger(kDefault, QStringLiteral("LangNo"), 0);
    languages = m_state.languageList();
    if (languageEnabled) {
        const QString stored = languages.value(qMax(0, langNo), QStringLiteral("English"));
        m_lang.setFile(joinPath(m_state.langDir, stored + QStringLiteral(".ini")));
    }
    buildTypeList();
    if (types.isEmpty()) {
        warn(m_lang.builtinMessage(94) + u'\n' + m_lang.builtinMessage(86));
        m_state.abort = true;
        return false;
    }
    if (languageEnabled) {
        const bool first = s.readInteger(QStringLiteral("Options"), QStringLiteral("CheckLang"), kNone) == kNone || langNo < 0;
        langIndex = first ? 0 : qMin(langNo, qMax(0, int(languages.size()) - 1));
    } else {
        langIndex = qMax(0, int(languages.indexOf(m_state.choice.language)));
    }
    const bool positions = s.readInteger(kDefault, QStringLiteral("InvTypeNo"), kNone) != kNone
                           && s.readInteger(kDefault, QStringLiteral("InvFormNo"), kNone) != kNone
                           && s.readInteger(kDefault, QStringLiteral("InvCpuNo"), kNone) != kNone;
    if (s.readInteger(QStringLiteral("Options"), QStringLiteral("CheckInv"), kNone) == 1 && positions) {
        selectLastChoice();
    } else {
        if (m_comm)
            m_comm->loadSettings();
        identify(true);
    }
    return true;
}

bool TypeSelection::selectLastChoice()
{
    const Settings &s = m_state.settings;
    const QString type = s.readString(kDefault, QStringLiteral("InvType"));
    const QString cpu = s.readString(kDefault, QStringLiteral("InvCpu"));
    const QString form = s.readString(kDefault, QStringLiteral("InvForm"));
    setType(qMax(0, int(types.indexOf(type))));
    setCpu(qMax(0, int(cpuVersions.indexOf(cpu))));
    setForm(qMax(0, int(forms.indexOf(form))));
    const bool gone = !types.contains(type) || !cpuVersions.contains(cpu) || !forms.contains(form);
    if (!type.isEmpty() && !cpu.isEmpty() && !form.isEmpty() && gone) {
        warn(m_lang.builtinMessage(93) + u'\n' + type + u'(' + cpu + u')' + form);
        selectFirst();
        return false;
    }
    return !gone;
}

std::optional<qint64> TypeSelection::read(const QString &comNo, int protocol)
{
    const Transaction::Result r = m_comm->transaction().readFixed(comNo, CommSettings::protocolOf(protocol));
    if (!r.ok())
        return std::nullopt;
    return qint64(r.value);
}

TypeSelection::Identification TypeSelection::identify(bool showMessages)
{
    using Outcome = Identification::Outcome;
    m_ident = Identification();
    m_probed = true;
    selectFirst();
    if (!m_comm)
        return m_ident;
    CommSetup &c = *m_comm;
    const int savedPort = m_state.settings.readInteger(kComms, QStringLiteral("Commport"), 256);
    if (onProgress)
        onProgress(QStringLiteral("Finding Serial ports"));
    c.detectPorts();
    if (c.ports().isEmpty()) {
        if (showMessages)
            warn(m_lang.builtinMessage(3));
        m_ident.outcome = Outcome::NoPort;
        return m_ident;
    }
    c.settings.portIndex = savedPort >= 0 && savedPort < c.ports().size() ? savedPort : 0;
    c.settings.portName = m_state.settings.readString(kComms, QStringLiteral("CommportName"));
    c.followPortName();
    const DriveProbe::Candidate saved{c.settings.baudIndex, c.settings.parityIndex, c.settings.protocol};
    DriveProbe probe(c);
    probe.onTry = [this](const QString &port, int) {
        if (onProgress)
            onProgress(QStringLiteral("Checked Port") + QStringLiteral(": ") + port);
    };
    m_ident.probe = probe.probe(&saved);
    if (!m_ident.probe.found) {
        m_ident.outcome = Outcome::NoDrive;
        // A port the user may not use, or one another program holds, is
        // worth saying at once: no cable will make it answer.
        QStringList reasons;
        for (const DriveProbe::Result::Unopened &u : std::as_const(m_ident.probe.unopened))
            if (u.error == SerialLink::OpenError::Permission || u.error == SerialLink::OpenError::Busy)
                reasons << c.openFailureText(u.port, u.error, u.detail);
        if (showMessages && !reasons.isEmpty())
            warn(reasons.join(u'\n'));
        return m_ident;
    }
    if (onProgress)
        onProgress(QStringLiteral("Checked the Parity, the Baudrate and the Protocol"));
    const DriveProbe::Result &p = m_ident.probe;
    LineSettings line;
    line.baud = CommSettings::baudOf(p.baudIndex);
    line.parity = CommSettings::parityOf(p.parityIndex);
    if (!c.openQuietly(p.port, line)) {
        m_ident.outcome = Outcome::OpenFailed;
        return m_ident;
    }
    c.transaction().frameGapMs = CommSettings::frameGapOf(p.baudIndex);

    const int protocol = p.protocol;
    c.transaction().writeFixed(QStringLiteral("FB91"), 743, CommSettings::protocolOf(protocol), Transaction::Storage::Ram);
    std::optional<qint64> fb07;
    for (int attempt = 0; attempt < 3 && !fb07; ++attempt)
        fb07 = read(QStringLiteral("FB07"), protocol);

    const DriveIdentity catalogue(m_cat->catalogueFile());
    QString type;
    std::optional<qint64> cpuNumber;
    std::optional<qint64> formCode;
    int typeCode = -1;
    if (fb07) {
        typeCode = int(*fb07);
        if (typeCode == 0) {
            const std::optional<qint64> fb05 = read(QStringLiteral("FB05"), protocol);
            if (!fb05 || *fb05 != 65) {
                m_ident.outcome = Outcome::Unknown;
                return m_ident;
            }
            typeCode = 65;
            type = catalogue.typeOfCode(65);
            cpuNumber = read(QStringLiteral("FE08"), protocol);
            formCode = read(QStringLiteral("FB58"), protocol);
        } else {
            type = catalogue.typeNameOf(typeCode, [&](const QString &no) { return read(no, protocol); });
            cpuNumber = read(QStringLiteral("FE08"), protocol);
            formCode = read(QStringLiteral("FB05"), protocol);
        }
    } else {
        const std::optional<qint64> fb05 = read(QStringLiteral("FB05"), protocol);
        if (!fb05) {
            m_ident.outcome = Outcome::NotAnswered;
            return m_ident;
        }
        typeCode = int(*fb05);
        type = catalogue.typeOfCode(typeCode);
        if (typeCode == 65) {
            cpuNumber = read(QStringLiteral("FE08"), protocol);
            formCode = read(QStringLiteral("FB58"), protocol);
        }
    }
    m_ident.typeCode = typeCode;

    // Select what the lists hold; codes and CPU numbers compare as numbers.
    const int t = int(types.indexOf(type));
    int cpu = -1;
    int form = -1;
    if (t >= 0) {
        setType(t);
        if (cpuNumber)
            cpu = int(cpuNumbers.indexOf(int(*cpuNumber)));
        if (cpu >= 0) {
            setCpu(cpu);
            if (formCode)
                form = int(formNumbers.indexOf(int(*formCode)));
        }
    }
    if (t >= 0 && cpu >= 0 && form >= 0) {
        setForm(form);
        m_ident.outcome = Outcome::Identified;
        m_ident.typeName = type;
        m_ident.cpuCode = cpuVersions.value(cpu);
        m_ident.formName = forms.value(form);
        return m_ident;
    }
    const QString typeText = type == QLatin1String(DriveIdentity::Unknown) ? QStringLiteral("****") : type;
    const QString cpuText = cpuNumber ? QStringLiteral("V%1").arg(*cpuNumber, 3, 10, QLatin1Char('0')) : QStringLiteral("V***");
    QString formText = QStringLiteral("-****");
    if (formCode && type != QLatin1String(DriveIdentity::Unknown)) {
        const QString f = catalogue.formNameOf(type, int(*formCode));
        if (f != QLatin1String(DriveIdentity::Unknown))
            formText = f;
    }
    m_ident.readText = typeText + u'(' + cpuText + u')' + formText;
    m_ident.outcome = Outcome::Unknown;
    if (typeCode > 0 && showMessages)
        warn(m_lang.builtinMessage(94) + u'\n' + m_ident.readText);
    selectFirst();
    return m_ident;
}

void TypeSelection::confirm()
{
    InverterChoice &c = m_state.choice;
    Settings &s = m_state.settings;
    Settings::Batch batch(s);
    if (languageEnabled) {
        m_state.selectLanguage(langIndex);
        s.writeInteger(kDefault, QStringLiteral("LangNo"), c.languageNo);
    }
    c.typeNo = typeIndex;
    c.typeName = types.value(typeIndex);
    c.typeCode = typeNumbers.value(typeIndex);
    c.cpuNo = cpuIndex;
    c.cpuCode = cpuVersions.value(cpuIndex);
    c.cpuNumber = cpuNumbers.value(cpuIndex);
    c.formNo = formIndex;
    c.formName = forms.value(formIndex);
    c.formCode = formNumbers.value(formIndex);
    s.writeInteger(kDefault, QStringLiteral("InvTypeNo"), c.typeNo);
    s.writeInteger(kDefault, QStringLiteral("InvFormNo"), c.formNo);
    s.writeInteger(kDefault, QStringLiteral("InvCpuNo"), c.cpuNo);
    s.writeString(kDefault, QStringLiteral("InvType"), c.typeName);
    s.writeString(kDefault, QStringLiteral("InvForm"), c.formName);
    s.writeString(kDefault, QStringLiteral("InvCpu"), c.cpuCode);
    if (m_probed && m_comm && s.readInteger(QStringLiteral("Options"), QStringLiteral("CheckInv"), kNone) != 1) {
        // The line settings the probe ended with; without a drive, the defaults.
        const DriveProbe::Result &p = m_ident.probe;
        if (p.found) {
            s.writeInteger(kComms, QStringLiteral("Commport"), p.portIndex);
            s.writeString(kComms, QStringLiteral("CommportName"), p.port);
        }
        s.writeInteger(kComms, QStringLiteral("Prtocol"), p.found ? p.protocol : 0);
        s.writeInteger(kComms, QStringLiteral("Baudrate"), p.found ? p.baudIndex : 3);
        s.writeInteger(kComms, QStringLiteral("Parity"), p.found ? p.parityIndex : 1);
    }
    m_state.langFile = joinPath(m_state.langDir, c.language + QStringLiteral(".ini"));
    m_state.setInverterPaths();
}
