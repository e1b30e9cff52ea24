#pragma once

#include <QByteArray>
#include <QString>

// The two frame formats a drive speaks, as pure functions: bytes in, bytes
// out, no port. The transaction sends what encodeRequest() builds and hands
// what comes back to decodeReply(); the virtual drive does the reverse.
//
// MORVANE Inverter (binary), request and reply:
//
//   '/' [number] ['L'] command  comNo-hi comNo-lo  [data: 2 or 4 bytes, MSB first]  sum
//    |     |      |                                  (requests: not for "R";      low 8 bits of
//    |     |      +-- 32-bit parameter                replies: always)             the sum of all
//    |     +-- "Set number" (0..63) or broadcast (0xFF)                            bytes before it
//    +-- left out once after a failed probe read
//
// MODBUS-RTU:
//
//   address  function(03 read | 06 write)  register-hi register-lo  quantity|data (2)  crc-lo crc-hi
//   reply to a read:  address 03 2*quantity (data-hi data-lo)*quantity crc-lo crc-hi
//   reply to a write: the request echoed;  exception: address function|0x80 code crc-lo crc-hi

namespace Frames {

enum class Protocol { Morvane = 0, Modbus = 1 };

// What can go wrong on the line, one vocabulary for every caller.
enum class LineError {
    None,
    Timeout,
    Checksum,
    Exception,
    EchoMismatch,
    BadData,
    NotOpen,
    PortLost,
    WriteFailed,
    TooWide,       // a MODBUS register holds 16 bits: the value was not sent
    ExtraBytes,    // more bytes followed the reply at once
    BroadcastRead, // nobody answers a MODBUS broadcast
};
// The English reason; the user sees the language file's (LineErrors).
QString lineErrorText(LineError e);
// The language file's key of a reason.
QString lineErrorKey(LineError e);

struct Request
{
    Protocol protocol = Protocol::Morvane;
    char command = 'R';      // 'R' reads, any other letter writes ("P" RAM, "W" EEPROM)
    QString comNo;           // four hexadecimal characters as the store spells them
    qint64 value = 0;        // written value (cut to 16 or 32 bits)
    int dataSize = 2;        // 4: a 32-bit parameter
    bool setNumber = false;  // frames carry the inverter number
    bool broadcast = false;  // frames carry the broadcast address
    int number = 0;          // inverter number 0..63
    bool byNumber = false;   // the probe's fixed addressing: 2-byte data, no number, MODBUS address 251
    bool omitLeader = false; // fixed addressing only: leave out the first byte
    // The key pad's display read of FC10: its reply is checked whole (sum
    // or CRC, a MORVANE number byte counted) and brings all ten bytes.
    bool display = false;
    // MODBUS reads only: this many consecutive registers from comNo on, in
    // one frame; their words come back in Reply::block.
    int quantity = 1;

    bool isRead() const { return command == 'R'; }
    // A read of the display block ("FC10" or "r300"), never with fixed addressing.
    bool blockRead() const;
};

struct Reply
{
    LineError error = LineError::None;
    quint32 value = 0; // the raw 16- or 32-bit word
    // A MODBUS broadcast write: sent, and no drive confirms it.
    bool unconfirmed = false;
    // A 32-bit parameter whose limits reach past the 16 bits MODBUS carries.
    bool readAs16Bits = false;
    QByteArray block = {}; // a display read: the data bytes D0..D9; a read of several registers: their words
    bool ok() const { return error == LineError::None; }
};

constexpr quint8 MorvaneStart = 0x2F;
constexpr quint8 MorvaneLong = 0x4C;
constexpr quint8 MorvaneBroadcast = 0xFF;
constexpr quint8 ModbusDefaultAddress = 251;
// The most registers one MODBUS read may ask for.
constexpr int ModbusMaxRegisters = 125;

quint8 sumCheck(const QByteArray &bytes, int last); // bytes 0..last inclusive
quint16 crc16(const char *data, qsizetype length);
// Two hexadecimal characters to a byte; other characters count as 255.
quint8 hexPairToByte(QChar high, QChar low);

QByteArray encodeRequest(const Request &r);
// A MODBUS request to address 0, which no drive answers.
bool isModbusBroadcast(const Request &r);
// The reply in what the line brought since the request went out: past
// stray bytes before it (noise, a break) and past the request's own echo
// (an RS-485 adapter that hears itself), checked whole. Waiting while it
// could still come; Failed when what came is no good reply, or when more
// bytes follow it. echoFirst: the line is known to echo, so a reply that
// equals the request (a write) is taken for the echo and the drive's own
// reply awaited after it.
struct Located
{
    enum State { Waiting, Found, Failed } state = Waiting;
    Reply reply;       // Found: the value; Failed: the error
    bool echo = false; // the request's echo came first
    int skipped = 0;   // stray bytes before the reply (or before the echo)
};
Located locateReply(const Request &r, const QByteArray &request, const QByteArray &received, bool echoFirst);
// Bytes the reply takes, given what has arrived so far: a MODBUS exception
// reply is known complete after five bytes.
int expectedReplyLength(const Request &r, const QByteArray &received = QByteArray());
// Checks the reply (sum or CRC, echo of the request) and takes its value.
Reply decodeReply(const Request &r, const QByteArray &reply);

// The far end's view: what a request asks for.
struct ParsedRequest
{
    bool valid = false;
    Protocol protocol = Protocol::Morvane;
    int address = -1; // MORVANE: -1 without number, 0xFF broadcast; MODBUS: the address byte
    bool longData = false;
    char command = 'R';
    quint16 comNo = 0;
    quint32 value = 0;
    quint16 quantity = 1;
    int length = 0; // bytes taken from the input
};
// Parses a request at the start of bytes; length 0 when more bytes are
// needed, valid=false with length > 0 for bytes that are no request. The
// inverter number of a MORVANE frame is told from the command letter by
// its value (0..63 or 0xFF; commands are letters).
ParsedRequest parseMorvaneRequest(const QByteArray &bytes);
ParsedRequest parseModbusRequest(const QByteArray &bytes);

// Replies as a drive sends them.
QByteArray encodeMorvaneReply(const ParsedRequest &request, quint32 value);
QByteArray encodeModbusReadReply(quint8 address, const QList<quint16> &registers);
QByteArray encodeModbusWriteReply(quint8 address, quint16 reg, quint16 value);
QByteArray encodeModbusException(quint8 address, quint8 function, quint8 code);

} // namespace Frames
