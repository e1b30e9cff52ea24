/*
 * Keeps the language, type, CPU and form lists and their selected indices, builds them from the
 * catalogue in the data folder and from the settings, and writes the confirmed choice back. The
 * lists cascade: setType refills the CPU lists and calls setCpu(0), which refills the forms and
 * calls setForm(0), so choosing a higher level always resets the lower ones to their first
 * entries. prepare applies the stored language and either restores the last choice or asks for the
 * drive on the line. That ask runs whole in identify, or in two halves: findDrive, which touches
 * only the given comm objects, and applyIdentification, which moves the lists. confirm copies the
 * indices into the shared choice and the settings, and stores the line settings only after a probe
 * that found a drive.
 */
#include "session/typeselection.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/catalogue.h"
#include "comm/commsetup.h"
#include "comm/driveidentity.h"
#include "session/drivesearch.h"

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kComms = QStringLiteral("Comms");
// Default for integer reads, so a key that was never written can be told apart from a stored 0 or
// 1.
constexpr int kNone = 999;
} // namespace

TypeSelection::TypeSelection(AppState &state, Language &language, Prompter &prompter, CommSetup *comm)
    : m_state(state), m_lang(language), m_prompter(prompter), m_comm(comm), m_cat(std::make_unique<Catalogue>())
{
}

TypeSelection::~TypeSelection() = default;

void TypeSelection::warn(const QString &text)
{
    // Every warning uses builtin message 1 as its title and offers a single Ok button.
    m_prompter.message(m_lang.builtinMessage(1), text, Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

void TypeSelection::buildTypeList()
{
    // types and typeNumbers are read as parallel lists: the same index gives a type's name and its
    // code, which confirm relies on.
    m_cat->load(joinPath(m_state.baseDir, m_state.dataFolder()));
    types = m_cat->typeNames();
    typeNumbers = m_cat->typeCodes();
}

void TypeSelection::setType(int index)
{
    // Clamps into the list, e.g. index 7 with 3 types gives 2; with no types the bound is qMax(0,
    // -1) = 0, and types.value(0) yields an empty string.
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
    // The codes are looked up by the form names just read, so formNumbers stays parallel to forms.
    formNumbers = m_cat->formCodes(type, forms);
    setForm(0);
}

void TypeSelection::setForm(int index)
{
    formIndex = qBound(0, index, qMax(0, int(forms.size()) - 1));
}

void TypeSelection::setLanguage(int index)
{
    // With the language locked (languageEnabled false), index changes are ignored.
    if (languageEnabled)
        langIndex = qBound(0, index, qMax(0, int(languages.size()) - 1));
}

// Unlike prepare, this reads no stored language or last choice and asks no drive; the lists simply
// start at their first entries.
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
    bool wantsDrive = false;
    if (!prepare(&wantsDrive))
        return false;
    // The synchronous path shows its messages; windows that keep working call prepare and
    // startDriveSearch instead.
    if (wantsDrive)
        identify(true);
    return true;
}

QString TypeSelection::catalogueFile() const
{
    return m_cat->catalogueFile();
}

bool TypeSelection::prepare(bool *wantsDrive)
{
    *wantsDrive = false;
    const Settings &s = m_state.settings;
    const int langNo = s.readInteger(kDefault, QStringLiteral("LangNo"), 0);
    languages = m_state.languageList();
    if (languageEnabled) {
        // A negative stored number is raised to 0, and one past the end of the list falls back to
        // English, e.g. LangNo 5 with three languages loads English.ini.
        const QString stored = languages.value(qMax(0, langNo), QStringLiteral("English"));
        m_lang.setFile(joinPath(m_state.langDir, stored + QStringLiteral(".ini")));
    }
    buildTypeList();
    if (types.isEmpty()) {
        // Sets the abort flag on the state before returning false, for the caller to act on.
        warn(m_lang.builtinMessage(94) + u'\n' + m_lang.builtinMessage(86));
        m_state.abort = true;
        return false;
    }
    if (languageEnabled) {
        // "Display last selected Language": only a ticked option (1) shows
        // the stored language; unticked (0) and never set (999) the first.
        const bool last = s.readInteger(QStringLiteral("Options"), QStringLiteral("CheckLang"), kNone) == 1;
        // Clamped into the list, e.g. LangNo 4 with three languages selects index 2.
        langIndex = last && langNo >= 0 ? qMin(langNo, qMax(0, int(languages.size()) - 1)) : 0;
    } else {
        // A locked language keeps the run's: its position in the list, or 0 when indexOf gives -1.
        langIndex = qMax(0, int(languages.indexOf(m_state.choice.language)));
    }
    // All three stored positions must exist, and CheckInv must be exactly 1, before the last
    // choice is restored.
    const bool positions = s.readInteger(kDefault, QStringLiteral("InvTypeNo"), kNone) != kNone
                           && s.readInteger(kDefault, QStringLiteral("InvFormNo"), kNone) != kNone
                           && s.readInteger(kDefault, QStringLiteral("InvCpuNo"), kNone) != kNone;
    if (s.readInteger(QStringLiteral("Options"), QStringLiteral("CheckInv"), kNone) == 1 && positions) {
        // The result is not used; on a mismatch selectLastChoice has already fallen back to the
        // first entries, and wantsDrive stays false.
        selectLastChoice();
    } else {
        // Loads the stored line settings into CommSetup, so the saved candidate that findDrive
        // passes to the probe comes from them.
        if (m_comm)
            m_comm->loadSettings();
        selectFirst();
        *wantsDrive = true;
    }
    return true;
}

bool TypeSelection::selectLastChoice()
{
    const Settings &s = m_state.settings;
    // The names are stored, not only the indices; each is looked up in the freshly built list, so
    // an entry still in the catalogue is found even if its position changed.
    const QString type = s.readString(kDefault, QStringLiteral("InvType"));
    const QString cpu = s.readString(kDefault, QStringLiteral("InvCpu"));
    const QString form = s.readString(kDefault, QStringLiteral("InvForm"));
    // Order matters: setType refills cpuVersions and setCpu refills forms before the next lookup;
    // a missing name gives indexOf -1, which is raised to 0.
    setType(qMax(0, int(types.indexOf(type))));
    setCpu(qMax(0, int(cpuVersions.indexOf(cpu))));
    setForm(qMax(0, int(forms.indexOf(form))));
    const bool gone = !types.contains(type) || !cpuVersions.contains(cpu) || !forms.contains(form);
    // A warning is shown only when all three names were stored and one of them is gone; an empty
    // stored name returns false silently and keeps the first entries.
    if (!type.isEmpty() && !cpu.isEmpty() && !form.isEmpty() && gone) {
        // Shows the stored choice as Type(Cpu)Form.
        warn(m_lang.builtinMessage(93) + u'\n' + type + u'(' + cpu + u')' + form);
        selectFirst();
        return false;
    }
    return !gone;
}

namespace {

// Reads one fixed value by its number; a failed read becomes nullopt, so DriveIdentity sees it as
// unanswered.
std::optional<qint64> readFrom(CommSetup &c, const QString &comNo, int protocol)
{
    const Transaction::Result r = c.transaction().readFixed(comNo, CommSettings::protocolOf(protocol));
    if (!r.ok())
        return std::nullopt;
    return qint64(r.value);
}

} // namespace

// Static and working only on its arguments, so it can run away from the owner. It returns at the
// first step that fails: NoPort, NoDrive, OpenFailed, NotAnswered. Otherwise it returns Unknown
// with the reported numbers, and applyIdentification makes it Identified when the catalogue
// matches.
TypeSelection::Identification TypeSelection::findDrive(CommSetup &c, const QString &catalogueFile, int savedPort,
                                                       const std::function<void(const QString &)> &progress)
{
    using Outcome = Identification::Outcome;
    Identification ident;
    if (progress)
        progress(QStringLiteral("Finding Serial ports"));
    c.detectPorts();
    if (c.ports().isEmpty()) {
        ident.outcome = Outcome::NoPort;
        return ident;
    }
    // An out-of-range saved port, such as the 256 returned when none was stored, falls back to the
    // first port.
    c.settings.portIndex = savedPort >= 0 && savedPort < c.ports().size() ? savedPort : 0;
    c.followPortName();
    // The current baud, parity and protocol become the saved candidate passed to the probe.
    const DriveProbe::Candidate saved{c.settings.baudIndex, c.settings.parityIndex, c.settings.protocol};
    DriveProbe probe(c);
    // Captures progress by reference, which holds because the probe runs within this call.
    probe.onTry = [&progress](const QString &port, int) {
        if (progress)
            progress(QStringLiteral("Checked Port") + QStringLiteral(": ") + port);
    };
    ident.probe = probe.probe(&saved);
    if (!ident.probe.found) {
        ident.outcome = Outcome::NoDrive;
        return ident;
    }
    if (progress)
        progress(QStringLiteral("Checked the Parity, the Baudrate and the Protocol"));
    const DriveProbe::Result &p = ident.probe;
    LineSettings line;
    line.baud = CommSettings::baudOf(p.baudIndex);
    line.parity = CommSettings::parityOf(p.parityIndex);
    // Reopens the port the probe found at the baud and parity that answered.
    if (!c.openQuietly(p.port, line)) {
        ident.outcome = Outcome::OpenFailed;
        return ident;
    }
    // The frame gap is chosen by the same baud index.
    c.transaction().frameGapMs = CommSettings::frameGapOf(p.baudIndex);

    const int protocol = p.protocol;
    // The identity reads below follow this fixed write to RAM, using the protocol that answered.
    c.transaction().writeFixed(QStringLiteral("FB91"), 743, CommSettings::protocolOf(protocol), Transaction::Storage::Ram);
    const DriveIdentity::Reported reported = DriveIdentity(catalogueFile).ask([&](const QString &no) {
        return readFrom(c, no, protocol);
    });
    if (!reported.answered) {
        ident.outcome = Outcome::NotAnswered;
        return ident;
    }
    // Unknown means only that the drive answered; the catalogue match happens in
    // applyIdentification.
    ident.outcome = Outcome::Unknown;
    ident.typeCode = reported.typeCode;
    ident.driveType = reported.typeName;
    ident.cpuNumber = reported.cpuNumber;
    ident.formCode = reported.formCode;
    return ident;
}

// selectFirst runs first, so any failure leaves the first entries selected. Without a line, the
// returned Identification keeps its default outcome NoDrive.
TypeSelection::Identification TypeSelection::identify(bool showMessages)
{
    m_probed = true;
    selectFirst();
    if (!m_comm) {
        m_ident = Identification();
        return m_ident;
    }
    const Identification found = findDrive(*m_comm, m_cat->catalogueFile(), savedPort(), onProgress);
    applyIdentification(found, showMessages, true);
    return m_ident;
}

std::unique_ptr<DriveSearch> TypeSelection::startDriveSearch()
{
    // Clears the previous result, so confirm stores no line settings until applyIdentification
    // hands over the new search result.
    m_probed = true;
    m_ident = Identification();
    if (!m_comm)
        return nullptr;
    auto search = std::make_unique<DriveSearch>(m_state, m_lang, m_prompter);
    search->start(*m_comm, m_cat->catalogueFile(), savedPort());
    return search;
}

int TypeSelection::savedPort() const
{
    // 256 when never stored; findDrive treats any out-of-range value as the first port.
    return m_state.settings.readInteger(kComms, QStringLiteral("Commport"), 256);
}

void TypeSelection::applyIdentification(const Identification &found, bool showMessages, bool select)
{
    using Outcome = Identification::Outcome;
    // Set here too, so results delivered from a DriveSearch count in confirm.
    m_probed = true;
    m_ident = found;
    if (found.outcome == Outcome::NoPort && showMessages)
        warn(m_lang.builtinMessage(3));
    if (found.outcome == Outcome::NoDrive && showMessages && m_comm) {
        // A port the user may not use, or one another program holds, is
        // worth saying at once: no cable will make it answer.
        QStringList reasons;
        // Only Permission and Busy errors are reported; ports that failed for other reasons stay
        // silent.
        for (const DriveProbe::Result::Unopened &u : found.probe.unopened)
            if (u.error == SerialLink::OpenError::Permission || u.error == SerialLink::OpenError::Busy)
                reasons << m_comm->openFailureText(u.port, u.error, u.detail);
        if (!reasons.isEmpty())
            warn(reasons.join(u'\n'));
    }
    // Only an Unknown outcome with a type code of 0 or more goes on; all other outcomes leave the
    // lists as they are.
    if (found.outcome != Outcome::Unknown || found.typeCode < 0)
        return;
    // Select what the lists hold; codes and CPU numbers compare as numbers.
    const QString &type = found.driveType;
    // Type matches by name, CPU by number within that type's cpuNumbers, then form by code among
    // that CPU's forms. E.g. cpuNumbers {10, 12} and a reported 12 gives cpu 1, and the form codes
    // of the second CPU version are searched.
    const int t = int(types.indexOf(type));
    const QList<int> cpus = t >= 0 ? m_cat->cpuNumbers(type) : QList<int>();
    const int cpu = t >= 0 && found.cpuNumber ? int(cpus.indexOf(int(*found.cpuNumber))) : -1;
    int form = -1;
    if (cpu >= 0 && found.formCode) {
        const QString cpuCode = m_cat->cpuVersions(type).value(cpu);
        form = int(m_cat->formCodes(type, m_cat->forms(type, cpuCode)).indexOf(int(*found.formCode)));
    }
    // All three must match. With select false the user's choice stays, but the outcome and the
    // matched names are still recorded.
    if (t >= 0 && cpu >= 0 && form >= 0) {
        if (select) {
            setType(t);
            setCpu(cpu);
            setForm(form);
        }
        m_ident.outcome = Outcome::Identified;
        m_ident.typeName = type;
        m_ident.cpuCode = m_cat->cpuVersions(type).value(cpu);
        m_ident.formName = m_cat->forms(type, m_ident.cpuCode).value(form);
        return;
    }
    // Parts that cannot be resolved appear as placeholders in the Type(Cpu)Form text: an empty or
    // unknown type becomes ****, a missing CPU number V***.
    const QString typeText = type.isEmpty() || type == QLatin1String(DriveIdentity::Unknown) ? QStringLiteral("****") : type;
    const QString cpuText = found.cpuNumber ? DriveIdentity::cpuCode(*found.cpuNumber)
                                            : QStringLiteral("V***");
    QString formText = QStringLiteral("-****");
    // A form name is looked up only for a known type; otherwise -**** stays.
    if (found.formCode && typeText != QLatin1String("****")) {
        const QString f = DriveIdentity(m_cat->catalogueFile()).formNameOf(type, int(*found.formCode));
        if (f != QLatin1String(DriveIdentity::Unknown))
            formText = f;
    }
    m_ident.readText = typeText + u'(' + cpuText + u')' + formText;
    // A reported type code of 0 records the text but shows no warning.
    if (found.typeCode > 0 && showMessages)
        warn(m_lang.builtinMessage(94) + u'\n' + m_ident.readText);
    if (select)
        selectFirst();
}

void TypeSelection::confirm()
{
    InverterChoice &c = m_state.choice;
    Settings &s = m_state.settings;
    // The batch object lives until the method returns, so every write below happens inside it.
    Settings::Batch batch(s);
    if (languageEnabled) {
        m_state.selectLanguage(langIndex);
        // The stored number is the state's languageNo after selectLanguage, not langIndex itself.
        s.writeInteger(kDefault, QStringLiteral("LangNo"), c.languageNo);
    }
    // Each value() gives an empty string or 0 when its list is empty.
    c.typeNo = typeIndex;
    c.typeName = types.value(typeIndex);
    c.typeCode = typeNumbers.value(typeIndex);
    c.cpuNo = cpuIndex;
    c.cpuCode = cpuVersions.value(cpuIndex);
    c.cpuNumber = cpuNumbers.value(cpuIndex);
    c.formNo = formIndex;
    c.formName = forms.value(formIndex);
    c.formCode = formNumbers.value(formIndex);
    // Both the indices and the names are stored: prepare checks that the indices exist, and
    // selectLastChoice restores by name.
    s.writeInteger(kDefault, QStringLiteral("InvTypeNo"), c.typeNo);
    s.writeInteger(kDefault, QStringLiteral("InvFormNo"), c.formNo);
    s.writeInteger(kDefault, QStringLiteral("InvCpuNo"), c.cpuNo);
    s.writeString(kDefault, QStringLiteral("InvType"), c.typeName);
    s.writeString(kDefault, QStringLiteral("InvForm"), c.formName);
    s.writeString(kDefault, QStringLiteral("InvCpu"), c.cpuCode);
    // The line settings at which the drive answered become the run's. When
    // nothing answered (or the user did not wait), the stored ones stay: a
    // drive switched off for a moment must not cost the user the settings.
    const DriveProbe::Result &p = m_ident.probe;
    if (m_probed && p.found) {
        s.writeInteger(kComms, QStringLiteral("Commport"), p.portIndex);
        s.writeString(kComms, QStringLiteral("CommportName"), p.port);
        s.writeInteger(kComms, QStringLiteral("Prtocol"), p.protocol);
        s.writeInteger(kComms, QStringLiteral("Baudrate"), p.baudIndex);
        s.writeInteger(kComms, QStringLiteral("Parity"), p.parityIndex);
    }
    // For a locked language, c.language is the run's, so the file stays the same.
    m_state.langFile = joinPath(m_state.langDir, c.language + QStringLiteral(".ini"));
    m_state.setInverterPaths();
}
