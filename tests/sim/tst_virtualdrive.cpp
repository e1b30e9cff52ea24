/*
 * Talks to a VirtualDrive, a simulated inverter on a pseudo-terminal, over the line in the same
 * way the program would. A Master opens the drive's slave path, or a pty the test owns, with plain
 * POSIX calls. Frames encodes each Request and decodes each reply, and the tests compare the
 * replies, the raw bytes and the drive's own values, EEPROM copies and counters. init gives each
 * test a fresh Master and sets the clock to 1000. The clock that baseConfig gives the drive reads
 * m_now, so ramps move only when a test adds to m_now. Faults, trips, delays and key presses go in
 * through the drive's methods and are then observed on the line.
 */
#include "comm/frames.h"
#include "comm/ttyspeed.h"
#include "sim/virtualdrive.h"
#include "testdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace Frames;

namespace {

// When a wait reaches this cap, receive returns whatever has arrived, and the comparison that
// follows fails instead of the test hanging.
constexpr int kWaitMs = 5000; // only against hangs

// The program's side of the line, in plain POSIX calls on the slave path.
class Master
{
public:
    // The destructor closes an opened or adopted descriptor.
    ~Master() { close(); }

    // Any earlier descriptor is closed first. O_NONBLOCK lets receive poll and then read without
    // blocking. O_NOCTTY keeps the pty from becoming the test's controlling terminal. A failed
    // configure leaves the descriptor open until close.
    bool open(const QString &path, int baud, char parity)
    {
        close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_fd >= 0 && configure(baud, parity);
    }
    // Takes ownership: close and the destructor release this descriptor.
    void adopt(int fd) { m_fd = fd; }

    // On a pty a repeated parity setting may answer EINVAL; the speed decides.
    bool configure(int baud, char parity)
    {
        // Sets raw mode with 8 data bits and one stop bit, with even parity for 'E', odd for 'O'
        // and none for any other character. Both directions get the same speed.
        termios t{};
        if (tcgetattr(m_fd, &t) != 0)
            return false;
        cfmakeraw(&t);
        // Size, parity and stop bits are cleared first, so a second configure on an open line does
        // not keep bits from the first.
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        if (parity == 'E')
            t.c_cflag |= PARENB;
        if (parity == 'O')
            t.c_cflag |= PARENB | PARODD;
        cfsetispeed(&t, ttySpeed(baud));
        cfsetospeed(&t, ttySpeed(baud));
        if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
            termios back{};
            if (errno != EINVAL || tcgetattr(m_fd, &back) != 0 || cfgetospeed(&back) != ttySpeed(baud))
                return false;
        }
        // Bytes queued under the old settings are discarded, so the next receive sees only traffic
        // at the new ones.
        tcflush(m_fd, TCIOFLUSH);
        return true;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool send(const QByteArray &bytes) const
    {
        // Succeeds only if the whole frame goes out in one write; a partial write is not retried.
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Reads until done(received) holds or the deadline passes.
    template<typename Done>
    QByteArray receive(Done done, int timeoutMs = kWaitMs) const
    {
        // Loops until done accepts the bytes so far or the time is up. Each poll waits for the
        // time left, but at least 1 ms. A poll that times out or fails only re-checks the clock,
        // and an empty or failed read adds nothing.
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (!done(got) && t.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(qMax<qint64>(1, timeoutMs - t.elapsed()))) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
        return got;
    }
    QByteArray receive(int count, int timeoutMs = kWaitMs) const
    {
        // Waits for at least count bytes. Any extra bytes in the same read are kept, not left on
        // the line.
        return receive([count](const QByteArray &b) { return b.size() >= count; }, timeoutMs);
    }

private:
    // -1 means no descriptor is open.
    int m_fd = -1;
};

// Builds a Morvane request for the given command and parameter number. The value defaults to 0 and
// the data size to 2 bytes; 4 is the size the tests use for 32-bit access.
Request morvane(char cmd, const char *no, qint64 value = 0, int size = 2)
{
    Request r;
    r.protocol = Protocol::Morvane;
    r.command = cmd;
    r.comNo = QLatin1String(no);
    r.value = value;
    r.dataSize = size;
    return r;
}

// The same request as morvane, with only the protocol changed.
Request modbus(char cmd, const char *no, qint64 value = 0)
{
    Request r = morvane(cmd, no, value);
    r.protocol = Protocol::Modbus;
    return r;
}

// The data rows use 0 for Morvane and 1 for Modbus, and the int is cast straight to Protocol.
Request request(int protocol, char cmd, const QString &no, qint64 value = 0, int size = 2)
{
    Request r = morvane(cmd, "0000", value, size);
    r.protocol = Protocol(protocol);
    r.comNo = no;
    return r;
}

// Turns a hex string into a frame with crc16 appended, low byte first. It is used for Modbus
// frames that Request does not build, such as function 0x10 or a read of several registers.
QByteArray withCrc(const char *hex)
{
    QByteArray f = QByteArray::fromHex(hex);
    const quint16 crc = crc16(f.constData(), f.size());
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

quint32 wordOf(qint64 value, int bytes)
{
    // The value a reply carries: all 32 bits for 4 bytes, otherwise the low 16 bits unsigned. For
    // example, -4000 in 2 bytes gives 61536, and 40000 stays 40000.
    return bytes == 4 ? quint32(value) : quint32(quint16(value));
}

// Text of one display phase, read as the key pad reads it.
QString phaseText(const QByteArray &block, bool phaseB)
{
    // Maps a segment byte, without bit 0x80, to a character. Any byte not in the table reads as
    // '?'. Bit 0x80 adds a dot after the character.
    static const QHash<quint8, QChar> font = {
        {0x3F, u'0'}, {0x06, u'1'}, {0x5B, u'2'}, {0x4F, u'3'}, {0x66, u'4'}, {0x6D, u'5'},
        {0x7D, u'6'}, {0x07, u'7'}, {0x7F, u'8'}, {0x6F, u'9'}, {0x39, u'C'}, {0x00, u' '},
    };
    // Phase A is held in bytes 0 to 3 and phase B in bytes 4 to 7. Within a phase the characters
    // come in the byte order 1, 0, 3, 2.
    const int o = phaseB ? 4 : 0;
    const int order[] = {o + 1, o + 0, o + 3, o + 2};
    QString text;
    for (int k = 0; k < 4; ++k) {
        quint8 b = quint8(block.at(order[k]));
        // The last character's 0x80 bit is masked off, so it never adds a dot. "50.00" therefore
        // has its one dot after the second character.
        if (k == 3)
            b &= 0x7F;
        text += font.value(b & 0x7F, u'?');
        if (b & 0x80)
            text += u'.';
    }
    return text;
}

} // namespace

// These metatypes let QFETCH carry the enum columns.
Q_DECLARE_METATYPE(VirtualDrive::Protocol)
Q_DECLARE_METATYPE(Frames::LineError)

class TestVirtualDrive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void readsAndWrites_data();
    void readsAndWrites();
    void wideValuesTravelAsTheRequestSays();
    void ramAndEeprom_data();
    void ramAndEeprom();
    void addressing_data();
    void addressing();
    void protocolChoice_data();
    void protocolChoice();
    void limits_data();
    void limits();
    void unknownNumbersAndFunctions();
    void maintenanceNeedsAccessCode();
    void identity_data();
    void identity();
    void silencedTypeCode();
    void lineSettings_data();
    void lineSettings();
    void faults_data();
    void faults();
    void slowReplyAndLineTiming_data();
    void slowReplyAndLineTiming();
    void displayBlockFrames_data();
    void displayBlockFrames();
    void displayPhasesFollowTheKeys();
    void runKeyRampsTheMotor();
    void tripsAndAlarms();
    void specialSetup_data();
    void specialSetup();
    void framing_data();
    void framing();
    void realDevice();
    void choiceFromSettingsOrCatalogue_data();
    void choiceFromSettingsOrCatalogue();
    void linkFollowsStartAndStop();

private:
    VirtualDrive::Config baseConfig() const;
    bool startDrive(VirtualDrive::Config c);
    // Sends the request and reads as much as its reply takes.
    QByteArray exchange(const Request &r);
    Reply ask(const Request &r, QByteArray *raw = nullptr);
    // The drive dealt with r without a word: the next reply on the line is
    // exactly the one to a follow-up read.
    bool silentTo(const Request &r);

    // cleanup resets the master before the drive, so the line is closed on the test's side first.
    std::unique_ptr<VirtualDrive> m_drive;
    std::unique_ptr<Master> m_master;
    // The simulated time in milliseconds, read through the clock baseConfig hands the drive. Only
    // the tests move it.
    std::atomic<qint64> m_now{0};
};

void TestVirtualDrive::init()
{
    m_now = 1000;
    m_master = std::make_unique<Master>();
}

void TestVirtualDrive::cleanup()
{
    m_master.reset();
    m_drive.reset();
}

VirtualDrive::Config TestVirtualDrive::baseConfig() const
{
    VirtualDrive::Config c;
    // The QRA1 V030 -2004 drive uses baud index 4 (19200 in startDrive's table), parity index 1
    // ('E') and drive number 5. The addressing tests use 5 as the drive's own number.
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V030");
    c.form = QStringLiteral("-2004");
    c.baudIndex = 4;
    c.parityIndex = 1;
    c.number = 5;
    c.clock = [this] { return m_now.load(); };
    return c;
}

// Because c is moved into the drive, the line settings are read back from the drive's config. The
// parity index selects from "NEO", and the baud index selects from 1200 up to 38400.
bool TestVirtualDrive::startDrive(VirtualDrive::Config c)
{
    m_drive = std::make_unique<VirtualDrive>(std::move(c));
    if (!m_drive->start()) {
        qWarning() << m_drive->errorString();
        return false;
    }
    const VirtualDrive::Config used = m_drive->config();
    const char parity = "NEO"[used.parityIndex];
    static const int bauds[] = {1200, 2400, 4800, 9600, 19200, 38400};
    return m_master->open(m_drive->slavePath(), bauds[used.baudIndex], parity);
}

// Returns an empty array when sending fails. expectedReplyLength is handed the bytes received so
// far, so the length to wait for can depend on the reply that is arriving.
QByteArray TestVirtualDrive::exchange(const Request &r)
{
    if (!m_master->send(encodeRequest(r)))
        return QByteArray();
    return m_master->receive([&r](const QByteArray &got) { return got.size() >= expectedReplyLength(r, got); });
}

Reply TestVirtualDrive::ask(const Request &r, QByteArray *raw)
{
    const QByteArray got = exchange(r);
    if (raw)
        *raw = got;
    // A short or empty reply is still decoded, so the decoder's error shows in the result rather
    // than a failed exchange.
    return decodeReply(r, got);
}

bool TestVirtualDrive::silentTo(const Request &r)
{
    // The handled counter is taken before sending, so waitForHandled proves the drive processed
    // this very request, even though nothing comes back.
    const quint64 before = m_drive->counters().handled;
    if (!m_master->send(encodeRequest(r)) || !m_drive->waitForHandled(before + 1, kWaitMs))
        return false;
    // The follow-up keeps r's protocol but drops the number and the broadcast, so the drive should
    // answer it under any addressing. Silence is proven when the next bytes are exactly one
    // well-formed reply to it.
    Request followUp = r;
    followUp.command = 'R';
    followUp.comNo = QStringLiteral("0000");
    followUp.dataSize = 2;
    followUp.setNumber = false;
    followUp.broadcast = false;
    const QByteArray got = exchange(followUp);
    return got.size() == expectedReplyLength(followUp, got) && decodeReply(followUp, got).ok();
}

// ---------------------------------------------------------------- values

void TestVirtualDrive::readsAndWrites_data()
{
    // Every value differs from the drive's starting value. The "32-bit parameter as 16 bits" row
    // writes 0009 through Modbus in 2 bytes, and 40000 fits in 16 unsigned bits, so it reads back
    // unchanged.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<char>("command");
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("value");
    QTest::newRow("morvane 16-bit RAM write") << 0 << 'P' << "0011" << 2 << qint64(6000);
    QTest::newRow("morvane 32-bit with L") << 0 << 'W' << "0009" << 4 << qint64(123456);
    QTest::newRow("morvane signed 16-bit") << 0 << 'P' << "0211" << 2 << qint64(-4000);
    QTest::newRow("modbus 16-bit") << 1 << 'W' << "0011" << 2 << qint64(7000);
    QTest::newRow("modbus 32-bit parameter as 16 bits") << 1 << 'W' << "0009" << 2 << qint64(40000);
    QTest::newRow("modbus signed") << 1 << 'W' << "0211" << 2 << qint64(-123);
}

void TestVirtualDrive::readsAndWrites()
{
    QFETCH(int, protocol);
    QFETCH(char, command);
    QFETCH(QString, comNo);
    QFETCH(int, size);
    QFETCH(qint64, value);
    QVERIFY(startDrive(baseConfig()));
    // The check up front makes sure the write has a visible effect.
    QVERIFY(m_drive->value(comNo) != value);

    const Reply written = ask(request(protocol, command, comNo, value, size));
    QCOMPARE(written.error, LineError::None);
    // The reply and the read-back carry the value in the request's width, while the drive stores
    // it signed. For example, -4000 travels as 61536 and is held as -4000.
    QCOMPARE(written.value, wordOf(value, size));
    const Reply read = ask(request(protocol, 'R', comNo, 0, size));
    QCOMPARE(read.error, LineError::None);
    QCOMPARE(read.value, wordOf(value, size));
    QCOMPARE(m_drive->value(comNo), value);
}

void TestVirtualDrive::wideValuesTravelAsTheRequestSays()
{
    QVERIFY(startDrive(baseConfig()));
    // 123456 needs 17 bits. A 2-byte Morvane read and a Modbus read both return its low 16 bits,
    // 57920.
    QCOMPARE(ask(morvane('W', "0009", 123456, 4)).value, quint32(123456));
    QCOMPARE(ask(morvane('R', "0009", 0, 4)).value, quint32(123456));
    QCOMPARE(ask(morvane('R', "0009", 0, 2)).value, quint32(123456 & 0xFFFF));
    QCOMPARE(ask(modbus('R', "0009")).value, quint32(123456 & 0xFFFF));
    // A 16-bit parameter asked with "L" answers in four bytes.
    QCOMPARE(ask(morvane('R', "0011", 0, 4)).value, quint32(*m_drive->value(QStringLiteral("0011"))));
}

// Old is the value before the write, New is the value written, and None means the parameter has no
// EEPROM copy.
enum class Cell { Old, New, None };
Q_DECLARE_METATYPE(Cell)

void TestVirtualDrive::ramAndEeprom_data()
{
    // Morvane P writes RAM only, while Morvane W and any Modbus write go to both RAM and EEPROM.
    // 0002 has no EEPROM cell, so a power cycle brings back its value from before the write.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<char>("command");
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<Cell>("eeprom");
    QTest::addColumn<Cell>("afterPowerCycle");
    QTest::newRow("P writes RAM only") << 0 << 'P' << "0011" << Cell::Old << Cell::Old;
    QTest::newRow("W writes RAM and EEPROM") << 0 << 'W' << "0011" << Cell::New << Cell::New;
    QTest::newRow("RAM-only parameter has no EEPROM") << 0 << 'W' << "0002" << Cell::None << Cell::Old;
    QTest::newRow("MODBUS writes both") << 1 << 'P' << "0011" << Cell::New << Cell::New;
}

void TestVirtualDrive::ramAndEeprom()
{
    QFETCH(int, protocol);
    QFETCH(char, command);
    QFETCH(QString, comNo);
    QFETCH(Cell, eeprom);
    QFETCH(Cell, afterPowerCycle);
    QVERIFY(startDrive(baseConfig()));
    const qint64 before = m_drive->value(comNo).value();
    const qint64 now = comNo == QLatin1String("0002") ? before + 1 : before - 100; // both within the limits

    QVERIFY(ask(request(protocol, command, comNo, now)).ok());
    QCOMPARE(m_drive->value(comNo), now);
    const std::optional<qint64> e = m_drive->eepromValue(comNo);
    if (eeprom == Cell::None)
        QVERIFY(!e.has_value());
    else
        QCOMPARE(e, eeprom == Cell::New ? now : before);
    // After powerCycle the RAM value is the EEPROM value; for the RAM-only parameter it is the
    // value from before the write. The read that follows must agree with it.
    m_drive->powerCycle();
    QCOMPARE(m_drive->value(comNo), afterPowerCycle == Cell::New ? now : before);
    QCOMPARE(ask(request(protocol, 'R', comNo)).value, wordOf(*m_drive->value(comNo), 2));
}

// ---------------------------------------------------------------- addressing

enum class Addr { Plain, Own, Broadcast, Other };
Q_DECLARE_METATYPE(Addr)

void TestVirtualDrive::addressing_data()
{
    // Addr means: Plain, no number; Own, number 5; Broadcast; Other, number 6. An addressed
    // Morvane reply carries the number, or 0xFF for broadcast, in its second byte, and a plain one
    // has 'R' there. A Modbus reply's first byte is 251 when no number is given. For a broadcast
    // it is the drive's own 5.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<Addr>("addressing");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("replyAddress"); // MODBUS address byte, MORVANE number byte, -1 none
    QTest::newRow("morvane without number") << 0 << Addr::Plain << true << -1;
    QTest::newRow("morvane with its number") << 0 << Addr::Own << true << 5;
    QTest::newRow("morvane broadcast") << 0 << Addr::Broadcast << true << 0xFF;
    QTest::newRow("morvane another number") << 0 << Addr::Other << false << -1;
    QTest::newRow("modbus 251") << 1 << Addr::Plain << true << 251;
    QTest::newRow("modbus its number") << 1 << Addr::Own << true << 5;
    QTest::newRow("modbus broadcast replies with its own address") << 1 << Addr::Broadcast << true << 5;
    QTest::newRow("modbus another number") << 1 << Addr::Other << false << -1;
}

void TestVirtualDrive::addressing()
{
    QFETCH(int, protocol);
    QFETCH(Addr, addressing);
    QFETCH(bool, answered);
    QFETCH(int, replyAddress);
    QVERIFY(startDrive(baseConfig()));
    Request r = request(protocol, 'R', QStringLiteral("FB07"));
    // Only Own and Other send a number. Other uses 6, which is not the drive's 5.
    r.setNumber = addressing == Addr::Own || addressing == Addr::Other;
    r.number = addressing == Addr::Other ? 6 : 5;
    r.broadcast = addressing == Addr::Broadcast;
    if (!answered) {
        // A frame for another number is counted in notForUs and gets no reply, as silentTo shows.
        QVERIFY(silentTo(r));
        QCOMPARE(m_drive->counters().notForUs, quint64(1));
        return;
    }
    QByteArray raw;
    const Reply reply = ask(r, &raw);
    QCOMPARE(reply.error, LineError::None);
    // FB07 of the QRA1 drive reads 21.
    QCOMPARE(reply.value, quint32(21));
    if (protocol == 1)
        QCOMPARE(int(quint8(raw.at(0))), replyAddress);
    else if (replyAddress >= 0)
        QCOMPARE(int(quint8(raw.at(1))), replyAddress);
    else
        QCOMPARE(raw.at(1), 'R');
}

void TestVirtualDrive::protocolChoice_data()
{
    // Auto answers either frame type. A drive fixed to one protocol does not answer the other.
    QTest::addColumn<VirtualDrive::Protocol>("drive");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("answered");
    QTest::newRow("auto answers morvane") << VirtualDrive::Protocol::Auto << 0 << true;
    QTest::newRow("auto answers modbus") << VirtualDrive::Protocol::Auto << 1 << true;
    QTest::newRow("morvane answers morvane") << VirtualDrive::Protocol::Morvane << 0 << true;
    QTest::newRow("morvane ignores modbus") << VirtualDrive::Protocol::Morvane << 1 << false;
    QTest::newRow("modbus answers modbus") << VirtualDrive::Protocol::Modbus << 1 << true;
    QTest::newRow("modbus ignores morvane") << VirtualDrive::Protocol::Modbus << 0 << false;
}

void TestVirtualDrive::protocolChoice()
{
    QFETCH(VirtualDrive::Protocol, drive);
    QFETCH(int, frame);
    QFETCH(bool, answered);
    VirtualDrive::Config c = baseConfig();
    c.protocol = drive;
    QVERIFY(startDrive(c));
    const Request r = request(frame, 'R', QStringLiteral("0011"));
    if (answered) {
        QCOMPARE(ask(r).value, quint32(*m_drive->value(QStringLiteral("0011"))));
        return;
    }
    // Not a frame for this drive: it never gets far enough to be handled, so
    // the proof is that the drive's own protocol still gets exactly its reply
    // once the foreign bytes are forgotten.
    QVERIFY(m_master->send(encodeRequest(r)));
    // 1 - frame picks the other protocol: Morvane when the frame was Modbus, and Modbus when it
    // was Morvane.
    const Request own = request(1 - frame, 'R', QStringLiteral("0011"));
    QTRY_VERIFY_WITH_TIMEOUT(m_drive->counters().badFrames > 0, kWaitMs);
    QCOMPARE(m_drive->counters().replies, quint64(0));
    QCOMPARE(ask(own).value, quint32(*m_drive->value(QStringLiteral("0011"))));
}

// ---------------------------------------------------------------- refusals

enum class Outcome { Accepted, Unchanged, Exception };
Q_DECLARE_METATYPE(Outcome)

void TestVirtualDrive::limits_data()
{
    // Accepted means the value is stored. Unchanged means Morvane answers without error but with
    // the old value. Exception means Modbus answers with the exception code in the row: 3 for out
    // of range, 4 for a monitor or a locked parameter.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("exception");
    // FH (0011) is set to 6000 first: UL (0012) may reach it, F211 may reach -FH.
    QTest::newRow("UL at FH") << 0 << "0012" << qint64(6000) << Outcome::Accepted << 0;
    QTest::newRow("UL above FH") << 0 << "0012" << qint64(6001) << Outcome::Unchanged << 0;
    QTest::newRow("UL above FH, modbus") << 1 << "0012" << qint64(6001) << Outcome::Exception << 3;
    QTest::newRow("F211 at minus FH") << 0 << "0211" << qint64(-6000) << Outcome::Accepted << 0;
    QTest::newRow("F211 below minus FH") << 0 << "0211" << qint64(-6001) << Outcome::Unchanged << 0;
    // 50001 is beyond FH's own fixed upper limit, whatever the other parameters hold.
    QTest::newRow("FH above its literal limit") << 0 << "0011" << qint64(50001) << Outcome::Unchanged << 0;
    QTest::newRow("LL below its literal limit, modbus") << 1 << "0013" << qint64(-1) << Outcome::Exception << 3;
    QTest::newRow("monitor is the drive's own") << 0 << "FE00" << qint64(100) << Outcome::Unchanged << 0;
    QTest::newRow("monitor is the drive's own, modbus") << 1 << "FE00" << qint64(100) << Outcome::Exception << 4;
    QTest::newRow("locked maintenance parameter") << 0 << "FE70" << qint64(40) << Outcome::Unchanged << 0;
    QTest::newRow("locked maintenance parameter, modbus") << 1 << "FE70" << qint64(40) << Outcome::Exception << 4;
    // FA06 may be written and is stored.
    QTest::newRow("RAM register after the display limit is open") << 0 << "FA06" << qint64(7) << Outcome::Accepted << 0;
}

void TestVirtualDrive::limits()
{
    QFETCH(int, protocol);
    QFETCH(QString, comNo);
    QFETCH(qint64, value);
    QFETCH(Outcome, outcome);
    QFETCH(int, exception);
    QVERIFY(startDrive(baseConfig()));
    // FH is set first, because the UL and F211 limits depend on it.
    QVERIFY(ask(morvane('P', "0011", 6000)).ok());
    const qint64 before = m_drive->value(comNo).value();

    QByteArray raw;
    const Request r = request(protocol, 'P', comNo, value);
    const Reply reply = ask(r, &raw);
    switch (outcome) {
    case Outcome::Accepted:
        QCOMPARE(reply.error, LineError::None);
        QCOMPARE(m_drive->value(comNo), value);
        break;
    case Outcome::Unchanged:
        QCOMPARE(reply.error, LineError::None);
        // The Morvane reply carries the value the drive kept, not the one that was asked for.
        QCOMPARE(reply.value, wordOf(before, 2));
        QCOMPARE(m_drive->value(comNo), before);
        break;
    case Outcome::Exception:
        QCOMPARE(reply.error, LineError::Exception);
        // The refusal is a Modbus exception to function 0x06, sent from the default address.
        QCOMPARE(raw, encodeModbusException(ModbusDefaultAddress, 0x06, quint8(exception)));
        QCOMPARE(m_drive->value(comNo), before);
        break;
    }
}

void TestVirtualDrive::unknownNumbersAndFunctions()
{
    QVERIFY(startDrive(baseConfig()));
    // Morvane gives no reply to an undefined number, for reads and writes alike, and counts both
    // in silenced. Modbus answers the same requests with exception 2.
    QVERIFY(silentTo(morvane('R', "7777")));
    QVERIFY(silentTo(morvane('W', "7777", 1)));
    QCOMPARE(m_drive->counters().silenced, quint64(2));

    QByteArray raw;
    QCOMPARE(ask(modbus('R', "7777"), &raw).error, LineError::Exception);
    QCOMPARE(raw, encodeModbusException(ModbusDefaultAddress, 0x03, 2));
    QCOMPARE(ask(modbus('W', "7777", 1), &raw).error, LineError::Exception);
    QCOMPARE(raw, encodeModbusException(ModbusDefaultAddress, 0x06, 2));

    // Function 0x10 is not spoken: exception 01.
    QVERIFY(m_master->send(withCrc("fb1000110001")));
    // An exception frame is 5 bytes long, so receive(5) takes exactly that frame.
    QCOMPARE(m_master->receive(5), encodeModbusException(ModbusDefaultAddress, 0x10, 1));

    // Several registers in one read: consecutive numbers, all defined.
    QVERIFY(m_master->send(withCrc("fb0300110002")));
    // The reply holds both registers in order, 9 bytes in all.
    const QList<quint16> expected = {quint16(*m_drive->value(QStringLiteral("0011"))),
                                     quint16(*m_drive->value(QStringLiteral("0012")))};
    QCOMPARE(m_master->receive(9), encodeModbusReadReply(ModbusDefaultAddress, expected));
    // A range running into an undefined number: exception 02.
    QVERIFY(m_master->send(withCrc("fb0300250003")));
    // A single undefined register in the range refuses the whole read.
    QCOMPARE(m_master->receive(5), encodeModbusException(ModbusDefaultAddress, 0x03, 2));
}

void TestVirtualDrive::maintenanceNeedsAccessCode()
{
    // A write to FE70 is ignored until FB91 holds 743. Once it does, the write is stored in RAM
    // and in EEPROM. Writing 0 to FB91 locks the parameter again, and a Modbus write is then
    // refused while the value stays.
    QVERIFY(startDrive(baseConfig()));
    const qint64 rated = m_drive->value(QStringLiteral("FE70")).value();
    QCOMPARE(ask(morvane('W', "FE70", rated + 1)).value, quint32(rated));
    QVERIFY(ask(morvane('P', "FB91", 743)).ok());
    QCOMPARE(ask(morvane('W', "FE70", rated + 1)).value, quint32(rated + 1));
    QCOMPARE(m_drive->eepromValue(QStringLiteral("FE70")), rated + 1);
    // An export outside maintenance writes 0: locked again.
    QVERIFY(ask(morvane('P', "FB91", 0)).ok());
    QCOMPARE(ask(modbus('W', "FE70", rated)).error, LineError::Exception);
    QCOMPARE(m_drive->value(QStringLiteral("FE70")), rated + 1);
}

// ---------------------------------------------------------------- identity

void TestVirtualDrive::identity_data()
{
    // Each row gives the identity registers the drive must report. The 0099 column is read by
    // number; -1 means the type has no such register. The QRH7 row reads 0 in FB07, so that type
    // is told apart by FB05 and FB58.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("fb07");
    QTest::addColumn<int>("fb05");
    QTest::addColumn<int>("fe08");
    QTest::addColumn<int>("fb58");
    QTest::addColumn<int>("ident"); // 0099, -1 when the type has none
    QTest::newRow("QRA1(V020)-2004") << "QRA1" << "V020" << "-2004" << 21 << 1 << 20 << 1 << -1;
    QTest::newRow("QRA1(V030)-2022") << "QRA1" << "V030" << "-2022" << 21 << 4 << 30 << 4 << -1;
    QTest::newRow("QRB9(V310)S-4022") << "QRB9" << "V310" << "S-4022" << 47 << 142 << 310 << 142 << -1;
    QTest::newRow("QRC5(V110)-4022") << "QRC5" << "V110" << "-4022" << 33 << 14 << 110 << 14 << 1;
    QTest::newRow("QRC5E(V120)-4037") << "QRC5E" << "V120" << "-4037" << 33 << 15 << 120 << 15 << 2;
    QTest::newRow("QRH7(V105)-4150 by FB05 and FB58") << "QRH7" << "V105" << "-4150" << 0 << 65 << 105 << 24 << -1;
}

void TestVirtualDrive::identity()
{
    QFETCH(QString, type);
    QFETCH(QString, cpu);
    QFETCH(QString, form);
    QFETCH(int, fb07);
    QFETCH(int, fb05);
    QFETCH(int, fe08);
    QFETCH(int, fb58);
    QFETCH(int, ident);
    VirtualDrive::Config c = baseConfig();
    c.type = type;
    c.cpu = cpu;
    c.form = form;
    QVERIFY(startDrive(c));
    for (int protocol : {0, 1}) {
        const QString p = protocol ? QStringLiteral("modbus") : QStringLiteral("morvane");
        // FB91 gets 743 first, as in maintenanceNeedsAccessCode, and the same reads are then made
        // with each protocol.
        QVERIFY(ask(request(protocol, 'P', QStringLiteral("FB91"), 743)).ok());
        QCOMPARE(ask(request(protocol, 'R', QStringLiteral("FB07"))).value, quint32(fb07));
        QCOMPARE(ask(request(protocol, 'R', QStringLiteral("FB05"))).value, quint32(fb05));
        QCOMPARE(ask(request(protocol, 'R', QStringLiteral("FE08"))).value, quint32(fe08));
        QCOMPARE(ask(request(protocol, 'R', QStringLiteral("FB58"))).value, quint32(fb58));
        Request byNumber = request(protocol, 'R', QStringLiteral("0099"));
        byNumber.byNumber = true;
        // A type without 0099 gives Morvane silence and a Modbus exception, in line with
        // unknownNumbersAndFunctions.
        if (ident >= 0) {
            QCOMPARE(ask(byNumber).value, quint32(ident));
        } else if (protocol == 0) {
            QVERIFY2(silentTo(byNumber), qPrintable(p));
        } else {
            QCOMPARE(ask(byNumber).error, LineError::Exception);
        }
    }
}

void TestVirtualDrive::silencedTypeCode()
{
    VirtualDrive::Config c = baseConfig();
    c.type = QStringLiteral("QRH7");
    c.cpu = QStringLiteral("V105");
    c.form = QStringLiteral("-4055");
    // Numbers in the silent list go unanswered on both protocols and are counted in silenced,
    // while the other identity registers still answer.
    c.silent = {QStringLiteral("FB07")};
    QVERIFY(startDrive(c));
    QVERIFY(silentTo(morvane('R', "FB07")));
    QVERIFY(silentTo(modbus('R', "FB07")));
    QCOMPARE(m_drive->counters().silenced, quint64(2));
    QCOMPARE(ask(morvane('R', "FB05")).value, quint32(65));
    QCOMPARE(ask(modbus('R', "FB58")).value, quint32(21));
}

// ---------------------------------------------------------------- line

void TestVirtualDrive::lineSettings_data()
{
    // Baud and parity are indexes into the 1200 to 38400 table and into "NEO". The master's parity
    // 'N' against the drive's even parity is still answered, so that case cannot be told apart on
    // this line.
    QTest::addColumn<int>("driveBaud");
    QTest::addColumn<int>("driveParity");
    QTest::addColumn<int>("masterBaud");
    QTest::addColumn<char>("masterParity");
    QTest::addColumn<bool>("answered");
    QTest::newRow("the same") << 4 << 1 << 19200 << 'E' << true;
    QTest::newRow("another baud rate") << 4 << 1 << 9600 << 'E' << false;
    QTest::newRow("odd against even") << 4 << 1 << 19200 << 'O' << false;
    QTest::newRow("none against even cannot be told") << 4 << 1 << 19200 << 'N' << true;
    QTest::newRow("odd and odd") << 3 << 2 << 9600 << 'O' << true;
    QTest::newRow("even against odd") << 3 << 2 << 9600 << 'E' << false;
    QTest::newRow("38400 none") << 5 << 0 << 38400 << 'N' << true;
    QTest::newRow("1200 against 38400") << 5 << 0 << 1200 << 'N' << false;
}

void TestVirtualDrive::lineSettings()
{
    QFETCH(int, driveBaud);
    QFETCH(int, driveParity);
    QFETCH(int, masterBaud);
    QFETCH(char, masterParity);
    QFETCH(bool, answered);
    VirtualDrive::Config c = baseConfig();
    c.baudIndex = driveBaud;
    c.parityIndex = driveParity;
    QVERIFY(startDrive(c));
    QVERIFY(m_master->configure(masterBaud, masterParity));
    const Request r = morvane('R', "FB07");
    if (answered) {
        QCOMPARE(ask(r).value, quint32(21));
        QCOMPARE(m_drive->counters().lineMismatch, quint64(0));
        return;
    }
    // A mismatched frame still counts as handled, and as one lineMismatch, with no reply.
    const quint64 before = m_drive->counters().handled;
    QVERIFY(m_master->send(encodeRequest(r)));
    QVERIFY(m_drive->waitForHandled(before + 1, kWaitMs));
    QCOMPARE(m_drive->counters().lineMismatch, quint64(1));
    // Back at the drive's settings the next reply is that of the next request.
    static const int bauds[] = {1200, 2400, 4800, 9600, 19200, 38400};
    // Back on the drive's settings, the exchange must yield exactly one known reply, so nothing
    // from the mismatched frame is left on the line.
    QVERIFY(m_master->configure(bauds[driveBaud], "NEO"[driveParity]));
    QCOMPARE(exchange(morvane('R', "FB58")), QByteArray::fromHex("2f52fb580001d5"));
}

// Each fault is armed for count replies and then used up. Drop sends nothing, Corrupt breaks the
// checksum, WrongEcho answers with a mismatching echo, and Exception sends a Modbus exception.
enum class Fault { Drop, Corrupt, WrongEcho, Exception };
Q_DECLARE_METATYPE(Fault)

void TestVirtualDrive::faults_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<char>("command");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("count");
    QTest::addColumn<LineError>("error");
    QTest::newRow("morvane drop") << 0 << 'R' << Fault::Drop << 2 << LineError::Timeout;
    QTest::newRow("morvane corrupt") << 0 << 'R' << Fault::Corrupt << 1 << LineError::Checksum;
    QTest::newRow("morvane wrong echo of a read") << 0 << 'R' << Fault::WrongEcho << 2 << LineError::EchoMismatch;
    QTest::newRow("morvane wrong echo of a write") << 0 << 'P' << Fault::WrongEcho << 1 << LineError::EchoMismatch;
    QTest::newRow("modbus drop") << 1 << 'R' << Fault::Drop << 1 << LineError::Timeout;
    QTest::newRow("modbus corrupt") << 1 << 'P' << Fault::Corrupt << 2 << LineError::Checksum;
    QTest::newRow("modbus wrong echo of a read") << 1 << 'R' << Fault::WrongEcho << 1 << LineError::EchoMismatch;
    QTest::newRow("modbus wrong echo of a write") << 1 << 'P' << Fault::WrongEcho << 1 << LineError::EchoMismatch;
    QTest::newRow("modbus exception") << 1 << 'R' << Fault::Exception << 2 << LineError::Exception;
}

void TestVirtualDrive::faults()
{
    QFETCH(int, protocol);
    QFETCH(char, command);
    QFETCH(Fault, fault);
    QFETCH(int, count);
    QFETCH(LineError, error);
    QVERIFY(startDrive(baseConfig()));
    switch (fault) {
    // Faults are armed before the request is sent, so they hit the very next replies.
    case Fault::Drop: m_drive->dropReplies(count); break;
    case Fault::Corrupt: m_drive->corruptReplies(count); break;
    case Fault::WrongEcho: m_drive->wrongEchoReplies(count); break;
    case Fault::Exception: m_drive->exceptionReplies(count, 6); break;
    }
    const Request r = request(protocol, command, QStringLiteral("0011"), 6000);
    // A read expects the drive's current 0011 value, and a write expects its own 6000 echoed back.
    const quint32 expected = command == 'R' ? quint32(*m_drive->value(QStringLiteral("0011"))) : 6000;
    for (int k = 0; k < count; ++k) {
        // A dropped reply is awaited through the handled counter, not read, so the test does not
        // wait the full kWaitMs for each drop.
        if (fault == Fault::Drop) {
            const quint64 before = m_drive->counters().handled;
            QVERIFY(m_master->send(encodeRequest(r)));
            QVERIFY(m_drive->waitForHandled(before + 1, kWaitMs));
            continue;
        }
        QByteArray raw;
        QCOMPARE(ask(r, &raw).error, error);
        if (fault == Fault::Exception)
            QCOMPARE(raw, encodeModbusException(ModbusDefaultAddress, 0x03, 6));
    }
    // Used up: the same request is answered properly again, and its reply is
    // the first thing on the line.
    const Reply after = ask(r);
    // Only the last fault-free reply shows whether faults stop after count replies. For drops, the
    // dropped counter must equal count exactly.
    QCOMPARE(after.error, LineError::None);
    QCOMPARE(after.value, expected);
    if (fault == Fault::Drop)
        QCOMPARE(m_drive->counters().dropped, quint64(count));
}

void TestVirtualDrive::slowReplyAndLineTiming_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("timing");
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("earliestMs");
    // 5 + 7 MORVANE bytes, 8 + 7 MODBUS bytes; 10 bits a byte, 11 with parity; latency 3 ms.
    QTest::newRow("slow reply") << 0 << 4 << 1 << false << 300 << 300.0;
    // With line timing on, a reply cannot come before both frames have crossed the line, plus 3
    // ms. For example, 12 bytes × 10 bits × 1000 / 1200 + 3 = 103 ms. The Modbus row gives 15 × 11
    // × 1000 / 1200 + 3 = 140.5 ms, and the timed row adds its 200 ms delay to 55 + 3. The first
    // row has no timing, so only the 300 ms delay counts.
    QTest::newRow("1200 bps none, morvane") << 0 << 0 << 0 << true << 0 << 12 * 10 * 1000.0 / 1200 + 3;
    QTest::newRow("1200 bps even, modbus") << 1 << 0 << 1 << true << 0 << 15 * 11 * 1000.0 / 1200 + 3;
    QTest::newRow("slow and timed") << 0 << 1 << 2 << true << 200 << 12 * 11 * 1000.0 / 2400 + 3 + 200;
}

// Only the lower bound is checked: a loaded machine answers later, never sooner.
void TestVirtualDrive::slowReplyAndLineTiming()
{
    QFETCH(int, protocol);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(bool, timing);
    QFETCH(int, delay);
    QFETCH(double, earliestMs);
    VirtualDrive::Config c = baseConfig();
    c.baudIndex = baud;
    c.parityIndex = parity;
    c.lineTiming = timing;
    QVERIFY(startDrive(c));
    // A delay of 0 leaves the line timing as the only cause of waiting.
    m_drive->delayNextReply(delay);
    const Request r = request(protocol, 'R', QStringLiteral("FB07"));
    QElapsedTimer t;
    t.start();
    const Reply reply = ask(r);
    const double elapsed = double(t.nsecsElapsed()) / 1e6;
    QCOMPARE(reply.value, quint32(21));
    QVERIFY2(elapsed >= earliestMs, qPrintable(QStringLiteral("%1 ms < %2 ms").arg(elapsed).arg(earliestMs)));
}

// ---------------------------------------------------------------- key pad

void TestVirtualDrive::displayBlockFrames_data()
{
    // Morvane's FC10 reply is 15 bytes long, or 16 with a number or broadcast byte. The Modbus
    // reply carries the block as five registers, 15 bytes with its header and CRC.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<Addr>("addressing");
    QTest::addColumn<int>("length");
    QTest::newRow("morvane without number") << 0 << Addr::Plain << 15;
    QTest::newRow("morvane with number") << 0 << Addr::Own << 16;
    QTest::newRow("morvane broadcast") << 0 << Addr::Broadcast << 16;
    QTest::newRow("modbus five registers") << 1 << Addr::Plain << 15;
}

void TestVirtualDrive::displayBlockFrames()
{
    QFETCH(int, protocol);
    QFETCH(Addr, addressing);
    QFETCH(int, length);
    QVERIFY(startDrive(baseConfig()));
    Request r = request(protocol, 'R', QStringLiteral("FC10"));
    r.setNumber = addressing == Addr::Own;
    r.number = 5;
    r.broadcast = addressing == Addr::Broadcast;
    QVERIFY(m_master->send(encodeRequest(r)));
    const QByteArray raw = m_master->receive(length);
    QCOMPARE(raw.size(), length);
    const QByteArray block = m_drive->displayBlock();
    QCOMPARE(block.size(), 10);
    if (protocol == 0) {
        // The Morvane reply ends with sumCheck over its first length - 2 bytes. The echo 'R', FC,
        // 10 and the 10-byte block sit at fixed distances from the end, so the same offsets work
        // with or without the extra byte.
        QCOMPARE(quint8(raw.at(raw.size() - 1)), sumCheck(raw, length - 2));
        QCOMPARE(raw.mid(length - 14, 3), QByteArray("R\xFC\x10", 3));
        QCOMPARE(raw.mid(length - 11, 10), block);
    } else {
        // The Modbus reply starts with the default address, function 3 and a byte count of 10,
        // followed by the block.
        QCOMPARE(raw.left(3), QByteArray::fromHex("fb030a"));
        QCOMPARE(raw.mid(3, 10), block);
        QCOMPARE(decodeReply(r, raw).error, LineError::None);
    }
    // The next frame is answered normally: nothing of the block was left over.
    QCOMPARE(ask(morvane('R', "FB07")).value, quint32(21));
}

void TestVirtualDrive::displayPhasesFollowTheKeys()
{
    QVERIFY(startDrive(baseConfig()));
    // A plain FC10 reply is 15 bytes, and its display block starts at byte 4.
    auto block = [this] {
        m_master->send(encodeRequest(morvane('R', "FC10")));
        return m_master->receive(15).mid(4, 10);
    };
    // One key press is FA10 set to 1, the key code in FA11, then FA10 back to 0.
    auto key = [this](quint16 code) {
        QVERIFY(ask(morvane('P', "FA10", 1)).ok());
        QVERIFY(ask(morvane('P', "FA11", code)).ok());
        QVERIFY(ask(morvane('P', "FA10", 0)).ok());
    };
    QVERIFY(ask(morvane('P', "FA01", 5000)).ok());
    QByteArray b = block();
    // Both phases match while nothing blinks, and byte 9 holds no flags.
    QCOMPARE(phaseText(b, false), QStringLiteral("50.00"));
    QCOMPARE(phaseText(b, true), QStringLiteral("50.00"));
    QCOMPARE(quint8(b.at(9)), quint8(0));

    key(0x0004); // UP: the command is edited and blinks
    // UP raises FA01 by 10: 5000 becomes 5010. While editing, phase B is blank and byte 9 sets
    // 0x10.
    QCOMPARE(m_drive->value(QStringLiteral("FA01")), 5010);
    b = block();
    QCOMPARE(phaseText(b, false), QStringLiteral("50.10"));
    QCOMPARE(phaseText(b, true), QStringLiteral("    "));
    QVERIFY(quint8(b.at(9)) & 0x10);

    key(0x0020); // ENT ends the edit
    b = block();
    QCOMPARE(phaseText(b, true), phaseText(b, false));
    QVERIFY(!(quint8(b.at(9)) & 0x10));

    key(0x0010); // MON: the next item, the output current
    b = block();
    // After MON the display shows another item and byte 9 sets 0x08. Four MON presses in all bring
    // back the FA01 value.
    QCOMPARE(phaseText(b, false).left(1), QStringLiteral("C"));
    QVERIFY(quint8(b.at(9)) & 0x08);
    for (int k = 1; k < 4; ++k)
        key(0x0010);
    QCOMPARE(phaseText(block(), false), QStringLiteral("50.10"));
}

void TestVirtualDrive::runKeyRampsTheMotor()
{
    QVERIFY(startDrive(baseConfig()));
    // The ramp times are 32-bit, so they are read with 4 bytes. The maximum and both ramp times
    // are kept in hundredths.
    const double maxHz = ask(morvane('R', "0011")).value / 100.0;
    const double accS = ask(morvane('R', "0009", 0, 4)).value / 100.0;
    const double decS = ask(morvane('R', "0010", 0, 4)).value / 100.0;
    // Here the key code is cleared before FA10 goes to 1, and each code is then written in turn,
    // as if one code arrived in each cycle.
    auto keys = [this](const QList<quint16> &codes) {
        QVERIFY(ask(morvane('P', "FA11", 0)).ok());
        QVERIFY(ask(morvane('P', "FA10", 1)).ok());
        for (quint16 code : codes)
            QVERIFY(ask(morvane('P', "FA11", code)).ok());
        QVERIFY(ask(morvane('P', "FA10", 0)).ok());
    };
    auto fe00 = [this] { return qint64(ask(morvane('R', "FE00")).value); };
    QVERIFY(ask(morvane('P', "FA01", 5000)).ok());

    keys({25 * 256 + 1}); // RUN, sent in a cycle of 100 ms
    QVERIFY(m_drive->runCommand());
    // The clock has not moved yet, so the output is still 0.
    QCOMPARE(fe00(), 0);
    m_now += 1000;
    // The ramp is linear, rising by the maximum frequency over the acceleration time. For example,
    // 60 Hz over 10 s would give 600 after one second.
    QVERIFY(qAbs(fe00() - qRound64(maxHz / accS * 100.0)) <= 1);
    QVERIFY(ask(morvane('R', "FE03")).value > 0);
    QVERIFY(ask(morvane('R', "FE01")).value & (1 << 1));
    m_now += qint64(accS * 1000);
    // One second plus the full acceleration time is more than enough, so the output stops at the
    // 5000 command.
    QCOMPARE(fe00(), 5000);
    QCOMPARE(m_drive->outputFrequency(), 50.0);
    QCOMPARE(ask(morvane('R', "FE07")).value, quint32(1));
    // More load, more current, and the DC bus sags.
    m_drive->setLoad(20);
    // Higher load gives a higher FE03 and a lower FE04.
    const quint32 lightCurrent = ask(morvane('R', "FE03")).value;
    const quint32 lightBus = ask(morvane('R', "FE04")).value;
    m_drive->setLoad(150);
    QVERIFY(ask(morvane('R', "FE03")).value > lightCurrent);
    QVERIFY(ask(morvane('R', "FE04")).value < lightBus);

    keys({2}); // STOP: ramps down, the RUN lamp blinks meanwhile
    m_now += 1000;
    // One second into the stop, the output has fallen by maxHz / decS. Byte 9 bit 0 is set while
    // byte 8 bit 0 is clear.
    QVERIFY(qAbs(fe00() - qRound64(5000 - maxHz / decS * 100.0)) <= 1);
    const QByteArray b = m_drive->displayBlock();
    QVERIFY(quint8(b.at(9)) & 0x01);
    QVERIFY(!(quint8(b.at(8)) & 0x01));
    m_now += qint64(decS * 1000);
    QCOMPARE(fe00(), 0);
    QVERIFY(!(ask(morvane('R', "FE01")).value & (1 << 1)));

    // UP held for twelve cycles: ten fine steps, then coarse ones; 260 lets go.
    keys({4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 260});
    // Ten steps of 10 and two of 100 give 5000 + 100 + 200 = 5300, and FE02 follows the same
    // value.
    QCOMPARE(ask(morvane('R', "FA01")).value, quint32(5000 + 10 * 10 + 2 * 100));
    QCOMPARE(ask(morvane('R', "FE02")).value, quint32(5300));
}

void TestVirtualDrive::tripsAndAlarms()
{
    QVERIFY(startDrive(baseConfig()));
    QVERIFY(ask(modbus('W', "FA01", 3000)).ok());
    QVERIFY(ask(modbus('W', "FA10", 1)).ok());
    QVERIFY(ask(modbus('W', "FA11", 1)).ok());
    m_now += 2000;
    QVERIFY(ask(modbus('R', "FE00")).value > 0);

    // A trip shows in FC90 and in FE10, stops the output and clears FE01 bit 12. A second trip
    // moves the first into FE11. The display then lights phase A and leaves phase B all zero.
    m_drive->setTrip(16);
    QCOMPARE(ask(modbus('R', "FC90")).value, quint32(16));
    QCOMPARE(ask(modbus('R', "FE10")).value, quint32(16));
    QCOMPARE(ask(modbus('R', "FE00")).value, quint32(0));
    QVERIFY(!(ask(modbus('R', "FE01")).value & (1 << 12)));
    m_drive->setTrip(14);
    QCOMPARE(ask(modbus('R', "FE10")).value, quint32(14));
    QCOMPARE(ask(modbus('R', "FE11")).value, quint32(16));
    const QByteArray b = m_drive->displayBlock();
    QVERIFY(b.mid(0, 4) != QByteArray(4, '\0'));
    QCOMPARE(b.mid(4, 4), QByteArray(4, '\0'));

    // The write itself succeeds, but the drive does not start while it is tripped.
    QVERIFY(ask(modbus('W', "FA11", 1)).ok()); // RUN is refused while tripped
    m_now += 2000;
    QCOMPARE(ask(modbus('R', "FE00")).value, quint32(0));
    // STOP clears FC90 but keeps the history in FE10.
    QVERIFY(ask(modbus('W', "FA11", 2)).ok()); // STOP resets the trip
    QCOMPARE(ask(modbus('R', "FC90")).value, quint32(0));
    QCOMPARE(ask(modbus('R', "FE10")).value, quint32(14));

    m_drive->setTrip(24);
    QCOMPARE(ask(modbus('R', "FC90")).value, quint32(24));
    // clearTrip also clears FC90. 24 becomes the newest history entry, which moves 14 into FE11.
    m_drive->clearTrip();
    QCOMPARE(ask(modbus('R', "FC90")).value, quint32(0));
    QCOMPARE(ask(modbus('R', "FE11")).value, quint32(14));

    // FC91 reads back whatever alarm value setAlarm set.
    m_drive->setAlarm(0x0009);
    QCOMPARE(ask(morvane('R', "FC91")).value, quint32(9));
    m_drive->setAlarm(0);
    QCOMPARE(ask(morvane('R', "FC91")).value, quint32(0));
}

void TestVirtualDrive::specialSetup_data()
{
    // On an ordinary drive, 0998 reads 1 over Morvane and 0999 reads 2 over Modbus. A specially
    // set up drive differs in both.
    QTest::addColumn<bool>("special");
    QTest::newRow("ordinary") << false;
    QTest::newRow("specially set up") << true;
}

void TestVirtualDrive::specialSetup()
{
    QFETCH(bool, special);
    VirtualDrive::Config c = baseConfig();
    c.special = special;
    QVERIFY(startDrive(c));
    Request m1 = morvane('R', "0998");
    m1.byNumber = true;
    Request m2 = modbus('R', "0999");
    m2.byNumber = true;
    QCOMPARE(ask(m1).value != 1, special);
    QCOMPARE(ask(m2).value != 2, special);
    // The markers are ordinary parameters: written, they stay.
    QVERIFY(ask(morvane('W', "0998", special ? 1 : 7)).ok());
    // W also wrote the EEPROM, so the marker survives the power cycle.
    m_drive->powerCycle();
    QCOMPARE(ask(m1).value, quint32(special ? 1 : 7));
}

// ---------------------------------------------------------------- framing

void TestVirtualDrive::framing_data()
{
    // Each row puts bytes on the line before two good requests. Both requests must still be
    // answered, in order, and the bad bytes counted.
    QTest::addColumn<QByteArray>("noise");
    QTest::addColumn<int>("protocol");
    // The probe's second try leaves out the first byte of the frame.
    Request omitted = morvane('R', "0000");
    // byNumber with omitLeader builds a frame missing its first byte.
    omitted.byNumber = true;
    omitted.omitLeader = true;
    Request omittedModbus = omitted;
    omittedModbus.protocol = Protocol::Modbus;
    QTest::newRow("bytes before a morvane frame") << QByteArray::fromHex("00ff13") << 0;
    QTest::newRow("morvane frame without its start") << encodeRequest(omitted) << 0;
    QTest::newRow("modbus frame without its address") << encodeRequest(omittedModbus) << 1;
    // The first four bytes of a real request with a zero byte after them make a frame whose
    // checksum fails.
    QTest::newRow("morvane frame with a bad checksum") << encodeRequest(morvane('R', "FB07")).left(4) + '\x00' << 0;
}

void TestVirtualDrive::framing()
{
    QFETCH(QByteArray, noise);
    QFETCH(int, protocol);
    QVERIFY(startDrive(baseConfig()));
    const Request r = request(protocol, 'R', QStringLiteral("FB07"));
    const Request second = request(protocol, 'R', QStringLiteral("FB58"));
    const QByteArray expected = encodeRequest(r);
    QVERIFY(m_master->send(noise + expected + encodeRequest(second)));
    const int first = expectedReplyLength(r);
    const QByteArray got = m_master->receive(first + expectedReplyLength(second));
    QCOMPARE(decodeReply(r, got.left(first)).value, quint32(21));
    QCOMPARE(decodeReply(second, got.mid(first)).value, quint32(1));
    // The counters are read only after both requests are handled, since the bytes are counted as
    // they are processed.
    QVERIFY(m_drive->waitForHandled(2, kWaitMs)); // the counters follow the bytes
    QVERIFY(m_drive->counters().badFrames > 0);
    QCOMPARE(m_drive->counters().replies, quint64(2));
}

void TestVirtualDrive::realDevice()
{
    // A pty the test owns stands in for a serial adapter: the drive opens its
    // slave as a device, the test talks through the master.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The master side goes to the Master at once, so it is closed on any exit, failed checks
    // included.
    QVERIFY(master >= 0);
    m_master->adopt(master);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    char name[128] = {};
    QVERIFY(ptsname_r(master, name, sizeof name) == 0);
    // Non-blocking, as Master::open would make it, so that receive can poll.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    VirtualDrive::Config c = baseConfig();
    c.devicePath = QString::fromLocal8Bit(name);
    c.protocol = VirtualDrive::Protocol::Modbus;
    m_drive = std::make_unique<VirtualDrive>(c);
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
    // The drive reports the device it was given as its slave path.
    QCOMPARE(m_drive->slavePath(), c.devicePath);
    QCOMPARE(ask(modbus('R', "FB07")).value, quint32(21));
    QCOMPARE(ask(modbus('W', "0011", 4500)).value, quint32(4500));
    QCOMPARE(m_drive->value(QStringLiteral("0011")), 4500);
}

void TestVirtualDrive::choiceFromSettingsOrCatalogue_data()
{
    // The base links dat to the built data. Settings are written only when the row has some. A
    // stored choice is used only if the data still offers it; otherwise the catalogue's first
    // entry is taken. A given type gets its first CPU and form.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no settings: the catalogue's first") << QByteArray() << QString() << "QRA1(V020)-2004";
    QTest::newRow("the last choice")
        << QByteArray("[Default]\nInvType=QRC5E\nInvCpu=V120\nInvForm=-4037\n") << QString() << "QRC5E(V120)-4037";
    QTest::newRow("a last choice without data")
        << QByteArray("[Default]\nInvType=QRD2\nInvCpu=V010\nInvForm=-2004\n") << QString() << "QRA1(V020)-2004";
    QTest::newRow("a form no longer there")
        << QByteArray("[Default]\nInvType=QRA1\nInvCpu=V020\nInvForm=-2022\n") << QString() << "QRA1(V020)-2004";
    QTest::newRow("a given type: its first CPU and form") << QByteArray() << "QRB9" << "QRB9(V310)-2037";
}

void TestVirtualDrive::choiceFromSettingsOrCatalogue()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, type);
    QFETCH(QString, chosen);
    QTemporaryDir base;
    QVERIFY(QFile::link(QDir(builtDataDir()).filePath(QStringLiteral("dat")), base.filePath(QStringLiteral("dat"))));
    if (!settings.isEmpty()) {
        QFile f(base.filePath(QStringLiteral("DXK740R.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }
    VirtualDrive::Config c;
    c.baseDir = base.path();
    c.type = type;
    QString error;
    QVERIFY2(VirtualDrive::resolveChoice(c, &error), qPrintable(error));
    QCOMPARE(c.type + u'(' + c.cpu + u')' + c.form, chosen);

    // The resolved type and CPU stay, and only the form is replaced. An unknown form must fail,
    // with an error that names it.
    c.form = QStringLiteral("-9999");
    QVERIFY(!VirtualDrive::resolveChoice(c, &error));
    QVERIFY(error.contains(QLatin1String("-9999")));
}

void TestVirtualDrive::linkFollowsStartAndStop()
{
    QTemporaryDir dir;
    VirtualDrive::Config c = baseConfig();
    // While the drive runs, the link points to its slave path. Any old file or link at that path
    // is replaced on start, and stop removes the link.
    c.linkPath = dir.filePath(QStringLiteral("vdrive-port"));
    QVERIFY(QFile::link(QStringLiteral("/nonexistent"), c.linkPath)); // a stale link is replaced
    m_drive = std::make_unique<VirtualDrive>(c);
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
    QCOMPARE(QFileInfo(c.linkPath).symLinkTarget(), m_drive->slavePath());
    QVERIFY(m_master->open(c.linkPath, 19200, 'E'));
    QCOMPARE(ask(morvane('R', "FB07")).value, quint32(21));
    m_drive->stop();
    QVERIFY(!m_drive->isStarted());
    QVERIFY(!QFileInfo(c.linkPath).isSymLink());
    // Stopped, it holds its values; started again, it is a fresh drive on a new pty.
    QVERIFY(m_drive->value(QStringLiteral("FB07")).has_value());
    QVERIFY(m_drive->start());
    QVERIFY(m_master->open(c.linkPath, 19200, 'E'));
    QCOMPARE(ask(morvane('R', "FB07")).value, quint32(21));
    // After the restart the counters start again: the one read made since then is the only request
    // counted.
    QCOMPARE(m_drive->counters().requests, quint64(1));
}

// No GUI application is needed: everything goes through ptys and QProcess-free POSIX calls.
QTEST_GUILESS_MAIN(TestVirtualDrive)
#include "tst_virtualdrive.moc"
