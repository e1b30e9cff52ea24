// Replies of both protocols against requests of every shape, the reply
// finder, and the far end's request parsers: any bytes are decoded without
// crashing, and what decodes as good really answers the request.
#include "comm/frames.h"

#include <cstdint>
#include <cstdlib>

using namespace Frames;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const quint8 shape = data[0];
    const quint8 number = data[1];
    Request r;
    r.protocol = (shape & 1) ? Protocol::Modbus : Protocol::Morvane;
    r.command = (shape & 2) ? 'R' : ((shape & 4) ? 'P' : 'W');
    static const char *const numbers[] = {"FB07", "FC10", "r300", "0000", "fb91", "0100", "FFFF", "12"};
    r.comNo = QLatin1String(numbers[(shape >> 3) & 7]);
    r.dataSize = (shape & 64) ? 4 : 2;
    r.setNumber = number & 1;
    r.broadcast = number & 2;
    r.number = (number >> 2) & 63;
    r.byNumber = shape & 128;
    r.omitLeader = number & 128;
    r.value = qint64(number) * 1000 - 50000;
    const QByteArray reply(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const QByteArray frame = encodeRequest(r);
    if (frame.isEmpty() || frame.size() > 11)
        std::abort();
    const int need = expectedReplyLength(r, reply);
    if (need < 5 || need > 15)
        std::abort();
    const Reply decoded = decodeReply(r, reply);
    if (decoded.ok() && reply.size() < need)
        std::abort();
    if (!r.byNumber && decoded.ok() && r.protocol == Protocol::Modbus && !r.blockRead()) {
        // A good MODBUS reply carries a valid CRC.
        const quint16 crc = crc16(reply.constData(), need - 2);
        if (quint8(reply.at(need - 2)) != (crc & 0xFF) || quint8(reply.at(need - 1)) != (crc >> 8))
            std::abort();
    }
    const ParsedRequest a = parseMorvaneRequest(reply);
    const ParsedRequest b = parseModbusRequest(reply);
    if (a.length > reply.size() || b.length > reply.size() || a.length < 0 || b.length < 0)
        std::abort();
    if (a.valid)
        encodeMorvaneReply(a, number);
    // The reply found among noise and echoes is a good reply on its own.
    for (bool echoFirst : {false, true}) {
        const Located l = locateReply(r, frame, reply, echoFirst);
        if (l.state == Located::Found && !l.reply.ok())
            std::abort();
        if (l.state == Located::Failed && l.reply.ok())
            std::abort();
    }
    return 0;
}
