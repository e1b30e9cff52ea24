// Our MODBUS-RTU master against independent servers on a pseudo-terminal:
// libmodbus in a thread of this process and pymodbus in its own process.
#include "base/clock.h"
#include "comm/seriallink.h"
#include "comm/transaction.h"
#include "storefill.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <modbus.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

// Rows 3..18: a run of 16 consecutive numbers from 0020 on, for block reads.
const QStringList kLines = [] {
    QStringList l{
        QStringLiteral("0000,0,0,Status,F00,,2,0,0,65535,0,0,#,1,,0,0"),
        QStringLiteral("0010,0,0,Frequency,F10,Hz,2,0,0,65535,0,0,#.##,100,,0,0"),
        QStringLiteral("FB07,0,0,Type,Fb07,,2,0,0,65535,0,0,#,1,,0,0"),
    };
    for (int k = 0; k < 16; ++k)
        l << QStringLiteral("%1,0,0,Block,F%2,,2,0,0,65535,0,0,#,1,,0,0").arg(0x20 + k, 4, 16, QLatin1Char('0')).arg(k);
    return l;
}();
constexpr int kBlockRow = 3;
constexpr quint16 kBlockBase = 100; // register 0020 + k holds 100 + k

// One MODBUS read of count registers from 0020 on, checked against the peer's values.
void checkBlock(Transaction &t, int count)
{
    QList<Transaction::Result> values;
    const Transaction::Result r = t.readBlock(kBlockRow, count, &values);
    QVERIFY2(r.ok(), qPrintable(Frames::lineErrorText(r.error)));
    QCOMPARE(values.size(), count);
    for (int k = 0; k < count; ++k)
        QCOMPARE(values.at(k).value, quint32(kBlockBase + k));
}

// A libmodbus RTU server on the master side of a pseudo-terminal. It
// frames requests itself (a gap of silence ends a frame) and lets
// modbus_reply() answer, which serves every unit id, 251 included. Its
// replies pass through a pipe on their way to the line, where the faults
// of a real line can be put on them.
class LibmodbusPeer
{
public:
    bool start()
    {
        // The master end is read and written only by loop(); the test's link opens the slave path
        // instead.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return false;
        m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
        // Our own slave descriptor keeps the master from reporting hang-ups.
        m_keep = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
        // libmodbus writes each reply into m_pipe[1]. drainPipe() takes it back out of m_pipe[0],
        // so loop() can change the reply before it reaches the line.
        if (::pipe(m_pipe) != 0)
            return false;
        // The device name is never opened. modbus_connect is not called here, and
        // modbus_set_socket below gives libmodbus the pipe as its descriptor.
        m_ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
        // Only holding registers are mapped, all 0x10000 of them, so any 16-bit address the master
        // asks for lies inside the map.
        m_map = modbus_mapping_new(0, 0, 0x10000, 0);
        if (!m_ctx || !m_map)
            return false;
        modbus_set_socket(m_ctx, m_pipe[1]);
        // These are the values the tests expect back: FB07 gives 21, 0010 gives 6000, and the 16
        // block registers give 100..115.
        m_map->tab_registers[0xFB07] = 21;
        m_map->tab_registers[0x0010] = 6000;
        for (int k = 0; k < 16; ++k)
            m_map->tab_registers[0x0020 + k] = quint16(kBlockBase + k);
        // The thread captures this, so the peer must stay where it is while the thread runs. The
        // thread starts last, so loop() never sees a half-built peer.
        m_thread = std::thread([this] { loop(); });
        return true;
    }
    ~LibmodbusPeer()
    {
        // The thread is stopped and joined before anything is freed, because loop() uses the
        // context, the map and every descriptor released below.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_map)
            modbus_mapping_free(m_map);
        if (m_ctx)
            modbus_free(m_ctx);
        // Descriptors that are still -1 after a failed start() are skipped.
        for (int fd : {m_keep, m_master, m_pipe[0], m_pipe[1]})
            if (fd >= 0)
                ::close(fd);
    }
    QString slavePath() const { return m_slavePath; }
    // This read takes no lock. The tests call it only after the master has its reply, and by then
    // modbus_reply has already written the register.
    quint16 reg(int r) const { return m_map->tab_registers[r]; }
    // Counts each collected frame of at least 8 bytes that is handed to modbus_reply, whether or
    // not it was a valid request.
    std::atomic<int> frames{0};
    // Faults of the line: the next reply late by lateMs, a zero byte before
    // the next noise replies, every request heard back at once.
    std::atomic<int> lateMs{0};
    // Counts down once per reply. For example, noise = 2 puts a zero byte before each of the next
    // two replies and leaves the third alone.
    std::atomic<int> noise{0};
    std::atomic<bool> echo{false};

private:
    // Collects bytes until a poll finds no input, then treats what was collected as one frame.
    void loop()
    {
        QByteArray frame;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            // The poll waits 50 ms while idle but only 5 ms once bytes have arrived. So 5 ms of
            // silence ends a frame.
            const int r = ::poll(&p, 1, frame.isEmpty() ? 50 : 5);
            if (r > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0) {
                    frame.append(buf, n);
                    // The echo goes out the moment each chunk is read, so the master hears its own
                    // request ahead of the reply.
                    if (echo)
                        send(QByteArray(buf, n));
                }
                // Goes back to poll at once. A frame ends only when a poll times out without data.
                continue;
            }
            // Anything shorter than 8 bytes is dropped unanswered. A read request or a
            // single-register write request in RTU is exactly 8 bytes: unit, function, two address
            // bytes, two value or count bytes, and the CRC.
            if (frame.size() >= 8) {
                ++frames;
                // modbus_reply writes into the pipe set as the context's socket, not onto the pty.
                modbus_reply(m_ctx, reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()), m_map);
                // The reply is taken out whole, so the faults below act on the complete reply. If
                // modbus_reply wrote nothing, it is empty.
                QByteArray reply = drainPipe();
                if (noise > 0) {
                    --noise;
                    reply.prepend('\0');
                }
                // exchange(0) reads the delay and clears it in one step, so only one reply is held
                // back.
                if (const int late = lateMs.exchange(0); late > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(late));
                send(reply);
            }
            // The buffer is also cleared when a poll returns nothing on an empty buffer, or fails,
            // so a half frame never joins the next one.
            frame.clear();
        }
    }
    // The zero poll time-out stops the loop as soon as the pipe is empty. It returns only what
    // modbus_reply has already written, which may be nothing.
    QByteArray drainPipe()
    {
        QByteArray out;
        pollfd p{m_pipe[0], POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(m_pipe[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }
    void send(const QByteArray &bytes)
    {
        // An empty reply writes nothing, so a request libmodbus did not answer stays unanswered on
        // the line.
        if (!bytes.isEmpty() && ::write(m_master, bytes.constData(), size_t(bytes.size())) < 0)
            qWarning("peer: write failed");
    }
    int m_master = -1;
    int m_keep = -1;
    // [0] is the read end used by drainPipe; [1] is the write end handed to libmodbus.
    int m_pipe[2] = {-1, -1};
    QString m_slavePath;
    modbus_t *m_ctx = nullptr;
    modbus_mapping_t *m_map = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// The peers' line: 9600 bps, no parity.
LineSettings peerLine()
{
    // Only baud and parity are set, to match the 9600, 'N' the peers use. Every other LineSettings
    // field keeps its default.
    LineSettings line;
    line.baud = 9600;
    line.parity = LineSettings::Parity::None;
    return line;
}

} // namespace

class TestModbusPeers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void libmodbus_data();
    void libmodbus();
    void libmodbusOnAFaultyLine_data();
    void libmodbusOnAFaultyLine();
    void pymodbus_data();
    void pymodbus();

private:
    void configure(int unit);
    ParameterStore m_store;
    SteadyClock m_clock;
    std::unique_ptr<TtySerialLink> m_link;
    std::unique_ptr<Transaction> m_tr;
};

// Runs before every test row. Each row therefore starts with a closed link and a new Transaction
// with these settings.
void TestModbusPeers::init()
{
    fillStore(m_store, kLines);
    m_link = std::make_unique<TtySerialLink>();
    m_tr = std::make_unique<Transaction>(*m_link, m_clock, m_store);
    m_tr->protocol = Frames::Protocol::Modbus;
    m_tr->timeoutMs = 1000;
    m_tr->frameGapMs = 2;
}

// Unit 251 is used as the default address: addressed is false and driveNumber is 0. Any other unit
// is addressed by its own number; for example, 1 gives addressed true and driveNumber 1.
void TestModbusPeers::configure(int unit)
{
    m_tr->addressed = unit != 251;
    m_tr->driveNumber = unit == 251 ? 0 : unit;
}

void TestModbusPeers::libmodbus_data()
{
    QTest::addColumn<int>("unit");
    QTest::newRow("set number, unit 1") << 1;
    QTest::newRow("default address 251") << 251;
}

void TestModbusPeers::libmodbus()
{
    QFETCH(int, unit);
    // The peer is destroyed when the function returns, including after a failed check, and that
    // joins its thread.
    LibmodbusPeer peer;
    QVERIFY(peer.start());
    QVERIFY2(m_link->open(peer.slavePath(), peerLine()), qPrintable(m_link->errorString()));
    configure(unit);

    // Row 2 is FB07, which the peer holds as 21. Row 1 below is 0010, which holds 6000.
    const Transaction::Result type = m_tr->read(2);
    QVERIFY(type.ok());
    QCOMPARE(type.value, 21u);
    QCOMPARE(m_tr->read(1).value, 6000u);
    // A write to RAM must report 4550 and must leave 4550 in the peer's register.
    const Transaction::Result written = m_tr->write(1, 4550, Transaction::Storage::Ram);
    QVERIFY(written.ok());
    QCOMPARE(written.value, 4550u);
    QCOMPARE(peer.reg(0x0010), quint16(4550));
    // -1 written to a 16-bit register comes back as 0xFFFF, both in the result and in the peer's
    // register.
    QCOMPARE(m_tr->write(1, -1, Transaction::Storage::Eeprom).value, 0xFFFFu);
    QCOMPARE(peer.reg(0x0010), quint16(0xFFFF));
    // readFixed finds FB07 by its number rather than by a row index.
    const Transaction::Result fixed = m_tr->readFixed(QStringLiteral("FB07"), Frames::Protocol::Modbus);
    QVERIFY(fixed.ok());
    QCOMPARE(fixed.value, 21u);
    checkBlock(*m_tr, 3);
    checkBlock(*m_tr, Transaction::MaxBlockRegisters);
    // Seven requests were made: two reads, two writes, the fixed read and two block reads. Seven
    // frames therefore mean each call sent one request and none was repeated.
    QCOMPARE(peer.frames.load(), 7);
}

void TestModbusPeers::libmodbusOnAFaultyLine_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("firstOk");
    QTest::newRow("zero byte before the reply") << "noise" << true;
    QTest::newRow("adapter echoes the request") << "echo" << true;
    QTest::newRow("reply after the time-out") << "late" << false;
}

void TestModbusPeers::libmodbusOnAFaultyLine()
{
    QFETCH(QString, fault);
    QFETCH(bool, firstOk);
    LibmodbusPeer peer;
    QVERIFY(peer.start());
    QVERIFY2(m_link->open(peer.slavePath(), peerLine()), qPrintable(m_link->errorString()));
    configure(1);
    // With a 100 ms time-out, the 130 ms late reply arrives only after the master has given up on
    // the first read.
    m_tr->timeoutMs = 100;
    if (fault == QLatin1String("noise"))
        peer.noise = 2;
    else if (fault == QLatin1String("echo"))
        peer.echo = true;
    else
        peer.lateMs = 130;
    const Transaction::Result type = m_tr->read(2);
    // With a late reply the first read must fail. Noise and echo must be absorbed, so the read
    // still succeeds.
    QCOMPARE(type.ok(), firstOk);
    if (firstOk)
        QCOMPARE(type.value, 21u);
    // The next row holds its own value, never the late one's.
    const Transaction::Result frequency = m_tr->read(1);
    QVERIFY2(frequency.ok(), qPrintable(Frames::lineErrorText(frequency.error)));
    QCOMPARE(frequency.value, 6000u);
    const Transaction::Result written = m_tr->write(1, 4550, Transaction::Storage::Ram);
    QVERIFY2(written.ok(), qPrintable(Frames::lineErrorText(written.error)));
    QCOMPARE(written.value, 4550u);
    QCOMPARE(peer.reg(0x0010), quint16(4550));
    // Row 2 is read again after the write to show that the exchanges are still in step at the end.
    QCOMPARE(m_tr->read(2).value, 21u);
}

void TestModbusPeers::pymodbus_data()
{
    // Uses the same rows as the libmodbus test: unit 1 and the default address 251.
    libmodbus_data();
}

void TestModbusPeers::pymodbus()
{
    QFETCH(int, unit);
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    // Missing tools skip the test rather than fail it.
    if (!QFile::exists(python) || socat.isEmpty())
        QSKIP("needs /usr/bin/python3 with pymodbus and socat (scripts/install-deps)");
    QProcess check;
    check.start(python, {QStringLiteral("-c"), QStringLiteral("import pymodbus.server")});
    check.waitForFinished(30000);
    if (check.exitCode() != 0)
        QSKIP("pymodbus is not installed (scripts/install-deps)");

    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("peer"));
    const QString b = dir.filePath(QStringLiteral("ours"));
    QProcess pair;
    // socat joins two pseudo-terminals and makes the links a (the server's end) and b (ours).
    // raw,echo=0 stops either tty from changing or echoing bytes.
    pair.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    // The links appear only after socat has made the ptys, so both are waited for before the
    // server starts.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 10000);

    // The server context holds only the fetched unit (single=False). With zero_mode=True, register
    // address n is block index n, so 0x0020 holds 100 like the libmodbus peer.
    const QString script = QStringLiteral(
        "import sys\n"
        "from pymodbus.server import StartSerialServer\n"
        "from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext, ModbusServerContext\n"
        "from pymodbus.transaction import ModbusRtuFramer\n"
        "hr = ModbusSequentialDataBlock(0, [0] * 0x10000)\n"
        "hr.setValues(0xFB07, [21]); hr.setValues(0x0010, [6000]); hr.setValues(0x0020, list(range(100, 116)))\n"
        "unit = int(sys.argv[2])\n"
        "ctx = ModbusServerContext(slaves={unit: ModbusSlaveContext(hr=hr, zero_mode=True)}, single=False)\n"
        "StartSerialServer(context=ctx, framer=ModbusRtuFramer, port=sys.argv[1], baudrate=9600, parity='N',"
        " bytesize=8, stopbits=1)\n");
    QProcess server;
    // With -c, the script's sys.argv[1] and sys.argv[2] are the pty path a and the unit.
    server.start(python, {QStringLiteral("-c"), script, a, QString::number(unit)});
    QVERIFY(server.waitForStarted(10000));

    QVERIFY2(m_link->open(b, peerLine()), qPrintable(m_link->errorString()));
    configure(unit);
    // The server answers once it is up; give it a few seconds.
    Transaction::Result type;
    // Up to 30 reads are tried. Each can wait out the 1000 ms time-out while the server starts, so
    // about 30 s at most.
    for (int attempt = 0; attempt < 30; ++attempt) {
        type = m_tr->read(2);
        if (type.ok())
            break;
    }
    // On failure, the server's standard error is shown as the message.
    QVERIFY2(type.ok(), qPrintable(QString::fromLocal8Bit(server.readAllStandardError())));
    QCOMPARE(type.value, 21u);
    QCOMPARE(m_tr->read(1).value, 6000u);
    const Transaction::Result written = m_tr->write(1, 4550, Transaction::Storage::Ram);
    QVERIFY(written.ok());
    QCOMPARE(written.value, 4550u);
    // The value is read back through the server, since its registers live in another process.
    QCOMPARE(m_tr->read(1).value, 4550u);
    checkBlock(*m_tr, Transaction::MaxBlockRegisters);
    m_link->close();
    // Both processes are stopped and waited for here, so QProcess is not destroyed while they
    // still run.
    server.kill();
    server.waitForFinished(5000);
    pair.kill();
    pair.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestModbusPeers)
#include "tst_modbuspeers.moc"
