#pragma once

#include "sim/vdrivemotor.h"
#include "sim/vdrivepanel.h"
#include "sim/vdriveregisters.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// The inverter behind the virtual drive's line: its parameter memory, its
// identity, the motor and the operation panel, trips and alarms. It knows
// nothing of frames; the line side reads and writes it by communication
// number and lets its clock run before every request.
//
// Identity, as the type window's identification expects it: FB07 holds the
// catalogue's type code, FB05 and FB58 the form code, FE08 the CPU version
// number, and the identification parameter of a shared type code (0099 for
// code 33) the value whose "Typ_" entry names the type. A drive of type code
// 65 answers FB07 with 0, FB05 with 65 and its form in FB58.
//
// The frequency command is the catalogue's "Freq Comm No" parameter, else
// FA01 when defined, else a value of the drive's own, held between the lower
// (0013) and upper (0012) limit frequencies.
class VDriveSimulation
{
public:
    struct Choice
    {
        QString dataFolder;
        QString type;
        QString cpu;
        QString form;
        QString language;
        bool special = false; // 0998 = 3 and 0999 = 4 instead of 1 and 2
    };

    static constexpr int TypeByCapacity = 65;

    bool load(const Choice &choice, std::function<qint64()> clock, QString *error);
    bool isLoaded() const { return m_loaded; }

    VDriveRegisters &registers() { return m_regs; }
    const VDriveRegisters &registers() const { return m_regs; }
    int typeCode() const { return m_typeCode; }
    int formCode() const { return m_formCode; }
    int cpuNumber() const { return m_cpuNumber; }

    // Brings motor and monitors to the clock's present time.
    void advance();
    // A write from the line; FA11 while FA10 is 1 presses a key.
    VDriveRegisters::WriteResult write(quint16 comNo, qint64 value, bool toEeprom);
    QByteArray displayBlock() const;

    // A trip code other than 0 stops the output and enters the trip history.
    void setTrip(int code);
    void setAlarm(quint16 bits);
    void setLoad(int percent);
    void powerCycle();
    bool runCommand() const { return m_motor.runCommand(); }
    double outputFrequency() const { return m_motor.hz(); }

private:
    void applyIdentity(const Choice &c);
    void pressKey(quint16 code);
    qint64 command() const;
    void setCommand(qint64 raw);
    double commandHz() const;
    VDriveMotor::Ratings ratings() const;
    void publish(const VDriveMotor::Ratings &r);

    VDriveRegisters m_regs;
    VDriveMotor m_motor;
    VDrivePanel m_panel;
    std::function<qint64()> m_clock;
    bool m_loaded = false;
    int m_typeCode = 99;
    int m_formCode = 0;
    int m_cpuNumber = 0;
    std::optional<quint16> m_commandNo;
    qint64 m_ownCommand = 0;
    int m_trip = 0;
    quint16 m_alarm = 0;
    QHash<int, QString> m_tripNames;
};
