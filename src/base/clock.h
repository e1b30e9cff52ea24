#pragma once

#include <QtGlobal>

// The one monotonic millisecond clock that pacing and time-outs read, so
// that tests can run them on a clock they step themselves.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    virtual void sleepMs(int ms) = 0;
};

class SteadyClock : public Clock
{
public:
    qint64 nowMs() const override;
    void sleepMs(int ms) override;
};
