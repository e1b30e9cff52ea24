#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback TCP port nobody listens on now (bound, read, let go).
inline quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Whether something accepts connections on the loopback port.
inline bool loopbackAccepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// ser2net on loopback in front of a device (the virtual drive's pty): the
// serial device server of the network tests, raw TCP or RFC 2217.
class Ser2netRig
{
public:
    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }

    ~Ser2netRig() { stop(); }

    // lineSettings as ser2net spells them ("19200n81"); false with the reason in why.
    bool start(const QString &device, const QString &lineSettings, bool rfc2217, QString *why)
    {
        stop();
        m_rfc2217 = rfc2217;
        m_port = freeLoopbackPort();
        const QString accepter = (rfc2217 ? QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,")
                                          : QStringLiteral("tcp,127.0.0.1,"))
                                 + QString::number(m_port);
        const QStringList yaml = {
            QStringLiteral("connection: &d0"),
            QStringLiteral("  accepter: ") + accepter,
            QStringLiteral("  connector: serialdev,%1,%2,local").arg(device, lineSettings),
            QStringLiteral("  options:"),
            // Without this ser2net waits about two characters after each byte burst.
            QStringLiteral("    chardelay: false"),
        };
        QStringList args{QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-P"),
                         m_dir.filePath(QStringLiteral("ser2net.pid"))};
        for (const QString &line : yaml)
            args << QStringLiteral("-Y") << line;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(), args);
        if (!m_process.waitForStarted(5000)) {
            *why = QStringLiteral("ser2net did not start: ") + m_process.errorString();
            return false;
        }
        for (int i = 0; i < 250; ++i) {
            if (loopbackAccepts(m_port))
                return true;
            if (m_process.state() != QProcess::Running)
                break;
            QThread::msleep(20);
        }
        *why = QStringLiteral("ser2net does not listen: ") + QString::fromLocal8Bit(m_process.readAll());
        return false;
    }

    // Ends the server; it closes its connections on the way.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    QString entry() const
    {
        return (m_rfc2217 ? QStringLiteral("rfc2217://127.0.0.1:") : QStringLiteral("tcp://127.0.0.1:"))
               + QString::number(m_port);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_rfc2217 = false;
};

// A server of the test's own on loopback for one connection, which plays
// what a real one only does when it breaks: script gets the connected
// socket and runs in a thread of its own.
class ScriptedServer
{
public:
    explicit ScriptedServer(std::function<void(int fd)> script) : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 1) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            m_connection = fd;
            m_script(fd);
            // The end of the script closes the connection; the descriptor
            // itself lives on until the destructor, so no other takes its number.
            ::shutdown(fd, SHUT_RDWR);
        });
    }
    ~ScriptedServer()
    {
        // Wakes an accept() that never got its connection, and a script
        // still reading from a client that did not go (a failed test).
        ::shutdown(m_listen, SHUT_RDWR);
        const int connection = m_connection;
        if (connection >= 0)
            ::shutdown(connection, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

    // Reads what arrives until count bytes came or the peer is gone.
    static QByteArray readSome(int fd, int count)
    {
        QByteArray got;
        char buf[256];
        while (got.size() < count) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        return got;
    }
    static void send(int fd, const QByteArray &bytes) { ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL); }

private:
    std::function<void(int)> m_script;
    int m_listen = -1;
    std::atomic<int> m_connection = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};
