/*
 * Keeps a bounded, numbered list of traffic entries under one mutex and copies each one to an
 * optional file as it arrives. record() and note() build an entry, and append() stamps, numbers,
 * writes and stores it. since() lets a reader fetch only the entries that are new to it.
 */
#include "comm/trafficlog.h"

#include <chrono>

namespace {
qint64 steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// An empty function falls back to the steady clock in microseconds.
TrafficLog::TrafficLog(std::function<qint64()> micros) : m_micros(micros ? std::move(micros) : steadyMicros) {}

TrafficLog::~TrafficLog() = default;

void TrafficLog::setEnabled(bool on)
{
    std::lock_guard lock(m_mutex);
    m_enabled = on;
}

bool TrafficLog::enabled() const
{
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

void TrafficLog::setCapacity(int lines)
{
    std::lock_guard lock(m_mutex);
    m_capacity = qMax(0, lines);
    // Shrinking drops the oldest lines at once: 5000 kept with a capacity of 100 leaves the newest
    // 100.
    if (m_entries.size() > m_capacity)
        m_entries.remove(0, m_entries.size() - m_capacity);
}

bool TrafficLog::setFile(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_file.close();
    m_error.clear();
    if (path.isEmpty())
        return true;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_error = m_file.errorString();
        m_file.setFileName(QString());
        return false;
    }
    return true;
}

QString TrafficLog::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_file.isOpen() ? m_file.fileName() : QString();
}

QString TrafficLog::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void TrafficLog::record(Kind kind, const QByteArray &bytes, qint64 at)
{
    Entry e;
    e.micros = at;
    e.kind = kind;
    e.bytes = bytes;
    append(std::move(e));
}

void TrafficLog::note(const QString &event)
{
    Entry e;
    e.micros = -1;
    e.event = event;
    append(std::move(e));
}

void TrafficLog::append(Entry entry)
{
    std::lock_guard lock(m_mutex);
    if (!m_enabled)
        return;
    // Events are stamped here, under the lock, with the time they are logged.
    if (entry.micros < 0)
        entry.micros = m_micros();
    // Serials count only entries logged while enabled, including those that go only to the file
    // when capacity is 0.
    entry.serial = ++m_serial;
    if (m_file.isOpen()) {
        const QByteArray line = lineOf(entry).toUtf8() + '\n';
        // A full disk must not stop the line: the file is given up, the window goes on.
        if (m_file.write(line) != line.size() || !m_file.flush()) {
            m_error = m_file.errorString();
            m_file.close();
        }
    }
    if (m_capacity <= 0)
        return;
    if (m_entries.size() >= m_capacity)
        m_entries.removeFirst();
    m_entries.append(std::move(entry));
}

QList<TrafficLog::Entry> TrafficLog::since(quint64 after) const
{
    std::lock_guard lock(m_mutex);
    qsizetype from = m_entries.size();
    // Serials rise along the list, so the walk goes back from the end. With serials 5 to 9 kept
    // and after set to 7, it stops above 7 and returns 8 and 9.
    while (from > 0 && m_entries.at(from - 1).serial > after)
        --from;
    return m_entries.mid(from);
}

void TrafficLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

QString TrafficLog::lineOf(const Entry &e)
{
    // Writes seconds and zero-padded microseconds, so 1234567890 becomes 1234.567890.
    const QString stamp = QStringLiteral("%1.%2").arg(e.micros / 1000000).arg(e.micros % 1000000, 6, 10, QLatin1Char('0'));
    switch (e.kind) {
    case Kind::Tx: return stamp + QStringLiteral(" TX ") + QString::fromLatin1(e.bytes.toHex(' ').toUpper());
    case Kind::Rx: return stamp + QStringLiteral(" RX ") + QString::fromLatin1(e.bytes.toHex(' ').toUpper());
    case Kind::Event: break;
    }
    return stamp + QStringLiteral(" -- ") + e.event;
}
