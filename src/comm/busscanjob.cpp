/*
 * Runs a BusScan on a worker thread with line objects of its own (port link, optional tracing
 * link, clock, transaction) and carries progress, hits and the end back to this object's thread by
 * queued calls. start() first ends any earlier scan, then arms a fresh shared stop flag and a new
 * generation number. Each report is queued only while the flag is clear and runs only while a
 * thread is held and its generation is still current. The last report joins the thread and
 * publishes the failure text before finished().
 */
#include "comm/busscanjob.h"

#include "base/clock.h"
#include "comm/portlink.h"
#include "comm/stoppablelink.h"
#include "comm/tracinglink.h"
#include "comm/transaction.h"
#include "model/parameterstore.h"

#include <QThread>

BusScanJob::BusScanJob(QObject *parent) : QObject(parent) {}

BusScanJob::~BusScanJob()
{
    // The worker lambda captures this, so the thread must be joined before the object goes away.
    stop();
}

void BusScanJob::start(const Setup &setup, TrafficLog *traffic)
{
    stop();
    m_hits.clear();
    m_failure.clear();
    // A new flag per scan: the worker captures it by shared pointer, so it stays valid for the
    // thread's whole life.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    auto stopFlag = m_stop;
    // Stamped into every report: one queued by scan 3 that arrives after start() has begun scan 4
    // is ignored.
    const int generation = ++m_generation;
    // Reports from the thread are dropped once a newer scan (or none) is wanted.
    auto post = [this, stopFlag, generation](auto &&what) {
        // Checked on the worker thread, so nothing more is queued once stop() has set the flag.
        if (!stopFlag->load())
            QMetaObject::invokeMethod(this, [this, generation, what] {
                // After stop() m_thread is null, so reports already queued are dropped; this is
                // why no finished() follows a stop.
                if (m_thread && generation == m_generation)
                    what();
            }, Qt::QueuedConnection);
    };
    m_thread.reset(QThread::create([this, setup, traffic, stopFlag, post] {
        StoppableLink stoppable(std::make_unique<PortLink>(), stopFlag);
        std::unique_ptr<TracingLink> traced = traffic ? std::make_unique<TracingLink>(stoppable, *traffic) : nullptr;
        // With logging, exchanges go through the tracing link and then through stoppable, which
        // holds the stop flag.
        SerialLink &link = traced ? static_cast<SerialLink &>(*traced) : stoppable;
        SteadyClock clock;
        const ParameterStore noTable; // the scan reads by number only
        Transaction transaction(link, clock, noTable);
        transaction.frameGapMs = setup.frameGapMs;
        QString failure;
        // When the port will not open, no scan runs; the port name and the link's reason become
        // the failure, and the final report is still posted.
        if (!link.open(setup.port, setup.line)) {
            failure = QStringLiteral("%1: %2").arg(setup.port, link.errorString());
        } else {
            BusScan scan(transaction, setup.catalogueFile);
            scan.protocols = setup.protocols;
            scan.timeoutMs = setup.timeoutMs;
            scan.identifyTimeoutMs = setup.identifyTimeoutMs;
            scan.stopRequested = [stopFlag] { return stopFlag->load(); };
            scan.onProgress = [this, post](Frames::Protocol, int, int done, int total) {
                post([this, done, total] { Q_EMIT progress(done, total); });
            };
            scan.onFound = [this, post](const BusScan::Hit &hit) {
                post([this, hit] {
                    m_hits.append(hit);
                    Q_EMIT found(hit);
                });
            };
            scan.run();
            if (scan.lineError() != Frames::LineError::None)
                failure = Frames::lineErrorText(scan.lineError());
            // Closed on the worker thread that opened it, before the last report is queued.
            link.close();
        }
        post([this, failure] {
            // The worker's function is at its end, so this wait only covers its last steps; reset
            // then frees the QThread.
            m_thread->wait();
            m_thread.reset();
            m_failure = failure;
            Q_EMIT finished();
        });
    }));
    m_thread->start();
}

void BusScanJob::stop()
{
    if (!m_thread)
        return;
    // The flag is set before waiting: the scan's stopRequested sees it between addresses and run()
    // returns.
    m_stop->store(true);
    m_thread->wait();
    m_thread.reset();
}
