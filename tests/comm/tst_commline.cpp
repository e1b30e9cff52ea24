// The program's side of the line for real: TtySerialLink, the transaction,
// the connection check and the CLI, against the virtual drive on a
// pseudo-terminal.
#include "base/clock.h"
#include "base/settings.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "comm/transaction.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "testdata.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(Frames::LineError)

namespace {

// Builds a virtual drive from the shipped data as QRA1, CPU V030, form -2004, at drive number 5.
// Baud and parity are indexes, the same ones line() turns into LineSettings, so a row that passes
// equal indexes puts both ends on one setting.
VirtualDrive::Config driveConfig(int baudIndex, int parityIndex, VirtualDrive::Protocol protocol)
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V030");
    c.form = QStringLiteral("-2004");
    c.baudIndex = baudIndex;
    c.parityIndex = parityIndex;
    c.number = 5;
    c.protocol = protocol;
    return c;
}

// Converts the same indexes through CommSettings, so the program's side uses the rate and parity
// the drive got from driveConfig.
LineSettings line(int baudIndex, int parityIndex)
{
    LineSettings s;
    s.baud = CommSettings::baudOf(baudIndex);
    s.parity = CommSettings::parityOf(parityIndex);
    return s;
}

} // namespace

class TestCommLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void everyLineSetting_data();
    void everyLineSetting();
    void otherLineSettingsGetNoReply_data();
    void otherLineSettingsGetNoReply();
    void faults_data();
    void faults();
    void realLineFaults_data();
    void realLineFaults();
    void addressing_data();
    void addressing();
    void modbusBroadcastWrite_data();
    void modbusBroadcastWrite();
    void connectionCheck();
    void portRememberedByName();
    void directionControl_data();
    void directionControl();
    void cli_data();
    void cli();

private:
    void loadStore();
    // Holds this run's settings file, so the build's own settings are never written.
    QTemporaryDir m_tmp;
    LoadEnv m_env;
    SteadyClock m_clock;
    TtySerialLink m_link;
    // Rebuilt by init for every test, bound to m_link, m_clock and the loaded store.
    std::unique_ptr<Transaction> m_tr;
    std::unique_ptr<VirtualDrive> m_drive;
};

// Runs before every test. The drive and port of the previous test are let go first. Then the
// shipped tables are loaded for QRA1 V030 -2004 and a fresh Transaction with a 300 ms time-out is
// made, so a setting changed by one test never reaches the next.
void TestCommLine::init()
{
    m_drive.reset();
    m_link.close();
    m_env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
                 QStringLiteral("-2004"));
    QCOMPARE(m_env.loader().loadAll(), ParameterLoader::Result::Ok);
    // The shipped data, but settings of our own: the build's file is the user's.
    m_env.state.settings.load(m_tmp.filePath(QStringLiteral("DXK740R.ini")));
    m_tr = std::make_unique<Transaction>(m_link, m_clock, m_env.store);
    m_tr->timeoutMs = 300;
}

// 6 baud indexes by 3 parity indexes by 2 protocols gives 36 rows, each named with the rate that
// baudOf gives for its index.
void TestCommLine::everyLineSetting_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("modbus");
    for (int b = 0; b < 6; ++b)
        for (int p = 0; p < 3; ++p)
            for (bool modbus : {false, true})
                QTest::addRow("%d bps, parity %d, %s", CommSettings::baudOf(b), p, modbus ? "modbus" : "morvane")
                    << b << p << modbus;
}

void TestCommLine::everyLineSetting()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(bool, modbus);
    // With Protocol::Auto the drive answers MORVANE and MODBUS alike, so one drive serves both
    // rows of each line setting.
    m_drive = std::make_unique<VirtualDrive>(driveConfig(baud, parity, VirtualDrive::Protocol::Auto));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
    QVERIFY2(m_link.open(m_drive->slavePath(), line(baud, parity)), qPrintable(m_link.errorString()));
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    // The gap between frames depends on the rate; frameGapOf gives it for the same index as the
    // line.
    m_tr->frameGapMs = CommSettings::frameGapOf(baud);
    const int fb07 = m_env.store.indexOfComNo(QStringLiteral("FB07"));
    const Transaction::Result r = m_tr->read(fb07);
    QVERIFY(r.ok());
    // FB07 reads 21 from this drive. The write then goes to EEPROM, is checked in the drive's
    // EEPROM copy, and is read back over the line.
    QCOMPARE(r.value, 21u);
    const int acc = m_env.store.indexOfComNo(QStringLiteral("0009"));
    QCOMPARE(m_tr->write(acc, 123, Transaction::Storage::Eeprom).value, 123u);
    QCOMPARE(m_drive->eepromValue(QStringLiteral("0009")).value_or(-1), 123);
    QCOMPARE(m_tr->read(acc).value, 123u);
}

void TestCommLine::otherLineSettingsGetNoReply_data()
{
    QTest::addColumn<int>("driveBaud");
    QTest::addColumn<int>("driveParity");
    QTest::addColumn<int>("ourBaud");
    QTest::addColumn<int>("ourParity");
    // Each row differs from the drive in one setting only: baud index 3 against 4, or parity index
    // 2 against 1 and the other way round.
    QTest::newRow("other baud rate") << 4 << 1 << 3 << 1;
    QTest::newRow("odd against even") << 4 << 2 << 4 << 1;
    QTest::newRow("even against odd") << 4 << 1 << 4 << 2;
}

void TestCommLine::otherLineSettingsGetNoReply()
{
    QFETCH(int, driveBaud);
    QFETCH(int, driveParity);
    QFETCH(int, ourBaud);
    QFETCH(int, ourParity);
    m_drive = std::make_unique<VirtualDrive>(driveConfig(driveBaud, driveParity, VirtualDrive::Protocol::Auto));
    QVERIFY(m_drive->start());
    QVERIFY(m_link.open(m_drive->slavePath(), line(ourBaud, ourParity)));
    // A shorter time-out, since no reply can arrive.
    m_tr->timeoutMs = 100;
    const Transaction::Result r = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
    QCOMPARE(int(r.error), int(Frames::LineError::Timeout));
}

// Four faults for each protocol, plus an exception for MODBUS only, each paired with the error the
// first read must report. Every fault is armed for one reply only.
void TestCommLine::faults_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Frames::LineError>("error");
    for (bool modbus : {false, true}) {
        const char *p = modbus ? "modbus" : "morvane";
        QTest::addRow("%s, dropped", p) << modbus << "drop" << Frames::LineError::Timeout;
        QTest::addRow("%s, corrupted", p) << modbus << "corrupt" << Frames::LineError::Checksum;
        QTest::addRow("%s, wrong echo", p) << modbus << "echo" << Frames::LineError::EchoMismatch;
        QTest::addRow("%s, slow", p) << modbus << "slow" << Frames::LineError::Timeout;
    }
    QTest::newRow("modbus exception") << true << "exception" << Frames::LineError::Exception;
}

void TestCommLine::faults()
{
    QFETCH(bool, modbus);
    QFETCH(QString, fault);
    QFETCH(Frames::LineError, error);
    m_drive = std::make_unique<VirtualDrive>(driveConfig(4, 1, VirtualDrive::Protocol::Auto));
    QVERIFY(m_drive->start());
    QVERIFY(m_link.open(m_drive->slavePath(), line(4, 1)));
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    // With 150 ms here, the slow row's 600 ms delay is four times the time-out, so that read ends
    // in Timeout long before the reply comes.
    m_tr->timeoutMs = 150;
    if (fault == QLatin1String("drop"))
        m_drive->dropReplies(1);
    else if (fault == QLatin1String("corrupt"))
        m_drive->corruptReplies(1);
    else if (fault == QLatin1String("echo"))
        m_drive->wrongEchoReplies(1);
    else if (fault == QLatin1String("slow"))
        m_drive->delayNextReply(600);
    else
        m_drive->exceptionReplies(1);
    const int fb07 = m_env.store.indexOfComNo(QStringLiteral("FB07"));
    const Transaction::Result failed = m_tr->read(fb07);
    // A failed read carries value 0, not a leftover from an earlier exchange.
    QCOMPARE(failed.value, 0u);
    QCOMPARE(int(failed.error), int(error));
    // The next exchange is clean again, a late reply of the slow one included.
    if (fault == QLatin1String("slow"))
        QTest::qWait(700);
    // The 700 ms wait outlasts the 600 ms delay, so the stale reply is already on the line when
    // this read starts; the read must still return 21.
    const Transaction::Result good = m_tr->read(fb07);
    QVERIFY(good.ok());
    QCOMPARE(good.value, 21u);
}

// Stray zero bytes, a request echoed back, a late reply and a port that disappears. Noise and echo
// must be absorbed so both reads succeed, and the vanishing port lets the first read through and
// fails the second with PortLost.
void TestCommLine::realLineFaults_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Frames::LineError>("first"); // reading 0009 (1000)
    QTest::addColumn<Frames::LineError>("second"); // then FB07 (21)
    using E = Frames::LineError;
    for (bool modbus : {false, true}) {
        const char *p = modbus ? "modbus" : "morvane";
        QTest::addRow("%s, zero byte before the reply", p) << modbus << "noise" << E::None << E::None;
        QTest::addRow("%s, adapter echoes the request", p) << modbus << "echo" << E::None << E::None;
        // Late by 20 ms over the time-out: that row fails, the next holds its own value.
        QTest::addRow("%s, late reply", p) << modbus << "late" << E::Timeout << E::None;
        QTest::addRow("%s, port vanishes", p) << modbus << "vanish" << E::None << E::PortLost;
    }
}

void TestCommLine::realLineFaults()
{
    QFETCH(bool, modbus);
    QFETCH(QString, fault);
    QFETCH(Frames::LineError, first);
    QFETCH(Frames::LineError, second);
    m_drive = std::make_unique<VirtualDrive>(driveConfig(4, 1, VirtualDrive::Protocol::Auto));
    QVERIFY(m_drive->start());
    QVERIFY(m_link.open(m_drive->slavePath(), line(4, 1)));
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    // 100 ms here makes the late row's 120 ms delay 20 ms too late.
    m_tr->timeoutMs = 100;
    if (fault == QLatin1String("noise"))
        m_drive->noiseBeforeReplies(2);
    else if (fault == QLatin1String("echo"))
        m_drive->setEchoRequests(true);
    else if (fault == QLatin1String("late"))
        m_drive->delayReplies(1, 120);
    else
        m_drive->vanishAfter(1);
    const Transaction::Result acc = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("0009")));
    QCOMPARE(acc.error, first);
    // The value is checked only on success; a failed read has no value to compare.
    if (acc.ok())
        QCOMPARE(acc.value, 1000u);
    QElapsedTimer timer;
    // Only the second read is timed, to measure how fast PortLost is reported.
    timer.start();
    const Transaction::Result type = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
    QCOMPARE(type.error, second);
    if (type.ok())
        QCOMPARE(type.value, 21u);
    // PortLost must come before the 100 ms time-out would have run out.
    if (fault == QLatin1String("vanish"))
        QVERIFY2(timer.elapsed() < m_tr->timeoutMs, "a lost port is no time-out");
    // A write through an echoing adapter, whose reply equals its request.
    if (fault == QLatin1String("echo")) {
        // The write must succeed even though the first bytes heard are the request itself, and the
        // drive must then hold 250 in RAM. The following FB07 read of 21 shows the echo left
        // nothing behind to shift later replies.
        const Transaction::Result w =
            m_tr->write(m_env.store.indexOfComNo(QStringLiteral("0009")), 250, Transaction::Storage::Ram);
        QVERIFY(w.ok());
        QCOMPARE(m_drive->value(QStringLiteral("0009")).value_or(-1), 250);
        QCOMPARE(m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07"))).value, 21u);
    }
}

// Rows with answered set expect FB05 to read 1. Without a number the request reaches the drive;
// number 5, the drive's own, is answered, and 6 is not.
void TestCommLine::addressing_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<bool>("setNumber");
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("answered");
    for (bool modbus : {false, true}) {
        const char *p = modbus ? "modbus" : "morvane";
        QTest::addRow("%s, no number", p) << modbus << false << false << 0 << true;
        QTest::addRow("%s, its number", p) << modbus << true << false << 5 << true;
        QTest::addRow("%s, another number", p) << modbus << true << false << 6 << false;
    }
    // MORVANE drives answer the broadcast number; a MODBUS broadcast is
    // never answered, so it is not even asked.
    QTest::addRow("morvane, broadcast") << false << false << true << 0 << true;
    QTest::addRow("modbus, broadcast") << true << false << true << 0 << false;
}

void TestCommLine::addressing()
{
    QFETCH(bool, modbus);
    QFETCH(bool, setNumber);
    QFETCH(bool, broadcast);
    QFETCH(int, number);
    QFETCH(bool, answered);
    m_drive = std::make_unique<VirtualDrive>(driveConfig(4, 1, VirtualDrive::Protocol::Auto));
    QVERIFY(m_drive->start());
    QVERIFY(m_link.open(m_drive->slavePath(), line(4, 1)));
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    m_tr->addressed = setNumber;
    m_tr->broadcast = broadcast;
    m_tr->driveNumber = number;
    m_tr->timeoutMs = 300;
    const int fb05 = m_env.store.indexOfComNo(QStringLiteral("FB05"));
    const Transaction::Result r = m_tr->read(fb05);
    QCOMPARE(r.ok(), answered);
    if (answered)
        QCOMPARE(r.value, 1u);
    // A MODBUS broadcast read is refused before anything is sent: the error is BroadcastRead and
    // the drive counted no request.
    if (modbus && broadcast) {
        QCOMPARE(r.error, Frames::LineError::BroadcastRead);
        QCOMPARE(m_drive->counters().requests, 0u);
    }
}

void TestCommLine::modbusBroadcastWrite_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("drive silent, as MODBUS wants") << true;
    QTest::newRow("drive that answers anyway") << false;
}

// A broadcast write is ok but unconfirmed, since no reply is awaited. waitForHandled lets the
// drive act on the frame before its value is checked. The broadcasts counter reads 1 for the
// silent drive and 0 for the drive that answers anyway.
void TestCommLine::modbusBroadcastWrite()
{
    QFETCH(bool, silent);
    VirtualDrive::Config config = driveConfig(4, 1, VirtualDrive::Protocol::Modbus);
    config.silentBroadcast = silent;
    m_drive = std::make_unique<VirtualDrive>(config);
    QVERIFY(m_drive->start());
    QVERIFY(m_link.open(m_drive->slavePath(), line(4, 1)));
    m_tr->protocol = Frames::Protocol::Modbus;
    m_tr->broadcast = true;
    m_tr->timeoutMs = 100;
    const int acc = m_env.store.indexOfComNo(QStringLiteral("0009"));
    const Transaction::Result w = m_tr->write(acc, 250, Transaction::Storage::Ram);
    QVERIFY(w.ok());
    QVERIFY(w.unconfirmed); // sent, not confirmed: nobody answers a broadcast
    QVERIFY(m_drive->waitForHandled(1, 1000));
    QCOMPARE(m_drive->value(QStringLiteral("0009")).value_or(-1), 250);
    QCOMPARE(m_drive->counters().broadcasts, silent ? 1u : 0u);
    // Whatever answered the broadcast is gone before the next request.
    m_tr->broadcast = false;
    m_tr->addressed = true;
    m_tr->driveNumber = 5;
    const Transaction::Result r = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
    QVERIFY(r.ok());
    QCOMPARE(r.value, 21u);
}

void TestCommLine::connectionCheck()
{
    m_drive = std::make_unique<VirtualDrive>(driveConfig(3, 1, VirtualDrive::Protocol::Morvane));
    QVERIFY(m_drive->start());
    // The Ports setting names the pseudo-terminal so detectPorts lists it; portIndex is then its
    // position in that list.
    m_env.state.settings.writeString(QStringLiteral("Comms"), QStringLiteral("Ports"), m_drive->slavePath());
    CommSetup setup(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    setup.loadSettings();
    setup.detectPorts();
    setup.settings.portIndex = int(setup.ports().indexOf(m_drive->slavePath()));
    QVERIFY(setup.settings.portIndex >= 0);
    // One successful check turns the command groups on and must emit commandsChanged exactly once.
    QSignalSpy changed(&setup, &CommSetup::commandsChanged);
    // On failure, the message lists every prompt shown.
    QVERIFY2(setup.checkConnection(), qPrintable(m_env.prompter.texts().join(u'|')));
    QVERIFY(setup.transferCommandsEnabled());
    QVERIFY(setup.keypadCommandsEnabled());
    QVERIFY(setup.infoCommandEnabled());
    QCOMPARE(changed.count(), 1);
    // A specially set up drive keeps the transfers off, the key pad on.
    setup.speciallySetUp = true;
    QVERIFY(setup.checkConnection());
    QVERIFY(!setup.transferCommandsEnabled());
    QVERIFY(setup.keypadCommandsEnabled());
    // While a monitor run holds the line nothing is touched.
    m_env.state.running = true;
    // Comparing the request count before and after shows that checkConnection sent nothing while
    // state.running was set.
    const quint64 before = m_drive->counters().requests;
    QVERIFY(!setup.checkConnection());
    QCOMPARE(m_drive->counters().requests, before);
    QVERIFY(setup.keypadCommandsEnabled());
    m_env.state.running = false;
    // The drive gone quiet: both groups off.
    m_drive->dropReplies(5);
    // The new time-out reaches the transaction only through applyToTransaction, and 50 ms keeps
    // the dropped replies quick.
    setup.settings.timeoutMs = 50;
    setup.applyToTransaction();
    QVERIFY(!setup.checkConnection());
    QVERIFY(!setup.keypadCommandsEnabled());
    QVERIFY(!setup.infoCommandEnabled());
    // A quiet drive turns the groups off without showing any prompt.
    QVERIFY(m_env.prompter.shown().isEmpty());
}

void TestCommLine::portRememberedByName()
{
    m_drive = std::make_unique<VirtualDrive>(driveConfig(3, 1, VirtualDrive::Protocol::Morvane));
    QVERIFY(m_drive->start());
    const QString a = m_tmp.filePath(QStringLiteral("ttyA"));
    // b is the drive's port; a is only a name in the temporary directory.
    const QString b = m_drive->slavePath();
    Settings &s = m_env.state.settings;
    // Once the list is {a, b}, stored index 0 points at a while the stored name is b; selectedPort
    // must follow the name.
    s.writeInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), 0);
    s.writeString(QStringLiteral("Comms"), QStringLiteral("CommportName"), b);
    CommSetup setup(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    // Another adapter came first in the list since the port was chosen.
    setup.setFixedPorts({a, b});
    setup.loadSettings();
    setup.detectPorts();
    QCOMPARE(setup.selectedPort(), b);
    QVERIFY(setup.checkConnection());
    // Saving keeps both, the index for older copies of the program.
    setup.setFixedPorts({b});
    setup.detectPorts();
    setup.saveSettings();
    // In the new list b comes first, so the index written is 0 again and the name is b.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), -1), 0);
    QCOMPARE(s.readString(QStringLiteral("Comms"), QStringLiteral("CommportName")), b);
}

void TestCommLine::directionControl_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("refusal");
    // Direction 0 needs nothing a pseudo-terminal lacks, so the port opens. 1 and 2 must fail to
    // open with a settings error and a prompt quoting the reason.
    QTest::newRow("RTS around each exchange") << 0 << "";
    // A pseudo-terminal has no modem lines and no RS-485 mode: said so, not a silent line.
    QTest::newRow("RTS while sending") << 1 << "the port has no RTS line to switch";
    QTest::newRow("kernel RS-485 mode") << 2 << "the driver offers no RS-485 mode";
}

void TestCommLine::directionControl()
{
    QFETCH(int, direction);
    QFETCH(QString, refusal);
    m_drive = std::make_unique<VirtualDrive>(driveConfig(3, 1, VirtualDrive::Protocol::Morvane));
    QVERIFY(m_drive->start());
    Settings &s = m_env.state.settings;
    s.writeString(QStringLiteral("Comms"), QStringLiteral("Ports"), m_drive->slavePath());
    s.writeInteger(QStringLiteral("Comms"), QStringLiteral("Direction"), direction);
    CommSetup setup(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    setup.loadSettings();
    setup.setFixedPorts({m_drive->slavePath()});
    setup.detectPorts();
    // loadSettings reads Direction from Comms into settings.direction.
    QCOMPARE(setup.settings.direction, direction);
    // checkConnection succeeds exactly when no refusal is expected.
    QCOMPARE(setup.checkConnection(), refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QCOMPARE(m_link.openError(), SerialLink::OpenError::Settings);
        QVERIFY2(m_env.prompter.texts().join(u'|').contains(refusal), qPrintable(m_env.prompter.texts().join(u'|')));
    }
}

// In these rows, exit status 0 is success. 2 goes with a number the table lacks, a value the drive
// refuses or cannot take, or a line with no reply. 3 goes with input that cannot be parsed. holds
// is a COMNO=VALUE pair read from the drive afterwards.
void TestCommLine::cli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("holds"); // COMNO=VALUE the drive holds afterwards
    // Numbers are printed in upper case, so fb05 becomes FB05, with one NUMBER=VALUE line each in
    // the order asked.
    QTest::newRow("read") << QStringList{"read", "FB07", "fb05", "0009"} << 0 << "FB07=21\nFB05=1\n0009=1000\n" << "";
    QTest::newRow("read outside the table") << QStringList{"read", "0ABC"} << 2 << "" << "";
    QTest::newRow("write") << QStringList{"write", "0009", "250"} << 0 << "0009=250\n" << "0009=250";
    // A refused value is not printed as if it were the drive's.
    QTest::newRow("write refused by the drive") << QStringList{"write", "0009", "700000"} << 2 << "" << "0009=1000";
    QTest::newRow("write permanently") << QStringList{"write", "0009", "251", "--eeprom"} << 0 << "0009=251\n" << "";
    // A negative value is taken as the value, not as an option, even when an option follows it.
    QTest::newRow("negative value") << QStringList{"write", "0210", "-1"} << 0 << "0210=-1\n" << "0210=-1";
    QTest::newRow("negative value, option after") << QStringList{"write", "0210", "-5", "--eeprom"} << 0 << "0210=-5\n"
                                                  << "0210=-5";
    // MODBUS carries 16 bits: a larger value is not sent at all.
    QTest::newRow("32-bit over modbus, too wide") << QStringList{"write", "0009", "100000", "--protocol", "modbus"} << 2
                                                  << "" << "0009=1000";
    // 40000 fits in 16 bits, whose limit is 65535. 100000 does not and is refused before sending,
    // so the drive keeps 1000.
    QTest::newRow("32-bit over modbus, fits") << QStringList{"write", "0009", "40000", "--protocol", "modbus"} << 0
                                              << "0009=40000\n" << "0009=40000";
    QTest::newRow("bad number") << QStringList{"read", "FB0"} << 3 << "" << "";
    QTest::newRow("bad value") << QStringList{"write", "0009", "x"} << 3 << "" << "";
    QTest::newRow("no command") << QStringList{} << 3 << "" << "";
    // 9600 differs from the drive's rate and gets no reply, giving status 2; 1000 is no valid rate
    // at all and is a usage error, status 3.
    QTest::newRow("other baud rate") << QStringList{"read", "FB07", "--baud", "9600"} << 2 << "" << "";
    QTest::newRow("bad option value") << QStringList{"read", "FB07", "--baud", "1000"} << 3 << "" << "";
}

void TestCommLine::cli()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, holds);
    // The drive runs at baud index 4, which the CLI meets through the default --baud 19200 below.
    m_drive = std::make_unique<VirtualDrive>(driveConfig(4, 1, VirtualDrive::Protocol::Auto));
    QVERIFY(m_drive->start());
    QProcess cli;
    QStringList all = args;
    all << QStringLiteral("--base") << builtDataDir() << QStringLiteral("--type") << QStringLiteral("QRA1")
        << QStringLiteral("--cpu") << QStringLiteral("V030") << QStringLiteral("--form") << QStringLiteral("-2004")
        << QStringLiteral("--port") << m_drive->slavePath() << QStringLiteral("--timeout") << QStringLiteral("200");
    // 19200 is added only when a row gives no rate, so the other-rate rows keep theirs.
    if (!args.contains(QStringLiteral("--baud")))
        all << QStringLiteral("--baud") << QStringLiteral("19200");
    cli.start(builtDataDir() + QStringLiteral("/dxk740r-cli"), all);
    QVERIFY(cli.waitForFinished(20000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), status);
    // Standard output must match exactly, trailing newlines included, and must be empty in the
    // failing rows.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), output);
    if (status != 0)
        QVERIFY(!err.isEmpty());
    if (!holds.isEmpty()) {
        const QStringList kv = holds.split(u'=');
        // The drive's RAM value is compared with the number after the '='; -99999 makes an absent
        // value fail.
        QCOMPARE(m_drive->value(kv.at(0)).value_or(-99999), kv.at(1).toLongLong());
    }
}

QTEST_GUILESS_MAIN(TestCommLine)
#include "tst_commline.moc"
