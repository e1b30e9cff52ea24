#pragma once

#include "comm/busscan.h"
#include "comm/seriallink.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;
class TrafficLog;

// A bus scan beside a window, so the window stays usable and can stop it:
// the scan runs on a thread of its own with line objects of its own (port,
// clock, transaction). The caller closes its own port first and holds the
// line guard meanwhile. Hits and the end are reported on this object's
// thread.
class BusScanJob : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        QString port;
        LineSettings line;
        int frameGapMs = 3;
        int timeoutMs = 80;
        int identifyTimeoutMs = 200;
        QString catalogueFile;
        QList<Frames::Protocol> protocols{Frames::Protocol::Morvane, Frames::Protocol::Modbus};
    };

    explicit BusScanJob(QObject *parent = nullptr);
    ~BusScanJob() override;

    // traffic, when given, logs the scan's exchanges (it must outlive the job).
    void start(const Setup &setup, TrafficLog *traffic = nullptr);
    // Ends the scan and waits for its thread (a few milliseconds); no
    // finished() follows.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    const QList<BusScan::Hit> &hits() const { return m_hits; }
    // Why the scan could not go on: the port would not open (its reason), or was lost.
    QString failure() const { return m_failure; }

Q_SIGNALS:
    void progress(int done, int total);
    void found(const BusScan::Hit &hit);
    void finished();

private:
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    int m_generation = 0;
    QList<BusScan::Hit> m_hits;
    QString m_failure;
};
