#pragma once

#include "comm/frames.h"
#include "comm/seriallink.h"

#include <QStringList>

class Settings;

// The "Comms" section of the settings file: protocol, line settings, the
// inverter number and the response time-out, as list indexes the setup
// window shows.
struct CommSettings
{
    int protocol = 0;       // "Prtocol": 0 MORVANE Inverter, 1 MODBUS-RTU
    int baudIndex = 3;      // "Baudrate": 1200, 2400, 4800, 9600, 19200, 38400
    int portIndex = 0;      // "Commport": index into the detected ports
    // "CommportName": the port by its name, which wins over the index, so
    // another adapter plugged in does not move the program to another port.
    QString portName;
    int parityIndex = 1;    // "Parity": none, even, odd
    int stopIndex = 0;      // "Stopbits": 1, 1.5, 2
    int sizeIndex = 1;      // "Bytesize": 7, 8
    int driveNumber = 0;    // "ID": inverter number 0..63
    bool addressed = false; // frames carry the number
    bool broadcast = false; // frames carry the broadcast address
    int timeoutMs = 200;    // "Delay": response time-out in ms
    // "Direction": how an RS-485 adapter is switched (LineSettings::Direction).
    int direction = 0;
    // "Ports": extra device paths or glob patterns, separated by ";", that
    // the port detection lists after the machine's own serial ports
    // (pseudo-terminals, serial device servers, fixed by-id names).
    QStringList extraPorts;

    void load(const Settings &settings);
    void save(Settings &settings) const;

    static const QList<int> &baudRates();
    static int baudOf(int index);
    // Quiet time after a MODBUS reply for a baud-rate index.
    static int frameGapOf(int index);
    int frameGap() const { return frameGapOf(baudIndex); }
    // "Prtocol" 0 or 1 as the frames name it.
    static Frames::Protocol protocolOf(int index) { return index == 1 ? Frames::Protocol::Modbus : Frames::Protocol::Morvane; }
    LineSettings line() const;
    static LineSettings::Parity parityOf(int index);
};
