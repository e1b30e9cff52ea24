/*
 * Holds an exclusive flock on a per-user lock file for as long as the object holds the descriptor;
 * the destructor closes it, which releases the lock.
 */
#include "base/singleinstance.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString &name) : m_path(lockFilePath(name)) {}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

QString SingleInstance::lockFilePath(const QString &name)
{
    const QString own = qEnvironmentVariable("DXK740R_LOCK_DIR");
    if (!own.isEmpty())
        return QDir(own).filePath(name + QStringLiteral(".lock"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(name + QStringLiteral(".lock"));
    // The temporary folder is shared between users, so the user id goes into the name: uid 1000
    // gives "<name>-1000.lock".
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(name).arg(::getuid()));
}

bool SingleInstance::tryLock()
{
    // A second call while the lock is held succeeds at once.
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // O_CLOEXEC keeps programs started by this process from inheriting the descriptor and with it
    // the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no place for a lock: do not refuse to run
    // LOCK_NB makes a lock held by another process fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
