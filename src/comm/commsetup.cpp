/*
 * Keeps the port list and the "Comms" settings, copies them into the transaction it owns, and
 * opens and checks the link through that transaction. followPortName() and detectPorts() turn a
 * saved port name into an index of m_ports, so the list must be filled before the name can select
 * a port. checkConnection() drives the three command flags, and setCommands() emits
 * commandsChanged only when one of them changes. The fill functions read the "Def Comms" section
 * of the info file, and probeDrive() and scanSetup() hand the settings to DriveProbe and
 * BusScanJob.
 */
#include "comm/commsetup.h"

#include "base/appstate.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/prompter.h"
#include "comm/driveidentity.h"
#include "comm/driveprobe.h"
#include "model/valueconversion.h"
#include "model/parameterstore.h"
#include "comm/portaccess.h"
#include "comm/portdetection.h"
#include "comm/portentry.h"
#include "comm/seriallink.h"

CommSetup::CommSetup(AppState &state, Language &language, Prompter &prompter, const ParameterStore &store,
                     SerialLink &link, Clock &clock, QObject *parent)
    : QObject(parent), m_state(state), m_lang(language), m_prompter(prompter), m_store(store), m_link(link),
      m_transaction(link, clock, store)
{
}

void CommSetup::followPortName()
{
    // indexOf gives -1 for a name the list lacks; the saved index then stays as it is.
    const int named = int(m_ports.indexOf(settings.portName));
    if (!settings.portName.isEmpty() && named >= 0)
        settings.portIndex = named;
}

void CommSetup::detectPorts()
{
    // On the first detection the list is empty, so the saved name stands for the selection; after
    // that the current entry does, so a rescan keeps the user's choice.
    const QString before = m_ports.isEmpty() ? settings.portName : selectedPort();
    // The link is closed before the list is rebuilt; openPort() opens it again by the new index.
    m_link.close();
    m_ports = m_fixedPorts.isEmpty() ? PortDetection::detect(settings.extraPorts) : m_fixedPorts;
    // A server typed into the setup window is no file to find: it stays
    // listed while it is the chosen port.
    for (const QString &entry : {settings.portName, before})
        if (m_fixedPorts.isEmpty() && PortEntry::isNetwork(entry) && !m_ports.contains(entry))
            m_ports << entry;
    // The selection follows its entry by name; otherwise an index past the new list falls back to
    // 0, so index 4 with three ports becomes 0.
    const int again = int(m_ports.indexOf(before));
    if (!before.isEmpty() && again >= 0)
        settings.portIndex = again;
    else if (settings.portIndex >= m_ports.size())
        settings.portIndex = 0;
}

int CommSetup::addPort(const QString &entry)
{
    // A duplicate entry is not added again; the index of the existing one is returned.
    if (!m_ports.contains(entry))
        m_ports << entry;
    return int(m_ports.indexOf(entry));
}

void CommSetup::applyToTransaction()
{
    Transaction &t = m_transaction;
    t.protocol = CommSettings::protocolOf(settings.protocol);
    t.addressed = settings.addressed;
    // Addressing wins: the broadcast address is used only when frames do not carry the number.
    t.broadcast = settings.broadcast && !settings.addressed;
    t.driveNumber = settings.driveNumber;
    t.timeoutMs = settings.timeoutMs;
    t.frameGapMs = settings.frameGap();
}

void CommSetup::loadSettings()
{
    settings.load(m_state.settings);
    followPortName();
    applyToTransaction();
}

void CommSetup::saveSettings()
{
    applyToTransaction();
    // The selected entry is stored by name, so the next load can find it even if the list order
    // has changed.
    if (!selectedPort().isEmpty())
        settings.portName = selectedPort();
    settings.save(m_state.settings);
}

bool CommSetup::openQuietly(const QString &path, const LineSettings &line)
{
    m_link.close();
    // An empty path fails without calling open().
    return !path.isEmpty() && m_link.open(path, line);
}

int CommSetup::openPort()
{
    m_link.close();
    const QString path = selectedPort();
    // always is true only when there is no port, so that message shows every time; a failed open
    // shows it only once until clearOpenFailure(). In both cases the transaction records a line
    // error and 1 is returned.
    auto failed = [&](bool always) {
        if (always || !m_openFailureShown) {
            QString text = m_lang.message(3);
            if (!path.isEmpty())
                text += u'\n' + openFailureText(path, m_link.openError(), m_link.errorString());
            m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning, Prompter::Buttons::Ok);
            m_openFailureShown = true;
        }
        m_transaction.markLineError();
        return 1;
    };
    if (path.isEmpty())
        return failed(true);
    if (!m_link.open(path, settings.line()))
        return failed(false);
    return 0;
}

void CommSetup::setCommands(bool transfer, bool keypad, bool info)
{
    if (m_transfer == transfer && m_keypad == keypad && m_info == info)
        return;
    m_transfer = transfer;
    m_keypad = keypad;
    m_info = info;
    Q_EMIT commandsChanged();
}

bool CommSetup::checkConnection()
{
    // While m_state.running is set, no exchange is started and the command flags stay as they are.
    if (m_state.running)
        return false;
    if (openPort() != 0) {
        setCommands(false, false, false);
        return false;
    }
    // Reading the table row numbered 0000 is the test exchange; a failure disables all three
    // groups.
    if (!m_transaction.read(m_store.indexOfComNo(QStringLiteral("0000"))).ok()) {
        setCommands(false, false, false);
        return false;
    }
    // Transfers stay off while the drive is specially set up; keypad and information stay on.
    setCommands(!speciallySetUp, true, true);
    return true;
}

void CommSetup::checkSpecialSetup()
{
    if (!checkConnection())
        return;
    const Frames::Protocol protocol = CommSettings::protocolOf(settings.protocol);
    QString warning;
    // Read by number in the set protocol. Special setup means 0998 reads other than 1 or 0999
    // other than 2; a failed read adds no warning.
    const Transaction::Result v0998 = m_transaction.readFixed(QStringLiteral("0998"), protocol);
    if (v0998.ok() && v0998.value != 1)
        warning += m_lang.message(100) + u'\n';
    const Transaction::Result v0999 = m_transaction.readFixed(QStringLiteral("0999"), protocol);
    if (v0999.ok() && v0999.value != 2)
        warning += m_lang.message(101) + u'\n';
    if (!warning.isEmpty()) {
        // Shown once per loaded table: clearing the pending mark and setting the shown mark keep
        // later calls silent, while speciallySetUp is still updated.
        if (tableActive && specialCheckPending && !specialWarningShown) {
            m_prompter.message(m_lang.caption(), warning + u'\n' + m_lang.message(102) + u'\n' + m_lang.message(103),
                               Prompter::Icon::None, Prompter::Buttons::Ok);
            specialCheckPending = false;
            specialWarningShown = true;
        }
        speciallySetUp = true;
    } else {
        speciallySetUp = false;
    }
    // Checked again so the transfer group follows the new speciallySetUp value.
    checkConnection();
}

Transaction::Result CommSetup::writeAccess(qint64 value)
{
    const QString fb91 = QStringLiteral("FB91");
    const int index = m_store.indexOfComNo(fb91);
    if (index >= 0)
        return m_transaction.write(index, value, Transaction::Storage::Ram);
    return m_transaction.writeNumber(fb91, value, Transaction::Storage::Ram);
}

bool CommSetup::checkTypeForm()
{
    writeAccess(743);
    // A missing row or a failed read gives -1, which is then passed to the catalogue as the type
    // or form code.
    auto readRow = [this](const char *comNo) -> qint64 {
        const int i = m_store.indexOfComNo(QLatin1String(comNo));
        if (i < 0)
            return -1;
        const Transaction::Result r = m_transaction.read(i);
        return r.ok() ? qint64(r.value) : -1;
    };
    const qint64 fb07 = readRow("FB07");
    const qint64 fb05 = readRow("FB05");
    const DriveIdentity catalogue(m_state.catalogueFile);
    const Frames::Protocol protocol = CommSettings::protocolOf(settings.protocol);
    // The catalogue may need further numbers to name the type; the callback reads them by number
    // in the set protocol, and a failed read gives nullopt.
    const QString type = catalogue.typeNameOf(int(fb07), [&](const QString &no) -> std::optional<qint64> {
        const Transaction::Result r = m_transaction.readFixed(no, protocol);
        return r.ok() ? std::optional<qint64>(r.value) : std::nullopt;
    });
    QStringList notes;
    if (type == QLatin1String(DriveIdentity::Unknown))
        notes << m_lang.message(77);
    else if (type != m_state.choice.typeName)
        notes << m_lang.message(75);
    // The form is looked up under the drive's type, even when that type differs from the table's.
    const QString form = catalogue.formNameOf(type, int(fb05));
    if (form == QLatin1String(DriveIdentity::Unknown))
        notes << m_lang.message(78);
    else if (form != m_state.choice.formName)
        notes << m_lang.message(76);
    if (notes.isEmpty())
        return true;
    // Padded to two notes so both at() calls are valid: with only a type difference, the second
    // line is empty.
    while (notes.size() < 2)
        notes << QString();
    m_prompter.message(m_lang.caption(),
                       m_lang.message(79) + type + form + QStringLiteral("\n\n") + notes.at(0) + u'\n' + notes.at(1),
                       Prompter::Icon::Warning, Prompter::Buttons::Ok);
    return false;
}

namespace {
const QString kDefComms = QStringLiteral("Def Comms");
// The order is the field number used by applyField(): 0 protocol, 1 baud index, 2 parity index, 3
// inverter number.
const char *const kFields[] = {"Protocol", "Baudrate", "Parity", "InvNo"};
} // namespace

bool CommSetup::canFillFromDefaults() const
{
    const IniFile info(m_state.infoFile);
    for (const char *f : kFields)
        if (info.readInteger(kDefComms, QLatin1String(f), -1) == -1)
            return false;
    return true;
}

bool CommSetup::canFillFromTable() const
{
    const IniFile info(m_state.infoFile);
    for (const char *f : kFields)
        if (info.readString(kDefComms, QStringLiteral("Para_") + QLatin1String(f), QStringLiteral("-")) != QLatin1String("-"))
            return true;
    return false;
}

namespace {
// Index fields are kept inside the lists of the window.
void applyField(CommSettings &s, int field, int value)
{
    // Values are clamped to the nearest bound; field 3 and any higher field number set the
    // inverter number.
    switch (field) {
    case 0: s.protocol = qBound(0, value, 1); break;
    case 1: s.baudIndex = qBound(0, value, 5); break;
    case 2: s.parityIndex = qBound(0, value, 2); break;
    default: s.driveNumber = qBound(0, value, 63); break;
    }
}
} // namespace

void CommSetup::fillFromDefaults()
{
    const IniFile info(m_state.infoFile);
    // Per field: protocol 0, baud index 4, parity index 1, number 0. The "_B" key is added to
    // each: a "Baudrate" of 2 with a "Baudrate_B" of 1 gives index 3.
    static const int defaults[] = {0, 4, 1, 0};
    for (int f = 0; f < 4; ++f) {
        const QString key = QLatin1String(kFields[f]);
        applyField(settings, f, info.readInteger(kDefComms, key, defaults[f]) + info.readInteger(kDefComms, key + QStringLiteral("_B"), 0));
    }
    // A nonzero number turns addressing on and broadcast off; number 0 turns addressing off and
    // leaves broadcast as it was.
    settings.addressed = settings.driveNumber != 0;
    if (settings.addressed)
        settings.broadcast = false;
}

void CommSetup::fillFromTable(const ValueConversion &conversion)
{
    if (!canFillFromTable())
        return;
    const IniFile info(m_state.infoFile);
    for (int f = 0; f < 4; ++f) {
        const QString key = QLatin1String(kFields[f]);
        const QString where = info.readString(kDefComms, QStringLiteral("Para_") + key, QStringLiteral("-"));
        const int offset = info.readInteger(kDefComms, key + QStringLiteral("_B"), 0);
        // "Fixed" takes the plain key's value, but only when it is above 0, so a fixed 0 or a
        // missing key (-1) leaves the field as it is.
        if (where.contains(QLatin1String("Fixed"))) {
            const int v = info.readInteger(kDefComms, key, -1);
            if (v > 0)
                applyField(settings, f, v + offset);
            continue;
        }
        // A communication number: the value the table shows for it, in
        // decimal whatever the row's display. A "-" or a number the table
        // lacks leaves the field as it is.
        const int i = m_store.indexOfComNo(where);
        if (i < 0)
            continue;
        bool ok = false;
        // Text that is not a number leaves the field. Otherwise int() truncates the quotient
        // toward zero: 2.9 with a multiplier of 1 gives 2, before the offset is added.
        const double raw = m_store.val(i, Val::Value).trimmed().toDouble(&ok);
        if (ok)
            applyField(settings, f, int(raw / conversion.mulOf(i)) + offset);
    }
    settings.addressed = settings.driveNumber != 0;
    if (settings.addressed)
        settings.broadcast = false;
}

QString CommSetup::openFailureText(const QString &port, SerialLink::OpenError error, const QString &detail) const
{
    return PortAccess::failureText(m_lang, port, error, detail);
}

QString CommSetup::noDriveText(const DriveProbe::Result &result) const
{
    QString text = m_lang.message(4);
    for (const DriveProbe::Result::Unopened &u : result.unopened)
        text += u'\n' + openFailureText(u.port, u.error, u.detail);
    return text;
}

bool CommSetup::probeDrive()
{
    // With no ports, Message3 is shown and no probe runs.
    if (m_ports.isEmpty()) {
        m_prompter.message(m_lang.caption(), m_lang.message(3), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    }
    const DriveProbe::Result r = DriveProbe(*this).probe();
    if (!r.found) {
        m_prompter.message(m_lang.caption(), noDriveText(r), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    }
    // The found port, line and protocol replace the settings; the name is set too, so a later load
    // follows the port by name. The inverter number is not changed.
    settings.portIndex = r.portIndex;
    settings.portName = r.port;
    settings.baudIndex = r.baudIndex;
    settings.parityIndex = r.parityIndex;
    settings.protocol = r.protocol;
    return true;
}

BusScanJob::Setup CommSetup::scanSetup() const
{
    BusScanJob::Setup s;
    s.port = selectedPort();
    s.line = settings.line();
    s.frameGapMs = settings.frameGap();
    // The per-address time-out comes from the baud rate, capped by the configured one; identity
    // reads use the configured time-out unchanged. The protocols keep Setup's default of both.
    s.timeoutMs = BusScan::addressTimeout(CommSettings::baudOf(settings.baudIndex), settings.timeoutMs);
    s.identifyTimeoutMs = settings.timeoutMs;
    s.catalogueFile = m_state.catalogueFile;
    return s;
}
