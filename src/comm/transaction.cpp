#include "comm/transaction.h"

#include "base/clock.h"
#include "model/parameterstore.h"
#include "comm/seriallink.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRaw, "dxk.comm.raw", QtWarningMsg)
Q_DECLARE_LOGGING_CATEGORY(lcLink)

Transaction::Transaction(SerialLink &link, Clock &clock, const ParameterStore &store, QObject *parent)
    : QObject(parent), m_link(link), m_clock(clock), m_store(store)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleAfterMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { setLine(LineState::Idle); });
}

void Transaction::setLine(LineState s)
{
    if (m_line == s)
        return;
    m_line = s;
    Q_EMIT lineStateChanged(s);
}

qint64 Transaction::parseData(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return t.mid(2).toLongLong(ok, 16);
    return t.toLongLong(ok, 10);
}

quint32 Transaction::Exchange(int index, const QString &data, char command)
{
    if (!m_store.isValidIndex(index)) {
        // A parameter the table does not have is a drive that does not answer.
        setLine(LineState::Busy);
        CommErr = true;
        lastError = Frames::LineError::Timeout;
        m_idle.stop();
        setLine(LineState::Error);
        return 0;
    }
    return exchangeNumber(m_store.def(index, Def::ComNo), m_store.is32Bit(index) ? 4 : 2, data, command);
}

quint32 Transaction::exchangeNumber(const QString &comNo, int dataSize, const QString &data, char command)
{
    Frames::Request r;
    r.protocol = protocol;
    r.command = command;
    r.setNumber = AppendNo;
    r.broadcast = Douhou && !AppendNo;
    r.number = IdNmb;
    r.comNo = comNo;
    r.dataSize = dataSize == 4 ? 4 : 2;
    DataSize = r.dataSize;
    BlockRead = r.blockRead();
    return run(r, data, true);
}

quint32 Transaction::ExchangeByNumber(const QString &comNo, const QString &data, bool modbus, char command)
{
    Frames::Request r;
    r.protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    r.command = command;
    r.comNo = comNo;
    r.byNumber = true;
    r.omitLeader = OmitLeader;
    OmitLeader = false;
    DataSize = 2;
    return run(r, data, false);
}

quint32 Transaction::run(Frames::Request r, const QString &data, bool indicator)
{
    using Frames::LineError;
    if (indicator) {
        setLine(LineState::Busy);
        m_idle.start();
    }
    CommErr = false;
    lastError = LineError::None;
    auto failed = [&](LineError e) -> quint32 {
        CommErr = true;
        lastError = e;
        m_link.setRts(false);
        if (indicator) {
            m_idle.stop();
            setLine(LineState::Error);
        }
        qCDebug(lcLink).noquote() << r.comNo << QChar::fromLatin1(r.command) << Frames::lineErrorText(e);
        return 0;
    };
    if (!r.isRead()) {
        bool ok = false;
        r.value = parseData(data, &ok);
        if (!ok)
            return failed(LineError::BadData);
    }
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
        if (complete && elapsed <= CommTimeout)
            break;
        if (elapsed > CommTimeout) {
            qCDebug(lcRaw).noquote() << "rx (incomplete)" << reply.toHex(' ');
            return failed(LineError::Timeout);
        }
        // Wake at the latest one millisecond past the time-out.
        m_link.waitReadable(int(CommTimeout - elapsed) + 1);
    }
    qCDebug(lcRaw).noquote() << "rx" << reply.toHex(' ');
    const Frames::Reply decoded = Frames::decodeReply(r, reply.left(32));
    if (r.protocol == Frames::Protocol::Modbus)
        m_quietUntil = m_clock.nowMs() + frameGap + 1; // more than frameGap ms of silence
    if (!decoded.ok())
        return failed(decoded.error);
    m_link.setRts(false);
    return decoded.value;
}
