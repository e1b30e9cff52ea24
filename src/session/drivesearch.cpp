/*
 * Runs the drive search on a worker thread. The worker has its own port link, clock and command
 * line, built from a copy of the setup's settings and port list, and hands progress texts and the
 * outcome back through queued calls to this object's thread. A shared stop flag ends the worker's
 * link operations, and a generation number lets start and stop discard outcomes queued by an
 * earlier search.
 */
#include "session/drivesearch.h"

#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/portlink.h"
#include "comm/stoppablelink.h"
#include "model/parameterstore.h"

#include <QThread>

DriveSearch::DriveSearch(AppState &state, Language &language, Prompter &prompter, QObject *parent)
    : QObject(parent), m_state(state), m_lang(language), m_prompter(prompter)
{
}

DriveSearch::~DriveSearch()
{
    stop();
}

void DriveSearch::start(CommSetup &setup, const QString &catalogueFile, int savedPort)
{
    stop();
    setup.detectPorts(); // also closes its port
    const CommSettings settings = setup.settings;
    const QStringList ports = setup.ports();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_result = TypeSelection::Identification();
    auto stopFlag = m_stop;
    const int generation = ++m_generation;
    m_thread.reset(QThread::create([this, settings, ports, catalogueFile, savedPort, stopFlag, generation] {
        StoppableLink link(std::make_unique<PortLink>(), stopFlag);
        SteadyClock clock;
        const ParameterStore noTable; // the search reads by number only
        CommSetup line(m_state, m_lang, m_prompter, noTable, link, clock);
        line.settings = settings;
        line.setFixedPorts(ports);
        line.applyToTransaction();
        auto report = [this, stopFlag](const QString &text) {
            if (!stopFlag->load())
                QMetaObject::invokeMethod(this, [this, text] { Q_EMIT progress(text); }, Qt::QueuedConnection);
        };
        const TypeSelection::Identification found = TypeSelection::findDrive(line, catalogueFile, savedPort, report);
        link.close();
        if (stopFlag->load())
            return;
        QMetaObject::invokeMethod(this, [this, found, generation] {
            // An outcome queued before stop or a later start finds m_thread reset or the
            // generation moved on, and is dropped, so result() only ever holds the current
            // search's outcome.
            if (!m_thread || generation != m_generation)
                return;
            // The worker has returned or is returning when this runs, so the wait is short.
            m_thread->wait();
            m_thread.reset();
            m_result = found;
            Q_EMIT finished();
        }, Qt::QueuedConnection);
    }));
    m_thread->start();
}

void DriveSearch::stop()
{
    if (!m_thread)
        return;
    m_stop->store(true);
    m_thread->wait();
    m_thread.reset();
}
