// Drives behind a serial device server: the network link through ser2net
// on loopback (raw TCP and RFC 2217) with the virtual drive on the
// pseudo-terminal at the server's far end, checked from the drive's side;
// servers of our own play what a real one does only when it breaks.
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/driveprobe.h"
#include "comm/portaccess.h"
#include "comm/portlink.h"
#include "comm/telnetcodec.h"
#include "comm/transaction.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "ser2netrig.h"
#include "testdata.h"
#include "transferrig.h"

#include <QFile>
#include <QTest>

#include <cstring>

// Both enums are used as QTest data columns, which requires them to be declared as metatypes.
Q_DECLARE_METATYPE(Frames::LineError)
Q_DECLARE_METATYPE(SerialLink::OpenError)

namespace {

constexpr char kNoServer[] = "ser2net is not installed (scripts/install-deps installs it)";

// Builds line settings from the setup window's indices; CommSettings turns each index into a baud
// rate or a parity.
LineSettings line(int baudIndex, int parityIndex)
{
    LineSettings s;
    s.baud = CommSettings::baudOf(baudIndex);
    s.parity = CommSettings::parityOf(parityIndex);
    return s;
}

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so the scripts below can space out their
    // byte groups.
    return QByteArray::fromHex(QByteArray(text));
}

// How a server of our own behaves once a client is connected.
enum class Misbehaviour {
    RefusesComPort,   // a Telnet server without RFC 2217
    OtherBaudRate,    // confirms 9600 whatever was asked
    Silent,           // a raw TCP server named as rfc2217://
    ClosesOnRequest,  // reads a request, then closes without a reply
};

// Returns the body ScriptedServer runs on each connected socket. Every case reads before it
// writes, so anything it sends follows the client's first bytes.
std::function<void(int)> scriptOf(Misbehaviour m)
{
    return [m](int fd) {
        switch (m) {
        case Misbehaviour::RefusesComPort:
            ScriptedServer::readSome(fd, 3);
            ScriptedServer::send(fd, hex("fffe2c"));
            ScriptedServer::readSome(fd, 1 << 16);
            break;
        case Misbehaviour::OtherBaudRate:
            ScriptedServer::readSome(fd, 3);
            ScriptedServer::send(fd, hex("fffd2c fffa2c6500002580fff0 fffa2c6608fff0 fffa2c6701fff0 fffa2c6801fff0"));
            ScriptedServer::readSome(fd, 1 << 16);
            break;
        case Misbehaviour::Silent: ScriptedServer::readSome(fd, 1 << 16); break;
        case Misbehaviour::ClosesOnRequest: ScriptedServer::readSome(fd, 1); break;
        }
    };
}

} // namespace

class TestNetworkLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readWrite_data();
    void readWrite();
    void remoteLineSettings_data();
    void remoteLineSettings();
    void probeThroughServer();
    void openErrors_data();
    void openErrors();
    void serverGoesAway_data();
    void serverGoesAway();
    void portsFromSettings();
    void cli_data();
    void cli();

private:
    bool startDrive(int baudIndex, int parityIndex, VirtualDrive::Protocol protocol);
    void useSettings(const QByteArray &comms);

    // Holds the settings file that useSettings rewrites.
    QTemporaryDir m_tmp;
    LoadEnv m_env;
    SteadyClock m_clock;
    PortLink m_link;
    std::unique_ptr<Transaction> m_tr;
    std::unique_ptr<VirtualDrive> m_drive;
    Ser2netRig m_server;
};

// Loads the parameter set once for all tests. indexOfComNo below looks up rows in this store.
void TestNetworkLink::initTestCase()
{
    m_env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
                 QStringLiteral("-2004"));
    QCOMPARE(m_env.loader().loadAll(), ParameterLoader::Result::Ok);
}

void TestNetworkLink::init()
{
    // A new settings file is written before each row. A row that changes settings, as
    // probeThroughServer does, therefore leaves nothing behind for the next row.
    useSettings("Delay=300\n");
    m_tr = std::make_unique<Transaction>(m_link, m_clock, m_env.store);
    // A new Transaction is made for each row, so a row that sets protocol or frameGapMs does not
    // pass them on.
    m_tr->timeoutMs = 500; // generous: the pty and the server stall now and then
}

// Runs after every row, including failed ones, so the next row starts with no open link, no server
// and no drive.
void TestNetworkLink::cleanup()
{
    m_link.close();
    m_server.stop();
    m_drive.reset();
}

void TestNetworkLink::useSettings(const QByteArray &comms)
{
    // The file is truncated and rewritten, so only the keys passed in exist under [Comms].
    const QString path = m_tmp.filePath(QStringLiteral("DXK740R.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Comms]\n" + comms);
    f.close();
    m_env.state.settings.load(path);
}

// Starts from TransferRig's drive configuration and changes only speed, parity and protocol. The
// drive's pty is the device the server serves.
bool TestNetworkLink::startDrive(int baudIndex, int parityIndex, VirtualDrive::Protocol protocol)
{
    VirtualDrive::Config c = TransferRig::driveConfig();
    c.baudIndex = baudIndex;
    c.parityIndex = parityIndex;
    c.protocol = protocol;
    m_drive = std::make_unique<VirtualDrive>(c);
    return m_drive->start();
}

void TestNetworkLink::readWrite_data()
{
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<bool>("modbus");
    // Makes four rows: raw TCP and RFC 2217, each with both protocols.
    for (bool rfc2217 : {false, true})
        for (bool modbus : {false, true})
            QTest::addRow("%s, %s", rfc2217 ? "rfc2217" : "raw tcp", modbus ? "modbus" : "morvane") << rfc2217 << modbus;
}

void TestNetworkLink::readWrite()
{
    QFETCH(bool, rfc2217);
    QFETCH(bool, modbus);
    if (Ser2netRig::program().isEmpty())
        QSKIP(kNoServer);
    // Raw TCP: the server's own 19200 bps. RFC 2217: the server starts at
    // 9600 bps and this side asks for the drive's 38400 bps, odd parity.
    const int baud = rfc2217 ? 5 : 4;
    const int parity = rfc2217 ? 2 : 0;
    QVERIFY(startDrive(baud, parity, VirtualDrive::Protocol::Auto));
    QString why;
    // Raw TCP starts the server at the drive's own settings, because nothing on that path can
    // change them. RFC 2217 starts elsewhere, so the test shows the change request arrives.
    QVERIFY2(m_server.start(m_drive->slavePath(), rfc2217 ? QStringLiteral("9600n81") : QStringLiteral("19200n81"),
                            rfc2217, &why),
             qPrintable(why));
    QVERIFY2(m_link.open(m_server.entry(), line(baud, parity)), qPrintable(m_link.errorString()));
    // A link to a network server reports no RTS line it could drive.
    QVERIFY(!m_link.hasRts());
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    // The frame gap follows the drive's baud index, not a fixed value.
    m_tr->frameGapMs = CommSettings::frameGapOf(baud);
    // Rows are found by number rather than by position in the loaded store.
    const Transaction::Result type = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
    QVERIFY2(type.ok(), qPrintable(Frames::lineErrorText(type.error)));
    QCOMPARE(type.value, 21u);
    // 0xFFFF puts FF bytes into request and reply: Telnet must double them both ways.
    const int acc = m_env.store.indexOfComNo(QStringLiteral("0009"));
    const Transaction::Result written = m_tr->write(acc, 0xFFFF, Transaction::Storage::Eeprom);
    QVERIFY2(written.ok(), qPrintable(Frames::lineErrorText(written.error)));
    QCOMPARE(written.value, 0xFFFFu);
    // The value is checked in the drive's EEPROM, so an Eeprom write must reach the drive and not
    // merely be echoed.
    QCOMPARE(m_drive->eepromValue(QStringLiteral("0009")).value_or(-1), 0xFFFF);
    QCOMPARE(m_tr->read(acc).value, 0xFFFFu);
    // No line mismatch and no bad frames on the drive mean every byte arrived at the right speed
    // and the Telnet doubling was undone exactly.
    QCOMPARE(m_drive->counters().lineMismatch, 0u);
    QCOMPARE(m_drive->counters().badFrames, 0u);
}

void TestNetworkLink::remoteLineSettings_data()
{
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<bool>("answered");
    QTest::newRow("rfc2217 sets the drive's 38400 odd") << true << true;
    QTest::newRow("raw tcp leaves the server's 9600 none") << false << false;
}

void TestNetworkLink::remoteLineSettings()
{
    QFETCH(bool, rfc2217);
    QFETCH(bool, answered);
    if (Ser2netRig::program().isEmpty())
        QSKIP(kNoServer);
    // The drive refuses a line whose speed or odd parity differs from its own,
    // as its pty shows them: only settings that reached the server's tty count.
    QVERIFY(startDrive(5, 2, VirtualDrive::Protocol::Morvane));
    QString why;
    // Every row starts the server at 9600 with no parity. Only RFC 2217 can move it to the drive's
    // settings.
    QVERIFY2(m_server.start(m_drive->slavePath(), QStringLiteral("9600n81"), rfc2217, &why), qPrintable(why));
    QVERIFY2(m_link.open(m_server.entry(), line(5, 2)), qPrintable(m_link.errorString()));
    const Transaction::Result r = m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07")));
    QCOMPARE(r.ok(), answered);
    // Waits until the drive has handled at least one request, so the mismatch count below is read
    // after the request was seen.
    QVERIFY(m_drive->waitForHandled(1, 2000));
    // A failed read must come from the drive seeing the wrong line, and a good read must come with
    // no mismatch at all.
    QCOMPARE(m_drive->counters().lineMismatch > 0, !answered);
}

void TestNetworkLink::probeThroughServer()
{
    if (Ser2netRig::program().isEmpty())
        QSKIP(kNoServer);
    // The probe's candidates are real through RFC 2217: it finds the drive's
    // speed, parity and protocol, not just the server's.
    QVERIFY(startDrive(5, 2, VirtualDrive::Protocol::Modbus));
    QString why;
    QVERIFY2(m_server.start(m_drive->slavePath(), QStringLiteral("9600n81"), true, &why), qPrintable(why));
    useSettings("Delay=150\n");
    CommSetup comm(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    comm.loadSettings();
    // The server's entry is the only candidate, so whatever the probe finds comes through it.
    comm.setFixedPorts({m_server.entry()});
    comm.detectPorts();
    // The drive was started as Modbus only, at speed index 5 and parity index 2. The probe must
    // report exactly these, not the server's starting 9600 none.
    const DriveProbe::Result r = DriveProbe(comm).probe();
    QVERIFY(r.found);
    QCOMPARE(r.port, m_server.entry());
    QCOMPARE(r.baudIndex, 5);
    QCOMPARE(r.parityIndex, 2);
    QCOMPARE(r.protocol, 1);
}

void TestNetworkLink::openErrors_data()
{
    QTest::addColumn<QString>("entry"); // %1: the port of a server of our own
    QTest::addColumn<int>("server");    // Misbehaviour, or -1 for none
    QTest::addColumn<SerialLink::OpenError>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text"); // the start of the user's text after the entry
    // The expected detail uses the C library's own text for ECONNREFUSED, so it matches whatever
    // wording the system gives.
    const QString refused = QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
    QTest::newRow("nobody listens") << "tcp://127.0.0.1:%1" << -1 << SerialLink::OpenError::Other
                                    << "cannot connect to 127.0.0.1 port %1: " + refused
                                    << ": no serial device server could be reached: cannot connect";
    // The .invalid top-level domain is reserved and never resolves, so this row fails at the
    // lookup.
    QTest::newRow("no such host") << "rfc2217://no-such-host.invalid:4001" << -1 << SerialLink::OpenError::NotFound
                                  << "host no-such-host.invalid not found" << ": no serial device server";
    // An entry without a port is rejected as an address before any connection is tried.
    QTest::newRow("no port in the entry") << "tcp://127.0.0.1" << -1 << SerialLink::OpenError::NotFound
                                          << "not a server address" << ": no serial device server";
    QTest::newRow("server without RFC 2217") << "rfc2217://127.0.0.1:%1" << int(Misbehaviour::RefusesComPort)
                                             << SerialLink::OpenError::Settings
                                             << "the server does not take line settings" << " could not be opened: ";
    QTest::newRow("server keeps another speed") << "rfc2217://127.0.0.1:%1" << int(Misbehaviour::OtherBaudRate)
                                                << SerialLink::OpenError::Settings
                                                << "the server refused line setting 1 (answered 00002580 for 00004b00)"
                                                << " could not be opened: ";
    QTest::newRow("raw server named rfc2217") << "rfc2217://127.0.0.1:%1" << int(Misbehaviour::Silent)
                                              << SerialLink::OpenError::Settings << "no answer to the line settings"
                                              << " could not be opened: ";
}

void TestNetworkLink::openErrors()
{
    QFETCH(QString, entry);
    QFETCH(int, server);
    QFETCH(SerialLink::OpenError, error);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    std::unique_ptr<ScriptedServer> ours;
    // A free port is taken in every row. Rows without a scripted server then point at a port where
    // nobody listens; a scripted server replaces it with its own.
    quint16 port = freeLoopbackPort();
    if (server >= 0) {
        ours = std::make_unique<ScriptedServer>(scriptOf(Misbehaviour(server)));
        port = ours->port();
    }
    // %1 is filled in both the entry and the expected detail, so both name the same port.
    entry.replace(QStringLiteral("%1"), QString::number(port));
    detail.replace(QStringLiteral("%1"), QString::number(port));
    QVERIFY(!m_link.open(entry, line(4, 1)));
    QVERIFY(!m_link.isOpen());
    QCOMPARE(m_link.openError(), error);
    // Only the start is compared, because the detail may go on after it.
    QVERIFY2(m_link.errorString().startsWith(detail), qPrintable(m_link.errorString()));
    const QString shown = PortAccess::failureText(m_env.lang, entry, m_link.openError(), m_link.errorString());
    // failureText must begin with the entry and the row's text, and end with the link's own error
    // string.
    QVERIFY2(shown.startsWith(entry + text), qPrintable(shown));
    QVERIFY(shown.endsWith(m_link.errorString()));
    // A transaction on a link that failed to open reports NotOpen.
    QCOMPARE(m_tr->read(m_env.store.indexOfComNo(QStringLiteral("FB07"))).error, Frames::LineError::NotOpen);
}

void TestNetworkLink::serverGoesAway_data()
{
    QTest::addColumn<bool>("duringExchange");
    QTest::newRow("ser2net ends between exchanges") << false;
    QTest::newRow("server closes while a reply is awaited") << true;
}

void TestNetworkLink::serverGoesAway()
{
    QFETCH(bool, duringExchange);
    const int fb07 = m_env.store.indexOfComNo(QStringLiteral("FB07"));
    std::unique_ptr<ScriptedServer> ours;
    // Closing during an exchange needs only a scripted server, so this row runs even without
    // ser2net.
    if (duringExchange) {
        ours = std::make_unique<ScriptedServer>(scriptOf(Misbehaviour::ClosesOnRequest));
        QVERIFY(m_link.open(QStringLiteral("tcp://127.0.0.1:%1").arg(ours->port()), line(4, 1)));
    } else {
        if (Ser2netRig::program().isEmpty())
            QSKIP(kNoServer);
        QVERIFY(startDrive(4, 0, VirtualDrive::Protocol::Auto));
        QString why;
        QVERIFY2(m_server.start(m_drive->slavePath(), QStringLiteral("19200n81"), true, &why), qPrintable(why));
        QVERIFY2(m_link.open(m_server.entry(), line(4, 0)), qPrintable(m_link.errorString()));
        // One good read comes first, so the connection is known to work before the server stops.
        QVERIFY(m_tr->read(fb07).ok());
        m_server.stop();
    }
    // The line is lost, not silent: no time-out to wait out, and none after.
    QCOMPARE(m_tr->read(fb07).error, Frames::LineError::PortLost);
    QVERIFY(m_link.lost());
    QCOMPARE(m_tr->lineState(), Transaction::LineState::Error);
    // The loss stays: a second read reports PortLost again, not NotOpen or a time-out.
    QCOMPARE(m_tr->read(fb07).error, Frames::LineError::PortLost);
}

void TestNetworkLink::portsFromSettings()
{
    // "Ports" lists servers beside device paths; a server typed into the
    // setup window comes back by its saved name.
    useSettings("Ports=tcp://10.0.0.7:4001; rfc2217://[::1]:2217;/no/such/tty\n"
                "CommportName=rfc2217://moxa:950\nCommport=0\n");
    CommSetup comm(m_env.state, m_env.lang, m_env.prompter, m_env.store, m_link, m_clock);
    comm.loadSettings();
    comm.detectPorts();
    const QStringList ports = comm.ports();
    QVERIFY(ports.contains(QStringLiteral("tcp://10.0.0.7:4001")));
    QVERIFY(ports.contains(QStringLiteral("rfc2217://[::1]:2217")));
    QVERIFY(!ports.contains(QStringLiteral("/no/such/tty")));
    // The selected port is the one saved under CommportName, even though it is not among the Ports
    // entries.
    QCOMPARE(comm.selectedPort(), QStringLiteral("rfc2217://moxa:950"));
    // Adding an entry that is already listed returns its present index and adds nothing, as the
    // unchanged size below shows.
    QCOMPARE(comm.addPort(QStringLiteral("tcp://10.0.0.7:4001")), int(ports.indexOf(QStringLiteral("tcp://10.0.0.7:4001"))));
    QCOMPARE(comm.ports().size(), ports.size());
}

void TestNetworkLink::cli_data()
{
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::newRow("read, raw tcp") << false << QStringList{"read", "FB07", "0009"} << 0 << "FB07=21\n0009=1000\n";
    QTest::newRow("write, rfc2217 at the drive's speed")
        << true << QStringList{"write", "0009", "255", "--baud", "38400", "--parity", "odd", "--protocol", "modbus"}
        << 0 << "0009=255\n";
}

void TestNetworkLink::cli()
{
    QFETCH(bool, rfc2217);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    if (Ser2netRig::program().isEmpty())
        QSKIP(kNoServer);
    QVERIFY(startDrive(rfc2217 ? 5 : 4, rfc2217 ? 2 : 0, VirtualDrive::Protocol::Auto));
    QString why;
    QVERIFY2(m_server.start(m_drive->slavePath(), rfc2217 ? QStringLiteral("9600n81") : QStringLiteral("19200n81"),
                            rfc2217, &why),
             qPrintable(why));
    // --port and its entry are the last two items, so common.mid(0, size - 1) drops only the
    // entry, and a different one can be appended.
    const QStringList common{"--base", builtDataDir(), "--type", "QRA1", "--cpu", "V030", "--form", "-2004",
                             "--timeout", "500", "--port", m_server.entry()};
    const CliOutcome o = runCli(args + common);
    QVERIFY2(o.status == status, qPrintable(o.err));
    QCOMPARE(o.out, output);
    // Only the write row changes the drive. Its result is checked in the drive's live value, not
    // in EEPROM.
    if (args.first() == QLatin1String("write"))
        QCOMPARE(m_drive->value(QStringLiteral("0009")).value_or(-1), 255);
    // A port where no server listens: status 2 and the reason.
    const QString nowhere = QStringLiteral("tcp://127.0.0.1:%1").arg(freeLoopbackPort());
    const CliOutcome bad = runCli(QStringList{"read", "FB07"} + common.mid(0, common.size() - 1) + QStringList{nowhere});
    // An unreachable server must give exit status 2, with a message that starts with the entry.
    QCOMPARE(bad.status, 2);
    QVERIFY2(bad.err.startsWith(nowhere + QStringLiteral(": no serial device server could be reached")),
             qPrintable(bad.err));
}

QTEST_GUILESS_MAIN(TestNetworkLink)
#include "tst_networklink.moc"
