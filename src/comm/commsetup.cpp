#include "commsetup.h"

#include "app/appstate.h"
#include "app/language.h"
#include "app/prompter.h"
#include "model/parameterstore.h"
#include "portdetection.h"
#include "seriallink.h"

CommSetup::CommSetup(AppState &state, Language &language, Prompter &prompter, const ParameterStore &store,
                     SerialLink &link, Clock &clock, QObject *parent)
    : QObject(parent), m_state(state), m_lang(language), m_prompter(prompter), m_store(store), m_link(link),
      m_transaction(link, clock, store)
{
}

void CommSetup::DetectPorts()
{
    const QString before = selectedPort();
    m_link.close();
    m_ports = PortDetection::detect(settings.extraPorts);
    const int again = int(m_ports.indexOf(before));
    if (!before.isEmpty() && again >= 0)
        settings.commport = again;
    else if (settings.commport >= m_ports.size())
        settings.commport = 0;
}

void CommSetup::applyToTransaction()
{
    Transaction &t = m_transaction;
    t.protocol = settings.protocol == 1 ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    t.AppendNo = settings.appendNo;
    t.Douhou = settings.douhou && !settings.appendNo;
    t.IdNmb = settings.id;
    t.CommTimeout = settings.delay;
    t.FrameGap = settings.FrameGap();
}

void CommSetup::LoadSettings()
{
    settings.load(m_state.settings);
    applyToTransaction();
}

void CommSetup::SaveSettings()
{
    applyToTransaction();
    settings.save(m_state.settings);
}

bool CommSetup::openQuietly(const QString &path, const LineSettings &line)
{
    m_link.close();
    return !path.isEmpty() && m_link.open(path, line);
}

int CommSetup::OpenPort()
{
    m_link.close();
    const QString path = selectedPort();
    auto failed = [&](bool always) {
        if (always || !m_openFailureShown) {
            QString text = m_lang.Message(3);
            if (m_link.openError() == SerialLink::OpenError::Permission)
                text += u'\n'
                        + m_lang.LangText(QStringLiteral("RS232C"), QStringLiteral("Dialout"),
                                          QStringLiteral("You may not use %1. Ask the administrator to add your user "
                                                         "to the group \"dialout\", then log in again."))
                              .arg(path);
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

bool CommSetup::CheckConnection()
{
    if (m_state.running)
        return false;
    if (OpenPort() != 0) {
        setCommands(false, false, false);
        return false;
    }
    m_transaction.Exchange(m_store.IndexOfComNo(QStringLiteral("0000")), QString(), 'R');
    if (m_transaction.CommErr) {
        setCommands(false, false, false);
        return false;
    }
    setCommands(!SpDrv1, true, true);
    return true;
}
