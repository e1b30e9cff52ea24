/*
 * Forwards each call to an inner link made for the entry's kind and rebuilds it only when an open
 * switches between device and network. Before any open, calls do nothing and return false or empty
 * values.
 */
#include "comm/portlink.h"

#include "comm/networklink.h"
#include "comm/portentry.h"

std::unique_ptr<SerialLink> createSerialLink(const QString &entry)
{
    if (PortEntry::isNetwork(entry))
        return std::make_unique<NetworkSerialLink>();
    return std::make_unique<TtySerialLink>();
}

bool PortLink::open(const QString &path, const LineSettings &settings)
{
    const bool network = PortEntry::isNetwork(path);
    // The old link is closed before it is replaced.
    if (!m_link || network != m_network) {
        close();
        m_link = createSerialLink(path);
        m_network = network;
    }
    if (!m_link->open(path, settings))
        return false;
    // Counted here, apart from the inner link's own count, so a switch of link kind still raises
    // the number.
    ++m_session;
    return true;
}

void PortLink::close()
{
    if (m_link)
        m_link->close();
}

void PortLink::purge()
{
    if (m_link)
        m_link->purge();
}

void PortLink::setRts(bool on)
{
    if (m_link)
        m_link->setRts(on);
}
