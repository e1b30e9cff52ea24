// The chosen device going away and coming back under the same name. A
// folder of our own stands in for /dev/serial/by-id; the virtual drive's
// link to its pty is the adapter's by-id name, gone with the drive and
// made again by the next one.
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "comm/portwatch.h"
#include "comm/seriallink.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "testdata.h"
#include "transferrig.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

class TestPortWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void unpluggedAndBack();
    void lossFoundByAnExchange();
    void restsWhileTheLineIsHeld();
    void absentAtTheStart();

private:
    bool plugIn();
    Transaction::Result readType();
    QString unpluggedText() const;

    QTemporaryDir m_tmp;
    LoadEnv m_env;
    SteadyClock m_clock;
    TtySerialLink m_link;
    LineGuard m_guard;
    QString m_byId;
    std::unique_ptr<CommSetup> m_comm;
    std::unique_ptr<PortWatch> m_watch;
    std::unique_ptr<VirtualDrive> m_drive;
};

void TestPortWatch::initTestCase()
{
    m_env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
                 QStringLiteral("-2004"));
    QCOMPARE(m_env.loader().loadAll(), ParameterLoader::Result::Ok);
    m_env.state.settings.load(m_tmp.filePath(QStringLiteral("DXK740R.ini")));
    QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("by-id")));
    m_byId = m_tmp.filePath(QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"));
}

void TestPortWatch::init()
{
    m_env.prompter.clear();
    m_comm = std::make_unique<CommSetup>(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    m_comm->setFixedPorts({m_byId});
    m_comm->detectPorts();
    m_comm->settings.baudIndex = 4;
    m_comm->settings.parityIndex = 1;
    m_comm->settings.timeoutMs = 500;
    m_comm->applyToTransaction();
    m_watch = std::make_unique<PortWatch>(*m_comm, m_guard, m_env.lang, m_env.prompter);
    QVERIFY(plugIn());
}

void TestPortWatch::cleanup()
{
    m_watch.reset();
    m_comm.reset();
    m_link.close();
    m_drive.reset();
}

bool TestPortWatch::plugIn()
{
    VirtualDrive::Config c = TransferRig::driveConfig(); // 19200 bps, even parity
    c.linkPath = m_byId;
    m_drive = std::make_unique<VirtualDrive>(c);
    return m_drive->start();
}

Transaction::Result TestPortWatch::readType()
{
    return m_comm->transaction().read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
}

QString TestPortWatch::unpluggedText() const
{
    return m_byId + QStringLiteral(" went away. Plug the adapter in again: it is used again as soon as it is back.");
}

void TestPortWatch::unpluggedAndBack()
{
    QCOMPARE(m_comm->openPort(), 0);
    QVERIFY(readType().ok());
    QSignalSpy lost(m_watch.get(), &PortWatch::portLost);
    QSignalSpy back(m_watch.get(), &PortWatch::portBack);
    m_watch->check();
    m_watch->start(20);
    m_drive.reset(); // unplugged: the pty and its by-id link are gone
    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(lost.first().first().toString(), m_byId);
    QCOMPARE(m_comm->transaction().lineState(), Transaction::LineState::Error);
    QCOMPARE(m_env.prompter.texts(), QStringList{unpluggedText()});
    // The old device is let go; nothing waits for it.
    QVERIFY(!m_link.isOpen());
    QCOMPARE(readType().error, Frames::LineError::NotOpen);

    QVERIFY(plugIn()); // a new pty under the same name
    QTRY_COMPARE(back.size(), 1);
    QVERIFY(m_link.isOpen());
    QCOMPARE(m_comm->transaction().lineState(), Transaction::LineState::Idle);
    const Transaction::Result r = readType();
    QVERIFY(r.ok());
    QCOMPARE(r.value, 21u);
    QCOMPARE(m_drive->counters().replies, 1u);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(m_env.prompter.texts().size(), 1);
}

void TestPortWatch::lossFoundByAnExchange()
{
    QCOMPARE(m_comm->openPort(), 0);
    m_watch->check();
    m_drive->vanishAfter(1);
    QVERIFY(readType().ok());
    QCOMPARE(readType().error, Frames::LineError::PortLost);
    // The run that met the loss tells it; the watch adds no second message.
    QSignalSpy lost(m_watch.get(), &PortWatch::portLost);
    m_watch->check();
    QCOMPARE(lost.size(), 1);
    QVERIFY(m_env.prompter.texts().isEmpty());
    QVERIFY(m_watch->isGone());

    m_drive.reset();
    QVERIFY(plugIn());
    m_watch->check();
    QVERIFY(!m_watch->isGone());
    QVERIFY(readType().ok());
}

void TestPortWatch::restsWhileTheLineIsHeld()
{
    QCOMPARE(m_comm->openPort(), 0);
    m_watch->check();
    QSignalSpy lost(m_watch.get(), &PortWatch::portLost);
    {
        const LineGuard::Hold run(m_guard);
        m_drive.reset();
        m_watch->check();
        QCOMPARE(lost.size(), 0);
        QVERIFY(m_link.isOpen()); // the run's own exchanges find the loss
    }
    m_watch->check();
    QCOMPARE(lost.size(), 1);
}

void TestPortWatch::absentAtTheStart()
{
    // An adapter that is not plugged in when the program starts was never lost.
    m_drive.reset();
    QSignalSpy lost(m_watch.get(), &PortWatch::portLost);
    QSignalSpy back(m_watch.get(), &PortWatch::portBack);
    m_watch->check();
    m_watch->check();
    QVERIFY(plugIn());
    m_watch->check();
    QCOMPARE(lost.size(), 0);
    QCOMPARE(back.size(), 0);
    // Chosen but not open: its going is still told, and its coming back.
    m_drive.reset();
    m_watch->check();
    QCOMPARE(lost.size(), 1);
    QCOMPARE(m_env.prompter.texts(), QStringList{unpluggedText()});
    QVERIFY(plugIn());
    m_watch->check();
    QCOMPARE(back.size(), 1);
    QVERIFY(!m_link.isOpen());
    QCOMPARE(m_comm->openPort(), 0);
    QVERIFY(readType().ok());
}

QTEST_GUILESS_MAIN(TestPortWatch)
#include "tst_portwatch.moc"
