/*
 * Unit tests for the Frames layer. Each data-driven test builds Request values with small helpers
 * and passes them to encodeRequest, expectedReplyLength, decodeReply, locateReply or the request
 * parsers. It then compares the results against hand-built frames. Morvane frames end in an 8-bit
 * sum added by withSum, and Modbus frames end in a CRC-16 added low byte first by withCrc, so most
 * expected frames list only their payload in hex. Each _data slot fills a table whose columns the
 * matching slot reads back with QFETCH by name and type.
 */
#include "comm/frames.h"

#include <QTest>

using namespace Frames;

namespace {

// Builds a request from the fields the tables vary most. dataSize defaults to 2, which the rows
// pair with 16-bit frames, while 4 selects the 32-bit forms.
Request req(Protocol p, char cmd, const char *comNo, qint64 value = 0, int size = 2)
{
    Request r;
    r.protocol = p;
    r.command = cmd;
    r.comNo = QLatin1String(comNo);
    r.value = value;
    r.dataSize = size;
    return r;
}

// A MODBUS read of several registers.
Request registers(const char *comNo, int quantity, int number = -1)
{
    Request r = req(Protocol::Modbus, 'R', comNo);
    r.quantity = quantity;
    // A negative number means no unit number is set, and qMax keeps the stored number at zero in
    // that case. For example, registers("0010", 3) leaves setNumber false and number 0.
    r.setNumber = number >= 0;
    r.number = qMax(0, number);
    return r;
}

// Appends the low byte of the sum of every byte already in b. For 2f 52 fb 07 the sum is 0x183, so
// 0x83 is appended, matching the first request row.
QByteArray withSum(QByteArray b)
{
    b.append(char(sumCheck(b, int(b.size()) - 1)));
    return b;
}

// Appends the CRC-16 low byte first. For fb 03 fb 07 00 01 the CRC is 0xB510, giving the trailing
// 10 b5 of the plain Modbus read row.
QByteArray withCrc(QByteArray b)
{
    const quint16 crc = crc16(b.constData(), b.size());
    b.append(char(crc & 0xFF));
    b.append(char(crc >> 8));
    return b;
}

} // namespace

// Request and LineError travel through QTest data columns and QFETCH, which need them registered
// as metatypes.
Q_DECLARE_METATYPE(Frames::Request)
Q_DECLARE_METATYPE(Frames::LineError)

class TestFrames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checksums();
    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void displayReplies_data();
    void displayReplies();
    void parseRequests_data();
    void parseRequests();
    void locateReply_data();
    void locateReply();
    void strayBytesSkipped_data();
    void strayBytesSkipped();
};

void TestFrames::checksums()
{
    // sumCheck's second argument is the last index included. Bytes 0 to 3 sum to 0x183 (low byte
    // 0x83), and bytes 0 to 1 sum to 0x81.
    QCOMPARE(sumCheck(QByteArray::fromHex("2f52fb07"), 3), quint8(0x83));
    QCOMPARE(sumCheck(QByteArray::fromHex("2f52fb07"), 1), quint8(0x81));
    QCOMPARE(crc16("\xFB\x03\xFB\x07\x00\x01", 6), quint16(0xB510));
    QCOMPARE(crc16("123456789", 9), quint16(0x4B37)); // the CRC-16/MODBUS check value
    // hexPairToByte ignores letter case. A character that is not a hex digit counts as 255 and
    // only the low eight bits are kept, so r3 gives 0xFF3 & 0xFF = 0xF3.
    QCOMPARE(hexPairToByte(u'F', u'b'), quint8(0xFB));
    QCOMPARE(hexPairToByte(u'r', u'3'), quint8((255 * 16 + 3) & 0xFF));
}

void TestFrames::requests_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("replyLength");
    const auto M = Protocol::Morvane;
    const auto B = Protocol::Modbus;

    // Morvane layout as these rows show it: leader 2f, an optional unit number, a 4c byte for
    // 4-byte data, the command letter, the two bytes of comNo, any value, then the sum. A 16-bit
    // read reply is 7 bytes: leader, command, two comNo bytes, two value bytes and the sum.
    QTest::newRow("2f52fb0783 read FB07") << req(M, 'R', "FB07") << QByteArray::fromHex("2f52fb0783") << 7;
    Request n = req(M, 'R', "FB07");
    n.setNumber = true;
    n.number = 5;
    QTest::newRow("2f0552fb0788 with number 5") << n << QByteArray::fromHex("2f0552fb0788") << 8;
    Request bc = req(M, 'R', "FB07");
    bc.broadcast = true;
    // Broadcast sends unit number ff, so both the frame and its expected reply gain one byte.
    QTest::newRow("2fff52fb07 broadcast") << bc << withSum(QByteArray::fromHex("2fff52fb07")) << 8;
    QTest::newRow("lower-case number") << req(M, 'R', "fb07") << QByteArray::fromHex("2f52fb0783") << 7;
    // 743 is 0x02E7 and is sent high byte first; -1 goes out as ffff.
    QTest::newRow("16-bit write") << req(M, 'P', "FB91", 743) << withSum(QByteArray::fromHex("2f50fb9102e7")) << 7;
    QTest::newRow("16-bit write of -1") << req(M, 'W', "0001", -1) << withSum(QByteArray::fromHex("2f570001ffff")) << 7;
    // The 4c byte marks 4-byte data, and 100000 is 0x000186A0, so the reply grows to 10 bytes.
    QTest::newRow("32-bit write 100000") << req(M, 'P', "0100", 100000, 4)
                                         << withSum(QByteArray::fromHex("2f4c5001000001 86a0"))
                                         << 10;
    Request n4 = req(M, 'P', "0100", 100000, 4);
    n4.setNumber = true;
    n4.number = 63;
    QTest::newRow("32-bit write with number") << n4 << withSum(QByteArray::fromHex("2f3f4c500100000186a0")) << 11;
    QTest::newRow("32-bit read") << req(M, 'R', "0100", 0, 4) << withSum(QByteArray::fromHex("2f4c520100")) << 10;
    // Only the exact upper-case FC10 gets the 15-byte block reply. Lower-case fb07 encodes the
    // same as FB07, but lower-case fc10 gets the plain 7-byte reply.
    QTest::newRow("display block FC10") << req(M, 'R', "FC10") << withSum(QByteArray::fromHex("2f52fc10")) << 15;
    QTest::newRow("fc10 in lower case is no block") << req(M, 'R', "fc10") << withSum(QByteArray::fromHex("2f52fc10")) << 7;

    // Modbus layout: address (fb, i.e. 251, unless a unit number is set), function 03 to read or
    // 06 to write, the register, then a quantity or value, then the CRC. A one-register read reply
    // is 7 bytes: address, function, byte count, two data bytes and the CRC.
    QTest::newRow("fb03fb07000110b5 modbus read") << req(B, 'R', "FB07") << QByteArray::fromHex("fb03fb07000110b5") << 7;
    Request mn = req(B, 'R', "FB07");
    mn.setNumber = true;
    mn.number = 1;
    QTest::newRow("modbus unit 1") << mn << withCrc(QByteArray::fromHex("0103fb070001")) << 7;
    Request mb = req(B, 'P', "FB91", 743);
    mb.broadcast = true;
    // Broadcast uses address 00, and a write reply echoes the whole 8-byte request.
    QTest::newRow("modbus broadcast write") << mb << withCrc(QByteArray::fromHex("0006fb9102e7")) << 8;
    QTest::newRow("modbus write of -1") << req(B, 'W', "0001", -1) << withCrc(QByteArray::fromHex("fb060001ffff")) << 8;
    // A single-register write keeps only the low 16 bits of 100000, which is 0x86A0.
    QTest::newRow("modbus 32-bit travels as 16") << req(B, 'P', "0100", 100000, 4)
                                                 << withCrc(QByteArray::fromHex("fb06010086a0")) << 8;
    // FC10 asks for five registers, so the reply is 3 + 10 + 2 = 15 bytes. The write row below
    // carries 0005 in place of the value 3 as well.
    QTest::newRow("modbus FC10 asks five registers") << req(B, 'R', "FC10") << withCrc(QByteArray::fromHex("fb03fc100005")) << 15;
    QTest::newRow("modbus FC10 write asks five too") << req(B, 'P', "FC10", 3) << withCrc(QByteArray::fromHex("fb06fc100005")) << 8;
    // A multi-register read reply is 3 + 2 * quantity + 2 bytes: 37 for 16 registers and 11 for 3.
    QTest::newRow("modbus 16 registers") << registers("0010", 16) << withCrc(QByteArray::fromHex("fb0300100010")) << 37;
    QTest::newRow("modbus 3 registers, unit 5") << registers("0A00", 3, 5) << withCrc(QByteArray::fromHex("05030a000003"))
                                                << 11;
    Request mq = registers("0010", 3);
    mq.protocol = M;
    // Morvane ignores quantity and encodes a one-value read.
    QTest::newRow("morvane has no register count") << mq << withSum(QByteArray::fromHex("2f520010")) << 7;

    Request bn = req(M, 'R', "0998", 0, 4);
    bn.byNumber = true;
    bn.setNumber = true;
    bn.number = 3;
    // With byNumber, the 4-byte size and the unit number are dropped from the frame, leaving a
    // plain 2-byte read.
    QTest::newRow("by number: 2-byte, no number") << bn << withSum(QByteArray::fromHex("2f520998")) << 7;
    Request bo = req(M, 'R', "0000");
    bo.byNumber = true;
    bo.omitLeader = true;
    // omitLeader also drops the 2f, so the sum 52 + 00 + 00 = 0x52 covers only the three bytes
    // sent.
    QTest::newRow("by number without leader") << bo << QByteArray::fromHex("52000052") << 7;
    Request bmn = req(B, 'R', "0000");
    bmn.byNumber = true;
    bmn.setNumber = true;
    bmn.number = 1;
    // For Modbus, byNumber keeps address fb even though unit 1 is set.
    QTest::newRow("by number: modbus address 251") << bmn << withCrc(QByteArray::fromHex("fb0300000001")) << 7;
    Request bmo = bmn;
    bmo.omitLeader = true;
    QByteArray tail = QByteArray::fromHex("0300000001");
    // Without the address the frame starts at the function code. The expected CRC here is computed
    // over those five bytes followed by one zero byte.
    const quint16 crc = crc16(QByteArray::fromHex("030000000100").constData(), 6);
    tail.append(char(crc & 0xFF));
    tail.append(char(crc >> 8));
    QTest::newRow("by number: modbus without address") << bmo << tail << 7;
}

void TestFrames::requests()
{
    QFETCH(Request, request);
    QFETCH(QByteArray, frame);
    QFETCH(int, replyLength);
    // Comparing spaced hex strings makes a failing row print both frames as readable byte lists.
    QCOMPARE(encodeRequest(request).toHex(' '), frame.toHex(' '));
    QCOMPARE(expectedReplyLength(request), replyLength);
}

void TestFrames::replies_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<LineError>("error");
    QTest::addColumn<quint32>("value");
    const auto M = Protocol::Morvane;
    const auto B = Protocol::Modbus;
    using E = LineError;

    // A Morvane reply repeats the leader, command and comNo before the value; 0x0015 decodes to
    // 21.
    QTest::newRow("morvane read") << req(M, 'R', "FB07") << withSum(QByteArray::fromHex("2f52fb070015")) << E::None << 21u;
    // decodeReply reads only the length it expects and ignores trailing bytes, whereas the
    // locateReply rows treat trailing bytes as ExtraBytes.
    QTest::newRow("morvane read, extra bytes ignored") << req(M, 'R', "FB07")
                                                       << withSum(QByteArray::fromHex("2f52fb070015")) + "xx" << E::None << 21u;
    QTest::newRow("morvane bad sum") << req(M, 'R', "FB07") << QByteArray::fromHex("2f52fb07001500") << E::Checksum << 0u;
    // Too few bytes is reported as Timeout rather than Checksum.
    QTest::newRow("morvane short") << req(M, 'R', "FB07") << QByteArray::fromHex("2f52fb0700") << E::Timeout << 0u;
    QTest::newRow("morvane other number echoed") << req(M, 'R', "FB07") << withSum(QByteArray::fromHex("2f52fb050015"))
                                                 << E::EchoMismatch << 0u;
    // The command byte must match as well: a W reply to a P request is an EchoMismatch.
    QTest::newRow("morvane other command echoed") << req(M, 'P', "FB91", 743) << withSum(QByteArray::fromHex("2f57fb9102e7"))
                                                  << E::EchoMismatch << 0u;
    Request n = req(M, 'R', "FB07");
    n.setNumber = true;
    n.number = 5;
    QTest::newRow("morvane with number") << n << withSum(QByteArray::fromHex("2f0552fb070015")) << E::None << 21u;
    // A different unit number in the reply is an EchoMismatch.
    QTest::newRow("morvane another inverter") << n << withSum(QByteArray::fromHex("2f0652fb070015")) << E::EchoMismatch << 0u;
    // A 32-bit reply is 10 bytes, and a wrong last byte gives Checksum.
    QTest::newRow("morvane 32-bit") << req(M, 'R', "0100", 0, 4) << QByteArray::fromHex("2f4c520100000186a0ff")
                                    << E::Checksum << 0u;
    QTest::newRow("morvane 32-bit value") << req(M, 'R', "0100", 0, 4) << withSum(QByteArray::fromHex("2f4c52010000 0186a0"))
                                          << E::None << 100000u;
    QByteArray block = QByteArray::fromHex("2f52fc1001020304050607080900ee");
    // The block's sum is not checked here. value takes the first two data bytes, 0x0102.
    QTest::newRow("morvane block, bad sum accepted") << req(M, 'R', "FC10") << block << E::None << 0x0102u;

    QTest::newRow("modbus read") << req(B, 'R', "FB07") << withCrc(QByteArray::fromHex("fb03020015")) << E::None << 21u;
    QTest::newRow("modbus bad crc") << req(B, 'R', "FB07") << QByteArray::fromHex("fb030200150000") << E::Checksum << 0u;
    // An exception reply sets the high bit of the function code (03 becomes 83) and is 5 bytes
    // with its CRC.
    QTest::newRow("modbus exception") << req(B, 'R', "FB07") << withCrc(QByteArray::fromHex("fb8302")) << E::Exception << 0u;
    QTest::newRow("modbus other address") << req(B, 'R', "FB07") << withCrc(QByteArray::fromHex("0103020015")) << E::EchoMismatch << 0u;
    // A byte count other than twice the quantity (4 instead of 2) is refused.
    QTest::newRow("modbus byte count") << req(B, 'R', "FB07") << withCrc(QByteArray::fromHex("fb03040015")) << E::EchoMismatch << 0u;
    QTest::newRow("modbus write echo") << req(B, 'P', "FB91", 743) << withCrc(QByteArray::fromHex("fb06fb9102e7")) << E::None << 743u;
    QTest::newRow("modbus write, other register") << req(B, 'P', "FB91", 743) << withCrc(QByteArray::fromHex("fb06fb9202e7"))
                                                  << E::EchoMismatch << 0u;
    // A write must be answered with function 06; a read-shaped reply is refused.
    QTest::newRow("modbus write answered as read") << req(B, 'P', "FB91", 743) << withCrc(QByteArray::fromHex("fb0302fb9102"))
                                                   << E::EchoMismatch << 0u;
    Request mb = req(B, 'P', "FB91", 743);
    mb.broadcast = true;
    // A broadcast write accepts a reply from any address, here 05.
    QTest::newRow("modbus broadcast: any address") << mb << withCrc(QByteArray::fromHex("0506fb9102e7")) << E::None << 743u;
    QByteArray mblock = withCrc(QByteArray::fromHex("fb030a00010002000300040005"));
    mblock[5] = 9; // damaged inside the block
    // Index 5 lies inside the block data, yet the CRC failure is ignored for FC10, and value is
    // the first register, 1.
    QTest::newRow("modbus block, bad crc accepted") << req(B, 'R', "FC10") << mblock << E::None << 1u;
    Request bn = req(M, 'R', "0000");
    bn.byNumber = true;
    // A byNumber reply keeps the usual 2-byte layout and returns 0x1234.
    QTest::newRow("by number") << bn << withSum(QByteArray::fromHex("2f5200001234")) << E::None << 0x1234u;
    const QByteArray three = withCrc(QByteArray::fromHex("fb0306000100020003"));
    // For several registers, value is the first register and block holds the raw data bytes, which
    // replies() compares.
    QTest::newRow("modbus 3 registers") << registers("0010", 3) << three << E::None << 1u;
    QTest::newRow("modbus 3 registers, byte count of 2") << registers("0010", 3)
                                                         << withCrc(QByteArray::fromHex("fb0304000100020003"))
                                                         << E::EchoMismatch << 0u;
    QByteArray damaged = three;
    damaged[5] = 9;
    // Unlike the display block, a block of parameters is checked whole.
    QTest::newRow("modbus 3 registers, bad crc") << registers("0010", 3) << damaged << E::Checksum << 0u;
}

void TestFrames::replies()
{
    QFETCH(Request, request);
    QFETCH(QByteArray, reply);
    QFETCH(LineError, error);
    QFETCH(quint32, value);
    const Reply r = decodeReply(request, reply);
    QCOMPARE(int(r.error), int(error));
    QCOMPARE(r.value, value);
    // Modbus block data starts at index 3, after address, function and byte count, and spans two
    // bytes per register.
    if (request.quantity > 1 && error == LineError::None)
        QCOMPARE(r.block, reply.mid(3, 2 * request.quantity));
    // Given only the first two bytes of an exception reply, expectedReplyLength must already
    // return the 5-byte exception length.
    if (request.protocol == Protocol::Modbus && error == LineError::Exception)
        QCOMPARE(expectedReplyLength(request, reply.left(2)), 5);
}

void TestFrames::displayReplies_data()
{
    // The key pad's own read of FC10: checked whole, all ten bytes back.
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<LineError>("error");
    using E = LineError;
    // The display flag makes an FC10 read be checked whole against its sum or CRC, unlike the
    // plain FC10 rows above.
    Request m = req(Protocol::Morvane, 'R', "FC10");
    m.display = true;
    const QByteArray data = QByteArray::fromHex("0102030405060708090a");
    const QByteArray morvane = withSum(QByteArray::fromHex("2f52fc10") + data);
    QTest::newRow("morvane") << m << morvane << E::None;
    QByteArray badSum = morvane;
    // The 15-byte Morvane frame ends at index 14, so flipping that byte's low bit breaks the sum.
    badSum[14] = char(badSum.at(14) ^ 1);
    QTest::newRow("morvane, bad sum") << m << badSum << E::Checksum;
    Request mn = m;
    mn.setNumber = true;
    mn.number = 5;
    // The unit number adds one byte, so the frame is 16 bytes long.
    QTest::newRow("morvane with number: 16 bytes") << mn << withSum(QByteArray::fromHex("2f0552fc10") + data)
                                                   << E::None;
    QTest::newRow("morvane, another drive") << mn << withSum(QByteArray::fromHex("2f0652fc10") + data)
                                            << E::EchoMismatch;
    Request b = req(Protocol::Modbus, 'R', "FC10");
    b.display = true;
    const QByteArray modbus = withCrc(QByteArray::fromHex("fb030a") + data);
    QTest::newRow("modbus") << b << modbus << E::None;
    QByteArray badCrc = modbus;
    // Index 5 falls inside the data, after fb 03 0a.
    badCrc[5] = 9;
    QTest::newRow("modbus, damaged inside") << b << badCrc << E::Checksum;
}

void TestFrames::displayReplies()
{
    QFETCH(Request, request);
    QFETCH(QByteArray, reply);
    QFETCH(LineError, error);
    // expectedReplyLength, given the whole reply, must equal its full size for every row,
    // including the 16-byte numbered one.
    QCOMPARE(expectedReplyLength(request, reply), int(reply.size()));
    const Reply r = decodeReply(request, reply);
    QCOMPARE(int(r.error), int(error));
    if (error == LineError::None)
        QCOMPARE(r.block, QByteArray::fromHex("0102030405060708090a"));
}

void TestFrames::parseRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("command");
    QTest::addColumn<quint32>("value");
    // address is -1 when the frame carries no unit number and 255 for ff. length is the number of
    // bytes the parser reports for the frame.
    QTest::newRow("read") << QByteArray::fromHex("2f52fb0783") << false << true << 5 << -1 << "R" << 0u;
    QTest::newRow("numbered read") << QByteArray::fromHex("2f0552fb0788") << false << true << 6 << 5 << "R" << 0u;
    QTest::newRow("long write") << withSum(QByteArray::fromHex("2fff4c500100000186a0")) << false << true << 11 << 255 << "P" << 100000u;
    // An incomplete frame reports length 0, a bad sum reports the full length 5, and bytes without
    // the 2f leader report length 1.
    QTest::newRow("incomplete") << QByteArray::fromHex("2f52fb") << false << false << 0 << -1 << "R" << 0u;
    QTest::newRow("bad sum") << QByteArray::fromHex("2f52fb0784") << false << false << 5 << -1 << "R" << 0u;
    QTest::newRow("no start") << QByteArray::fromHex("52fb0783") << false << false << 1 << -1 << "R" << 0u;
    QTest::newRow("modbus write") << withCrc(QByteArray::fromHex("0106fb9102e7")) << true << true << 8 << 1 << "P" << 743u;
    // A truncated Modbus frame also reports length 0.
    QTest::newRow("modbus short") << QByteArray::fromHex("0106fb") << true << false << 0 << -1 << "R" << 0u;
}

void TestFrames::parseRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, modbus);
    QFETCH(bool, valid);
    QFETCH(int, length);
    QFETCH(int, address);
    QFETCH(QString, command);
    QFETCH(quint32, value);
    const ParsedRequest p = modbus ? parseModbusRequest(bytes) : parseMorvaneRequest(bytes);
    QCOMPARE(p.valid, valid);
    QCOMPARE(p.length, length);
    // Only valid rows have their fields compared; invalid rows check just valid and length.
    if (valid) {
        QCOMPARE(p.address, address);
        QCOMPARE(QString(QChar::fromLatin1(p.command)), command);
        QCOMPARE(p.value, value);
    }
}

void TestFrames::locateReply_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("echoFirst");
    QTest::addColumn<int>("state"); // Located::State
    QTest::addColumn<LineError>("error");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("echo");
    const auto M = Protocol::Morvane;
    const auto B = Protocol::Modbus;
    using E = LineError;
    // States are kept as int so the table column stays a plain type.
    const int wait = Located::Waiting;
    const int found = Located::Found;
    const int failed = Located::Failed;

    const Request mr = req(M, 'R', "FB07");
    const QByteArray mrEcho = encodeRequest(mr);
    const QByteArray mrReply = withSum(QByteArray::fromHex("2f52fb070015"));
    // echoFirst false means the line is not known to echo. echo reports whether a copy of the
    // request came before the reply.
    QTest::newRow("morvane reply") << mr << mrReply << false << found << E::None << 21u << false;
    QTest::newRow("morvane half a reply") << mr << mrReply.left(4) << false << wait << E::None << 0u << false;
    // Leading zero and 0xFF bytes before the reply are skipped.
    QTest::newRow("morvane zero byte first") << mr << QByteArray(1, '\0') + mrReply << false << found << E::None << 21u << false;
    QTest::newRow("morvane break and 0xFF first") << mr << QByteArray::fromHex("00ff") + mrReply << false << found << E::None
                                                  << 21u << false;
    QTest::newRow("morvane echo, then reply") << mr << mrEcho + mrReply << false << found << E::None << 21u << true;
    // A read's echo differs from its reply, so an echo alone keeps the state Waiting.
    QTest::newRow("morvane echo only") << mr << mrEcho << false << wait << E::None << 0u << false;
    QTest::newRow("morvane noise, echo, reply") << mr << QByteArray(1, '\xff') + mrEcho + mrReply << true << found
                                                << E::None << 21u << true;
    // Unlike decodeReply, locateReply fails on any byte after a complete reply.
    QTest::newRow("morvane bytes after the reply") << mr << mrReply + QByteArray(1, '\0') << false << failed
                                                   << E::ExtraBytes << 0u << false;
    QTest::newRow("morvane bad sum") << mr << QByteArray::fromHex("2f52fb07001500") << false << failed << E::Checksum
                                     << 0u << false;
    QTest::newRow("morvane echo, then bad sum") << mr << mrEcho + QByteArray::fromHex("2f52fb07001500") << false << failed
                                                << E::Checksum << 0u << true;

    // A write's reply equals the request: only a line known to echo waits
    // for a second copy.
    const Request mw = req(M, 'P', "FB91", 743);
    const QByteArray mwFrame = encodeRequest(mw);
    // Without echoFirst, one copy of the write frame is taken as the reply itself.
    QTest::newRow("morvane write reply") << mw << mwFrame << false << found << E::None << 743u << false;
    QTest::newRow("morvane write, echoing line, echo only") << mw << mwFrame << true << wait << E::None << 0u << false;
    QTest::newRow("morvane write, echoing line") << mw << mwFrame + mwFrame << true << found << E::None << 743u << true;

    const Request br = req(B, 'R', "FB07");
    const QByteArray brEcho = encodeRequest(br);
    const QByteArray brReply = withCrc(QByteArray::fromHex("fb03020015"));
    QTest::newRow("modbus reply") << br << brReply << false << found << E::None << 21u << false;
    QTest::newRow("modbus zero byte first") << br << QByteArray(1, '\0') + brReply << false << found << E::None << 21u
                                            << false;
    QTest::newRow("modbus echo, then reply") << br << brEcho + brReply << false << found << E::None << 21u << true;
    // The echo is recognised, but three reply bytes are not enough to finish.
    QTest::newRow("modbus echo, half a reply") << br << brEcho + brReply.left(3) << false << wait << E::None << 0u << false;
    QTest::newRow("modbus bytes after the reply") << br << brReply + brReply.left(2) << false << failed << E::ExtraBytes
                                                  << 0u << false;
    QTest::newRow("modbus exception") << br << withCrc(QByteArray::fromHex("fb8302")) << false << failed << E::Exception
                                      << 0u << false;
    const Request bw = req(B, 'P', "FB91", 743);
    const QByteArray bwFrame = encodeRequest(bw);
    QTest::newRow("modbus write, echoing line") << bw << bwFrame + bwFrame << true << found << E::None << 743u << true;
    // The refusal uses function 86 and still reports the echo seen before it.
    QTest::newRow("modbus write, echoing line, refused") << bw << bwFrame + withCrc(QByteArray::fromHex("fb8603")) << true
                                                         << failed << E::Exception << 0u << true;
}

void TestFrames::locateReply()
{
    QFETCH(Request, request);
    QFETCH(QByteArray, received);
    QFETCH(bool, echoFirst);
    QFETCH(int, state);
    QFETCH(LineError, error);
    QFETCH(quint32, value);
    QFETCH(bool, echo);
    // The request's own encoding is passed as the echo to look for.
    const Located l = Frames::locateReply(request, encodeRequest(request), received, echoFirst);
    QCOMPARE(int(l.state), state);
    // Waiting rows carry no reply, so only the state is compared.
    if (state == Located::Waiting)
        return;
    QCOMPARE(l.reply.error, error);
    QCOMPARE(l.reply.value, value);
    QCOMPARE(l.echo, echo);
}

void TestFrames::strayBytesSkipped_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<QByteArray>("before"); // what came ahead of the reply (noise, then perhaps the echo)
    QTest::addColumn<int>("skipped");
    // Each case is added once per protocol, with the protocol name in the row name.
    for (bool modbus : {false, true}) {
        const char *p = modbus ? "modbus" : "morvane";
        QTest::addRow("%s, clean", p) << modbus << QByteArray() << 0;
        QTest::addRow("%s, a zero byte", p) << modbus << QByteArray(1, '\0') << 1;
        QTest::addRow("%s, a break and 0xFF", p) << modbus << QByteArray::fromHex("00ff") << 2;
        QTest::addRow("%s, noise then the echo", p) << modbus << QByteArray::fromHex("00") + QByteArray("echo") << 1;
    }
}

void TestFrames::strayBytesSkipped()
{
    QFETCH(bool, modbus);
    QFETCH(QByteArray, before);
    QFETCH(int, skipped);
    const Request r = req(modbus ? Protocol::Modbus : Protocol::Morvane, 'R', "FB07");
    const QByteArray frame = encodeRequest(r);
    const QByteArray reply = modbus ? withCrc(QByteArray::fromHex("fb03020015")) : withSum(QByteArray::fromHex("2f52fb070015"));
    QByteArray received = before;
    // Every occurrence of the text echo becomes the encoded request. In the noise-then-echo row
    // skipped stays 1, so only the zero byte is counted.
    received.replace("echo", frame);
    const Located l = Frames::locateReply(r, frame, received + reply, false);
    QCOMPARE(int(l.state), int(Located::Found));
    QCOMPARE(l.reply.value, 21u);
    QCOMPARE(l.skipped, skipped);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, and the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
