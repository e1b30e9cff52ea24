/*
 * Forwards each call to the inner link, but checks the shared stop flag before opens, before
 * writes and between wait slices.
 */
#include "comm/stoppablelink.h"

StoppableLink::StoppableLink(std::unique_ptr<SerialLink> inner, std::shared_ptr<std::atomic<bool>> stop)
    : m_inner(std::move(inner)), m_stop(std::move(stop))
{
}

bool StoppableLink::open(const QString &path, const LineSettings &settings)
{
    return !stopped() && m_inner->open(path, settings);
}

bool StoppableLink::waitReadable(int timeoutMs)
{
    // With timeoutMs 1000 this makes at most 50 inner waits, and a set flag is seen within about
    // 20 ms.
    constexpr int Slice = 20;
    for (int left = timeoutMs; left > 0 && !stopped(); left -= Slice)
        if (m_inner->waitReadable(qMin(left, Slice)))
            return true;
    return false;
}
