#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class CommSetup;
class EnvironmentOptions;
class Language;
class ParameterStore;
class Prompter;

// The way into maintenance mode: an access code of the service staff opens
// the maintenance parameters to the table and the transfer runs for the
// rest of the run; the privileged codes also open the Master's page of the
// options. The program knows the codes only as salted hashes, and the table
// of them is handed in, so tests bring codes of their own.
class MaintenanceAccess
{
public:
    // The groups of codes, in the order an input is looked for in them.
    enum class Group {
        Unlocking,      // drive unlock; a failed unlock is reported, the mode entered anyway
        UnlockRequired, // drive unlock; a failed unlock keeps the mode closed
        ProgramOnly,    // no drive unlock
        Privileged,     // drive unlock, and the privileged level
    };
    // One code: SHA-256 over the salt's text followed by the code in UTF-8,
    // in lower-case hex.
    struct CodeHash
    {
        Group group;
        QByteArray salt;
        QByteArray digest;
    };
    using CodeTable = std::vector<CodeHash>;

    // The password field takes no more.
    static constexpr int MaxLength = 10;

    static CodeHash hashCode(Group group, const QByteArray &salt, const QString &code);
    static const CodeTable &shippedCodes();
    // The first group, in group order, with a code equal to the whole input
    // (case and spaces count); nullopt for an empty or unknown input.
    static std::optional<Group> groupOf(const CodeTable &codes, const QString &input);

    MaintenanceAccess(CodeTable codes, Language &language, Prompter &prompter, ParameterStore &store,
                      EnvironmentOptions &options, CommSetup &comm);

    // OK of the password window: checks the input, unlocks the drive when
    // the group asks for it and the port is open, tells the user, and
    // enters the mode. True when the window is to close; a wrong or empty
    // code changes nothing.
    bool submit(const QString &input);

    // Set when a code opened the mode; the main window takes it once to
    // rebuild the table.
    bool entered() const { return m_entered; }
    bool takeEntered() { return std::exchange(m_entered, false); }

    // After New loaded a parameter set: leaves maintenance when the Master's
    // option to release it at New is on, and sets the visible range for the
    // level of now. True when it left.
    static bool applyAtNew(ParameterStore &store, EnvironmentOptions &options);

private:
    // The FB91 access write; false when the drive did not take it or the
    // port is closed (then nothing is sent).
    bool unlockDrive();
    void enter(bool privileged);
    void tell(const QString &text, bool unlockFailed);

    CodeTable m_codes;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    EnvironmentOptions &m_options;
    CommSetup &m_comm;
    bool m_entered = false;
};
