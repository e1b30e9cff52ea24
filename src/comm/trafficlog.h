#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

// The raw traffic of the serial line, for finding out what a drive or an
// adapter really sends: every request (TX) and reply (RX) in hexadecimal,
// stamped with the monotonic clock, plus the opens and closes of the port.
// TracingLink feeds it. It keeps the newest lines for a window and writes
// every line to a file when one is set. Links on other threads (the bus
// scan) may feed the same log, so every member locks.
//
// One line: "<seconds>.<microseconds> TX|RX|-- <bytes or event>", e.g.
//   "1234.567890 TX 2F 52 FB 07 83"
class TrafficLog
{
public:
    enum class Kind { Tx, Rx, Event };
    struct Entry
    {
        quint64 serial = 0; // counts every entry ever logged, from 1
        qint64 micros = 0;  // monotonic clock
        Kind kind = Kind::Event;
        QByteArray bytes;
        QString event;
    };

    // micros: the monotonic clock in microseconds (tests step their own).
    explicit TrafficLog(std::function<qint64()> micros = {});
    ~TrafficLog();
    TrafficLog(const TrafficLog &) = delete;
    TrafficLog &operator=(const TrafficLog &) = delete;

    // Off: nothing is kept or written (the links still pass every byte).
    void setEnabled(bool on);
    bool enabled() const;
    // Lines kept for a window; older ones are let go (0 keeps none).
    void setCapacity(int lines);

    // Writes every further line to path as well (the file started anew, flushed at
    // once so a crash loses nothing); an empty path stops writing. False
    // with errorString() when the file cannot be opened.
    bool setFile(const QString &path);
    QString fileName() const;
    QString errorString() const;

    // at: when the bytes passed, on this log's clock; -1 for now.
    void record(Kind kind, const QByteArray &bytes, qint64 at = -1);
    void note(const QString &event);

    // Entries with a serial above after, oldest first.
    QList<Entry> since(quint64 after) const;
    // Forgets the kept lines (the file keeps its own).
    void clear();

    qint64 now() const { return m_micros(); }

    static QString lineOf(const Entry &entry);

private:
    void append(Entry entry);

    std::function<qint64()> m_micros;
    mutable std::mutex m_mutex;
    bool m_enabled = false;
    int m_capacity = 5000;
    quint64 m_serial = 0;
    QList<Entry> m_entries;
    QFile m_file;
    QString m_error;
};
