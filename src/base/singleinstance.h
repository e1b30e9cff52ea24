#pragma once

#include <QString>

// One running copy of the program per user session. The lock is an flock()
// on a file in the runtime folder; the kernel drops it when the process ends,
// however it ends, so a crashed run never leaves it stuck.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock, false when another does.
    bool tryLock();
    QString lockPath() const { return m_path; }

    // The folder of the lock: $DXK740R_LOCK_DIR, else $XDG_RUNTIME_DIR, else
    // the temporary folder (with the user id in the name).
    static QString lockFilePath(const QString &name);

private:
    QString m_path;
    int m_fd = -1;
};
