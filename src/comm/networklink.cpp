/*
 * Connects to a serial device server over TCP and moves line bytes through the socket: as they are
 * for tcp entries, and through the Telnet codec for rfc2217 entries. open() clears all
 * per-connection state, parses the entry and connects a non-blocking socket under one deadline.
 * For rfc2217 it then sends the line settings and waits for each one to be confirmed before it
 * counts a new session. receive() moves socket bytes into m_rx, which waitReadable() fills and
 * readAvailable() empties, and it sends back any Telnet replies the codec queued. A read of zero
 * or a hard socket error sets m_lost, after which write() refuses.
 */
#include "comm/networklink.h"

#include <QLoggingCategory>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

namespace {

// A steady clock, so a deadline does not move when the wall clock is changed.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

NetworkSerialLink::~NetworkSerialLink()
{
    close();
}

// Records the kind and the text, then closes the socket so isOpen() turns false; it returns false
// so that callers can write "return fail(...)".
bool NetworkSerialLink::fail(OpenError kind, const QString &what)
{
    m_openError = kind;
    m_error = what;
    close();
    qCDebug(lcLink).noquote() << m_path << m_error;
    return false;
}

bool NetworkSerialLink::open(const QString &path, const LineSettings &settings)
{
    // A reopen on the same object drops the old connection, its unread bytes and its Telnet
    // negotiation, so nothing carries over into the new session.
    close();
    m_path = path;
    m_openError = OpenError::None;
    m_error.clear();
    m_lost = false;
    m_rx.clear();
    m_codec = TelnetCodec();
    const PortEntry entry = PortEntry::parse(path);
    // A device path parses to Device and a malformed entry to Invalid; both are reported as
    // NotFound.
    if (!entry.isNetwork())
        return fail(OpenError::NotFound, QStringLiteral("not a server address (tcp://HOST:PORT or rfc2217://HOST:PORT)"));
    m_telnet = entry.kind == PortEntry::Kind::Rfc2217;
    if (!connectTo(entry))
        return false;
    // Only rfc2217 can set the line; a plain tcp entry keeps the server's own settings.
    if (m_telnet && !applyLineSettings(settings))
        return false;
    // Only a fully successful open counts, so a caller can tell a reconnect from the same
    // connection.
    ++m_session;
    return true;
}

bool NetworkSerialLink::connectTo(const PortEntry &entry)
{
    addrinfo hints{};
    // AF_UNSPEC lets both IPv4 and IPv6 addresses come back; AI_NUMERICSERV says the service is a
    // port number, not a name to look up.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray host = entry.host.toUtf8();
    const QByteArray service = QByteArray::number(entry.port);
    const int gai = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (gai != 0)
        return fail(OpenError::NotFound,
                    QStringLiteral("host %1 not found: %2").arg(entry.host, QString::fromLocal8Bit(::gai_strerror(gai))));
    // One deadline covers every address: if the first takes 2500 ms to time out, the next gets
    // only the 500 ms left of the 3000.
    const qint64 deadline = nowMs() + ConnectTimeoutMs;
    int err = ETIMEDOUT;
    // The loop stops at the first address that connects, because m_fd then stays non-negative.
    for (addrinfo *a = found; a && m_fd < 0; a = a->ai_next) {
        m_fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (m_fd < 0) {
            err = errno;
            continue;
        }
        int r = ::connect(m_fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect returns EINPROGRESS; once the socket is writable, SO_ERROR tells
        // whether it succeeded.
        if (r != 0 && errno == EINPROGRESS) {
            if (pollUntil(POLLOUT, deadline)) {
                socklen_t len = sizeof err;
                // getsockopt stores the pending error in err, so a refusal is reported with that
                // errno and not as a timeout.
                r = ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
            } else {
                err = ETIMEDOUT;
            }
        } else if (r != 0) {
            err = errno;
        }
        if (r != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (m_fd < 0)
        return fail(OpenError::Other,
                    QStringLiteral("cannot connect to %1 port %2: %3").arg(entry.host).arg(entry.port).arg(systemText(err)));
    // Requests are a few bytes each: send them at once.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

bool NetworkSerialLink::applyLineSettings(const LineSettings &settings)
{
    // The codec's start bytes and the settings commands go out in one send.
    if (!sendRaw(m_codec.start() + TelnetCodec::lineSettingsCommands(settings)))
        return fail(OpenError::Other, QStringLiteral("the server closed the connection"));
    // Each setting is confirmed with the value the server put in force.
    QList<quint8> pending{TelnetCodec::SetBaudRate, TelnetCodec::SetDataSize, TelnetCodec::SetParity,
                          TelnetCodec::SetStopSize};
    const qint64 deadline = nowMs() + SettingsTimeoutMs;
    // The wait ends only when all four settings are answered and the codec reports the COM-PORT
    // option agreed on our side.
    while (!pending.isEmpty() || m_codec.ours(TelnetCodec::ComPort) != TelnetCodec::State::Yes) {
        if (m_codec.comPortRefused())
            return fail(OpenError::Settings, QStringLiteral("the server does not take line settings (RFC 2217)"));
        if (m_lost)
            return fail(OpenError::Other, QStringLiteral("the server closed the connection"));
        if (!pollUntil(POLLIN, deadline))
            return fail(OpenError::Settings, QStringLiteral("no answer to the line settings: is this an RFC 2217 server?"));
        receive();
        for (const TelnetCodec::ComPortReply &r : m_codec.takeComPortReplies()) {
            // Server replies carry the command number plus ServerOffset. Subtracting the offset
            // maps them back, and a reply that is unknown or repeated is skipped.
            const quint8 command = quint8(r.command - TelnetCodec::ServerOffset);
            if (!pending.contains(command))
                continue;
            pending.removeOne(command);
            // An answer that differs from the value asked for is a refusal, such as a server
            // answering with another baud rate.
            if (r.value != TelnetCodec::expectedValue(command, settings))
                return fail(OpenError::Settings,
                            QStringLiteral("the server refused line setting %1 (answered %2 for %3)")
                                .arg(int(command))
                                .arg(QString::fromLatin1(r.value.toHex()),
                                     QString::fromLatin1(TelnetCodec::expectedValue(command, settings).toHex())));
        }
    }
    return true;
}

void NetworkSerialLink::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool NetworkSerialLink::pollUntil(short events, qint64 deadline)
{
    for (;;) {
        const qint64 left = deadline - nowMs();
        pollfd p{m_fd, events, 0};
        // The remaining time is clamped at 0, so past the deadline poll checks once without
        // blocking; after EINTR the time left is worked out again.
        const int r = ::poll(&p, 1, int(qMax<qint64>(0, left)));
        if (r < 0 && errno == EINTR)
            continue;
        // A hang-up or error is ready too: the read or write that follows tells.
        return r > 0;
    }
}

void NetworkSerialLink::receive()
{
    if (m_fd < 0)
        return;
    char buf[512];
    for (;;) {
        // Reads in 512-byte chunks until the socket would block, so one call drains everything
        // that has arrived.
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            const QByteArray bytes(buf, n);
            // Decoding strips Telnet commands, so a chunk may add nothing to m_rx.
            m_rx += m_telnet ? m_codec.decode(bytes) : bytes;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // An orderly close reads 0; a reset or any other error ends it too.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_lost = true;
        break;
    }
    // Answers the codec queued while decoding go back at once, and only while the connection is
    // still there.
    if (m_telnet && !m_lost) {
        const QByteArray replies = m_codec.takeReplies();
        if (!replies.isEmpty())
            sendRaw(replies);
    }
}

bool NetworkSerialLink::sendRaw(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // With the send buffer full it waits up to 1000 ms for room each time; a longer stall
            // returns false without marking the link lost.
            if (pollUntil(POLLOUT, nowMs() + 1000))
                continue;
            return false;
        }
        // Any other outcome, a zero-byte send included, counts as the connection gone.
        m_lost = true;
        return false;
    }
    return true;
}

void NetworkSerialLink::purge()
{
    // What the server forwarded so far is stale; its own buffers hold only
    // bytes in flight, which the transaction's framing copes with.
    receive();
    m_rx.clear();
}

bool NetworkSerialLink::write(const QByteArray &bytes)
{
    if (m_fd < 0 || m_lost)
        return false;
    // In Telnet mode the data is encoded before sending.
    return sendRaw(m_telnet ? m_codec.encode(bytes) : bytes);
}

bool NetworkSerialLink::waitReadable(int timeoutMs)
{
    if (m_fd < 0)
        return false;
    // A negative timeout counts as 0, which means a single check without blocking.
    const qint64 deadline = nowMs() + qMax(0, timeoutMs);
    while (m_rx.isEmpty() && !m_lost) {
        if (!pollUntil(POLLIN, deadline))
            return false;
        // Telnet commands alone are no data: wait on.
        receive();
    }
    // Bytes that arrived before a close still give true; only an empty m_rx gives false.
    return !m_rx.isEmpty();
}

QByteArray NetworkSerialLink::readAvailable()
{
    // Drains the socket first so the caller gets all that is there now; exchange leaves m_rx
    // empty.
    receive();
    return std::exchange(m_rx, {});
}
