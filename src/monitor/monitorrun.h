#pragma once

#include "monitor/runstop.h"
#include "monitor/sampling.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class Clock;
class Transaction;

namespace Monitoring {

// The line as a run uses it: one read or write at a time, by parameter index.
class MonitorLine
{
public:
    virtual ~MonitorLine() = default;
    // The drive's word, or nothing when the read failed.
    virtual std::optional<qint64> read(int row) = 0;
    virtual bool write(const QString &comNo, qint64 value) = 0;
};

class TransactionLine : public MonitorLine
{
public:
    explicit TransactionLine(Transaction &transaction) : m_transaction(transaction) {}
    std::optional<qint64> read(int row) override;
    bool write(const QString &comNo, qint64 value) override;

private:
    Transaction &m_transaction;
};

enum class RunMode { Sweep, Trigger, Continuous };

struct RunChannel
{
    bool used = false;
    ChannelSource source;
    QString name;
    double multi = 1.0;
    int offset = 0;
    bool unitChange = false;
    QString altUnit;
};

struct RunSetup
{
    RunMode mode = RunMode::Sweep;
    std::array<RunChannel, ChannelCount> channels;
    std::optional<ChannelSource> alarm;
    std::optional<ChannelSource> trip;
    QStringList alarmNames;   // by bit
    QList<int> tripCodes;
    QStringList tripNames;
    bool tripEndsRun = false; // "Display Datas at Trip"

    int points = 0;           // N: slots 0..N
    double timeBaseS = 1.0;   // seconds per division, five samples each
    int bitLevel = 15;
    bool zeroOnError = false;
    DisplayUnits units;
    bool decimalComma = false;

    int triggerChannel = 0;
    Slope slope = Slope::Up;
    int level = 0;
    int delayPercent = 0;

    qint64 recordMs = 120 * 60000;
    qint64 sampleMs = 10000;
    int sampleLimit = 0;      // lines to record; 0: until recordMs has passed
    int decimation = 1;
    QString csvPath;
    QString csvTitle;         // type and form
    QString csvFirstField;    // the heading of the time column
};

// One monitor run, from Start until its slots are used up, its record time
// has passed, Stop is pressed or a trip ends it. It runs synchronously on
// the caller's thread; while it waits for a deadline it calls the pump, so
// the window stays alive and Stop can be pressed. Deadlines accumulate from
// the start, so a late sample delays only itself.
//
// Points only go into the buffers here; whoever draws them looks at
// changes() on its own timer.
class MonitorRun : public QObject
{
    Q_OBJECT
public:
    MonitorRun(MonitorLine &line, Clock &clock, QObject *parent = nullptr);

    std::function<void()> pump;
    // Where continuous recording goes instead of the file csvPath names:
    // the header lines first, then each sample's line. False: not written.
    std::function<bool(const QStringList &lines)> recordTo;

    // False when the CSV file could not be written (continuous recording).
    bool run(const RunSetup &setup);
    void requestStop() { m_stopping = true; }
    bool stopping() const { return m_stopping; }
    // A run or stop command for the drive, served after the next sample.
    void requestCommand(DriveCommand command) { m_command = command; }

    const QList<QPointF> &points(int channel) const { return m_points[size_t(channel)]; }
    const QList<qint64> &sampleTimes() const { return m_times; }
    int lastSlot() const { return m_lastSlot; }
    int ringCount() const { return m_ring; }
    int errors() const { return m_errors; }
    bool tripped() const { return m_tripped; }
    // Grows with every point added.
    quint64 changes() const { return m_changes; }

    // The CSV layout of continuous recording.
    static QStringList csvHeader(const RunSetup &setup);
    static QString csvLine(qint64 elapsedMs, const std::array<double, ChannelCount> &values, bool decimalComma);

Q_SIGNALS:
    void valueShown(int channel, const QString &text);
    void errorsChanged(int count);
    void alarmText(const QString &text);
    void tripText(const QString &text);
    void waitingForTrigger(bool waiting);
    // The trigger fired with this many samples before it.
    void triggered(int ringCount);

private:
    struct Sample
    {
        std::array<std::optional<double>, ChannelCount> value; // nothing: failed or unused
        bool failed = false;
    };
    Sample readChannels();
    bool pollAlarmAndTrip();
    void show(int channel, std::optional<double> physical);
    void addPoint(int channel, double x, double y);
    void countError(bool failed);
    void serveCommand(float intervalMs);
    void waitUntil(qint64 deadline);
    bool endAfterWait();

    void sweep(int firstSlot, qint64 origin, bool afterTrigger);
    void trigger();
    bool continuous();

    MonitorLine &m_line;
    Clock &m_clock;
    RunSetup m_s;
    std::array<QList<QPointF>, ChannelCount> m_points;
    QList<qint64> m_times;
    int m_lastSlot = 0;
    int m_ring = 0;
    int m_errors = 0;
    bool m_tripped = false;
    bool m_stopping = false;
    std::optional<DriveCommand> m_command;
    quint64 m_changes = 0;
};

} // namespace Monitoring
