/*
 * Keeps the Telnet state of one connection without doing any I/O. start() sends the client's first
 * option requests. decode() runs a byte-by-byte state machine that carries over between calls, so
 * a command split across reads still parses. The option commands and subnegotiations it meets go
 * to negotiate() and subnegotiation(), which update the two per-option state tables, queue answers
 * in m_replies and collect COM-PORT answers. The static helpers build COM-PORT commands and the
 * values the server must confirm.
 */
#include "comm/telnetcodec.h"

namespace {

// A subnegotiation longer than any COM-PORT answer is not one of ours.
constexpr int MaxSubnegotiation = 64;

bool weSpeak(quint8 option)
{
    return option == TelnetCodec::Binary || option == TelnetCodec::SuppressGoAhead || option == TelnetCodec::ComPort;
}

bool theySpeak(quint8 option)
{
    return option == TelnetCodec::Binary || option == TelnetCodec::SuppressGoAhead;
}

} // namespace

QByteArray TelnetCodec::start()
{
    QByteArray out;
    // Only options still in state No are requested, so a second start() returns nothing. The
    // WantYes state lets the peer's agreement be taken without another reply.
    for (quint8 option : {ComPort, Binary, SuppressGoAhead}) {
        if (m_ours[option] == State::No) {
            m_ours[option] = State::WantYes;
            out.append(char(Iac)).append(char(Will)).append(char(option));
        }
    }
    for (quint8 option : {Binary, SuppressGoAhead}) {
        if (m_theirs[option] == State::No) {
            m_theirs[option] = State::WantYes;
            out.append(char(Iac)).append(char(Do)).append(char(option));
        }
    }
    return out;
}

QByteArray TelnetCodec::encode(const QByteArray &data) const
{
    // Without BINARY a Telnet peer takes CR NUL for a bare CR.
    const bool nvt = m_ours[Binary] != State::Yes;
    QByteArray out;
    out.reserve(data.size() + 4);
    // IAC in the data is always doubled. While our BINARY is not Yes, each CR also gets a NUL, so
    // 0D FF becomes 0D 00 FF FF.
    for (char c : data) {
        out.append(c);
        if (quint8(c) == Iac)
            out.append(char(Iac));
        else if (nvt && c == '\r')
            out.append('\0');
    }
    return out;
}

QByteArray TelnetCodec::decode(const QByteArray &bytes)
{
    QByteArray out;
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        switch (m_rx) {
        case Rx::Data:
            if (b == Iac) {
                m_rx = Rx::Iac;
            } else if (b == 0 && m_afterCr) {
                m_afterCr = false;
            } else {
                m_afterCr = b == '\r' && m_theirs[Binary] != State::Yes;
                out.append(ch);
            }
            break;
        case Rx::Iac:
            m_rx = Rx::Data;
            if (b == Iac) {
                out.append(ch);
                m_afterCr = false;
            } else if (b >= Will && b <= Dont) {
                m_verb = b;
                m_rx = Rx::Verb;
            } else if (b == Sb) {
                m_sub.clear();
                m_rx = Rx::Sub;
            } // NOP, GA, BRK and the like carry nothing for us
            break;
        case Rx::Verb:
            negotiate(m_verb, b);
            m_rx = Rx::Data;
            break;
        case Rx::Sub:
            // Bytes past the cap are dropped, but the frame is still followed to its IAC SE, so
            // the data after it is not taken for subnegotiation.
            if (b == Iac)
                m_rx = Rx::SubIac;
            else if (m_sub.size() < MaxSubnegotiation)
                m_sub.append(ch);
            break;
        case Rx::SubIac:
            if (b == Iac) {
                if (m_sub.size() < MaxSubnegotiation)
                    m_sub.append(ch);
                m_rx = Rx::Sub;
            } else {
                // IAC SE ends it; any other command there ends a broken one.
                if (b == Se)
                    subnegotiation();
                m_rx = Rx::Data;
            }
            break;
        }
    }
    return out;
}

void TelnetCodec::reply(quint8 verb, quint8 option)
{
    m_replies.append(char(Iac)).append(char(verb)).append(char(option));
}

void TelnetCodec::negotiate(quint8 verb, quint8 option)
{
    // Answer only what changes a state, so two peers never loop (RFC 1143).
    const bool forThem = verb == Will || verb == Wont;
    // For WILL or DO, an answer to our own request (WantYes) is accepted silently. An unasked
    // offer is agreed to or refused according to the option lists, and an option already Yes gets
    // no answer.
    const bool yes = verb == Will || verb == Do;
    State &state = forThem ? m_theirs[option] : m_ours[option];
    const bool acceptable = forThem ? theySpeak(option) : weSpeak(option);
    const quint8 agree = forThem ? Do : Will;
    const quint8 refuse = forThem ? Dont : Wont;
    if (yes) {
        if (state == State::WantYes) {
            state = State::Yes;
        } else if (state == State::No) {
            if (acceptable) {
                state = State::Yes;
                reply(agree, option);
            } else {
                reply(refuse, option);
            }
        }
        return;
    }
    // For WONT or DONT, only a change away from Yes is answered. A refusal of COM-PORT on our
    // side, while it was WantYes or Yes, is noted for comPortRefused().
    if (state == State::Yes)
        reply(refuse, option);
    if (state != State::No && !forThem && option == ComPort)
        m_comPortRefused = true;
    state = State::No;
}

void TelnetCodec::subnegotiation()
{
    // The buffer holds the option, the server's command code and the value; a baud answer, for
    // example, is 44, 101 and four bytes. Anything shorter than two bytes is ignored.
    if (m_sub.size() >= 2 && quint8(m_sub.at(0)) == ComPort)
        m_comPortReplies.append({quint8(m_sub.at(1)), m_sub.mid(2)});
}

QByteArray TelnetCodec::comPortCommand(quint8 command, const QByteArray &value)
{
    QByteArray out;
    out.append(char(Iac)).append(char(Sb)).append(char(ComPort)).append(char(command));
    for (char c : value) {
        out.append(c);
        if (quint8(c) == Iac)
            out.append(char(Iac));
    }
    out.append(char(Iac)).append(char(Se));
    return out;
}

QByteArray TelnetCodec::expectedValue(quint8 command, const LineSettings &s)
{
    switch (command) {
    case SetBaudRate: {
        const quint32 baud = quint32(s.baud);
        // The rate goes as four bytes, most significant first, so 9600 is 00 00 25 80.
        const char bytes[] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
        return QByteArray(bytes, sizeof bytes);
    }
    case SetDataSize: return QByteArray(1, char(s.dataBits));
    // Parity goes as None 1, Odd 2, Even 3; stop bits go as One 1, Two 2, one and a half 3.
    case SetParity:
        return QByteArray(1, char(s.parity == LineSettings::Parity::None  ? 1
                                  : s.parity == LineSettings::Parity::Odd ? 2
                                                                          : 3));
    case SetStopSize:
        return QByteArray(1, char(s.stopBits == LineSettings::StopBits::One   ? 1
                                  : s.stopBits == LineSettings::StopBits::Two ? 2
                                                                              : 3));
    case SetControl: return QByteArray(1, char(1)); // no flow control
    // Any other command has no expected value and gives an empty array.
    default: return {};
    }
}

QByteArray TelnetCodec::lineSettingsCommands(const LineSettings &s)
{
    QByteArray out;
    // These are five complete IAC SB ... IAC SE frames in a row.
    for (quint8 command : {SetBaudRate, SetDataSize, SetParity, SetStopSize, SetControl})
        out += comPortCommand(command, expectedValue(command, s));
    return out;
}
