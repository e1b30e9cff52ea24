#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcVdrive)
Q_DECLARE_LOGGING_CATEGORY(lcVdriveRaw)

class VDriveLine;
class VDriveMotor;
class VDrivePanel;
class VDriveRegisters;

// A simulated inverter of any type, form and CPU version of a data folder,
// on the far end of a pseudo-terminal (or of a real serial device). It
// answers MORVANE and MODBUS-RTU requests as a drive does, holds RAM and
// EEPROM values from the definitions' defaults, identifies itself as the
// catalogue says, runs a motor model behind its key pad and monitors, and
// misbehaves on request (dropped, corrupted, wrongly echoed, slow replies,
// MODBUS exceptions). It is the program's test peer and a demo drive.
//
// The drive answers from a worker thread of its own, so a master may block
// on the line in the test thread; every public function is thread-safe.
//
// Addressing: MORVANE frames without a number, with the drive's number and
// with the broadcast 0xFF are answered. MODBUS frames to 251, to the drive's
// number and to the broadcast address 0 are answered too: the program waits
// for a reply even to a broadcast, so the drive acts and replies, with its
// own address (its number, or 251 when that is 0).
//
// Refusals: an unknown number gets no MORVANE reply (a MORVANE frame has no
// way to say "no such number") and MODBUS exception 02. A write that the
// drive refuses (value outside the limits, a value it computes itself, a
// locked maintenance parameter) is answered in MORVANE with the unchanged
// value and in MODBUS with exception 03 for the limits and 04 otherwise.
// MODBUS has no RAM/EEPROM distinction: its writes go to both, as "W".
// Values travel as the request's width: MODBUS and MORVANE without "L"
// carry the low 16 bits of a 32-bit parameter, and a 16-bit write to one
// is widened with the sign its lower limit gives.
//
// Several drives on one line: stations give the drive more inverter
// numbers, each a drive of its own (its own inverter and values), answering
// frames with its number; frames without a number, to 251 or to a
// broadcast are answered by the first drive, and broadcast writes reach
// every one. A number listed as silent is on the line but never answers.
//
// Reads of several MODBUS registers are answered, refused with exception 02
// (a drive whose register map does not allow them), or answered with the
// registers one further on (a map that differs from the single reads).
//
// Protocol "auto" tells the protocols apart by the first byte of a frame
// ('/' is MORVANE), so in that mode MODBUS address 47 cannot be used.
// Bytes that form no frame are skipped one by one; an unfinished frame is
// forgotten after a silence of four characters (at least 20 ms).
//
// On a pseudo-terminal the drive refuses (does not answer) a master whose
// baud rate differs or whose parity is odd against not odd; even and none
// look the same there (see VDriveLine).
class VirtualDrive
{
public:
    enum class Protocol { Morvane, Modbus, Auto };
    enum class BlockReads { Answer, Refuse, Shifted };

    // Another inverter number on the line; an empty type, CPU or form is
    // this drive's.
    struct Station
    {
        int number = 0;
        QString type;
        QString cpu;
        QString form;
    };

    struct Config
    {
        QString baseDir;    // its settings file names the last choice
        QString dataFolder; // Inverter.ini and the type folders; default: the base dir's data folder
        QString type;       // empty: the last choice, else the catalogue's first
        QString cpu;        // "V030"
        QString form;       // "-2004"
        QString language = QStringLiteral("English");
        Protocol protocol = Protocol::Auto;
        int baudIndex = -1;   // 0..5 = 1200..38400; -1: the data's "Def Comms"
        int parityIndex = -1; // 0 none, 1 even, 2 odd; -1: "Def Comms"
        int number = -1;      // inverter number; -1: "Def Comms"
        bool lineTiming = false; // answer after the wire time of request and reply
        int latencyMs = 3;       // with line timing: the drive's own reaction time
        bool special = false;    // specially set up: 0998 = 3, 0999 = 4
        bool silentBroadcast = false; // act on broadcasts without a reply
        QStringList silent;      // communication numbers it never answers
        QList<Station> stations; // more drives on the same line
        QList<int> silentNumbers; // inverter numbers that never answer
        BlockReads blockReads = BlockReads::Answer;
        QString linkPath;        // symbolic link to the pty slave
        QString devicePath;      // a real device instead of a pty
        std::function<qint64()> clock; // milliseconds of the motor model; default monotonic
    };

    struct Counters
    {
        quint64 requests = 0;     // well-formed frames seen, for any address
        quint64 handled = 0;      // frames dealt with: answered, refused or ignored
        quint64 replies = 0;      // replies written
        quint64 notForUs = 0;     // frames for another address or protocol
        quint64 lineMismatch = 0; // refused: the master's baud rate or parity differs
        quint64 silenced = 0;     // not answered: unknown or silenced number
        quint64 dropped = 0;      // replies dropped on request
        quint64 badFrames = 0;    // bytes skipped: no frame start, bad checksum or CRC
        quint64 broadcasts = 0;   // broadcasts acted on without a reply
    };

    // Fills type, CPU and form the way the program's settings and catalogue
    // suggest, and the data folder; false with a reason when none fits.
    static bool resolveChoice(Config &config, QString *error);

    VirtualDrive();
    explicit VirtualDrive(Config config);
    ~VirtualDrive();
    VirtualDrive(const VirtualDrive &) = delete;
    VirtualDrive &operator=(const VirtualDrive &) = delete;

    bool start();
    void stop();
    bool isStarted() const;
    QString errorString() const;
    // The configuration in force, defaults resolved (after start()).
    Config config() const;
    QString slavePath() const;

    int typeCode() const;
    int formCode() const;
    int cpuNumber() const;

    // Values by communication number ("FB07"); nullopt when not defined.
    std::optional<qint64> value(const QString &comNo) const;
    std::optional<qint64> eepromValue(const QString &comNo) const;
    // RAM and EEPROM, without the line's checks.
    bool setValue(const QString &comNo, qint64 value);
    void powerCycle();

    void setTrip(int code);
    void clearTrip();
    void setAlarm(quint16 bits);
    void setLoad(int percent);
    bool runCommand() const;
    double outputFrequency() const;
    QByteArray displayBlock() const;

    // Faults for the next replies, counted down as replies go out.
    void dropReplies(int count);
    void corruptReplies(int count);   // last byte of the checksum or CRC flipped
    void wrongEchoReplies(int count); // another number (MODBUS read: another address)
    void delayNextReply(int ms);
    void exceptionReplies(int count, quint8 code = 4); // MODBUS only
    // The next count replies (-1: every reply) late by ms.
    void delayReplies(int count, int ms);
    // A stray byte (noise, a break) on the line before the next count replies.
    void noiseBeforeReplies(int count, quint8 byte = 0x00);
    // An RS-485 adapter that hears the master: every byte received goes
    // straight back.
    void setEchoRequests(bool on);
    // The port goes away (a USB adapter unplugged) once count more replies
    // have gone out; the master sees a hang-up.
    void vanishAfter(int count);
    void setBlockReads(BlockReads mode);
    void clearFaults();

    Counters counters() const;
    // Requests addressed to this drive, as it understood them, oldest first:
    // the command letter ("R", "P", "W"; MODBUS writes are "P"), the number
    // and the written value. Kept until clearRequestLog().
    struct Seen
    {
        char command = 'R';
        QString comNo;
        quint32 value = 0;
        int address = -1; // the frame's inverter number or MODBUS address; -1 none
        int quantity = 1; // registers a MODBUS read asks for
    };
    QList<Seen> requestLog() const;
    void clearRequestLog();
    // Waits until handled reaches count; false after timeoutMs.
    bool waitForHandled(quint64 count, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
