#pragma once

#include "comm/seriallink.h"

#include <QByteArray>
#include <QList>

#include <utility>

// The Telnet layer of an RFC 2217 connection to a serial device server,
// without any I/O: bytes from the server go into decode() and come out as
// the serial line's data, while option requests are answered (into
// takeReplies()) and the server's answers to COM-PORT commands are
// collected. The line's data goes out through encode().
//
//   IAC IAC                      one data byte 0xFF, both ways
//   IAC WILL|WONT|DO|DONT opt    option negotiation (RFC 1143 states)
//   IAC SB 44 cmd value IAC SE   COM-PORT command (client 1..12, server +100)
//
// We speak BINARY (so CR and NUL pass unchanged), SUPPRESS-GO-AHEAD and
// COM-PORT; every other option is refused, so a server offering ECHO does
// not send our requests back.
class TelnetCodec
{
public:
    enum : quint8 {
        Se = 240,
        Sb = 250,
        Will = 251,
        Wont = 252,
        Do = 253,
        Dont = 254,
        Iac = 255,
    };
    enum Option : quint8 { Binary = 0, SuppressGoAhead = 3, ComPort = 44 };
    enum ComPortCommand : quint8 { SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4, SetControl = 5 };
    static constexpr quint8 ServerOffset = 100;
    enum class State { No, WantYes, Yes };

    struct ComPortReply
    {
        quint8 command = 0; // the server's code: SetBaudRate + ServerOffset, ...
        QByteArray value;
    };

    // What the client says first: it will speak COM-PORT, and binary both ways.
    QByteArray start();
    // The line's data as it goes on the connection.
    QByteArray encode(const QByteArray &data) const;
    // Bytes from the connection in, the line's data out.
    QByteArray decode(const QByteArray &bytes);
    // Answers to the server's requests, to be sent.
    QByteArray takeReplies() { return std::exchange(m_replies, {}); }
    QList<ComPortReply> takeComPortReplies() { return std::exchange(m_comPortReplies, {}); }

    State ours(quint8 option) const { return m_ours[option]; }
    State theirs(quint8 option) const { return m_theirs[option]; }
    // The server said it will not take COM-PORT commands.
    bool comPortRefused() const { return m_comPortRefused; }

    // One COM-PORT command with its value (IAC in the value doubled).
    static QByteArray comPortCommand(quint8 command, const QByteArray &value);
    // Baud rate, data bits, parity, stop bits and no flow control.
    static QByteArray lineSettingsCommands(const LineSettings &settings);
    // The value the server must confirm for each of those commands.
    static QByteArray expectedValue(quint8 command, const LineSettings &settings);

private:
    void negotiate(quint8 verb, quint8 option);
    void subnegotiation();
    void reply(quint8 verb, quint8 option);

    enum class Rx { Data, Iac, Verb, Sub, SubIac };
    Rx m_rx = Rx::Data;
    quint8 m_verb = 0;
    bool m_afterCr = false;
    bool m_comPortRefused = false;
    QByteArray m_sub;
    QByteArray m_replies;
    QList<ComPortReply> m_comPortReplies;
    State m_ours[256] = {};
    State m_theirs[256] = {};
};
