#include "comm/transaction.h"

#include "base/clock.h"
#include "comm/seriallink.h"
#include "model/parameterstore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRaw, "dxk.comm.raw", QtWarningMsg)
Q_DECLARE_LOGGING_CATEGORY(lcLink)

using Frames::LineError;

Transaction::Transaction(SerialLink &link, Clock &clock, const ParameterStore &store, QObject *parent)
    : QObject(parent), m_link(link), m_clock(clock), m_store(store)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleAfterMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { setLine(LineState::Idle); });
}

void Transaction::setLine(LineState s, LineError reason)
{
    if (m_line == s && s != LineState::Error)
        return;
    m_line = s;
    Q_EMIT lineStateChanged(s, reason);
}

void Transaction::markLineError(LineError reason)
{
    m_idle.stop();
    setLine(LineState::Error, reason);
}

Frames::Request Transaction::request(const QString &comNo, int dataSize, char command) const
{
    Frames::Request r;
    r.protocol = protocol;
    r.command = command;
    r.setNumber = addressed;
    r.broadcast = broadcast && !addressed;
    r.number = driveNumber;
    r.comNo = comNo;
    r.dataSize = dataSize == 4 ? 4 : 2;
    return r;
}

Frames::Request Transaction::fixedRequest(const QString &comNo, Frames::Protocol fixedProtocol, char command) const
{
    Frames::Request r;
    r.protocol = fixedProtocol;
    r.command = command;
    r.comNo = comNo;
    r.byNumber = true;
    return r;
}

Transaction::Result Transaction::missingParameter()
{
    // A parameter the table does not have is a drive that does not answer.
    setLine(LineState::Busy);
    markLineError(LineError::Timeout);
    return {LineError::Timeout, 0};
}

Transaction::Result Transaction::read(int index)
{
    if (!m_store.isValidIndex(index))
        return missingParameter();
    return readNumber(m_store.def(index, Def::ComNo), m_store.is32Bit(index) ? 4 : 2);
}

Transaction::Result Transaction::write(int index, qint64 value, Storage storage)
{
    if (!m_store.isValidIndex(index))
        return missingParameter();
    return writeNumber(m_store.def(index, Def::ComNo), value, storage, m_store.is32Bit(index) ? 4 : 2);
}

Transaction::Result Transaction::readNumber(const QString &comNo, int dataSize)
{
    return run(request(comNo, dataSize, 'R'), true);
}

Transaction::Result Transaction::writeNumber(const QString &comNo, qint64 value, Storage storage, int dataSize)
{
    Frames::Request r = request(comNo, dataSize, writeCommand(storage));
    r.value = value;
    return run(r, true);
}

Transaction::Result Transaction::readFixed(const QString &comNo, Frames::Protocol fixedProtocol, bool omitLeader)
{
    Frames::Request r = fixedRequest(comNo, fixedProtocol, 'R');
    r.omitLeader = omitLeader;
    return run(r, false);
}

Transaction::Result Transaction::writeFixed(const QString &comNo, qint64 value, Frames::Protocol fixedProtocol,
                                            Storage storage)
{
    Frames::Request r = fixedRequest(comNo, fixedProtocol, writeCommand(storage));
    r.value = value;
    return run(r, false);
}

Transaction::Result Transaction::run(const Frames::Request &r, bool indicator)
{
    if (indicator) {
        setLine(LineState::Busy);
        m_idle.start();
    }
    auto failed = [&](LineError e) -> Result {
        m_link.setRts(false);
        if (indicator)
            markLineError(e);
        qCDebug(lcLink).noquote() << r.comNo << QChar::fromLatin1(r.command) << Frames::lineErrorText(e);
        return {e, 0};
    };
    if (!m_link.isOpen())
        return failed(LineError::NotOpen);

    // The quiet time after a MODBUS reply is kept before the next request,
    // so that work the caller does in between counts towards it.
    const qint64 quiet = m_quietUntil - m_clock.nowMs();
    if (quiet > 0)
        m_clock.sleepMs(int(quiet));
    m_quietUntil = 0;

    const QByteArray frame = Frames::encodeRequest(r);
    m_link.purge();
    m_link.setRts(true);
    qCDebug(lcRaw).noquote() << "tx" << frame.toHex(' ');
    if (!m_link.write(frame))
        return failed(LineError::WriteFailed);

    const qint64 start = m_clock.nowMs();
    QByteArray reply;
    for (;;) {
        reply += m_link.readAvailable();
        const qint64 elapsed = m_clock.nowMs() - start;
        const bool complete = reply.size() >= Frames::expectedReplyLength(r, reply);
        if (complete && elapsed <= timeoutMs)
            break;
        if (elapsed > timeoutMs) {
            qCDebug(lcRaw).noquote() << "rx (incomplete)" << reply.toHex(' ');
            return failed(LineError::Timeout);
        }
        // Wake at the latest one millisecond past the time-out.
        m_link.waitReadable(int(timeoutMs - elapsed) + 1);
    }
    qCDebug(lcRaw).noquote() << "rx" << reply.toHex(' ');
    const Frames::Reply decoded = Frames::decodeReply(r, reply.left(32));
    if (r.protocol == Frames::Protocol::Modbus)
        m_quietUntil = m_clock.nowMs() + frameGapMs + 1; // more than frameGapMs of silence
    if (!decoded.ok())
        return failed(decoded.error);
    m_link.setRts(false);
    return decoded;
}
