#pragma once

#include "comm/transaction.h"
#include "keypad/panelfont.h"

#include <QObject>

#include <functional>

class Clock;
class CommSetup;
class LineGuard;
class ParameterStore;

// The remote key pad's poll loop: one display read per cycle, then the
// keys the user pressed meanwhile, as long as the window lets it run. The
// loop runs inside the caller and lets the window's events through the
// pump once per cycle; clicks, the phase timer and stop() act on flags it
// reads. It holds the line guard while it runs.
//
// Key codes go to FA11 framed by FA10 "1" and "0": the low byte is the
// key's bit (RUN 0x01, STOP 0x02, UP 0x04, DOWN 0x08, MON 0x10, ENT 0x20),
// the high byte the cycle time in 4 ms steps (at most 255). UP and DOWN are
// sent every cycle while held; their release is 0x104 or 0x108.
class KeypadLoop : public QObject
{
    Q_OBJECT
public:
    enum class Key { Run, Stop, Up, Down, Mon, Ent };
    enum class End {
        Stopped,      // stop() or a lost port ended it
        NoConnection, // the drive did not answer at the start (Message4)
        LineBusy,     // another loop holds the line
    };

    KeypadLoop(CommSetup &comm, const ParameterStore &store, LineGuard &guard, Clock &clock,
               QObject *parent = nullptr);

    // Lets the window's events run once per cycle; may be empty.
    std::function<void()> pump;

    // Runs until stop() or until the port is lost.
    End run();
    void stop() { m_running = false; }
    bool running() const { return m_running; }

    // RUN, STOP, MON, ENT: sent in the next cycle.
    void click(Key key);
    // UP and DOWN: sent every cycle until released.
    void press(Key key);
    void release(Key key);

    // The last display read; readOk false shows "coMe" blinking.
    bool readOk() const { return m_readOk; }
    const PanelFont::Display &display() const { return m_display; }
    // What a phase shows: the drive's, or "coMe" and blanks after a failed read.
    PanelFont::Phase phase(bool b) const;

    // The high byte of a key code for a cycle of elapsedMs.
    static quint16 cycleByte(qint64 elapsedMs);

Q_SIGNALS:
    void runningChanged(bool running);
    // After each display read.
    void displayRead();

private:
    enum Pending : int { RunKey = 1, StopKey = 2, MonKey = 4, EntKey = 8 };
    struct Hold
    {
        bool held = false;
        bool releasePending = false;
        bool sent = false; // at least one code went out for this press
    };
    Hold &holdOf(Key key) { return key == Key::Up ? m_up : m_down; }
    // A write of the loop; false when the port is gone.
    bool put(int index, qint64 value);
    bool sendKeys(quint16 base);
    bool sendFramed(quint16 code);
    bool sendHeld(Hold &hold, quint16 code, quint16 releaseCode);

    CommSetup &m_comm;
    const ParameterStore &m_store;
    LineGuard &m_guard;
    Clock &m_clock;
    int m_enable = -1;
    int m_code = -1;
    bool m_running = false;
    bool m_portGone = false;
    bool m_readOk = false;
    PanelFont::Display m_display;
    int m_pending = 0;
    Hold m_up;
    Hold m_down;
};
