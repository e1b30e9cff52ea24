/*
 * Checks an access code against a table of salted SHA-256 digests, where the first matching group
 * in a fixed order decides the outcome. For that group it tries the drive unlock, shows the user
 * one message, and switches the parameter store and environment options into maintenance. The same
 * store flags drive applyAtNew, which can leave the mode again after New. Both paths end by
 * setting the visible range and refreshing the option controls from the flags.
 */
#include "session/maintenanceaccess.h"

#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "model/environmentoptions.h"
#include "model/parameterstore.h"

#include <QCryptographicHash>

namespace {

// What the privileged codes answer with, in every language.
const char PrivilegedText[] = "Loqbj, oiz rlfdtn.";

// Lookup order for groupOf; a code present in several groups counts for the earliest one listed
// here.
constexpr MaintenanceAccess::Group GroupOrder[] = {
    MaintenanceAccess::Group::Unlocking, MaintenanceAccess::Group::UnlockRequired,
    MaintenanceAccess::Group::ProgramOnly, MaintenanceAccess::Group::Privileged};

// The run/stop rule of the monitor and the Master's page follow the level.
void refreshLevel(const ParameterStore &store, EnvironmentOptions &options)
{
    EnvironmentOptions::ControlInputs in = options.controlInputs();
    // Either level counts as maintenance for the controls; only the privileged flag sets
    // privileged.
    in.maintenance = store.maintenance || store.privilegedMaintenance;
    in.privileged = store.privilegedMaintenance;
    options.refreshControls(in);
}

} // namespace

MaintenanceAccess::CodeHash MaintenanceAccess::hashCode(Group group, const QByteArray &salt, const QString &code)
{
    // The salt bytes are put before the code's UTF-8 bytes before hashing, and the digest is kept
    // as hex text, so an entry matches only an input with exactly the same characters.
    return {group, salt, QCryptographicHash::hash(salt + code.toUtf8(), QCryptographicHash::Sha256).toHex()};
}

const MaintenanceAccess::CodeTable &MaintenanceAccess::shippedCodes()
{
    // The codes themselves are handed to the service staff, not kept here.
    static const CodeTable codes = {
        {Group::Unlocking, QByteArray("e3674d7e456f7e8ea81d84ec5cc22685"),
         QByteArray("a3f160f5b6abbe6cc44ea5be657949643b89a33ac7286d1ac3ce2623d78d92b0")},
        {Group::Unlocking, QByteArray("abe3f379332882bdcb2fa5f332888f46"),
         QByteArray("d3ca6d6899981cb6a828ceb80a82c9908c7118d39740b17909dbcda4af3b4356")},
        {Group::UnlockRequired, QByteArray("3bdbd513d413c71111353d128ce4e42a"),
         QByteArray("9c652472b915f395bba019dd89b9ce7fa6052d26ac2c47b97d412877398798c3")},
        {Group::ProgramOnly, QByteArray("68202aad1c12a99e0ccab70cc9c0ff29"),
         QByteArray("66694bc0f571de36a8b2dac2fc1b120baa180085d2f2a408032d737d6b308018")},
        {Group::Privileged, QByteArray("b97abdafe271fe397c2c32e141db8710"),
         QByteArray("06f8346441f1237e68571e3676c0c1feec9edc5aec2a181544a51d3365674c48")},
        {Group::Privileged, QByteArray("8a42ee81765dc3de0d5ee9b1c416c40d"),
         QByteArray("de522db00ab8f973370c90312e632fb17023c7369d47e1db182c8abca44fdd14")},
        {Group::Privileged, QByteArray("94b1126e5774169f3aa65a72e18e603e"),
         QByteArray("dbc3eb1bf4b6a6ce135d6133abcdd67b81fcf6966d0ed3e8480407cefa74e4f2")},    };
    return codes;
}

std::optional<MaintenanceAccess::Group> MaintenanceAccess::groupOf(const CodeTable &codes, const QString &input)
{
    if (input.isEmpty())
        return std::nullopt;
    // Group order is the outer loop, so a table listed in any order still yields the group of
    // highest precedence; each entry is rehashed with its own salt.
    for (Group group : GroupOrder) {
        for (const CodeHash &code : codes) {
            if (code.group == group && hashCode(group, code.salt, input).digest == code.digest)
                return group;
        }
    }
    return std::nullopt;
}

MaintenanceAccess::MaintenanceAccess(CodeTable codes, Language &language, Prompter &prompter, ParameterStore &store,
                                     EnvironmentOptions &options, CommSetup &comm)
    : m_codes(std::move(codes)), m_lang(language), m_prompter(prompter), m_store(store), m_options(options),
      m_comm(comm)
{
}

bool MaintenanceAccess::submit(const QString &input)
{
    const std::optional<Group> group = groupOf(m_codes, input);
    // An unknown code leaves the store, options and entered flag as they were and keeps the window
    // open.
    if (!group) {
        m_prompter.message(m_lang.caption(), m_lang.message(60), Prompter::Icon::Error, Prompter::Buttons::Ok);
        return false;
    }
    switch (*group) {
    case Group::Unlocking: {
        const bool unlocked = unlockDrive();
        tell(m_lang.message(58), !unlocked);
        enter(false);
        return true;
    }
    case Group::UnlockRequired:
        // Here a failed unlock, including a closed port, returns false without entering the mode.
        if (!unlockDrive()) {
            m_prompter.message(m_lang.caption(), m_lang.message(4), Prompter::Icon::Warning, Prompter::Buttons::Ok);
            return false;
        }
        tell(m_lang.message(58), false);
        enter(false);
        return true;
    case Group::ProgramOnly:
        // No unlock is tried, and the message is always shown as a warning with message 59
        // appended.
        tell(m_lang.message(58), true);
        enter(false);
        return true;
    case Group::Privileged: {
        const bool unlocked = unlockDrive();
        tell(QString::fromLatin1(PrivilegedText), !unlocked);
        enter(true);
        return true;
    }
    }
    return false;
}

bool MaintenanceAccess::unlockDrive()
{
    // A closed port sends nothing, so the drive is certainly not unlocked.
    if (!m_comm.link().isOpen())
        return false;
    return m_comm.writeAccess(743).ok();
}

void MaintenanceAccess::tell(const QString &text, bool unlockFailed)
{
    if (unlockFailed) {
        m_prompter.message(m_lang.caption(), text + u'\n' + m_lang.message(59), Prompter::Icon::Warning,
                           Prompter::Buttons::Ok);
    } else {
        m_prompter.message(m_lang.caption(), text, Prompter::Icon::Information, Prompter::Buttons::Ok);
    }
}

void MaintenanceAccess::enter(bool privileged)
{
    m_options.setMaintenanceMode(true);
    m_store.maintenance = true;
    if (privileged)
        m_store.privilegedMaintenance = true;
    EnvironmentOptions::setVisibleRange(m_store);
    refreshLevel(m_store, m_options);
    m_entered = true;
}

bool MaintenanceAccess::applyAtNew(ParameterStore &store, EnvironmentOptions &options)
{
    // Both flags are cleared together and the buffer table hidden; without the option, or outside
    // maintenance, only the visible range and controls are refreshed.
    const bool leave = (store.maintenance || store.privilegedMaintenance) && options.releaseMaintenanceOnNew();
    if (leave) {
        store.maintenance = false;
        store.privilegedMaintenance = false;
        options.setShowBufferTable(false);
    }
    EnvironmentOptions::setVisibleRange(store);
    refreshLevel(store, options);
    return leave;
}
