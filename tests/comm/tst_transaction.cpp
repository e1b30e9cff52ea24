/*
 * Runs Transaction, the request and reply layer over a SerialLink, against a scripted FakeLink and
 * a FakeClock, so every timing case runs instantly and to the millisecond. FakeLink schedules
 * reply pieces relative to each write. Its waitReadable moves the fake clock to the earliest due
 * piece or to the wait's limit, so elapsed fake time shows exactly how long Transaction waited.
 * Before each test, init() rebuilds the clock, the link and the Transaction and fills the store
 * from kLines. The tests address parameters by their index in that store.
 */
#include "base/clock.h"
#include "comm/seriallink.h"
#include "comm/transaction.h"
#include "storefill.h"

#include <QTest>

#include <functional>

// Registered so blockReads_data can hold the expected error in a column.
Q_DECLARE_METATYPE(Frames::LineError)

namespace {

// Time moves only when it is pushed. sleepMs records each pause and adds it to now, so a test can
// check both the single pauses and the total delay.
class FakeClock : public Clock
{
public:
    // Tests use only differences from a saved start, so this base value does not matter.
    qint64 now = 1000;
    QList<int> sleeps;
    qint64 nowMs() const override { return now; }
    void sleepMs(int ms) override
    {
        sleeps << ms;
        now += ms;
    }
};

// A line whose far end answers by script, on the fake clock: each reply
// piece arrives a given number of milliseconds after the request.
class FakeLink : public SerialLink
{
public:
    // afterMs counts from the write that triggered the reply, not from the previous piece.
    struct Piece
    {
        int afterMs;
        QByteArray bytes;
    };
    explicit FakeLink(FakeClock &clock) : m_clock(clock) {}

    // Called once for each write, with the request. When it is unset, the far end stays silent and
    // reads time out.
    std::function<QList<Piece>(const QByteArray &request)> answer;
    QList<QByteArray> written;
    // Runs in step with written: the fake time of each write.
    QList<qint64> writtenAt;
    // One entry for each setRts call, in order.
    QList<bool> rts;
    // Starts open, so tests can exchange frames without calling open.
    bool opened = true;
    // When set, write fails and lost() reports true.
    bool gone = false;

    bool open(const QString &, const LineSettings &) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    QString path() const override { return QStringLiteral("fake"); }
    OpenError openError() const override { return OpenError::None; }
    QString errorString() const override { return QString(); }
    // Clears only bytes that are already due. Pending pieces still arrive later, like bytes still
    // in flight on a real line, which is what lateReplyIsNotTheNextOne depends on.
    void purge() override { m_ready.clear(); }
    bool lost() const override { return gone; }
    bool write(const QByteArray &bytes) override
    {
        // The check comes before recording, so once the link is gone nothing more is added to
        // written.
        if (gone)
            return false;
        written << bytes;
        writtenAt << m_clock.now;
        // What is still on its way (a late reply) keeps coming.
        if (answer)
            for (const Piece &p : answer(bytes))
                m_pending.append({m_clock.now + p.afterMs, p.bytes});
        return true;
    }
    // Jumps the clock to the first pending piece or to now plus timeoutMs, whichever comes sooner,
    // and never moves it backwards. Example: at now 1000, with a piece due at 1010 and a 200 ms
    // wait, the clock lands on 1010 and the call returns true. A piece due past the limit leaves
    // the clock at the limit with nothing ready, so a time-out costs exactly its length.
    bool waitReadable(int timeoutMs) override
    {
        const qint64 limit = m_clock.now + timeoutMs;
        qint64 next = limit;
        for (const auto &p : m_pending)
            next = qMin(next, p.first);
        m_clock.now = qMax(m_clock.now, next);
        moveDue();
        return !m_ready.isEmpty();
    }
    QByteArray readAvailable() override
    {
        // Due pieces are moved first, so bytes that fell due during a sleepMs are seen without a
        // wait.
        moveDue();
        QByteArray out = m_ready;
        m_ready.clear();
        return out;
    }
    void setRts(bool on) override { rts << on; }
    // Reports RTS as present, so Transaction's RTS switching is exercised and recorded.
    bool hasRts() const override { return true; }

private:
    // Appends every piece due by now to m_ready in list order and removes it. i moves on only when
    // nothing was removed at that position.
    void moveDue()
    {
        for (qsizetype i = 0; i < m_pending.size();) {
            if (m_pending[i].first <= m_clock.now) {
                m_ready += m_pending[i].second;
                m_pending.removeAt(i);
            } else {
                ++i;
            }
        }
    }
    FakeClock &m_clock;
    // Pairs of due time and bytes, in the order they were scheduled.
    QList<QPair<qint64, QByteArray>> m_pending;
    QByteArray m_ready;
};

QByteArray withSum(QByteArray b)
{
    // Ends a MORVANE frame with the byte that Frames::sumCheck computes over the frame built so
    // far.
    b.append(char(Frames::sumCheck(b, int(b.size()) - 1)));
    return b;
}

QByteArray withCrc(QByteArray b)
{
    const quint16 crc = Frames::crc16(b.constData(), b.size());
    // The CRC goes out low byte first, as MODBUS RTU sends it.
    b.append(char(crc & 0xFF));
    b.append(char(crc >> 8));
    return b;
}

// The tests rely on positions in this list. Index 1 is the parameter most tests read, 2 and 4 are
// the wide ones in modbus32Bit, 3 is the display block, and 0200 to 0202 give blockReads its run
// of consecutive numbers.
const QStringList kLines = {
    QStringLiteral("0000,0,0,Status,F00,,2,0,0,65535,0,0,#,1,,0,0"),
    QStringLiteral("FB07,0,0,Type,Fb07,,2,0,0,65535,0,0,#,1,,0,0"),
    QStringLiteral("0100,0,0,Wide,F100,,4,0,0,999999,0,0,#,1,,0,0"),
    QStringLiteral("FC10,0,0,Display,Fc10,,2,0,0,65535,0,0,#,1,,0,0"),
    QStringLiteral("0101,0,0,Signed wide,F101,,4,0,0,30000,0,-30000,#,1,,0,0"),
    // A run of consecutive numbers for block reads.
    QStringLiteral("0200,0,0,Plain,F200,,2,0,0,65535,0,0,#,1,,0,0"),
    QStringLiteral("0201,0,0,Signed wide,F201,,4,0,0,30000,0,-30000,#,1,,0,0"),
    QStringLiteral("0202,0,0,Wide,F202,,4,0,0,999999,0,0,#,1,,0,0"),
};

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void timeoutBoundary_data();
    void timeoutBoundary();
    void replyInPieces();
    void modbusExceptionEndsTheWait();
    void modbusQuietTime();
    void lateReplyIsNotTheNextOne_data();
    void lateReplyIsNotTheNextOne();
    void bytesAfterTheReply();
    void modbus32Bit_data();
    void modbus32Bit();
    void modbusBroadcast_data();
    void modbusBroadcast();
    void portLost();
    void omitLeader();
    void blockRead();
    void displayRead_data();
    void displayRead();
    void writes_data();
    void writes();
    void blockReads_data();
    void blockReads();
    void closedPortAndMissingParameter();
    void lineIndicator();

private:
    // The store is filled again by each init. The clock, the link and the Transaction are rebuilt
    // through unique_ptr, so no script, clock time or line state carries over from one test to the
    // next.
    ParameterStore m_store;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeLink> m_link;
    std::unique_ptr<Transaction> m_tr;
};

void TestTransaction::init()
{
    fillStore(m_store, kLines);
    m_clock = std::make_unique<FakeClock>();
    m_link = std::make_unique<FakeLink>(*m_clock);
    m_tr = std::make_unique<Transaction>(*m_link, *m_clock, m_store);
    // The timing rows are worked against this 200 ms: the boundary rows at 200 and 201, and the
    // MORVANE display block at 400 and 401.
    m_tr->timeoutMs = 200;
}

void TestTransaction::timeoutBoundary_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("accepted");
    // A reply exactly at the limit is still taken; one millisecond later it is a time-out.
    QTest::newRow("at once") << 0 << true;
    QTest::newRow("exactly at the time-out") << 200 << true;
    QTest::newRow("one millisecond later") << 201 << false;
}

void TestTransaction::timeoutBoundary()
{
    QFETCH(int, after);
    QFETCH(bool, accepted);
    m_link->answer = [&](const QByteArray &) {
        return QList<FakeLink::Piece>{{after, withSum(QByteArray::fromHex("2f52fb070015"))}};
    };
    const qint64 start = m_clock->now;
    const Transaction::Result r = m_tr->read(1);
    QCOMPARE(r.ok(), accepted);
    QCOMPARE(r.value, accepted ? 21u : 0u);
    QCOMPARE(m_link->written.first().toHex(), QByteArray("2f52fb0783"));
    if (!accepted) {
        QCOMPARE(int(r.error), int(Frames::LineError::Timeout));
        QCOMPARE(m_clock->now - start, qint64(201)); // gave up right after the limit
    }
}

// The three pieces arrive 10, 50 and 190 ms after the request, all inside the 200 ms limit.
// Transaction must keep gathering bytes until the frame is whole.
void TestTransaction::replyInPieces()
{
    m_link->answer = [&](const QByteArray &) {
        const QByteArray r = withSum(QByteArray::fromHex("2f52fb070015"));
        return QList<FakeLink::Piece>{{10, r.left(2)}, {50, r.mid(2, 3)}, {190, r.mid(5)}};
    };
    const Transaction::Result r = m_tr->read(1);
    QVERIFY(r.ok());
    QCOMPARE(r.value, 21u);
    // One raise and one drop of RTS for the one exchange.
    QCOMPARE(m_link->rts, QList<bool>({true, false}));
}

// The exception frame is shorter than a normal read reply. Because the fake clock moved less than
// the time-out, the read must have treated it as complete rather than waiting for more bytes.
void TestTransaction::modbusExceptionEndsTheWait()
{
    m_tr->protocol = Frames::Protocol::Modbus;
    m_link->answer = [&](const QByteArray &) {
        return QList<FakeLink::Piece>{{5, withCrc(QByteArray::fromHex("fb8302"))}};
    };
    const qint64 start = m_clock->now;
    const Transaction::Result r = m_tr->read(1);
    QCOMPARE(r.value, 0u);
    QCOMPARE(int(r.error), int(Frames::LineError::Exception));
    QVERIFY(m_clock->now - start < m_tr->timeoutMs);
}

void TestTransaction::modbusQuietTime()
{
    m_tr->protocol = Frames::Protocol::Modbus;
    // The reply lands 1 ms after the first write. The second write must therefore come more than 7
    // ms after the first, and fake time passes only through sleeps and waits, so the gap proves
    // that Transaction paused.
    m_tr->frameGapMs = 6;
    m_link->answer = [&](const QByteArray &) {
        return QList<FakeLink::Piece>{{1, withCrc(QByteArray::fromHex("fb03020015"))}};
    };
    QCOMPARE(m_tr->read(1).value, 21u);
    QCOMPARE(m_tr->read(1).value, 21u);
    // The next request goes out only after more than frameGap ms of silence
    // after the reply, which came 1 ms after the first request.
    QCOMPARE(m_link->writtenAt.size(), 2);
    QVERIFY(m_link->writtenAt.at(1) - (m_link->writtenAt.at(0) + 1) > m_tr->frameGapMs);
}

void TestTransaction::lateReplyIsNotTheNextOne_data()
{
    QTest::addColumn<bool>("modbus");
    // The same late-reply case runs under both protocols.
    QTest::newRow("morvane") << false;
    QTest::newRow("modbus") << true;
}

void TestTransaction::lateReplyIsNotTheNextOne()
{
    // A MODBUS read reply names no register: only timing keeps a late one
    // from answering the next request.
    QFETCH(bool, modbus);
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    m_tr->timeoutMs = 100;
    int asked = 0;
    m_link->answer = [&](const QByteArray &) {
        // The first request is answered with 0x11 after 120 ms, past the 100 ms time-out set
        // above; the second is answered with 0x22 after 25 ms.
        const quint8 value = quint8(++asked == 1 ? 0x11 : 0x22);
        const QByteArray reply = modbus ? withCrc(QByteArray::fromHex("fb030200") + char(value))
                                        : withSum(QByteArray::fromHex("2f52fb0700") + char(value));
        // A drive still busy with the late request answers the next one after it.
        return QList<FakeLink::Piece>{{asked == 1 ? 120 : 25, reply}};
    };
    const Transaction::Result late = m_tr->read(1);
    QCOMPARE(late.error, Frames::LineError::Timeout);
    const Transaction::Result next = m_tr->read(1);
    QVERIFY(next.ok());
    // Getting 0x22 shows the stray 0x11 was thrown away rather than taken as the answer to the
    // second request.
    QCOMPARE(next.value, 0x22u);
    // The next request waited for the late reply to come and go.
    QVERIFY(m_link->writtenAt.at(1) - m_link->writtenAt.at(0) >= 120);
}

// A stray byte arrives 1 ms after a complete reply. Transaction can only report ExtraBytes if it
// keeps listening after a whole frame instead of returning at once.
void TestTransaction::bytesAfterTheReply()
{
    m_link->answer = [&](const QByteArray &) {
        const QByteArray reply = withSum(QByteArray::fromHex("2f52fb070015"));
        return QList<FakeLink::Piece>{{2, reply}, {3, QByteArray(1, '\x2f')}};
    };
    QCOMPARE(m_tr->read(1).error, Frames::LineError::ExtraBytes);
}

// word is the register value expected in the request, and it is empty when the value cannot fit
// and nothing may be sent. result is the value the Result reports.
void TestTransaction::modbus32Bit_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("word"); // sent, empty: nothing sent
    QTest::addColumn<quint32>("result");
    QTest::newRow("fits 16 bits") << 2 << qint64(40000) << QByteArray("9c40") << 40000u;
    QTest::newRow("past 16 bits") << 2 << qint64(100000) << QByteArray() << 0u;
    // -5 goes out as its 16-bit two's complement and is expected back widened with its sign to 32
    // bits, which as a quint32 equals quint32(-5).
    QTest::newRow("signed, negative") << 4 << qint64(-5) << QByteArray("fffb") << quint32(-5);
    QTest::newRow("signed, past 15 bits") << 4 << qint64(40000) << QByteArray() << 0u;
}

void TestTransaction::modbus32Bit()
{
    QFETCH(int, index);
    QFETCH(qint64, value);
    QFETCH(QByteArray, word);
    QFETCH(quint32, result);
    m_tr->protocol = Frames::Protocol::Modbus;
    // The far end echoes the write request, as a MODBUS single-register write reply does.
    m_link->answer = [&](const QByteArray &request) { return QList<FakeLink::Piece>{{1, request}}; };
    const Transaction::Result w = m_tr->write(index, value, Transaction::Storage::Ram);
    if (word.isEmpty()) {
        QCOMPARE(w.error, Frames::LineError::TooWide);
        QVERIFY(m_link->written.isEmpty());
        return;
    }
    QVERIFY(w.ok());
    // In a MODBUS single-register write, bytes 4 and 5 carry the value, after address, function
    // and register.
    QCOMPARE(m_link->written.first().mid(4, 2).toHex(), word);
    // The echo is widened as the drive widens it, so it compares whole.
    QCOMPARE(w.value, result);
    // Reads too, and a parameter whose limits reach past 16 bits says so.
    m_link->answer = [&](const QByteArray &) {
        return QList<FakeLink::Piece>{{1, withCrc(QByteArray::fromHex("fb0302") + QByteArray::fromHex(word))}};
    };
    const Transaction::Result r = m_tr->read(index);
    QCOMPARE(r.value, result);
    // Only the unsigned parameter whose limits go past 16 bits reports that a read got just 16
    // bits; the signed one stays within its range.
    QCOMPARE(r.readAs16Bits, index == 2);
}

void TestTransaction::modbusBroadcast_data()
{
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<bool>("addressed");
    QTest::newRow("Broadcast") << true << false;
    // On the wire the same frame: address 0.
    QTest::newRow("Set number 0") << false << true;
}

void TestTransaction::modbusBroadcast()
{
    QFETCH(bool, broadcast);
    QFETCH(bool, addressed);
    m_tr->protocol = Frames::Protocol::Modbus;
    m_tr->broadcast = broadcast;
    m_tr->addressed = addressed;
    m_tr->driveNumber = 0;
    // A drive that answers anyway proves nothing.
    m_link->answer = [&](const QByteArray &request) { return QList<FakeLink::Piece>{{5, request}}; };
    const qint64 start = m_clock->now;
    const Transaction::Result w = m_tr->write(1, 743, Transaction::Storage::Ram);
    QVERIFY(w.ok());
    // An address-0 write expects no reply, so it succeeds unconfirmed and reports the value that
    // was sent.
    QVERIFY(w.unconfirmed);
    QCOMPARE(w.value, 743u);
    QCOMPARE(m_link->written.first().toHex(), withCrc(QByteArray::fromHex("0006fb0702e7")).toHex());
    // Instead of waiting for a reply, a broadcast write costs exactly broadcastTurnaroundMs of
    // fake time.
    QCOMPARE(m_clock->now - start, qint64(m_tr->broadcastTurnaroundMs));
    const Transaction::Result r = m_tr->read(1);
    // A read at address 0 is refused before anything is sent, so written still holds only the
    // write.
    QCOMPARE(r.error, Frames::LineError::BroadcastRead);
    QCOMPARE(m_link->written.size(), 1);
}

// The link goes away inside the answer callback, after the first request has been recorded. The
// read must notice lost() and stop before the time-out. The second read fails the same way, and
// because FakeLink::write refuses while gone, written stays at one either way.
void TestTransaction::portLost()
{
    m_link->answer = [&](const QByteArray &) {
        m_link->gone = true;
        return QList<FakeLink::Piece>{};
    };
    const qint64 start = m_clock->now;
    QCOMPARE(m_tr->read(1).error, Frames::LineError::PortLost);
    QVERIFY(m_clock->now - start < m_tr->timeoutMs); // no time-out waited out
    QCOMPARE(m_tr->read(1).error, Frames::LineError::PortLost);
    QCOMPARE(m_link->written.size(), 1);
}

void TestTransaction::omitLeader()
{
    // Without a reply script each read times out, so this test checks only the frames that were
    // written. The first frame is the only one sent without its leading byte.
    m_tr->readFixed(QStringLiteral("0000"), Frames::Protocol::Morvane, true);
    m_tr->readFixed(QStringLiteral("0000"), Frames::Protocol::Morvane);
    // Only the probe's fixed reads drop the start; a read of the table never does.
    m_tr->read(0);
    QCOMPARE(m_link->written.value(0).toHex(), QByteArray("52000052"));
    QCOMPARE(m_link->written.value(1).toHex(), QByteArray("2f52000081"));
    QCOMPARE(m_link->written.value(2).toHex(), QByteArray("2f52000081"));
}

// read(3) targets the display parameter, which is answered with a block. A wrong final byte is
// accepted there. The data bytes are all 07, so the value is 0x0707 whichever two are used.
void TestTransaction::blockRead()
{
    QByteArray block = QByteArray::fromHex("2f52fc10") + QByteArray(10, '\x07');
    block.append(char(0x00)); // wrong sum: accepted for the display block
    m_link->answer = [&](const QByteArray &) { return QList<FakeLink::Piece>{{3, block}}; };
    const Transaction::Result r = m_tr->read(3);
    QVERIFY(r.ok());
    QCOMPARE(r.value, 0x0707u);
}

void TestTransaction::displayRead_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("accepted");
    // A MORVANE drive is given twice the time-out (200 ms) for the block.
    QTest::newRow("morvane at twice the time-out") << false << 400 << true;
    QTest::newRow("morvane later") << false << 401 << false;
    QTest::newRow("modbus at the time-out") << true << 200 << true;
    QTest::newRow("modbus later") << true << 201 << false;
}

// Wraps the same ten data bytes in a MODBUS reply with a CRC or a MORVANE reply with a sum.
// readDisplay must return exactly those bytes in block, or an empty block after a time-out.
void TestTransaction::displayRead()
{
    QFETCH(bool, modbus);
    QFETCH(int, after);
    QFETCH(bool, accepted);
    const QByteArray data = QByteArray::fromHex("3f06cf5b000000000041");
    QByteArray reply;
    if (modbus) {
        m_tr->protocol = Frames::Protocol::Modbus;
        reply = QByteArray::fromHex("fb030a") + data;
        const quint16 crc = Frames::crc16(reply.constData(), reply.size());
        reply.append(char(crc & 0xFF));
        reply.append(char(crc >> 8));
    } else {
        reply = QByteArray::fromHex("2f52fc10") + data;
        reply.append(char(Frames::sumCheck(reply, int(reply.size()) - 1)));
    }
    m_link->answer = [&](const QByteArray &) { return QList<FakeLink::Piece>{{after, reply}}; };
    const Transaction::Result r = m_tr->readDisplay();
    QCOMPARE(r.ok(), accepted);
    QCOMPARE(r.block, accepted ? data : QByteArray());
}

void TestTransaction::writes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("eeprom");
    QTest::addColumn<QByteArray>("frame"); // without the sum
    QTest::newRow("16-bit") << 1 << qint64(743) << false << QByteArray("2f50fb0702e7");
    QTest::newRow("to EEPROM") << 1 << qint64(743) << true << QByteArray("2f57fb0702e7");
    QTest::newRow("zero") << 1 << qint64(0) << false << QByteArray("2f50fb070000");
    // -1 is written as its 16-bit two's complement.
    QTest::newRow("negative") << 1 << qint64(-1) << false << QByteArray("2f50fb07ffff");
    // A 32-bit parameter gives a longer frame of another form; fromHex skips the space in the
    // literal.
    QTest::newRow("32-bit") << 2 << qint64(100000) << false << QByteArray("2f4c5001000001 86a0");
}

void TestTransaction::writes()
{
    QFETCH(int, index);
    QFETCH(qint64, value);
    QFETCH(bool, eeprom);
    QFETCH(QByteArray, frame);
    m_link->answer = [&](const QByteArray &request) {
        return QList<FakeLink::Piece>{{1, request}}; // a MORVANE write reply echoes the request
    };
    const Transaction::Result r = m_tr->write(index, value, eeprom ? Transaction::Storage::Eeprom : Transaction::Storage::Ram);
    QVERIFY(r.ok());
    // Only the request is checked; the echoed reply just has to be accepted.
    QCOMPARE(m_link->written.first().toHex(), withSum(QByteArray::fromHex(frame)).toHex());
}

void TestTransaction::blockReads_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<int>("count");
    // reply is given without its CRC, which the script adds; rows that must send nothing leave it
    // empty.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Frames::LineError>("error");
    QTest::addColumn<QList<quint32>>("values");
    // narrow holds the expected readAs16Bits flag for each register.
    QTest::addColumn<QList<bool>>("narrow");
    using E = Frames::LineError;
    // Each row widened as a single read widens it: 0201 is signed, 0202 reaches past 16 bits.
    QTest::newRow("three registers") << true << 3 << QByteArray("fb03060007fffb9c40") << E::None
                                     << QList<quint32>{7, quint32(-5), 40000} << QList<bool>{false, false, true};
    QTest::newRow("refused with an exception") << true << 3 << QByteArray("fb8302") << E::Exception << QList<quint32>{}
                                               << QList<bool>{};
    // The reply carries one register where three were asked for, so the expected frame never
    // completes and the read times out.
    QTest::newRow("one register came back") << true << 3 << QByteArray("fb03020007") << E::Timeout << QList<quint32>{}
                                            << QList<bool>{};
    QTest::newRow("morvane has none") << false << 3 << QByteArray() << E::BadData << QList<quint32>{} << QList<bool>{};
    QTest::newRow("more than sixteen") << true << 17 << QByteArray() << E::BadData << QList<quint32>{} << QList<bool>{};
    // Four registers starting at 0200 run past the last parameter in the table, so the request is
    // refused without sending.
    QTest::newRow("past the table") << true << 4 << QByteArray() << E::BadData << QList<quint32>{} << QList<bool>{};
}

void TestTransaction::blockReads()
{
    QFETCH(bool, modbus);
    QFETCH(int, count);
    QFETCH(QByteArray, reply);
    QFETCH(Frames::LineError, error);
    QFETCH(QList<quint32>, values);
    QFETCH(QList<bool>, narrow);
    m_tr->protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    m_link->answer = [&](const QByteArray &) {
        return QList<FakeLink::Piece>{{2, withCrc(QByteArray::fromHex(reply))}};
    };
    // got is seeded with one default entry so the test shows that readBlock replaces the list. The
    // error rows expect it to come back empty.
    QList<Transaction::Result> got{Transaction::Result()};
    const int first = m_store.indexOfComNo(QStringLiteral("0200"));
    const Transaction::Result r = m_tr->readBlock(first, count, &got);
    QCOMPARE(r.error, error);
    if (reply.isEmpty()) {
        QVERIFY(m_link->written.isEmpty());
    } else {
        QCOMPARE(m_link->written.size(), 1);
        // The request ends with count as a single byte, before the CRC.
        QCOMPARE(m_link->written.first().toHex(), withCrc(QByteArray::fromHex("fb03020000") + char(count)).toHex());
    }
    QCOMPARE(got.size(), values.size());
    for (qsizetype k = 0; k < got.size(); ++k) {
        QCOMPARE(got.at(k).value, values.at(k));
        QCOMPARE(got.at(k).readAs16Bits, narrow.at(k));
    }
}

void TestTransaction::closedPortAndMissingParameter()
{
    // A closed link gives NotOpen. Then index -1, which names no parameter, is refused for both
    // read and write, and nothing at all reaches the line.
    m_link->opened = false;
    QCOMPARE(int(m_tr->read(0).error), int(Frames::LineError::NotOpen));
    m_link->opened = true;
    QVERIFY(!m_tr->read(-1).ok());
    QVERIFY(!m_tr->write(-1, 1, Transaction::Storage::Ram).ok());
    QVERIFY(m_link->written.isEmpty());
}

void TestTransaction::lineIndicator()
{
    QList<Transaction::LineState> states;
    QList<Frames::LineError> reasons;
    connect(m_tr.get(), &Transaction::lineStateChanged, this, [&](Transaction::LineState s, Frames::LineError e) {
        states << s;
        reasons << e;
    });
    m_link->answer = [&](const QByteArray &) {
        return QList<FakeLink::Piece>{{1, withSum(QByteArray::fromHex("2f52fb070015"))}};
    };
    m_tr->read(1);
    // Busy still holds after read returns. The drop to Idle happens later, inside the event loop,
    // so QTRY has to spin it.
    QCOMPARE(m_tr->lineState(), Transaction::LineState::Busy);
    QTRY_COMPARE_WITH_TIMEOUT(m_tr->lineState(), Transaction::LineState::Idle, 5000);
    m_link->answer = nullptr; // no reply: error, and it stays
    m_tr->read(1);
    QCOMPARE(m_tr->lineState(), Transaction::LineState::Error);
    // Waiting past IdleAfterMs shows that an Error state does not fall back to Idle by itself.
    QTest::qWait(Transaction::IdleAfterMs + 100);
    QCOMPARE(m_tr->lineState(), Transaction::LineState::Error);
    // The signal fires once for each change, giving its reason with it, and the recorded order is
    // checked here.
    QCOMPARE(states, QList<Transaction::LineState>({Transaction::LineState::Busy, Transaction::LineState::Idle,
                                                    Transaction::LineState::Busy, Transaction::LineState::Error}));
    QCOMPARE(reasons.last(), Frames::LineError::Timeout);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
