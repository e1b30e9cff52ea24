/*
 * Opens and drives the simulated drive's end of a serial line: either a new pseudo-terminal
 * master, with its slave kept open, or a real device, both raw 8-bit and read and written through
 * a non-blocking descriptor. applySettings sets the termios the far end sees, and masterMatches
 * compares what a pty shows against the expected settings. close undoes each open step and is
 * called at the start of both opens and by the destructor, so reopening leaves no descriptor or
 * link behind. read drains what is available, and write retries briefly while the line is full.
 */
#include "sim/vdriveline.h"

#include "comm/ttyspeed.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Indexed by baud index; clampIndex pins indices outside 0..5 to the ends, e.g. 9 gives 38400 and
// -1 gives 1200.
constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400};

int clampIndex(int i)
{
    return qBound(0, i, 5);
}

QString errnoText(const char *what)
{
    // Reads errno when called, so it must follow the failing call before anything else can change
    // errno.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Raw 8-bit line at the drive's settings. On a pty the parity bits do not
// stick and glibc may answer EINVAL for them; the speed read back decides.
bool applySettings(int fd, const VDriveLine::Settings &s)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    // Clears the character size, two stop bits, parity and hardware flow control, then sets 8
    // bits; CLOCAL ignores the modem lines.
    t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // Parity index 1 is even, 2 is odd, and any other value means none.
    if (s.parityIndex == 1)
        t.c_cflag |= PARENB;
    else if (s.parityIndex == 2)
        t.c_cflag |= PARENB | PARODD;
    // With VMIN and VTIME at 0, a read returns at once with whatever is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = ttySpeed(kBauds[clampIndex(s.baudIndex)]);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd, TCSANOW, &t) == 0)
        return true;
    termios back{};
    // A failed tcsetattr is accepted only for EINVAL, and only when the speed read back is the
    // requested one.
    return errno == EINVAL && tcgetattr(fd, &back) == 0 && cfgetospeed(&back) == speed;
}

} // namespace

VDriveLine::~VDriveLine()
{
    close();
}

int VDriveLine::baudRate(int index)
{
    return kBauds[clampIndex(index)];
}

bool VDriveLine::openPty(const Settings &settings, const QString &linkPath, QString *error)
{
    close();
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    char name[128] = {};
    // grantpt and unlockpt must succeed before the slave can be opened by the name ptsname_r
    // returns.
    if (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0 || ptsname_r(m_fd, name, sizeof name) != 0) {
        *error = errnoText("pseudo-terminal set-up");
        close();
        return false;
    }
    m_pty = true;
    m_path = QString::fromLocal8Bit(name);
    m_slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The settings go on the slave, because the master reads them from the slave's termios.
    if (m_slaveFd < 0 || !applySettings(m_slaveFd, settings)) {
        *error = errnoText("pseudo-terminal slave");
        close();
        return false;
    }
    // Only the master is made non-blocking; the slave descriptor is kept open but not used for I/O
    // here.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        // Only an existing symbolic link is replaced; a regular file stays, and QFile::link then
        // fails.
        if (existing.isSymLink())
            QFile::remove(linkPath);
        if (!QFile::link(m_path, linkPath)) {
            *error = QStringLiteral("cannot create the link %1").arg(linkPath);
            close();
            return false;
        }
        // Recorded only after the link exists, and close removes it only while it is still a
        // symbolic link.
        m_link = linkPath;
    }
    return true;
}

bool VDriveLine::openDevice(const QString &path, const Settings &settings, QString *error)
{
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        *error = errnoText("open");
        return false;
    }
    m_path = path;
    if (!applySettings(m_fd, settings)) {
        *error = errnoText("line settings");
        close();
        return false;
    }
    // Discards bytes queued before the open in both directions.
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

void VDriveLine::close()
{
    if (!m_link.isEmpty() && QFileInfo(m_link).isSymLink())
        QFile::remove(m_link);
    m_link.clear();
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    if (m_fd >= 0)
        ::close(m_fd);
    m_slaveFd = -1;
    m_fd = -1;
    m_pty = false;
    m_path.clear();
}

bool VDriveLine::masterMatches(const Settings &settings) const
{
    if (!m_pty)
        return true;
    termios t{};
    if (tcgetattr(m_fd, &t) != 0)
        return false;
    // PARENB cannot be seen on a pty, so only PARODD is compared: an expected even parity (1)
    // matches a master set to none, since both read as not odd.
    const bool odd = (t.c_cflag & PARODD) != 0;
    return cfgetospeed(&t) == ttySpeed(kBauds[clampIndex(settings.baudIndex)]) && odd == (settings.parityIndex == 2);
}

bool VDriveLine::read(QByteArray *out)
{
    char buf[512];
    for (;;) {
        // Loops until the descriptor is drained; n == 0 ends the loop and returns false as a
        // hang-up, while EAGAIN means all is read and returns true.
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            out->append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool VDriveLine::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    int waits = 0;
    while (done < bytes.size()) {
        // A partial write advances done, and the rest is written on the next pass.
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // At most ten waits of 20 ms each, counted across the whole call, so a stalled reader
        // costs about 200 ms before the reply is dropped.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits++ < 10) {
            // Nobody reads the far end: give it a moment, then give up on this reply.
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        return false;
    }
    return true;
}
