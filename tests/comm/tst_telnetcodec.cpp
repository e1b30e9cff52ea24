// Port entries and the Telnet layer of RFC 2217, without a connection:
// byte tables in, bytes and answers out.
#include "comm/portentry.h"
#include "comm/telnetcodec.h"

#include <QTest>

// Checks two parts of network serial support with table-driven Qt tests and no open socket.
// PortEntry::parse sorts a port string into a device path, a raw TCP entry or an RFC 2217 entry,
// with host and port. TelnetCodec takes Telnet negotiation out of received bytes and answers it,
// escapes bytes to send, and builds the COM-PORT commands for line settings. Each test pulls the
// rows of its _data twin through QFETCH and compares hex dumps, so a failure shows the byte where
// output and expectation differ. PortEntry::Kind is registered as a metatype so it can be a QTest
// column.
Q_DECLARE_METATYPE(PortEntry::Kind)

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the longer tables
// only group commands and add no bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Flattens COM-PORT replies into "command:hexvalue" items joined by single spaces, so a whole list
// compares as one string. The command is printed in decimal, and an empty list gives the empty
// string that rows without an answer expect.
QString repliesText(const QList<TelnetCodec::ComPortReply> &replies)
{
    QStringList out;
    for (const TelnetCodec::ComPortReply &r : replies)
        out << QString::number(r.command) + u':' + QString::fromLatin1(r.value.toHex());
    return out.join(u' ');
}

} // namespace

// Qt Test runs each _data slot first to fill the rows for the slot of the same stem.
class TestTelnetCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portEntries_data();
    void portEntries();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void lineSettings_data();
    void lineSettings();
};

// Every Invalid row expects an empty host and port 0, and so does a device path, which carries
// neither.
void TestTelnetCodec::portEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<PortEntry::Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    using K = PortEntry::Kind;
    QTest::newRow("device") << "/dev/serial/by-id/usb-FTDI-if00-port0" << K::Device << "" << 0;
    QTest::newRow("raw tcp") << "tcp://127.0.0.1:3334" << K::Tcp << "127.0.0.1" << 3334;
    // The entry is trimmed, the scheme is matched without regard to case and a single trailing
    // slash is dropped. A path after the port, a few rows down, still makes the entry invalid.
    QTest::newRow("scheme in capitals, slash after") << " TCP://moxa.local:4001/ " << K::Tcp << "moxa.local" << 4001;
    // The brackets are gone from the parsed host, and the next row shows that an unbracketed IPv6
    // host is refused outright.
    QTest::newRow("rfc2217, IPv6 in brackets") << "rfc2217://[::1]:7000" << K::Rfc2217 << "::1" << 7000;
    QTest::newRow("IPv6 without brackets") << "rfc2217://::1:7000" << K::Invalid << "" << 0;
    QTest::newRow("no port") << "tcp://host" << K::Invalid << "" << 0;
    QTest::newRow("no host") << "tcp://:80" << K::Invalid << "" << 0;
    // Valid ports run from 1 to 65535, so both 0 and 65536 are rejected.
    QTest::newRow("port 0") << "tcp://host:0" << K::Invalid << "" << 0;
    QTest::newRow("port too large") << "tcp://host:65536" << K::Invalid << "" << 0;
    QTest::newRow("port not a number") << "tcp://host:ser" << K::Invalid << "" << 0;
    QTest::newRow("path after the port") << "tcp://host:80/x" << K::Invalid << "" << 0;
    QTest::newRow("other scheme") << "udp://host:4001" << K::Invalid << "" << 0;
}

void TestTelnetCodec::portEntries()
{
    QFETCH(QString, entry);
    QFETCH(PortEntry::Kind, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    const PortEntry e = PortEntry::parse(entry);
    QCOMPARE(e.kind, kind);
    QCOMPARE(e.host, host);
    // e.port is cast to int so it compares against the int column.
    QCOMPARE(int(e.port), port);
    // Whatever names a scheme is never looked for as a file.
    QCOMPARE(PortEntry::isNetwork(entry), kind != PortEntry::Kind::Device);
}

// With started true, the server's agreement to an option that start() already asked for draws no
// reply; compare the two "same request" rows. input is what the server sent, data is the payload
// that must come out, and replies holds the negotiation answers queued for the server.
void TestTelnetCodec::decode_data()
{
    QTest::addColumn<bool>("started"); // start() was sent before
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QString>("comPort");
    QTest::addColumn<bool>("refused");
    QTest::newRow("IAC IAC is one data byte FF") << true << hex("41ffff42") << hex("41ff42") << hex("") << "" << false;
    QTest::newRow("NOP between data") << true << hex("41fff142") << hex("4142") << hex("") << "" << false;
    // While the server is not in binary mode, CR NUL collapses to CR; the next row switches binary
    // on first and the pair stays.
    QTest::newRow("CR NUL while the server is not binary") << true << hex("0d0041") << hex("0d41") << hex("") << ""
                                                           << false;
    QTest::newRow("CR NUL kept once it is binary") << true << hex("fffb000d00") << hex("0d00") << hex("") << "" << false;
    // What ser2net's telnet(rfc2217) accepter says first: only ECHO is refused.
    QTest::newRow("ser2net greeting") << true << hex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c") << hex("")
                                      << hex("fffe01") << "" << false;
    // An option the codec does not know is refused, while one it wants is accepted even when
    // offered without being asked.
    QTest::newRow("unknown option asked of us") << false << hex("fffd18") << hex("") << hex("fffc18") << "" << false;
    QTest::newRow("option we want offered unasked") << false << hex("fffb00") << hex("") << hex("fffd00") << ""
                                                    << false;
    QTest::newRow("same request twice, one answer") << false << hex("fffd00fffd00") << hex("") << hex("fffb00") << ""
                                                    << false;
    QTest::newRow("agreed request not answered again") << true << hex("fffd00fffd00") << hex("") << hex("") << ""
                                                       << false;
    QTest::newRow("option withdrawn") << true << hex("fffb00fffc00") << hex("") << hex("fffe00") << "" << false;
    // A refusal queues no reply; it only sets comPortRefused.
    QTest::newRow("COM-PORT refused") << true << hex("fffe2c") << hex("") << hex("") << "" << true;
    // A COM-PORT subnegotiation is lifted out of the stream whole, and the data byte after its end
    // still passes through.
    QTest::newRow("COM-PORT answer") << true << hex("fffa2c6500004b00fff041") << hex("41") << hex("")
                                     << "101:00004b00" << false;
    // The doubled escape byte inside the value stands for one byte, so the collected value ends in
    // a single ff.
    QTest::newRow("IAC doubled in an answer") << true << hex("fffa2c650000fffffff0") << hex("") << hex("")
                                              << "101:0000ff" << false;
    // Subnegotiation for any other option is dropped without an answer, and the data after it
    // survives.
    QTest::newRow("other subnegotiation ignored") << true << hex("fffa1801fff042") << hex("42") << hex("") << ""
                                                  << false;
}

void TestTelnetCodec::decode()
{
    QFETCH(bool, started);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, replies);
    QFETCH(QString, comPort);
    QFETCH(bool, refused);
    // Whole, and one byte at a time: TCP may cut anywhere.
    for (bool bytewise : {false, true}) {
        // A new codec for each pass, so the bytewise pass starts from the same state as the whole
        // pass.
        TelnetCodec codec;
        if (started)
            codec.start();
        QByteArray out;
        if (bytewise) {
            for (char c : input)
                out += codec.decode(QByteArray(1, c));
        } else {
            out = codec.decode(input);
        }
        QCOMPARE(out.toHex(' '), data.toHex(' '));
        // Replies are taken only once, after all input, so answers from many decode calls must
        // build up inside the codec until taken.
        QCOMPARE(codec.takeReplies().toHex(' '), replies.toHex(' '));
        QCOMPARE(repliesText(codec.takeComPortReplies()), comPort);
        QCOMPARE(codec.comPortRefused(), refused);
    }
}

// agreed is fed to decode before encoding to set the server's mode. With nothing agreed, the line
// is not binary.
void TestTelnetCodec::encode_data()
{
    QTest::addColumn<QByteArray>("agreed"); // what the server said before
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("not binary: CR NUL, FF doubled") << hex("") << hex("41ff0d42") << hex("41ffff0d0042");
    QTest::newRow("binary: only FF doubled") << hex("fffd00") << hex("0dff00ff") << hex("0dffff00ffff");
}

// Calling start() and then decode(agreed) puts the codec into the negotiated state that encode
// depends on. decode's output is not used here.
void TestTelnetCodec::encode()
{
    QFETCH(QByteArray, agreed);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, sent);
    TelnetCodec codec;
    codec.start();
    codec.decode(agreed);
    QCOMPARE(codec.encode(data).toHex(' '), sent.toHex(' '));
}

// Each row gives the line settings and the exact series of COM-PORT subnegotiations that
// lineSettingsCommands must produce, compared as one byte string.
void TestTelnetCodec::lineSettings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<QByteArray>("commands");
    using P = LineSettings::Parity;
    using S = LineSettings::StopBits;
    QTest::newRow("19200 8O1") << 19200 << 8 << int(P::Odd) << int(S::One)
                               << hex("fffa2c0100004b00fff0 fffa2c0208fff0 fffa2c0302fff0 fffa2c0401fff0 fffa2c0501fff0");
    QTest::newRow("9600 7E2") << 9600 << 7 << int(P::Even) << int(S::Two)
                              << hex("fffa2c0100002580fff0 fffa2c0207fff0 fffa2c0303fff0 fffa2c0402fff0 fffa2c0501fff0");
    QTest::newRow("1200 8N1.5") << 1200 << 8 << int(P::None) << int(S::OneAndHalf)
                                << hex("fffa2c01000004b0fff0 fffa2c0208fff0 fffa2c0301fff0 fffa2c0403fff0 fffa2c0501fff0");
    // A value byte FF is doubled inside the command too.
    QTest::newRow("baud rate with an FF byte") << 255 << 8 << int(P::None) << int(S::One)
                                               << hex("fffa2c01000000ffff fff0 fffa2c0208fff0 fffa2c0301fff0 "
                                                      "fffa2c0401fff0 fffa2c0501fff0");
}

// Parity and stop bits travel through int columns and are cast back to their enums, so those enums
// need no metatype registration.
void TestTelnetCodec::lineSettings()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(QByteArray, commands);
    LineSettings s;
    s.baud = baud;
    s.dataBits = dataBits;
    s.parity = LineSettings::Parity(parity);
    s.stopBits = LineSettings::StopBits(stopBits);
    QCOMPARE(TelnetCodec::lineSettingsCommands(s).toHex(' '), commands.toHex(' '));
}

QTEST_GUILESS_MAIN(TestTelnetCodec)
#include "tst_telnetcodec.moc"
