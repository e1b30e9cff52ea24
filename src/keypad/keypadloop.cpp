/*
 * Runs the remote key pad as a loop inside run(). Each cycle reads the drive's display block,
 * decodes it through PanelFont, emits displayRead() and lets the window's events through pump. It
 * then sends whatever click(), press() and release() queued meanwhile, as writes to the FA11 code
 * row framed by FA10. Clicks set bits in m_pending, which sendKeys clears as it sends them. UP and
 * DOWN each keep a Hold whose flags press() sets and release() clears, so sendHeld repeats the key
 * code every cycle and then sends the release code. A read or write that reports the port lost or
 * not open ends the loop.
 */
#include "keypad/keypadloop.h"

#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "model/parameterstore.h"

#include <algorithm>

namespace {

// The code sent after an UP hold ends: the UP bit with a fixed high byte of 1 in place of the
// cycle time. It goes out just before FA10 returns to 0.
constexpr quint16 kReleaseUp = 0x104;
constexpr quint16 kReleaseDown = 0x108;

// Only PortLost and NotOpen end the loop; a timeout or any other error only marks that cycle's
// read or write as failed.
bool portGone(const Transaction::Result &r)
{
    return r.error == Frames::LineError::PortLost || r.error == Frames::LineError::NotOpen;
}

} // namespace

KeypadLoop::KeypadLoop(CommSetup &comm, const ParameterStore &store, LineGuard &guard, Clock &clock, QObject *parent)
    : QObject(parent), m_comm(comm), m_store(store), m_guard(guard), m_clock(clock)
{
}

// Example: 1000 ms gives 250, while 1100 ms gives 275, which is clamped to 255. Once shifted left
// by 8, the value never reaches the key bits. A negative difference gives 0.
quint16 KeypadLoop::cycleByte(qint64 elapsedMs)
{
    // A slow cycle must not spill into the key bits.
    return quint16(std::clamp<qint64>(elapsedMs / 4, 0, 255));
}

PanelFont::Phase KeypadLoop::phase(bool b) const
{
    // Before the first good read, after any failed read and after the loop ends, phase A shows
    // "coMe" and phase B blanks, both with no lamps, so alternating the phases makes it blink.
    if (!m_readOk)
        return {b ? QStringLiteral("    ") : QStringLiteral("coMe"), 0};
    return b ? m_display.b : m_display.a;
}

KeypadLoop::End KeypadLoop::run()
{
    // The guard stays held for the whole run and is released on every return when hold leaves
    // scope.
    LineGuard::Hold hold(m_guard);
    if (!hold.owns())
        return End::LineBusy;
    m_enable = m_store.indexOfComNo(QStringLiteral("FA10"));
    m_code = m_store.indexOfComNo(QStringLiteral("FA11"));
    // Without FC10 every cycle counts as a timed-out read, so the panel shows "coMe" while keys
    // are still sent.
    const bool hasDisplay = m_store.indexOfComNo(QStringLiteral("FC10")) >= 0;
    if (!m_comm.checkConnection())
        return End::NoConnection;

    Transaction &t = m_comm.transaction();
    // Keys left from an earlier run are dropped before m_running lets click() and press() queue
    // new ones.
    m_pending = 0;
    m_up = m_down = Hold();
    m_portGone = false;
    m_running = true;
    Q_EMIT runningChanged(true);
    qint64 last = m_clock.nowMs();
    while (m_running) {
        const qint64 now = m_clock.nowMs();
        // The byte measures the time since the previous cycle began, so the first cycle carries
        // almost 0.
        const quint16 base = quint16(cycleByte(now - last) << 8);
        last = now;
        const Transaction::Result r = hasDisplay ? t.readDisplay() : Transaction::Result{Frames::LineError::Timeout, 0};
        // A block of any size other than ten bytes counts as a failed read: m_display keeps the
        // last decoded block, but phase() shows "coMe" instead.
        m_readOk = r.ok() && r.block.size() == 10;
        if (m_readOk)
            m_display = PanelFont::decode(r.block);
        // Checked before displayRead is emitted, so a lost port ends the run with no further
        // signal and no key writes.
        if (portGone(r))
            break;
        Q_EMIT displayRead();
        // Clicks, releases and stop() run inside pump and only change flags, which sendKeys and
        // the loop condition read right after.
        if (pump)
            pump();
        // m_portGone may already have been set by a put() that a click or press made inside pump.
        if (m_portGone || !sendKeys(base))
            break;
    }
    m_running = false;
    m_readOk = false;
    Q_EMIT runningChanged(false);
    // The drive is checked again however the loop ended; the result is not used here.
    m_comm.checkConnection();
    return End::Stopped;
}

// Every call still writes; once m_portGone is set it stays set for the rest of the run, so later
// calls return false. Write errors other than a lost or closed port are ignored.
bool KeypadLoop::put(int index, qint64 value)
{
    if (portGone(m_comm.transaction().write(index, value, Transaction::Storage::Ram)))
        m_portGone = true;
    return !m_portGone;
}

void KeypadLoop::click(Key key)
{
    if (!m_running)
        return;
    switch (key) {
    case Key::Run: m_pending |= RunKey; break;
    case Key::Stop: m_pending |= StopKey; break;
    case Key::Mon: m_pending |= MonKey; break;
    case Key::Ent: m_pending |= EntKey; break;
    case Key::Up:
    case Key::Down: press(key); return;
    }
    // The code row is cleared at once; the key's own code only goes out in the next cycle's frame.
    put(m_code, 0);
}

void KeypadLoop::press(Key key)
{
    if (!m_running)
        return;
    if (key != Key::Up && key != Key::Down) {
        click(key);
        return;
    }
    // Opens a frame that stays open across cycles: code cleared, then FA10 set to 1, which
    // sendHeld closes with the release code and 0. sent is reset, so a press released before the
    // next cycle still steps once.
    put(m_code, 0);
    Hold &h = holdOf(key);
    h.held = true;
    h.releasePending = true;
    h.sent = false;
    put(m_enable, 1);
}

void KeypadLoop::release(Key key)
{
    if (key == Key::Up || key == Key::Down)
        holdOf(key).held = false;
}

// The chain stops at the first write that finds the port gone, leaving the rest of the frame
// unsent.
bool KeypadLoop::sendFramed(quint16 code)
{
    return put(m_enable, 1) && put(m_code, code) && put(m_enable, 0);
}

// Example: a press released inside pump before any cycle leaves held false, releasePending true
// and sent false. One step code goes out, then the release code and FA10 0, all in the same cycle.
bool KeypadLoop::sendHeld(Hold &h, quint16 code, quint16 releaseCode)
{
    // A press let go before its first cycle still steps once.
    if (h.held || (h.releasePending && !h.sent)) {
        h.sent = true;
        if (!put(m_code, code))
            return false;
    }
    if (!h.held && h.releasePending) {
        h.releasePending = false;
        return put(m_code, releaseCode) && put(m_enable, 0);
    }
    return true;
}

bool KeypadLoop::sendKeys(quint16 base)
{
    // Each key its own bit: two keys in one cycle are two codes, never one
    // code with two bits, which the drive takes for no key.
    auto framed = [&](Pending flag, quint16 bit) {
        if (!(m_pending & flag))
            return true;
        m_pending &= ~flag;
        return sendFramed(base | bit);
    };
    // Keys always go out in the fixed order RUN, STOP, UP, DOWN, MON, ENT, whatever order they
    // were clicked in, and the chain stops at the first lost port.
    return framed(RunKey, 0x01) && framed(StopKey, 0x02) && sendHeld(m_up, base | 0x04, kReleaseUp)
           && sendHeld(m_down, base | 0x08, kReleaseDown) && framed(MonKey, 0x10) && framed(EntKey, 0x20);
}
