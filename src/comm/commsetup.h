#pragma once

#include "commsettings.h"
#include "transaction.h"

#include <QObject>
#include <QStringList>

class AppState;
class Clock;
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
    QString selectedPort() const { return m_ports.value(settings.commport); }

    // Rebuilds the port list, keeping the selected port when it is still there.
    void DetectPorts();
    // Reads the "Comms" keys and applies them to the transaction.
    void LoadSettings();
    // Writes the "Comms" keys (the setup window's closing).
    void SaveSettings();
    // Applies settings to the transaction (protocol, number, time-out, quiet time).
    void applyToTransaction();

    // Opens the selected port with the selected line settings: 0 on success,
    // 1 on failure (Message3, shown once until clearOpenFailure()).
    int OpenPort();
    // Opens a port without any message (the probe).
    bool openQuietly(const QString &path, const LineSettings &line);
    void clearOpenFailure() { m_openFailureShown = false; }

    // Opens the port and reads 0000; enables the command groups accordingly.
    bool CheckConnection();

    // The drive is specially set up: transfers stay disabled.
    bool SpDrv1 = false;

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
    bool m_openFailureShown = false;
    bool m_transfer = false;
    bool m_keypad = false;
    bool m_info = false;
};
