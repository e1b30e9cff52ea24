#pragma once

#include <QString>

// A port as the user names it: a device path, or a serial device server on
// the network, "tcp://HOST:PORT" (the bytes pass as they are; the server's
// own line settings apply) or "rfc2217://HOST:PORT" (Telnet with the
// COM-PORT option, so baud rate, data bits, parity and stop bits are set
// from here). An IPv6 host is written in brackets: "tcp://[::1]:3334".
struct PortEntry
{
    enum class Kind { Device, Tcp, Rfc2217, Invalid };

    Kind kind = Kind::Device;
    QString host;
    quint16 port = 0;

    static PortEntry parse(const QString &entry);
    // Whether the entry names a network server (also a malformed one), so it
    // is not looked for as a file.
    static bool isNetwork(const QString &entry);
    bool isNetwork() const { return kind == Kind::Tcp || kind == Kind::Rfc2217; }
};
