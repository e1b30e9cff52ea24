/*
 * Implements the two wire formats as byte functions. encodeRequest() builds a frame.
 * expectedReplyLength() says how many bytes the reply needs. decodeReply() checks the sum or CRC
 * and the echoed address, command and number, then takes the value. locateReply() finds that reply
 * in a receive buffer past stray bytes and a line echo. The parse and reply encoders work the
 * opposite side, reading requests and building drive replies. Both sides share sumCheck(), crc16()
 * and the big-endian word helpers.
 */
#include "comm/frames.h"

#include <QList>

namespace Frames {

QString lineErrorText(LineError e)
{
    switch (e) {
    case LineError::None: return QStringLiteral("no error");
    case LineError::Timeout: return QStringLiteral("no complete reply within the time-out");
    case LineError::Checksum: return QStringLiteral("checksum or CRC of the reply is wrong");
    case LineError::Exception: return QStringLiteral("the drive answered with an exception");
    case LineError::EchoMismatch: return QStringLiteral("the reply belongs to another request");
    case LineError::BadData: return QStringLiteral("the value to write is not a number");
    case LineError::NotOpen: return QStringLiteral("the serial port is not open");
    case LineError::PortLost: return QStringLiteral("the serial port was lost");
    case LineError::WriteFailed: return QStringLiteral("the request could not be sent");
    case LineError::TooWide: return QStringLiteral("the value does not fit the 16 bits of a MODBUS register; nothing was sent");
    case LineError::ExtraBytes: return QStringLiteral("more bytes followed the reply; it was not used");
    case LineError::BroadcastRead:
        return QStringLiteral("no drive answers a MODBUS broadcast (address 0); reading needs \"Set number\" with a number from 1");
    }
    return QString();
}

QString lineErrorKey(LineError e)
{
    static const char *const keys[] = {"None",     "Timeout",     "Checksum",   "Exception",    "EchoMismatch",
                                       "BadData",  "NotOpen",     "PortLost",   "WriteFailed",  "TooWide",
                                       "ExtraBytes", "BroadcastRead"};
    // The array follows the enum order one to one, so a new LineError needs its key at the same
    // position.
    return QLatin1String(keys[int(e)]);
}

bool Request::blockRead() const
{
    // The comparison is case-sensitive, so "fc10" is not a block read.
    return !byNumber && (comNo == QLatin1String("FC10") || comNo == QLatin1String("r300"));
}

quint8 sumCheck(const QByteArray &bytes, int last)
{
    unsigned sum = 0;
    // Stops at the end of bytes even if last is larger. For example, 0x2F + 0x52 gives 0x81.
    for (int i = 0; i <= last && i < bytes.size(); ++i)
        sum += quint8(bytes.at(i));
    return quint8(sum & 0xFF);
}

namespace {

struct CrcTable
{
    quint16 t[256];
    CrcTable()
    {
        for (unsigned n = 0; n < 256; ++n) {
            // Each entry is byte n shifted through eight steps of the reflected polynomial 0xA001,
            // the table of the MODBUS RTU CRC.
            quint16 c = quint16(n);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            t[n] = c;
        }
    }
};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return 255;
}

void appendWord(QByteArray &out, quint32 v, int size)
{
    // Most significant byte first: v 0x1234 with size 2 appends 0x12, then 0x34.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void appendCrc(QByteArray &out, quint16 crc)
{
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
}

quint8 modbusAddress(const Request &r)
{
    // Fixed addressing wins over the number and broadcast flags, and a set number wins over
    // broadcast.
    if (r.byNumber)
        return ModbusDefaultAddress;
    if (r.setNumber)
        return quint8(r.number);
    if (r.broadcast)
        return 0;
    return ModbusDefaultAddress;
}

bool hasNumberByte(const Request &r)
{
    return !r.byNumber && (r.setNumber || r.broadcast);
}

int dataSizeOf(const Request &r)
{
    // Fixed addressing always uses two data bytes, whatever dataSize says.
    return !r.byNumber && r.dataSize == 4 ? 4 : 2;
}

// Registers a MODBUS read asks for: five for the display block.
int registersOf(const Request &r)
{
    if (r.blockRead())
        return 5;
    // Other reads are clamped to 1..125 registers, and a write counts as one.
    return r.isRead() ? qBound(1, r.quantity, ModbusMaxRegisters) : 1;
}

quint32 word(const QByteArray &b, int from, int size)
{
    quint32 v = 0;
    // Big-endian: bytes 0x01 0x02 give 0x0102. The caller must make sure from + size bytes exist.
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(b.at(from + i));
    return v;
}

} // namespace

quint16 crc16(const char *data, qsizetype length)
{
    // The table is built once, on the first call.
    static const CrcTable table;
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ table.t[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

quint8 hexPairToByte(QChar high, QChar low)
{
    return quint8((hexDigit(high) * 16 + hexDigit(low)) & 0xFF);
}

QByteArray encodeRequest(const Request &r)
{
    // Pads comNo with '0' on the right or cuts it to four characters, so "FB7" becomes "FB70",
    // giving register bytes 0xFB and 0x70.
    const QString no = r.comNo.leftJustified(4, u'0', true);
    const quint8 regHi = hexPairToByte(no.at(0), no.at(1));
    const quint8 regLo = hexPairToByte(no.at(2), no.at(3));
    QByteArray f;
    if (r.protocol == Protocol::Morvane) {
        const int size = dataSizeOf(r);
        // The start byte is left out only for a fixed-address request with omitLeader. The sum
        // then covers just the bytes sent.
        if (!(r.byNumber && r.omitLeader))
            f.append(char(MorvaneStart));
        if (hasNumberByte(r))
            f.append(char(r.setNumber ? quint8(r.number) : MorvaneBroadcast));
        if (size == 4)
            f.append(char(MorvaneLong));
        f.append(r.command);
        f.append(char(regHi));
        f.append(char(regLo));
        if (!r.isRead())
            appendWord(f, quint32(r.value), size);
        // A read of "0000" without a number is 0x2F 'R' 0x00 0x00, then the sum 0x81.
        f.append(char(sumCheck(f, int(f.size()) - 1)));
        return f;
    }
    f.append(char(modbusAddress(r)));
    // Any command other than 'R' becomes function 06, whether 'P' or 'W'.
    f.append(char(r.isRead() ? 0x03 : 0x06));
    f.append(char(regHi));
    f.append(char(regLo));
    if (r.blockRead() || r.isRead())
        appendWord(f, quint32(registersOf(r)), 2);
    else
        appendWord(f, quint32(r.value), 2);
    if (r.byNumber && r.omitLeader) {
        // The address is left out; the CRC still spans six bytes, the last a zero.
        QByteArray tail = f.mid(1);
        tail.append('\0');
        const quint16 crc = crc16(tail.constData(), 6);
        // The zero is removed again, so five bytes plus two CRC bytes go out.
        tail.chop(1);
        appendCrc(tail, crc);
        return tail;
    }
    // Address, function, two register bytes and two quantity or data bytes, followed by the CRC:
    // eight bytes.
    appendCrc(f, crc16(f.constData(), 6));
    return f;
}

bool isModbusBroadcast(const Request &r)
{
    // Address 0 is the broadcast, also when it is the number set.
    return r.protocol == Protocol::Modbus && modbusAddress(r) == 0;
}

Located locateReply(const Request &r, const QByteArray &request, const QByteArray &received, bool echoFirst)
{
    // MORVANE replies start with '/', MODBUS replies with the address asked.
    const char start = r.protocol == Protocol::Morvane ? char(MorvaneStart)
                       : r.byNumber                     ? char(ModbusDefaultAddress)
                                                        : char(modbusAddress(r));
    // With no request to compare, the echo start equals the reply start.
    const char echoStart = request.isEmpty() ? start : request.at(0);
    qsizetype from = 0;
    // Everything before the first possible reply or echo start counts as skipped.
    while (from < received.size() && received.at(from) != start && received.at(from) != echoStart)
        ++from;
    const QByteArray rest = received.mid(from);
    const bool echoComplete = !request.isEmpty() && rest.startsWith(request);
    // echoPossible also holds while rest is still a prefix of the request, meaning the echo may
    // still be arriving.
    const bool echoPossible = echoComplete || request.startsWith(rest);

    // A whole reply at offset in rest: its length, or 0 while incomplete.
    auto replyAt = [&](qsizetype offset, Reply *reply) {
        const QByteArray tail = rest.mid(offset);
        // Passing the tail lets a MODBUS exception be recognised after two bytes and settle on
        // five.
        const int need = expectedReplyLength(r, tail);
        if (tail.size() < need)
            return 0;
        *reply = decodeReply(r, tail.left(need));
        return need;
    };
    Reply direct;
    Reply afterEcho;
    const int directLength = replyAt(0, &direct);
    // The reply after the echo is looked for only once the whole echo is in.
    const int echoedLength = echoComplete ? replyAt(request.size(), &afterEcho) : 0;
    const bool directOk = directLength > 0 && direct.ok();

    Located out;
    out.skipped = int(from);
    auto found = [&](const Reply &reply, qsizetype end, bool echo) {
        out.echo = echo;
        if (from + end < received.size()) { // bytes after the reply: it cannot be trusted
            out.state = Located::Failed;
            out.reply.error = LineError::ExtraBytes;
            return out;
        }
        out.state = Located::Found;
        out.reply = reply;
        return out;
    };
    // A reply that equals the request (a write) counts as the echo on a
    // line known to echo: the drive's own reply follows.
    if (echoedLength > 0 && afterEcho.ok() && (echoFirst || !directOk))
        return found(afterEcho, request.size() + echoedLength, true);
    // On a line known to echo, a direct match is not taken while the full echo is present, so the
    // reply after it is awaited.
    if (directOk && !(echoFirst && echoComplete))
        return found(direct, directLength, false);
    // A complete but bad reply after the echo fails with its error.
    if (echoedLength > 0) {
        out.state = Located::Failed;
        out.reply = afterEcho;
        out.echo = true;
        return out;
    }
    // A complete bad direct reply fails only when the bytes can no longer be the start of the
    // echo. Otherwise the state stays Waiting.
    if (directLength > 0 && !echoPossible) {
        out.state = Located::Failed;
        out.reply = direct;
    }
    return out;
}

int expectedReplyLength(const Request &r, const QByteArray &received)
{
    if (r.byNumber) {
        // A high bit on the function byte marks an exception: address, function, code and two CRC
        // bytes.
        if (r.protocol == Protocol::Modbus && received.size() >= 2 && (quint8(received.at(1)) & 0x80))
            return 5;
        // Seven bytes, the length of a one-register read reply in either protocol.
        return 7;
    }
    if (r.protocol == Protocol::Morvane) {
        if (r.isRead() && r.blockRead())
            return 15 + (r.display && hasNumberByte(r) ? 1 : 0);
        const int base = dataSizeOf(r) == 4 ? 10 : 7;
        // Start, command, two number bytes, data and sum make 7. The 'L' byte with four data bytes
        // makes 10. A number byte adds one.
        return base + (hasNumberByte(r) ? 1 : 0);
    }
    if (received.size() >= 2 && (quint8(received.at(1)) & 0x80))
        return 5;
    // One register gives 7 and the five-register block gives 15.
    if (r.isRead())
        return 5 + 2 * registersOf(r);
    // A write reply echoes the eight-byte request.
    return 8;
}

Reply decodeReply(const Request &r, const QByteArray &reply)
{
    Reply out;
    const int len = expectedReplyLength(r, reply);
    if (reply.size() < len) {
        // A reply shorter than expected is reported as a timeout.
        out.error = LineError::Timeout;
        return out;
    }
    const bool block = r.isRead() && r.blockRead();
    // The plain exchange lets a block's sum pass; the display read does not.
    const bool checked = !block || r.display;
    if (r.protocol == Protocol::Morvane) {
        if (checked && sumCheck(reply, len - 2) != quint8(reply.at(len - 1))) {
            out.error = LineError::Checksum;
            return out;
        }
        // The reply must answer this request: same inverter, command and number.
        int at = 1;
        // The number byte is compared only when a number was set. A broadcast number byte is
        // skipped unchecked.
        if (hasNumberByte(r)) {
            if (r.setNumber && quint8(reply.at(at)) != quint8(r.number)) {
                out.error = LineError::EchoMismatch;
                return out;
            }
            ++at;
        }
        // Skips the 'L' marker of a 32-bit reply without checking it.
        if (dataSizeOf(r) == 4)
            ++at;
        const QString no = r.comNo.leftJustified(4, u'0', true);
        if (reply.at(at) != r.command || quint8(reply.at(at + 1)) != hexPairToByte(no.at(0), no.at(1))
            || quint8(reply.at(at + 2)) != hexPairToByte(no.at(2), no.at(3))) {
            out.error = LineError::EchoMismatch;
            return out;
        }
        at += 3;
        // A block read takes its first two data bytes as value, and for the display all ten go
        // into block.
        out.value = word(reply, at, dataSizeOf(r));
        if (block && r.display)
            out.block = reply.mid(at, 10);
        return out;
    }
    const quint16 crc = crc16(reply.constData(), len - 2);
    const bool crcOk = quint8(reply.at(len - 2)) == (crc & 0xFF) && quint8(reply.at(len - 1)) == (crc >> 8);
    // An unchecked block read passes a wrong CRC, but the exception and echo checks below still
    // apply.
    if (!crcOk && checked) {
        out.error = LineError::Checksum;
        return out;
    }
    const quint8 function = quint8(reply.at(1));
    if (function & 0x80) {
        out.error = LineError::Exception;
        return out;
    }
    Request plain = r;
    plain.omitLeader = false;
    // The request is encoded again with its address byte so the address and function can be
    // compared. omitLeader only changes what was sent.
    const QByteArray req = encodeRequest(plain);
    // A broadcast request accepts a reply from any address.
    const bool addressOk = (!r.byNumber && r.broadcast) || reply.at(0) == req.at(0);
    if (!addressOk || reply.at(1) != req.at(1)) {
        out.error = LineError::EchoMismatch;
        return out;
    }
    if (function == 0x03) {
        const int registers = registersOf(r);
        // The byte count must match the request: 10 for five registers.
        if (quint8(reply.at(2)) != 2 * registers) {
            out.error = LineError::EchoMismatch;
            return out;
        }
        out.value = word(reply, 3, 2);
        // block is filled for the display read and for multi-register reads. A single register
        // yields only value.
        if ((block && r.display) || (!block && registers > 1))
            out.block = reply.mid(3, 2 * registers);
        return out;
    }
    // A write reply must echo the register, and its value is taken from the reply.
    if (reply.at(2) != req.at(2) || reply.at(3) != req.at(3)) {
        out.error = LineError::EchoMismatch;
        return out;
    }
    out.value = word(reply, 4, 2);
    return out;
}

ParsedRequest parseMorvaneRequest(const QByteArray &b)
{
    ParsedRequest p;
    p.protocol = Protocol::Morvane;
    if (b.isEmpty())
        return p;
    if (quint8(b.at(0)) != MorvaneStart) {
        p.length = 1; // not a frame start: skip the byte
        return p;
    }
    int at = 1;
    if (b.size() <= at)
        return p;
    const quint8 second = quint8(b.at(at));
    // A second byte of 0..63 or 0xFF is the number. Otherwise it is the 'L' marker or the command,
    // both letters.
    if (second <= 63 || second == MorvaneBroadcast) {
        p.address = second;
        ++at;
    }
    if (b.size() <= at)
        return p;
    if (quint8(b.at(at)) == MorvaneLong) {
        p.longData = true;
        ++at;
    }
    if (b.size() <= at)
        return p;
    p.command = b.at(at++);
    const int data = p.command == 'R' ? 0 : (p.longData ? 4 : 2);
    // A read '/' 'R' hi lo sum gives at 2, so total is 2 + 2 + 0 + 1 = 5.
    const int total = at + 2 + data + 1;
    // Until total bytes have arrived, length stays 0 so the caller waits.
    if (b.size() < total)
        return p;
    p.comNo = quint16(word(b, at, 2));
    at += 2;
    p.value = data ? word(b, at, data) : 0;
    p.length = total;
    // A frame with a wrong sum or a non-letter command still reports its length, so the caller can
    // drop it.
    p.valid = sumCheck(b, total - 2) == quint8(b.at(total - 1)) && QChar::fromLatin1(p.command).isLetter();
    return p;
}

ParsedRequest parseModbusRequest(const QByteArray &b)
{
    ParsedRequest p;
    p.protocol = Protocol::Modbus;
    // A MODBUS request is always eight bytes, so fewer bytes mean wait.
    if (b.size() < 8)
        return p;
    p.length = 8;
    p.address = quint8(b.at(0));
    const quint8 function = quint8(b.at(1));
    p.comNo = quint16(word(b, 2, 2));
    const quint16 field = quint16(word(b, 4, 2));
    const quint16 crc = crc16(b.constData(), 6);
    p.valid = quint8(b.at(6)) == (crc & 0xFF) && quint8(b.at(7)) == (crc >> 8) && (function == 3 || function == 6);
    // Other functions read as 'P', with valid already false.
    p.command = function == 3 ? 'R' : 'P';
    if (function == 3)
        p.quantity = field;
    else
        p.value = field;
    return p;
}

QByteArray encodeMorvaneReply(const ParsedRequest &request, quint32 value)
{
    QByteArray f;
    f.append(char(MorvaneStart));
    // The number byte goes back only when the request had one.
    if (request.address >= 0)
        f.append(char(request.address));
    if (request.longData)
        f.append(char(MorvaneLong));
    f.append(request.command);
    appendWord(f, request.comNo, 2);
    // Replies always carry data, reads included.
    appendWord(f, value, request.longData ? 4 : 2);
    f.append(char(sumCheck(f, int(f.size()) - 1)));
    return f;
}

QByteArray encodeModbusReadReply(quint8 address, const QList<quint16> &registers)
{
    QByteArray f;
    f.append(char(address));
    f.append(char(0x03));
    // Byte count of the data: 125 registers give 250, which still fits one byte.
    f.append(char(registers.size() * 2));
    for (quint16 r : registers)
        appendWord(f, r, 2);
    appendCrc(f, crc16(f.constData(), f.size()));
    return f;
}

QByteArray encodeModbusWriteReply(quint8 address, quint16 reg, quint16 value)
{
    QByteArray f;
    f.append(char(address));
    f.append(char(0x06));
    appendWord(f, reg, 2);
    appendWord(f, value, 2);
    appendCrc(f, crc16(f.constData(), f.size()));
    return f;
}

QByteArray encodeModbusException(quint8 address, quint8 function, quint8 code)
{
    QByteArray f;
    f.append(char(address));
    f.append(char(function | 0x80));
    f.append(char(code));
    appendCrc(f, crc16(f.constData(), f.size()));
    return f;
}

} // namespace Frames
