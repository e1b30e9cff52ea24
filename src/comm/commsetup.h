#pragma once

#include "comm/busscanjob.h"
#include "comm/commsettings.h"
#include "comm/driveprobe.h"
#include "comm/transaction.h"

#include <QObject>
#include <QStringList>

class AppState;
class Clock;
class ValueConversion;
class Language;
class ParameterStore;
class Prompter;
class SerialLink;

// The communication setup without its window: the detected ports, the
// "Comms" settings, opening the port, and the connection check that
// enables or disables the main window's communication commands. It owns
// the transaction every exchange goes through.
class CommSetup : public QObject
{
    Q_OBJECT
public:
    CommSetup(AppState &state, Language &language, Prompter &prompter, const ParameterStore &store,
              SerialLink &link, Clock &clock, QObject *parent = nullptr);

    CommSettings settings;
    Transaction &transaction() { return m_transaction; }
    SerialLink &link() { return m_link; }

    // The detected ports (device paths); "Commport" indexes this list.
    const QStringList &ports() const { return m_ports; }
    QString selectedPort() const { return m_ports.value(settings.portIndex); }

    // Rebuilds the port list, keeping the selected port when it is still there.
    void detectPorts();
    // Adds a port entry the user typed (a serial device server); its index.
    int addPort(const QString &entry);
    // Selects the port saved by name when the list has it.
    void followPortName();
    // Only these ports, whatever the machine has (a port named on the CLI).
    void setFixedPorts(const QStringList &ports) { m_fixedPorts = ports; }
    // Reads the "Comms" keys and applies them to the transaction.
    void loadSettings();
    // Writes the "Comms" keys (the setup window's closing).
    void saveSettings();
    // Applies settings to the transaction (protocol, number, time-out, quiet time).
    void applyToTransaction();

    // Opens the selected port with the selected line settings: 0 on success,
    // 1 on failure (Message3, shown once until clearOpenFailure()).
    int openPort();
    // Opens a port without any message (the probe).
    bool openQuietly(const QString &path, const LineSettings &line);
    void clearOpenFailure() { m_openFailureShown = false; }

    // Opens the port and reads 0000; enables the command groups accordingly.
    bool checkConnection();

    // The drive is specially set up: transfers stay disabled.
    bool speciallySetUp = false;
    // Marks of the main window: the table has the focus, a table was loaded
    // and awaits the special-setup check, the warning was shown for it.
    bool tableActive = false;
    bool specialCheckPending = false;
    bool specialWarningShown = false;

    // Reads 0998 and 0999; warns once per loaded table when the drive is
    // specially set up, and keeps speciallySetUp in step at every call.
    void checkSpecialSetup();
    // Compares the drive's type and form with the table's; true when both
    // match, else the differences are shown.
    bool checkTypeForm();
    // The access write to FB91 in RAM: 743 opens the drive's maintenance
    // parameters to the exchanges that follow, 0 closes them again. By the
    // table's row when the set has one, else by number.
    Transaction::Result writeAccess(qint64 value);

    // The three ways the setup window fills its fields. Each returns false
    // with a message when it cannot.
    bool canFillFromDefaults() const; // "Def Comms" has all four values
    bool canFillFromTable() const; // not all four "Para_" keys are "-"
    void fillFromDefaults();
    void fillFromTable(const ValueConversion &conversion);
    bool probeDrive();
    // A bus scan of the selected port with the selected line settings.
    BusScanJob::Setup scanSetup() const;

    // Why a port would not open, in the user's language, with its cause
    // (PortAccess): the group, the program holding it, gone, no server.
    QString openFailureText(const QString &port, SerialLink::OpenError error, const QString &detail) const;
    // Message4 with the reasons of the ports that would not open.
    QString noDriveText(const DriveProbe::Result &result) const;

    // The two command groups of the main window and the information entry.
    bool transferCommandsEnabled() const { return m_transfer; }
    bool keypadCommandsEnabled() const { return m_keypad; }
    bool infoCommandEnabled() const { return m_info; }

Q_SIGNALS:
    void commandsChanged();

private:
    void setCommands(bool transfer, bool keypad, bool info);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    const ParameterStore &m_store;
    SerialLink &m_link;
    Transaction m_transaction;
    QStringList m_ports;
    QStringList m_fixedPorts;
    bool m_openFailureShown = false;
    bool m_transfer = false;
    bool m_keypad = false;
    bool m_info = false;
};
