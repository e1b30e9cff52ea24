/*
 * Takes and gives back the busy flag, emitting busyChanged() only when the flag actually flips.
 */
#include "comm/lineguard.h"

bool LineGuard::tryAcquire()
{
    if (m_busy)
        return false;
    m_busy = true;
    Q_EMIT busyChanged(true);
    return true;
}

void LineGuard::release()
{
    if (!m_busy)
        return;
    m_busy = false;
    Q_EMIT busyChanged(false);
}
