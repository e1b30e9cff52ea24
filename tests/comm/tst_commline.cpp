// The program's side of the line for real: TtySerialLink, the transaction,
// the connection check and the CLI, against the virtual drive on a
// pseudo-terminal.
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "comm/transaction.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "testdata.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(Frames::LineError)

namespace {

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
    void addressing_data();
    void addressing();
    void connectionCheck();
    void cli_data();
    void cli();

private:
    void loadStore();
    QTemporaryDir m_tmp;
    LoadEnv m_env;
    SteadyClock m_clock;
    TtySerialLink m_link;
    std::unique_ptr<Transaction> m_tr;
    std::unique_ptr<VirtualDrive> m_drive;
};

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
    m_drive = std::make_unique<VirtualDrive>(driveConfig(baud, parity, VirtualDrive::Protocol::Auto));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
    QVERIFY2(m_link.open(m_drive->slavePath(), line(baud, parity)), qPrintable(m_link.errorString()));
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    m_tr->frameGapMs = CommSettings::frameGapOf(baud);
    const int fb07 = m_env.store.indexOfComNo(QStringLiteral("FB07"));
    const Transaction::Result r = m_tr->read(fb07);
    QVERIFY(r.ok());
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
    m_tr->timeoutMs = 100;
    const Transaction::Result r = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
    QCOMPARE(int(r.error), int(Frames::LineError::Timeout));
}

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
    QCOMPARE(failed.value, 0u);
    QCOMPARE(int(failed.error), int(error));
    // The next exchange is clean again, a late reply of the slow one included.
    if (fault == QLatin1String("slow"))
        QTest::qWait(700);
    const Transaction::Result good = m_tr->read(fb07);
    QVERIFY(good.ok());
    QCOMPARE(good.value, 21u);
}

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
        QTest::addRow("%s, broadcast", p) << modbus << false << true << 0 << true;
    }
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
}

void TestCommLine::connectionCheck()
{
    m_drive = std::make_unique<VirtualDrive>(driveConfig(3, 1, VirtualDrive::Protocol::Morvane));
    QVERIFY(m_drive->start());
    m_env.state.settings.writeString(QStringLiteral("Comms"), QStringLiteral("Ports"), m_drive->slavePath());
    CommSetup setup(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    setup.loadSettings();
    setup.detectPorts();
    setup.settings.portIndex = int(setup.ports().indexOf(m_drive->slavePath()));
    QVERIFY(setup.settings.portIndex >= 0);
    QSignalSpy changed(&setup, &CommSetup::commandsChanged);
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
    const quint64 before = m_drive->counters().requests;
    QVERIFY(!setup.checkConnection());
    QCOMPARE(m_drive->counters().requests, before);
    QVERIFY(setup.keypadCommandsEnabled());
    m_env.state.running = false;
    // The drive gone quiet: both groups off.
    m_drive->dropReplies(5);
    setup.settings.timeoutMs = 50;
    setup.applyToTransaction();
    QVERIFY(!setup.checkConnection());
    QVERIFY(!setup.keypadCommandsEnabled());
    QVERIFY(!setup.infoCommandEnabled());
    QVERIFY(m_env.prompter.shown().isEmpty());
}

void TestCommLine::cli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::newRow("read") << QStringList{"read", "FB07", "fb05", "0009"} << 0 << "FB07=21\nFB05=1\n0009=1000\n";
    QTest::newRow("read outside the table") << QStringList{"read", "0ABC"} << 2 << "";
    QTest::newRow("write") << QStringList{"write", "0009", "250"} << 0 << "0009=250\n";
    QTest::newRow("write refused by the drive") << QStringList{"write", "0009", "700000"} << 2 << "0009=1000\n";
    QTest::newRow("write permanently") << QStringList{"write", "0009", "251", "--eeprom"} << 0 << "0009=251\n";
    QTest::newRow("bad number") << QStringList{"read", "FB0"} << 3 << "";
    QTest::newRow("bad value") << QStringList{"write", "0009", "x"} << 3 << "";
    QTest::newRow("no command") << QStringList{} << 3 << "";
    QTest::newRow("other baud rate") << QStringList{"read", "FB07", "--baud", "9600"} << 2 << "";
    QTest::newRow("bad option value") << QStringList{"read", "FB07", "--baud", "1000"} << 3 << "";
}

void TestCommLine::cli()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    m_drive = std::make_unique<VirtualDrive>(driveConfig(4, 1, VirtualDrive::Protocol::Auto));
    QVERIFY(m_drive->start());
    QProcess cli;
    QStringList all = args;
    all << QStringLiteral("--base") << builtDataDir() << QStringLiteral("--type") << QStringLiteral("QRA1")
        << QStringLiteral("--cpu") << QStringLiteral("V030") << QStringLiteral("--form") << QStringLiteral("-2004")
        << QStringLiteral("--port") << m_drive->slavePath() << QStringLiteral("--timeout") << QStringLiteral("200");
    if (!args.contains(QStringLiteral("--baud")))
        all << QStringLiteral("--baud") << QStringLiteral("19200");
    cli.start(builtDataDir() + QStringLiteral("/dxk740r-cli"), all);
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), status);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), output);
    if (status != 0)
        QVERIFY(!cli.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TestCommLine)
#include "tst_commline.moc"
