/*
 * Maps the "Comms" section of the settings file to CommSettings and turns its list indexes into
 * line settings. load() reads each key with a default and brings out-of-range values back, either
 * to that default or to the nearest bound, so the setup window can use them as list indexes
 * without checks. save() writes the keys back inside one settings batch. The static helpers turn a
 * baud-rate or parity index into the value the serial line and the transaction use.
 */
#include "comm/commsettings.h"

#include "base/settings.h"

namespace {
const QString kComms = QStringLiteral("Comms");

// The keys of section "Comms" as the settings file spells them; files in
// use rely on these spellings, so only the names in code are ours.
namespace Key {
const QString port = QStringLiteral("Commport");
const QString portName = QStringLiteral("CommportName");
const QString protocol = QStringLiteral("Prtocol");
const QString baudRate = QStringLiteral("Baudrate");
const QString parity = QStringLiteral("Parity");
const QString stopBits = QStringLiteral("Stopbits");
const QString dataBits = QStringLiteral("Bytesize");
const QString driveNumber = QStringLiteral("ID");
const QString addressed = QStringLiteral("AppendNo");
const QString broadcast = QStringLiteral("Douhou");
const QString timeout = QStringLiteral("Delay");
const QString direction = QStringLiteral("Direction");
const QString extraPorts = QStringLiteral("Ports");
} // namespace Key

int clampIndex(int v, int max, int def)
{
    // An out-of-range value gets the default, not the nearest bound: a baud index of 9 with max 5
    // becomes 3, not 5.
    return v < 0 || v > max ? def : v;
}
} // namespace

const QList<int> &CommSettings::baudRates()
{
    // The order is that of baudIndex; baudOf() gives 9600 for any index outside 0..5.
    static const QList<int> rates = {1200, 2400, 4800, 9600, 19200, 38400};
    return rates;
}

int CommSettings::baudOf(int index)
{
    return baudRates().value(index, 9600);
}

int CommSettings::frameGapOf(int index)
{
    // One gap per baud index, shrinking as the speed rises: index 0 (1200) gives 24 ms, index 3
    // (9600) 3 ms; any other index gets 3.
    static const int gaps[] = {24, 12, 6, 3, 2, 1};
    return index >= 0 && index < 6 ? gaps[index] : 3;
}

LineSettings::Parity CommSettings::parityOf(int index)
{
    // Index 0 is none and 2 is odd; every other value, including an out-of-range one, gives even.
    return index == 0 ? LineSettings::Parity::None : index == 2 ? LineSettings::Parity::Odd : LineSettings::Parity::Even;
}

LineSettings CommSettings::line() const
{
    LineSettings s;
    s.baud = baudOf(baudIndex);
    // sizeIndex 0 means 7 data bits; every other value means 8.
    s.dataBits = sizeIndex == 0 ? 7 : 8;
    s.parity = parityOf(parityIndex);
    // Bounded to 0..2 before the cast, so the enum never holds a value outside its three.
    s.direction = LineSettings::Direction(qBound(0, direction, 2));
    // stopIndex 1 gives 1.5 and 2 gives two; every other value gives one.
    s.stopBits = stopIndex == 1 ? LineSettings::StopBits::OneAndHalf
                 : stopIndex == 2 ? LineSettings::StopBits::Two
                                  : LineSettings::StopBits::One;
    return s;
}

void CommSettings::load(const Settings &s)
{
    protocol = clampIndex(s.readInteger(kComms, Key::protocol, 0), 1, 0);
    baudIndex = clampIndex(s.readInteger(kComms, Key::baudRate, 3), 5, 3);
    // Only floored at 0: its upper bound depends on the detected ports, which detectPorts()
    // checks.
    portIndex = qMax(0, s.readInteger(kComms, Key::port, 0));
    parityIndex = clampIndex(s.readInteger(kComms, Key::parity, 1), 2, 1);
    stopIndex = clampIndex(s.readInteger(kComms, Key::stopBits, 0), 2, 0);
    sizeIndex = clampIndex(s.readInteger(kComms, Key::dataBits, 1), 1, 1);
    // The number and the time-out are clamped to the nearest bound, not reset: a "Delay" of 10
    // becomes 30, and 9000 becomes 5000.
    driveNumber = qBound(0, s.readInteger(kComms, Key::driveNumber, 0), 63);
    addressed = s.readBool(kComms, Key::addressed, false);
    broadcast = s.readBool(kComms, Key::broadcast, false);
    timeoutMs = qBound(30, s.readInteger(kComms, Key::timeout, 200), 5000);
    portName = s.readString(kComms, Key::portName);
    direction = clampIndex(s.readInteger(kComms, Key::direction, 0), 2, 0);
    // Split on ";" without empty parts, then each entry is trimmed: "a; b;;c" gives "a", "b" and
    // "c".
    extraPorts = s.readString(kComms, Key::extraPorts).split(u';', Qt::SkipEmptyParts);
    for (QString &p : extraPorts)
        p = p.trimmed();
}

void CommSettings::save(Settings &s) const
{
    // Keeps the writes of this call together in one batch.
    Settings::Batch batch(s);
    s.writeInteger(kComms, Key::port, portIndex);
    s.writeInteger(kComms, Key::protocol, protocol);
    s.writeInteger(kComms, Key::baudRate, baudIndex);
    s.writeInteger(kComms, Key::parity, parityIndex);
    s.writeInteger(kComms, Key::stopBits, stopIndex);
    s.writeInteger(kComms, Key::dataBits, sizeIndex);
    s.writeInteger(kComms, Key::driveNumber, driveNumber);
    s.writeBool(kComms, Key::addressed, addressed);
    s.writeBool(kComms, Key::broadcast, broadcast);
    s.writeInteger(kComms, Key::timeout, timeoutMs);
    // An empty name is not written, so a name saved earlier stays in the file.
    if (!portName.isEmpty())
        s.writeString(kComms, Key::portName, portName);
    s.writeInteger(kComms, Key::direction, direction);
}
