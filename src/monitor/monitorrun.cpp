/*
 * Runs one monitor recording against the drive in one of three ways. A sweep fills slots at a
 * fixed interval. A trigger run keeps a sliding history of samples until a level test fires, then
 * sweeps the remaining slots and puts the history in front. Continuous recording appends a CSV
 * line per sample and draws every n-th sample. Each mode reads every used channel through
 * MonitorLine, shows it, polls alarm and trip, counts errors and sleeps until an accumulated
 * deadline while pumping events, so Stop or a trip sets m_stopping and ends the loop after the
 * next wait.
 */
#include "monitor/monitorrun.h"

#include "base/clock.h"
#include "comm/transaction.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace Monitoring {

std::optional<qint64> TransactionLine::read(int row)
{
    // A negative row counts as a failed read without touching the transaction.
    if (row < 0)
        return std::nullopt;
    const Transaction::Result r = m_transaction.read(row);
    if (!r.ok())
        return std::nullopt;
    return r.value;
}

bool TransactionLine::write(const QString &comNo, qint64 value)
{
    // Writes go to RAM storage only.
    return m_transaction.writeNumber(comNo, value, Transaction::Storage::Ram).ok();
}

MonitorRun::MonitorRun(MonitorLine &line, Clock &clock, QObject *parent) : QObject(parent), m_line(line), m_clock(clock)
{
}

bool MonitorRun::run(const RunSetup &setup)
{
    m_s = setup;
    // Everything from the previous run is cleared. m_times gets one zero per possible slot so that
    // sweep can index it directly, and the change counter moves so the display redraws an empty
    // chart.
    for (auto &p : m_points)
        p.clear();
    m_times.fill(0, SlotCapacity);
    m_lastSlot = 0;
    m_ring = 0;
    m_errors = 0;
    m_tripped = false;
    m_stopping = false;
    ++m_changes;
    Q_EMIT errorsChanged(0);
    switch (m_s.mode) {
    case RunMode::Sweep: sweep(0, m_clock.nowMs(), false); return true;
    case RunMode::Trigger: trigger(); return true;
    case RunMode::Continuous: return continuous();
    }
    // Only reached for a mode value outside the enum.
    return true;
}

MonitorRun::Sample MonitorRun::readChannels()
{
    Sample s;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const RunChannel &c = m_s.channels[size_t(ch)];
        // Unused channels stay empty and never count as failed.
        if (!c.used)
            continue;
        const std::optional<qint64> word = m_line.read(c.source.row);
        if (word)
            s.value[size_t(ch)] = physicalValue(*word, c.source, m_s.bitLevel);
        else
            s.failed = true;
    }
    return s;
}

bool MonitorRun::pollAlarmAndTrip()
{
    bool failed = false;
    if (m_s.alarm) {
        const std::optional<qint64> word = m_line.read(m_s.alarm->row);
        // A failed read counts as an error and clears the alarm text, since the bits are then 0.
        failed |= !word;
        const qint64 bits = word ? rawValue(*word, *m_s.alarm) : 0;
        // Each set bit among the low 16 adds its name and a comma: bits 5 (binary 101) give name 0
        // and name 2, each followed by a comma.
        QString text;
        if (bits > 0)
            for (int b = 0; b < 16; ++b)
                if (bits & (qint64(1) << b))
                    text += m_s.alarmNames.value(b) + u',';
        // Emitted at every poll, even when empty, so the display clears once the alarm goes.
        Q_EMIT alarmText(text);
    }
    if (m_s.trip) {
        const std::optional<qint64> word = m_line.read(m_s.trip->row);
        failed |= !word;
        const qint64 code = word ? rawValue(*word, *m_s.trip) : 0;
        // Code 0 means no trip; once any code above 0 is seen, m_tripped stays set for the rest of
        // the run.
        if (code > 0) {
            m_tripped = true;
            const qsizetype at = m_s.tripCodes.indexOf(int(code));
            Q_EMIT tripText(at > 0 ? m_s.tripNames.value(at) : QString());
            // This only requests the end; the running loop stops after its next wait.
            if (m_s.tripEndsRun)
                m_stopping = true;
        }
    }
    // True when an alarm or trip read failed, so the sample's error count includes it.
    return failed;
}

void MonitorRun::show(int channel, std::optional<double> physical)
{
    const RunChannel &c = m_s.channels[size_t(channel)];
    if (!physical) {
        // A channel whose read failed shows "Err." instead of a number.
        Q_EMIT valueShown(channel, QStringLiteral("Err."));
        return;
    }
    const double shown = convertForDisplay(*physical, m_s.units, c.unitChange, c.altUnit);
    Q_EMIT valueShown(channel, formatForDisplay(shown, c.source.mulText, m_s.decimalComma));
}

void MonitorRun::addPoint(int channel, double x, double y)
{
    m_points[size_t(channel)].append(QPointF(x, y));
    // Each point moves changes(), which the drawing side polls on its own timer.
    ++m_changes;
}

void MonitorRun::countError(bool failed)
{
    if (!failed)
        return;
    // A sample adds at most one error, however many of its reads failed.
    ++m_errors;
    Q_EMIT errorsChanged(m_errors);
}

void MonitorRun::serveCommand(float intervalMs)
{
    if (!m_command)
        return;
    // The command is written after the sample it followed, and reset keeps it from being sent
    // again.
    for (const DriveWrite &w : pendingCommandWrites(intervalMs, *m_command))
        m_line.write(w.comNo, w.value);
    m_command.reset();
}

void MonitorRun::waitUntil(qint64 deadline)
{
    for (;;) {
        if (m_stopping)
            return;
        // Stop ends the wait at once.
        const qint64 left = deadline - m_clock.nowMs();
        if (left <= 0)
            return;
        if (pump)
            pump();
        // Sleeps at most 5 ms between pumps, so the window and Stop stay responsive during long
        // intervals.
        m_clock.sleepMs(int(qMin<qint64>(left, 5)));
    }
}

bool MonitorRun::endAfterWait()
{
    // One more pump lets a Stop pressed during the last sleep end the run now.
    if (pump)
        pump();
    return m_stopping;
}

// Slots firstSlot..N, times from origin. A failed read repeats the point
// before it (or draws 0 when the option says so, in a plain sweep), once a
// point of this phase exists; before that it draws what the failed read
// gave: 0.
void MonitorRun::sweep(int firstSlot, qint64 origin, bool afterTrigger)
{
    // The deadline is kept as a double from the origin so fractional intervals don't add up to
    // drift; each wait truncates it to whole milliseconds.
    const float interval = sampleIntervalMs(m_s.timeBaseS);
    double deadline = double(origin);
    m_lastSlot = firstSlot;
    // Slots run up to N inclusive, but never past SlotCapacity - 1.
    for (int slot = firstSlot; slot <= m_s.points && slot < SlotCapacity; ++slot) {
        deadline += double(interval);
        // Time is taken at the read and measured from the origin, so a late sample records when it
        // really happened.
        m_times[slot] = m_clock.nowMs() - origin;
        const Sample s = readChannels();
        for (int ch = 0; ch < ChannelCount; ++ch) {
            const RunChannel &c = m_s.channels[size_t(ch)];
            if (!c.used)
                continue;
            const std::optional<double> v = s.value[size_t(ch)];
            const QList<QPointF> &pts = m_points[size_t(ch)];
            double y;
            if (!v && slot > firstSlot && !pts.isEmpty())
                y = m_s.zeroOnError && !afterTrigger ? 0.0 : pts.last().y();
            else
                y = v.value_or(0.0) * c.multi + c.offset;
            // x is the slot number; y is the value through the channel's multiplier and offset,
            // e.g. 12.5 * 2 + 10 = 35.
            addPoint(ch, slot, y);
            show(ch, v);
        }
        const bool pollFailed = pollAlarmAndTrip();
        countError(s.failed || pollFailed);
        serveCommand(interval);
        // Set before the wait, so after a Stop lastSlot names the last slot filled.
        m_lastSlot = slot;
        waitUntil(qint64(std::trunc(deadline)));
        if (endAfterWait())
            break;
    }
}

void MonitorRun::trigger()
{
    // History length in samples is delayPercent of N, truncated: 25 % of 400 points keeps 100
    // samples before the trigger.
    const int limit = int(m_s.delayPercent * 0.01 * m_s.points);
    // An out-of-range trigger channel is clamped to the first or the last channel.
    const int source = qBound(0, m_s.triggerChannel, ChannelCount - 1);
    const RunChannel &src = m_s.channels[size_t(source)];
    LevelTrigger test(m_s.slope, m_s.level, src.multi, src.offset);
    const float interval = sampleIntervalMs(m_s.timeBaseS);

    QList<qint64> ringTimes;
    std::array<QList<double>, ChannelCount> ring;
    const qint64 t0 = m_clock.nowMs();
    double deadline = double(t0);
    m_ring = 0;
    Q_EMIT waitingForTrigger(true);
    for (;;) {
        deadline += double(interval);
        ringTimes.append(m_clock.nowMs() - t0);
        const Sample s = readChannels();
        for (int ch = 0; ch < ChannelCount; ++ch) {
            if (!m_s.channels[size_t(ch)].used)
                continue;
            const std::optional<double> v = s.value[size_t(ch)];
            QList<double> &r = ring[size_t(ch)];
            // The ring keeps values without multiplier and offset; a failed read repeats the last
            // entry, or 0 when there is none yet.
            r.append(!v && !r.isEmpty() ? r.last() : v.value_or(0.0));
            show(ch, v);
        }
        const bool pollFailed = pollAlarmAndTrip();
        countError(s.failed || pollFailed);
        serveCommand(interval);
        waitUntil(qint64(std::trunc(deadline)));
        // Stop also leaves the loop; the sweep after it then takes one sample before its own wait
        // sees the stop.
        if (endAfterWait())
            break;
        // A source that is not polled never fires; Stop still ends the wait.
        if (src.used && test.test(ring[size_t(source)].last()))
            break;
        // The history grows until it holds limit samples; after that the oldest sample and its
        // time drop off and m_ring stays at limit. With limit 2, the third sample pushes out the
        // first. A break happens before this step, so the sample that fired sits at index m_ring.
        if (++m_ring > limit) {
            ringTimes.removeFirst();
            for (auto &r : ring)
                if (!r.isEmpty())
                    r.removeFirst();
            m_ring = limit;
        }
    }
    Q_EMIT waitingForTrigger(false);
    Q_EMIT triggered(m_ring);
    // The sweep starts at slot m_ring, so the history slots 0..m_ring-1 and the sweep together
    // fill 0..N; the sample that fired is not drawn.
    sweep(m_ring, m_clock.nowMs(), true);

    // The history before the trigger goes left of the trigger slot.
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const RunChannel &c = m_s.channels[size_t(ch)];
        if (!c.used)
            continue;
        QList<QPointF> before;
        before.reserve(m_ring);
        // History points are scaled as the sweep scales its own; their x values lie below the
        // sweep's, so each list stays in slot order.
        for (int j = 0; j < m_ring; ++j)
            before.append(QPointF(j, ring[size_t(ch)].value(j) * c.multi + c.offset));
        before.append(m_points[size_t(ch)]);
        m_points[size_t(ch)] = std::move(before);
    }
    // History times stay measured from the start of the wait, while the sweep's are measured from
    // the trigger.
    for (int j = 0; j < m_ring; ++j)
        m_times[j] = ringTimes.value(j);
    // Moves changes() again so the history prepended after the sweep gets drawn.
    ++m_changes;
}

QStringList MonitorRun::csvHeader(const RunSetup &setup)
{
    const QChar sep = setup.decimalComma ? u';' : u',';
    QStringList names{setup.csvFirstField};
    // The second row starts with a blank so its channel labels line up under the names.
    QStringList channels{QStringLiteral(" ")};
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const RunChannel &c = setup.channels[size_t(ch)];
        names << (c.used ? c.name : QStringLiteral("-"));
        channels << QStringLiteral("(CH%1)").arg(ch + 1);
    }
    // Six digits: a recording of 200 ms is 0.00333333 minutes, not eighteen digits' worth.
    auto number = [&setup](double v) {
        QString t = QString::number(v, 'g', 6);
        return setup.decimalComma ? t.replace(u'.', u',') : t;
    };
    // Record length in minutes and sample period in seconds: 7200000 ms and 10000 ms give
    // "120(min)" and "10(s/point)".
    return {setup.csvTitle, number(double(setup.recordMs) / 60000) + QStringLiteral("(min)"),
            number(double(setup.sampleMs) / 1000) + QStringLiteral("(s/point)"), names.join(sep), channels.join(sep)};
}

QString MonitorRun::csvLine(qint64 elapsedMs, const std::array<double, ChannelCount> &values, bool decimalComma)
{
    QStringList fields{QString::number(elapsedMs)};
    // Every channel gets a field, unused ones too, with whatever value the caller put there.
    for (double v : values) {
        if (decimalComma)
            fields << QString::number(v, 'g', QLocale::FloatingPointShortest).replace(u'.', u',');
        else
            fields << QString::number(v, 'f', 6);
    }
    return fields.join(decimalComma ? u';' : u',');
}

namespace {
// Opened and closed for every line: whatever ends the program, every line
// written so far is in the file.
bool appendLines(const QString &path, const QStringList &lines, bool truncate = false)
{
    QFile f(path);
    // The header call truncates the file; every later call appends.
    if (!f.open(truncate ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append))
        return false;
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toUtf8() + '\n';
    // A short write counts as a failure.
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}
} // namespace

bool MonitorRun::continuous()
{
    // recordTo, when set, takes the lines instead of the file; first = true makes the header
    // truncate the file.
    auto record = [this](const QStringList &lines, bool first) {
        return recordTo ? recordTo(lines) : appendLines(m_s.csvPath, lines, first);
    };
    // A header that can't be written ends the run before any sample.
    if (!record(csvHeader(m_s), true))
        return false;
    const qint64 t0 = m_clock.nowMs();
    // Integer deadlines accumulate sampleMs from t0.
    qint64 deadline = t0;
    const qint64 period = m_s.sampleMs;
    std::array<std::optional<double>, ChannelCount> previous;
    int counter = 1;
    int drawn = 0;
    for (int sample = 0;; ++sample) {
        deadline += period;
        const qint64 elapsed = m_clock.nowMs() - t0;
        const Sample s = readChannels();
        std::array<double, ChannelCount> values{};
        std::array<double, ChannelCount> means{};
        for (int ch = 0; ch < ChannelCount; ++ch) {
            if (!m_s.channels[size_t(ch)].used)
                continue;
            std::optional<double> v = s.value[size_t(ch)];
            show(ch, v);
            // A failed read takes the channel's previous value, or 0 on the first sample, and the
            // CSV line then carries that value too.
            if (!v)
                v = sample > 0 ? previous[size_t(ch)] : 0.0;
            values[size_t(ch)] = v.value_or(0.0);
            // The drawn value is the mean of this sample and the one before: 4 then 6 draws 5. The
            // first sample has no predecessor and draws itself.
            means[size_t(ch)] = (values[size_t(ch)] + previous[size_t(ch)].value_or(values[size_t(ch)])) / 2;
            previous[size_t(ch)] = v;
        }
        // Only every decimation-th sample is drawn: with 3, samples 2, 5, 8... are drawn at x 0,
        // 1, 2... Each drawn mean still pairs a sample only with the one just before it.
        if (counter < m_s.decimation) {
            ++counter;
        } else {
            for (int ch = 0; ch < ChannelCount; ++ch) {
                const RunChannel &c = m_s.channels[size_t(ch)];
                if (c.used)
                    addPoint(ch, drawn, means[size_t(ch)] * c.multi + c.offset);
            }
            ++drawn;
            counter = 1;
        }
        const bool pollFailed = pollAlarmAndTrip();
        countError(s.failed || pollFailed);
        waitUntil(deadline);
        // Stop, a trip that ends the run, or a record time passed at this sample's read ends the
        // loop before this sample's line is written, though the sample has already been shown and
        // maybe drawn.
        if (endAfterWait() || (m_s.sampleLimit <= 0 && elapsed > m_s.recordMs))
            break;
        // A failed line write aborts the run and makes run return false.
        if (!record({csvLine(elapsed, values, m_s.decimalComma)}, false))
            return false;
        m_lastSlot = sample;
        // With a sample limit, the record time is ignored: a limit of 3 writes samples 0, 1 and 2,
        // then stops.
        if (m_s.sampleLimit > 0 && sample + 1 >= m_s.sampleLimit)
            break;
    }
    return true;
}

} // namespace Monitoring
