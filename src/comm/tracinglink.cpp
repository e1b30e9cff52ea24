/*
 * Passes every call to the inner link and logs it. Reply bytes gather into one pending RX entry,
 * written when the line falls quiet, before the next write, open, close or purge, and on
 * destruction.
 */
#include "comm/tracinglink.h"

#include "comm/trafficlog.h"

TracingLink::TracingLink(SerialLink &inner, TrafficLog &log) : m_inner(inner), m_log(log) {}

TracingLink::~TracingLink()
{
    flushReceived();
}

QString TracingLink::settingsText(const LineSettings &s)
{
    static const char parity[] = {'N', 'E', 'O'};
    static const char *const stops[] = {"1", "1.5", "2"};
    // The arrays follow the enum order, so Parity::Even and StopBits::One give E and 1, as in 9600
    // 8E1.
    return QStringLiteral("%1 %2%3%4")
        .arg(s.baud)
        .arg(s.dataBits)
        .arg(QLatin1Char(parity[int(s.parity)]))
        .arg(QLatin1String(stops[int(s.stopBits)]));
}

bool TracingLink::open(const QString &path, const LineSettings &settings)
{
    flushReceived();
    const bool ok = m_inner.open(path, settings);
    if (ok)
        m_log.note(QStringLiteral("open %1 %2").arg(path, settingsText(settings)));
    else
        m_log.note(QStringLiteral("open %1 failed: %2").arg(path, m_inner.errorString()));
    return ok;
}

void TracingLink::close()
{
    flushReceived();
    if (m_inner.isOpen())
        m_log.note(QStringLiteral("close"));
    m_inner.close();
}

void TracingLink::purge()
{
    flushReceived();
    m_inner.purge();
}

bool TracingLink::write(const QByteArray &bytes)
{
    flushReceived();
    // The time is taken before the write, so the TX line shows when sending began, not when the
    // drain ended.
    const qint64 at = m_log.now();
    const bool ok = m_inner.write(bytes);
    if (ok)
        m_log.record(TrafficLog::Kind::Tx, bytes, at);
    else
        m_log.note(QStringLiteral("TX failed: ") + QString::fromLatin1(bytes.toHex(' ').toUpper()));
    return ok;
}

bool TracingLink::waitReadable(int timeoutMs)
{
    const bool ready = m_inner.waitReadable(timeoutMs);
    if (!ready)
        flushReceived(); // the line fell quiet: the frame is over
    return ready;
}

QByteArray TracingLink::readAvailable()
{
    const QByteArray bytes = m_inner.readAvailable();
    // Nothing is held while the log is off, and the stamp is that of the reply's first piece.
    if (!bytes.isEmpty() && m_log.enabled()) {
        if (m_received.isEmpty())
            m_receivedAt = m_log.now();
        m_received += bytes;
    }
    return bytes;
}

void TracingLink::flushReceived()
{
    if (m_received.isEmpty())
        return;
    m_log.record(TrafficLog::Kind::Rx, m_received, m_receivedAt);
    m_received.clear();
}
