/*
 * Runs one request-and-reply exchange with a drive over the serial link and turns every outcome
 * into a Result instead of raising. The public reads and writes build a Frames::Request, either
 * from the line settings (request) or from the probe's fixed settings (fixedRequest), and all of
 * them go through run. run sends the frame, gathers bytes until Frames::locateReply settles on a
 * reply or the time-out passes, and then requires a quiet gap after the reply. A failed exchange
 * arms a recovery window (expectLateReply) that the next run or settle drains first. The indicator
 * state, the per-session counters and whether the line echoes requests are kept from one exchange
 * to the next.
 */
#include "comm/transaction.h"

#include "base/clock.h"
#include "comm/seriallink.h"
#include "base/language.h"
#include "model/parameterstore.h"

#include <QLoggingCategory>

// The default level is warning, so the raw hex traces logged with qCDebug stay silent unless debug
// output is enabled for this category.
Q_LOGGING_CATEGORY(lcRaw, "dxk.comm.raw", QtWarningMsg)
Q_DECLARE_LOGGING_CATEGORY(lcLink)

using Frames::LineError;

Transaction::Transaction(SerialLink &link, Clock &clock, const ParameterStore &store, QObject *parent)
    : QObject(parent), m_link(link), m_clock(clock), m_store(store)
{
    // Each indicated run restarts this timer, so the indicator falls back to Idle IdleAfterMs
    // after the start of the last such exchange; markLineError stops it so that an error stays
    // shown.
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleAfterMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { setLine(LineState::Idle); });
}

void Transaction::setLine(LineState s, LineError reason)
{
    // An unchanged state is not signalled again, but Error always is, so each new failure reason
    // reaches the listeners.
    if (m_line == s && s != LineState::Error)
        return;
    m_line = s;
    Q_EMIT lineStateChanged(s, reason);
}

void Transaction::markLineError(LineError reason)
{
    // Without this stop, an idle timeout still pending from the same exchange would replace the
    // error with Idle.
    m_idle.stop();
    setLine(LineState::Error, reason);
}

void Transaction::clearLineError()
{
    // Busy and Idle are left alone; only an error is cleared.
    if (m_line == LineState::Error)
        setLine(LineState::Idle);
}

Frames::Request Transaction::request(const QString &comNo, int dataSize, char command) const
{
    Frames::Request r;
    r.protocol = protocol;
    r.command = command;
    r.setNumber = addressed;
    // An addressed frame never goes out as a broadcast, even with both flags set.
    r.broadcast = broadcast && !addressed;
    r.number = driveNumber;
    r.comNo = comNo;
    // Any size other than 4 becomes 2, for example 0 or 8 gives 2.
    r.dataSize = dataSize == 4 ? 4 : 2;
    return r;
}

Frames::Request Transaction::fixedRequest(const QString &comNo, Frames::Protocol fixedProtocol, char command) const
{
    Frames::Request r;
    r.protocol = fixedProtocol;
    r.command = command;
    r.comNo = comNo;
    // Drive number, broadcast and data size stay at the Request defaults, whatever the line
    // settings are.
    r.byNumber = true;
    return r;
}

Transaction::Result Transaction::missingParameter()
{
    // A parameter the table does not have is a drive that does not answer.
    setLine(LineState::Busy);
    // Busy comes first so listeners see the same Busy-then-Error sequence as a real exchange; no
    // counter is touched, because nothing was sent.
    markLineError(LineError::Timeout);
    return {LineError::Timeout, 0};
}

Transaction::Result Transaction::widened(int index, Result result) const
{
    // Only successful, confirmed MODBUS results for 32-bit parameters are changed; an unconfirmed
    // broadcast result keeps the value that was sent.
    if (protocol != Frames::Protocol::Modbus || !m_store.is32Bit(index) || !result.ok() || result.unconfirmed)
        return result;
    // The drive widens the register's 16 bits as it does for a short write.
    const quint16 word = quint16(result.value & 0xFFFFu);
    const bool sign = m_store.isSigned(index);
    // For example, word 0xFFFE becomes 0xFFFFFFFE (-2) for a signed parameter and 65534 for an
    // unsigned one.
    result.value = sign ? quint32(qint32(qint16(word))) : quint32(word);
    bool okLow = false;
    bool okHigh = false;
    const qint64 low = m_store.val(index, Val::LValue).toLongLong(&okLow);
    const qint64 high = m_store.val(index, Val::HValue).toLongLong(&okHigh);
    // Flags a parameter whose limits are unreadable or do not fit 16 bits: for example, a signed
    // parameter with LValue -100000 reads as 16 bits.
    result.readAs16Bits = !okLow || !okHigh || low < (sign ? -32768 : 0) || high > (sign ? 32767 : 65535);
    return result;
}

Transaction::Result Transaction::read(int index)
{
    if (!m_store.isValidIndex(index))
        return missingParameter();
    const Result r = readNumber(m_store.def(index, Def::ComNo), m_store.is32Bit(index) ? 4 : 2);
    return widened(index, r);
}

Transaction::Result Transaction::write(int index, qint64 value, Storage storage)
{
    if (!m_store.isValidIndex(index))
        return missingParameter();
    if (protocol == Frames::Protocol::Modbus && m_store.is32Bit(index)) {
        // Sent cut, the drive would store another value than the one asked.
        const bool sign = m_store.isSigned(index);
        // Same range as widened uses: for example, an unsigned value of 70000 is refused before
        // any frame is built, and no counter changes.
        if (value < (sign ? -32768 : 0) || value > (sign ? 32767 : 65535)) {
            setLine(LineState::Busy);
            markLineError(LineError::TooWide);
            return {LineError::TooWide, 0};
        }
    }
    const Result r = writeNumber(m_store.def(index, Def::ComNo), value, storage, m_store.is32Bit(index) ? 4 : 2);
    return widened(index, r);
}

Transaction::Result Transaction::readNumber(const QString &comNo, int dataSize)
{
    // true: the exchange drives the line indicator.
    return run(request(comNo, dataSize, 'R'), true);
}

Transaction::Result Transaction::writeNumber(const QString &comNo, qint64 value, Storage storage, int dataSize)
{
    Frames::Request r = request(comNo, dataSize, writeCommand(storage));
    r.value = value;
    return run(r, true);
}

Transaction::Result Transaction::readDisplay()
{
    Frames::Request r = request(QStringLiteral("FC10"), 2, 'R');
    r.display = true;
    // With the default time-out of 200 ms, a MORVANE display read waits 400 ms.
    return run(r, true, protocol == Frames::Protocol::Morvane ? 2 * timeoutMs : timeoutMs);
}

Transaction::Result Transaction::readFixed(const QString &comNo, Frames::Protocol fixedProtocol, bool omitLeader)
{
    Frames::Request r = fixedRequest(comNo, fixedProtocol, 'R');
    r.omitLeader = omitLeader;
    // false: the indicator stays as it is, but failures are still counted and still arm recovery.
    return run(r, false);
}

Transaction::Result Transaction::readBlock(int first, int count, QList<Result> *values)
{
    values->clear();
    // Both ends of the range are checked. A refused block returns BadData without touching the
    // indicator or the counters.
    if (protocol != Frames::Protocol::Modbus || count < 1 || count > MaxBlockRegisters || !m_store.isValidIndex(first)
        || !m_store.isValidIndex(first + count - 1))
        return {LineError::BadData, 0};
    // The whole block is addressed by the first row's communication number, with the register
    // count in quantity.
    Frames::Request r = request(m_store.def(first, Def::ComNo), 2, 'R');
    r.quantity = count;
    const Result block = run(r, true);
    if (!block.ok())
        return block;
    for (int k = 0; k < count; ++k) {
        Result one;
        // Registers arrive high byte first: bytes 0x01 0x2C give 300.
        one.value = quint32(quint8(block.block.at(2 * k)) << 8 | quint8(block.block.at(2 * k + 1)));
        // Each register is widened by its own row's width and sign, not by the first row's.
        values->append(widened(first + k, one));
    }
    return block;
}

Transaction::Counters Transaction::counters() const
{
    // Counters from an earlier open read as zero here without being reset; the reset waits for
    // liveCounters.
    return m_link.session() == m_countedSession ? m_counters : Counters();
}

Transaction::Counters &Transaction::liveCounters()
{
    // A reopened port gets fresh counters at its first counted event.
    if (m_link.session() != m_countedSession) {
        m_counters = Counters();
        m_countedSession = m_link.session();
    }
    return m_counters;
}

void Transaction::countFailure(LineError error)
{
    // Only these three errors have counters of their own; the others leave no trace in the
    // counters.
    switch (error) {
    case LineError::Timeout: ++liveCounters().timeouts; break;
    case LineError::Checksum: ++liveCounters().checksumErrors; break;
    case LineError::EchoMismatch: ++liveCounters().echoMismatches; break;
    default: break;
    }
}

Transaction::Result Transaction::writeFixed(const QString &comNo, qint64 value, Frames::Protocol fixedProtocol,
                                            Storage storage)
{
    Frames::Request r = fixedRequest(comNo, fixedProtocol, writeCommand(storage));
    r.value = value;
    return run(r, false);
}

QString Transaction::reasonText(const Language &language, LineError error)
{
    return language.text(QStringLiteral("LineErrors"), Frames::lineErrorKey(error), Frames::lineErrorText(error));
}

QString Transaction::refusedText(const Language &language, const QString &echoed, const QString &sent)
{
    // %1 is the echoed value, %2 the value that was sent.
    return language.text(QStringLiteral("LineErrors"), QStringLiteral("Refused"),
                         QStringLiteral("the drive answered %1 instead of %2"))
        .arg(echoed, sent);
}

// The window is one time-out bounded to frameGapMs+1 .. 1000 ms: with 200 and 3 it is 200 ms, a
// time-out of 2000 gives 1000, and a time-out of 1 gives 4.
void Transaction::expectLateReply()
{
    // One more time-out, bounded: long enough for a reply that missed it.
    m_recoverUntil = m_clock.nowMs() + qBound(frameGapMs + 1, timeoutMs, 1000);
    m_recoverSession = m_link.session();
}

bool Transaction::awaitRecovery()
{
    // Zero means no window is armed. It is cleared before the wait, so each window is drained at
    // most once, even when the wait ends early.
    if (m_recoverUntil == 0)
        return false;
    const qint64 until = m_recoverUntil;
    m_recoverUntil = 0;
    if (m_link.session() != m_recoverSession) // reopened since: the open emptied the line
        return false;
    qint64 deadline = until;
    bool heard = false;
    for (;;) {
        const qint64 left = deadline - m_clock.nowMs();
        if (left <= 0)
            break;
        // The wait is bounded by the time left, so the loop wakes at the deadline at the latest.
        m_link.waitReadable(int(left));
        const QByteArray late = m_link.readAvailable();
        // Each chunk pushes the deadline to at least frameGapMs+1 past now, so the wait ends only
        // after a quiet gap.
        if (!late.isEmpty()) {
            qCDebug(lcRaw).noquote() << "rx (dropped, late)" << late.toHex(' ');
            if (!heard)
                ++liveCounters().lateReplies;
            heard = true;
            // A late reply still arriving: wait for its end.
            deadline = qMax(deadline, m_clock.nowMs() + frameGapMs + 1);
        }
        if (m_link.lost())
            return heard;
    }
    return heard;
}

Transaction::Result Transaction::run(const Frames::Request &r, bool indicator, int waitMs)
{
    // A negative waitMs (the default -1) takes timeoutMs; any other value, 0 included, is used as
    // it is.
    const int limitMs = waitMs < 0 ? timeoutMs : waitMs;
    if (indicator) {
        setLine(LineState::Busy);
        m_idle.start();
    }
    // Every failure drops RTS, marks the indicator only for indicated exchanges, counts the error
    // and returns value 0.
    auto failed = [&](LineError e) -> Result {
        m_link.setRts(false);
        if (indicator)
            markLineError(e);
        countFailure(e);
        qCDebug(lcLink).noquote() << r.comNo << QChar::fromLatin1(r.command) << Frames::lineErrorText(e);
        return {e, 0};
    };
    if (!m_link.isOpen())
        return failed(LineError::NotOpen);
    if (m_link.lost())
        return failed(LineError::PortLost);
    const bool toAll = Frames::isModbusBroadcast(r);
    // A read sent to the broadcast address can never be answered, so it fails before anything is
    // sent.
    if (toAll && r.isRead())
        return failed(LineError::BroadcastRead);

    // The probe's frame without its first byte only helps a drive back in
    // step; its reply is not used, so it need not wait for a late one.
    if (!(r.byNumber && r.omitLeader))
        awaitRecovery();
    // The recovery wait can last up to a second, long enough for the port to be lost.
    if (m_link.lost())
        return failed(LineError::PortLost);

    const QByteArray frame = Frames::encodeRequest(r);
    // Leftover input is discarded only after recovery has logged any late bytes, so none of it can
    // pass for this reply.
    m_link.purge();
    // RTS stays high until the exchange ends; failed, the broadcast path and the success path each
    // lower it.
    m_link.setRts(true);
    qCDebug(lcRaw).noquote() << "tx" << frame.toHex(' ');
    if (!m_link.write(frame))
        return failed(m_link.lost() ? LineError::PortLost : LineError::WriteFailed);
    // Counts every frame written, broadcasts and later failures included.
    ++liveCounters().exchanges;

    const qint64 start = m_clock.nowMs();
    QByteArray received;
    if (toAll) {
        // No drive answers address 0; whatever comes is not a confirmation.
        for (qint64 left = broadcastTurnaroundMs; left > 0; left = start + broadcastTurnaroundMs - m_clock.nowMs()) {
            m_link.waitReadable(int(left));
            received += m_link.readAvailable();
        }
        if (!received.isEmpty())
            qCDebug(lcRaw).noquote() << "rx (ignored, broadcast)" << received.toHex(' ');
        m_link.setRts(false);
        Result sent;
        // The result is the request's low 16 bits, for example 0x12345 gives 0x2345. unconfirmed
        // keeps widened from changing it.
        sent.value = quint32(r.value) & 0xFFFFu;
        sent.unconfirmed = true;
        return sent;
    }

    Frames::Located located;
    for (;;) {
        received += m_link.readAvailable();
        if (m_link.lost())
            return failed(LineError::PortLost);
        const qint64 elapsed = m_clock.nowMs() - start;
        // Only the first 64 received bytes are searched. m_lineEchoes tells locateReply whether
        // our own frame comes back first.
        located = Frames::locateReply(r, frame, received.left(64), m_lineEchoes);
        // With a 200 ms limit, a reply located at 200 ms is accepted; at 201 ms it falls into the
        // time-out branch even when Found.
        if (located.state != Frames::Located::Waiting && elapsed <= limitMs)
            break;
        if (elapsed > limitMs) {
            qCDebug(lcRaw).noquote() << "rx (incomplete)" << received.toHex(' ');
            expectLateReply();
            // A reason is better than a time-out: a whole frame that came
            // from another drive, or one that is no reply. Its bytes were
            // a frame, not noise.
            if (located.state == Frames::Located::Waiting && !received.isEmpty()) {
                // The whole buffer is decoded to find a more specific reason than Timeout when the
                // bytes form a frame.
                const Frames::Reply whole = Frames::decodeReply(r, received);
                if (!whole.ok() && whole.error != LineError::Timeout)
                    return failed(whole.error);
            }
            liveCounters().strayBytes += quint64(located.skipped);
            // A Failed locate keeps its own error; Waiting, or a reply found too late, becomes
            // Timeout.
            return failed(located.state == Frames::Located::Failed ? located.reply.error : LineError::Timeout);
        }
        // Wake at the latest one millisecond past the time-out.
        m_link.waitReadable(int(limitMs - elapsed) + 1);
    }
    // More bytes at once after the reply: it was part of something else.
    for (const qint64 quietEnd = m_clock.nowMs() + frameGapMs + 1; located.state == Frames::Located::Found;) {
        const qint64 left = quietEnd - m_clock.nowMs();
        if (left <= 0)
            break;
        if (m_link.waitReadable(int(left))) {
            received += m_link.readAvailable();
            located.state = Frames::Located::Failed;
            located.reply.error = LineError::ExtraBytes;
        }
        if (m_link.lost())
            return failed(LineError::PortLost);
    }
    qCDebug(lcRaw).noquote() << "rx" << received.toHex(' ');
    // Skipped bytes are counted whether the reply is accepted or not.
    liveCounters().strayBytes += quint64(located.skipped);
    if (located.state == Frames::Located::Failed) {
        // A rejected reply may be followed by the true one, so recovery is armed as after a
        // time-out.
        expectLateReply();
        return failed(located.reply.error);
    }
    // A read's reply never equals its request: whether the echo came tells
    // whether this line echoes.
    if (r.isRead())
        m_lineEchoes = located.echo;
    m_link.setRts(false);
    return located.reply;
}
