/*
 * Splits a port entry into kind, host and port. Text without "://" stays a Device entry. Once a
 * scheme is seen, any malformed part leaves the entry Invalid rather than Device, so it is never
 * looked for as a file.
 */
#include "comm/portentry.h"

PortEntry PortEntry::parse(const QString &entry)
{
    PortEntry e;
    const QString text = entry.trimmed();
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return e;
    e.kind = Kind::Invalid;
    const QString name = text.left(scheme).toLower();
    QString rest = text.mid(scheme + 3);
    if (rest.endsWith(u'/'))
        rest.chop(1);
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon <= 0)
        return e;
    QString host = rest.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':') || host.contains(u'[') || host.contains(u']'))
        return e; // an IPv6 address needs its brackets, or the port is ambiguous
    bool ok = false;
    const uint port = rest.mid(colon + 1).toUInt(&ok, 10);
    if (host.isEmpty() || host.contains(u'/') || !ok || port == 0 || port > 65535)
        return e;
    if (name == QLatin1String("tcp"))
        e.kind = Kind::Tcp;
    else if (name == QLatin1String("rfc2217"))
        e.kind = Kind::Rfc2217;
    else
        return e;
    e.host = host;
    e.port = quint16(port);
    return e;
}

bool PortEntry::isNetwork(const QString &entry)
{
    return entry.contains(QLatin1String("://"));
}
