#include "comm/commsettings.h"

#include "base/settings.h"

namespace {
const QString kComms = QStringLiteral("Comms");

int clampIndex(int v, int max, int def)
{
    return v < 0 || v > max ? def : v;
}
} // namespace

const QList<int> &CommSettings::baudRates()
{
    static const QList<int> rates = {1200, 2400, 4800, 9600, 19200, 38400};
    return rates;
}

int CommSettings::baudOf(int index)
{
    return baudRates().value(index, 9600);
}

int CommSettings::frameGapOf(int index)
{
    static const int gaps[] = {24, 12, 6, 3, 2, 1};
    return index >= 0 && index < 6 ? gaps[index] : 3;
}

LineSettings::Parity CommSettings::parityOf(int index)
{
    return index == 0 ? LineSettings::Parity::None : index == 2 ? LineSettings::Parity::Odd : LineSettings::Parity::Even;
}

LineSettings CommSettings::line() const
{
    LineSettings s;
    s.baud = baudOf(baudIndex);
    s.dataBits = sizeIndex == 0 ? 7 : 8;
    s.parity = parityOf(parityIndex);
    s.direction = LineSettings::Direction(qBound(0, direction, 2));
    s.stopBits = stopIndex == 1 ? LineSettings::StopBits::OneAndHalf
                 : stopIndex == 2 ? LineSettings::StopBits::Two
                                  : LineSettings::StopBits::One;
    return s;
}

void CommSettings::load(const Settings &s)
{
    protocol = clampIndex(s.readInteger(kComms, QStringLiteral("Prtocol"), 0), 1, 0);
    baudIndex = clampIndex(s.readInteger(kComms, QStringLiteral("Baudrate"), 3), 5, 3);
    portIndex = qMax(0, s.readInteger(kComms, QStringLiteral("Commport"), 0));
    parityIndex = clampIndex(s.readInteger(kComms, QStringLiteral("Parity"), 1), 2, 1);
    stopIndex = clampIndex(s.readInteger(kComms, QStringLiteral("Stopbits"), 0), 2, 0);
    sizeIndex = clampIndex(s.readInteger(kComms, QStringLiteral("Bytesize"), 1), 1, 1);
    driveNumber = qBound(0, s.readInteger(kComms, QStringLiteral("ID"), 0), 63);
    addressed = s.readBool(kComms, QStringLiteral("AppendNo"), false);
    broadcast = s.readBool(kComms, QStringLiteral("Douhou"), false);
    timeoutMs = qBound(30, s.readInteger(kComms, QStringLiteral("Delay"), 200), 5000);
    portName = s.readString(kComms, QStringLiteral("CommportName"));
    direction = clampIndex(s.readInteger(kComms, QStringLiteral("Direction"), 0), 2, 0);
    extraPorts = s.readString(kComms, QStringLiteral("Ports")).split(u';', Qt::SkipEmptyParts);
    for (QString &p : extraPorts)
        p = p.trimmed();
}

void CommSettings::save(Settings &s) const
{
    Settings::Batch batch(s);
    s.writeInteger(kComms, QStringLiteral("Commport"), portIndex);
    s.writeInteger(kComms, QStringLiteral("Prtocol"), protocol);
    s.writeInteger(kComms, QStringLiteral("Baudrate"), baudIndex);
    s.writeInteger(kComms, QStringLiteral("Parity"), parityIndex);
    s.writeInteger(kComms, QStringLiteral("Stopbits"), stopIndex);
    s.writeInteger(kComms, QStringLiteral("Bytesize"), sizeIndex);
    s.writeInteger(kComms, QStringLiteral("ID"), driveNumber);
    s.writeBool(kComms, QStringLiteral("AppendNo"), addressed);
    s.writeBool(kComms, QStringLiteral("Douhou"), broadcast);
    s.writeInteger(kComms, QStringLiteral("Delay"), timeoutMs);
    if (!portName.isEmpty())
        s.writeString(kComms, QStringLiteral("CommportName"), portName);
    s.writeInteger(kComms, QStringLiteral("Direction"), direction);
}
