/*
 * Drives a tty as the serial line: open() claims the device exclusively, makes it raw with the
 * requested speed and framing, and sets up the chosen way of switching an RS-485 adapter. The
 * descriptor is non-blocking, so writes loop over partial writes and wait for room with poll(),
 * and reads take whatever is there. Errors a vanished device reports, and hang-ups seen by poll(),
 * set the lost flag. Writes and waits then fail until open() clears the flag and counts a new
 * session.
 */
#include "comm/seriallink.h"

#include "comm/ttyspeed.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLink, "dxk.comm", QtWarningMsg)

TtySerialLink::~TtySerialLink()
{
    close();
}

// Stores the kind and a message with the system's text for err, and closes a half-opened
// descriptor so isOpen() is false after any failed open. Returning false lets each check in open()
// end with this call.
bool TtySerialLink::fail(OpenError kind, const QString &what, int err)
{
    m_openError = kind;
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The caller tells the user; a probe fails here many times on purpose.
    qCDebug(lcLink).noquote() << m_path << m_error;
    return false;
}

bool TtySerialLink::open(const QString &path, const LineSettings &s)
{
    close();
    m_path = path;
    m_openError = OpenError::None;
    m_error.clear();
    m_lost = false;
    m_direction = s.direction;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps open() from waiting on the modem lines and keeps reads and writes from
    // blocking.
    m_fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        // A missing or vanished device gives NotFound, refused access gives Permission, and a
        // device held elsewhere gives Busy.
        const OpenError kind = err == ENOENT || err == ENXIO || err == ENODEV ? OpenError::NotFound
                               : err == EACCES || err == EPERM             ? OpenError::Permission
                               : err == EBUSY                              ? OpenError::Busy
                                                                           : OpenError::Other;
        return fail(kind, QStringLiteral("cannot open"), err);
    }
    // Exclusive: other programs through TIOCEXCL, our own copies through flock.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return fail(OpenError::Busy, QStringLiteral("in use by another program"), errno);
    ::ioctl(m_fd, TIOCEXCL);

    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return fail(OpenError::Settings, QStringLiteral("not a serial port"), errno);
    ::cfmakeraw(&t);
    const speed_t speed = ttySpeed(s.baud);
    if (speed == B0)
        return fail(OpenError::Settings, QStringLiteral("baud rate %1 not supported").arg(s.baud), EINVAL);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // Size, parity, stop bits and hardware flow control are cleared before the settings add their
    // own. Any data bits value other than 7 gives 8, and CLOCAL makes the line ignore the modem
    // lines.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= (s.dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    if (s.parity != LineSettings::Parity::None)
        t.c_cflag |= PARENB;
    if (s.parity == LineSettings::Parity::Odd)
        t.c_cflag |= PARODD;
    if (s.stopBits != LineSettings::StopBits::One)
        t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0) {
        // A pseudo-terminal drops the parity bit and then reports EINVAL for
        // a change it did not make; the speed read back tells the truth.
        const int err = errno;
        termios back{};
        // Only EINVAL is accepted, and only when the requested output speed reads back; any other
        // error fails the open.
        if (err != EINVAL || ::tcgetattr(m_fd, &back) != 0 || ::cfgetospeed(&back) != speed)
            return fail(OpenError::Settings, QStringLiteral("line settings refused"), err);
    }
    int bits = 0;
    m_hasRts = ::ioctl(m_fd, TIOCMGET, &bits) == 0;
    if (s.direction == LineSettings::Direction::KernelRs485) {
        serial_rs485 rs485{};
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        if (::ioctl(m_fd, TIOCSRS485, &rs485) != 0)
            return fail(OpenError::Settings, QStringLiteral("the driver offers no RS-485 mode"), errno);
    } else if (s.direction == LineSettings::Direction::RtsWhileSending) {
        if (!m_hasRts)
            return fail(OpenError::Settings, QStringLiteral("the port has no RTS line to switch"), ENOTTY);
        // RTS starts low so the adapter listens until the first write.
        driveRts(false);
    }
    ::tcflush(m_fd, TCIOFLUSH);
    ++m_session;
    return true;
}

void TtySerialLink::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void TtySerialLink::purge()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
}

void TtySerialLink::noteError(int err)
{
    // What a tty reports once its device is gone.
    if (err == EIO || err == ENXIO || err == ENODEV || err == EPIPE)
        m_lost = true;
}

bool TtySerialLink::write(const QByteArray &bytes)
{
    if (m_fd < 0 || m_lost)
        return false;
    const bool switching = m_direction == LineSettings::Direction::RtsWhileSending;
    if (switching)
        driveRts(true);
    // writeAll() returns only after tcdrain(), so RTS drops after the last byte has left the port.
    const bool sent = writeAll(bytes);
    if (switching)
        driveRts(false);
    return sent;
}

bool TtySerialLink::writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The output buffer is full, so this waits up to one second for room. A time-out fails the
        // write without marking the line lost, while a hang-up marks it.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                m_lost = true;
                return false;
            }
            continue;
        }
        // Other errors end the write; noteError() decides whether they mean the device is gone.
        noteError(errno);
        return false;
    }
    // The last byte has left the UART only when tcdrain() returns: the
    // direction may turn no earlier.
    if (::tcdrain(m_fd) != 0)
        noteError(errno);
    return !m_lost;
}

bool TtySerialLink::waitReadable(int timeoutMs)
{
    if (m_fd < 0)
        return false;
    if (m_lost)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, qMax(0, timeoutMs));
    } while (r < 0 && errno == EINTR);
    // A hang-up without data to read: the device is gone.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
        m_lost = true;
    // A hang-up that still has data waiting returns true, so that data is read first.
    return r > 0 && (p.revents & POLLIN);
}

QByteArray TtySerialLink::readAvailable()
{
    QByteArray out;
    if (m_fd < 0)
        return out;
    char buf[256];
    for (;;) {
        // Reads 256-byte pieces until the driver has no more. On the non-blocking descriptor that
        // ends in EAGAIN, which noteError() ignores.
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            noteError(errno);
        // A raw tty reads nothing both when no data waits and after a
        // hang-up; only poll() tells them apart.
        if (n == 0 && out.isEmpty()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                m_lost = true;
        }
        break;
    }
    return out;
}

void TtySerialLink::setRts(bool on)
{
    // In the other modes the line is switched around each write alone.
    if (m_direction == LineSettings::Direction::AroundExchange)
        driveRts(on);
}

void TtySerialLink::driveRts(bool on)
{
    // After one failed switch m_hasRts stays false, so later calls skip the ioctl and hasRts()
    // reports no RTS.
    if (m_fd < 0 || !m_hasRts)
        return;
    int bit = TIOCM_RTS;
    if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
        m_hasRts = false; // no modem lines (a pseudo-terminal): not an error
}
