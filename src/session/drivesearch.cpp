#include "session/drivesearch.h"

#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/portlink.h"
#include "model/parameterstore.h"

#include <QThread>

namespace {

// A link that gives up as soon as the search is stopped: waits are cut into
// short slices that look at the stop flag.
class StoppableLink : public SerialLink
{
public:
    explicit StoppableLink(std::shared_ptr<std::atomic<bool>> stop) : m_stop(std::move(stop)) {}

    bool open(const QString &path, const LineSettings &settings) override
    {
        return !stopped() && m_link.open(path, settings);
    }
    void close() override { m_link.close(); }
    bool isOpen() const override { return m_link.isOpen(); }
    QString path() const override { return m_link.path(); }
    OpenError openError() const override { return stopped() ? OpenError::Other : m_link.openError(); }
    QString errorString() const override { return m_link.errorString(); }
    void purge() override { m_link.purge(); }
    bool write(const QByteArray &bytes) override { return !stopped() && m_link.write(bytes); }
    bool waitReadable(int timeoutMs) override
    {
        constexpr int Slice = 20;
        for (int left = timeoutMs; left > 0 && !stopped(); left -= Slice)
            if (m_link.waitReadable(qMin(left, Slice)))
                return true;
        return false;
    }
    QByteArray readAvailable() override { return m_link.readAvailable(); }
    void setRts(bool on) override { m_link.setRts(on); }
    bool hasRts() const override { return m_link.hasRts(); }
    // Stopped counts as gone: nothing waits out a time-out any more.
    bool lost() const override { return stopped() || m_link.lost(); }
    int session() const override { return m_link.session(); }

private:
    bool stopped() const { return m_stop->load(); }

    std::shared_ptr<std::atomic<bool>> m_stop;
    PortLink m_link;
};

} // namespace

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
        StoppableLink link(stopFlag);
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
            if (!m_thread || generation != m_generation)
                return;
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
