#pragma once

#include <QObject>

// The one line-busy guard of the program: whatever loop is on the line
// (a transfer run, the key pad, a monitor run) holds it, so every other
// command that would touch the line is refused and no handler re-enters a
// loop through the pump. Windows follow busyChanged() to disable commands.
class LineGuard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool busy() const { return m_busy; }
    // False when the line is already held.
    bool tryAcquire();
    void release();

    // Holds the guard for a scope; owns() is false when it was busy.
    class Hold
    {
    public:
        explicit Hold(LineGuard &guard) : m_guard(guard), m_owns(guard.tryAcquire()) {}
        ~Hold()
        {
            if (m_owns)
                m_guard.release();
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        bool owns() const { return m_owns; }

    private:
        LineGuard &m_guard;
        bool m_owns;
    };

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    bool m_busy = false;
};
