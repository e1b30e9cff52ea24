#include "comm/portwatch.h"

#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "comm/portentry.h"

#include <QFileInfo>

PortWatch::PortWatch(CommSetup &setup, const LineGuard &guard, const Language &language, Prompter &prompter,
                     QObject *parent)
    : QObject(parent), m_setup(setup), m_guard(guard), m_lang(language), m_prompter(prompter)
{
    connect(&m_timer, &QTimer::timeout, this, &PortWatch::check);
    connect(&m_setup.transaction(), &Transaction::lineStateChanged, this,
            [this](Transaction::LineState state, Frames::LineError reason) {
        m_lossReported = state == Transaction::LineState::Error && reason == Frames::LineError::PortLost;
    });
}

void PortWatch::start(int intervalMs)
{
    m_timer.start(intervalMs);
    // The first look learns whether the chosen device is there now.
    check();
}

void PortWatch::check()
{
    if (m_looking || m_guard.busy())
        return;
    m_looking = true;
    const QString lost = look();
    m_looking = false;
    // Looks go on while the message is open: the device may come back meanwhile.
    if (!lost.isEmpty())
        m_prompter.message(m_lang.caption(),
                           m_lang.text(QStringLiteral("RS232C"), QStringLiteral("Unplugged"),
                                       QStringLiteral("%1 went away. Plug the adapter in again: it is used again as "
                                                      "soon as it is back."))
                               .arg(lost),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

QString PortWatch::look()
{
    const QString port = m_setup.selectedPort();
    const bool present = !port.isEmpty() && QFileInfo::exists(port);
    if (port != m_port) {
        // Another port chosen: its first look only learns whether it is there.
        m_port = port;
        m_present = present;
        m_gone = false;
        return {};
    }
    if (port.isEmpty() || PortEntry::isNetwork(port))
        return {};
    if (m_gone) {
        if (present)
            comeBack(port);
        return {};
    }
    SerialLink &link = m_setup.link();
    const bool onPort = link.isOpen() && link.path() == port;
    const bool lost = (m_present && !present) || (onPort && link.lost());
    m_present = present;
    if (!lost)
        return {};
    m_gone = true;
    m_reopen = onPort;
    // Let go of the old device, so that it can come back under its old name.
    if (onPort)
        link.close();
    const bool told = m_lossReported;
    m_setup.transaction().markLineError(Frames::LineError::PortLost);
    Q_EMIT portLost(port);
    return told ? QString() : port;
}

void PortWatch::comeBack(const QString &port)
{
    if (m_reopen && !m_setup.openQuietly(port, m_setup.settings.line()))
        return;
    m_gone = false;
    m_present = true;
    m_setup.transaction().clearLineError();
    Q_EMIT portBack(port);
}
