/*
 * Ties the register memory to the motor model and the panel. advance steps the motor to the
 * clock's time, using the present command and ratings read from the registers. publish then writes
 * the motor's outputs, status, trip and alarm back as live register values. Line writes pass
 * through write, where key codes reach the panel, and its keys start or stop the motor or edit the
 * command. load has to succeed first; until then advance does nothing. Trips, alarms, load and
 * power cycles are set from outside.
 */
#include "sim/vdrivesimulation.h"

#include "base/appstate.h"
#include "base/inifile.h"

#include <algorithm>
#include <cmath>

namespace {

// Register numbers the simulation fills itself. kHistory holds the last four trips, FE10 the
// newest.
constexpr quint16 kTrip = 0xFC90;
constexpr quint16 kAlarm = 0xFC91;
constexpr quint16 kDisplay = 0xFC10;
constexpr quint16 kKeyEnable = 0xFA10;
constexpr quint16 kKeyCode = 0xFA11;
constexpr quint16 kHistory[] = {0xFE10, 0xFE11, 0xFE12, 0xFE13};
// Bits of the status word FE01.
constexpr int kStatusRunning = 1 << 1;
constexpr int kStatusReady = 1 << 12;

} // namespace

bool VDriveSimulation::load(const Choice &c, std::function<qint64()> clock, QString *error)
{
    // Cleared first, so after a failed load advance stays a no-op.
    m_loaded = false;
    if (!m_regs.load(c.dataFolder, c.type, c.cpu, c.form, c.language, error))
        return false;
    m_clock = std::move(clock);
    applyIdentity(c);

    // What the drive computes itself cannot be written from the line.
    for (quint16 no = 0xFE00; no < 0xFE40; ++no)
        m_regs.setReadOnly(no);
    for (quint16 no : {kDisplay, kTrip, kAlarm, quint16(0xFE76), quint16(0xFE77)})
        m_regs.setReadOnly(no);

    const IniFile info(joinPath(m_regs.dataDir(), QStringLiteral("Info.ini")));
    // Trip names come from the Info.ini section for the language's first three letters, else from
    // the English one.
    QString section = c.type + QStringLiteral(" Trip (") + c.language.left(3) + u')';
    if (!info.hasSection(section))
        section = c.type + QStringLiteral(" Trip (Eng)");
    m_tripNames.clear();
    for (const QString &key : info.keys(section)) // "16=OH Overheat": the panel shows "OH"
        m_tripNames.insert(key.toInt(), info.readString(section, key).section(u' ', 0, 0, QString::SectionSkipEmpty));

    const IniFile catalogue(joinPath(c.dataFolder, QStringLiteral("Inverter.ini")));
    // A missing "Freq Comm No" entry reads "-", which parse refuses. A number without a cell is
    // dropped as well, and FA01 is the fallback.
    const auto freq = VDriveRegisters::parse(
        catalogue.readString(QStringLiteral("Freq Comm No"), c.type, QStringLiteral("-")));
    m_commandNo = freq && m_regs.contains(*freq) ? freq : std::optional<quint16>();
    if (!m_commandNo && m_regs.contains(0xFA01))
        m_commandNo = quint16(0xFA01);

    m_motor = VDriveMotor();
    // FE14 keeps hours in hundreds, the unit publish writes back, so run-time continues from the
    // loaded value. The energy meters start from FE76 and FE77.
    m_motor.hours = double(m_regs.ramOr(0xFE14, 0)) * 100.0;
    m_motor.inKwh = m_regs.physical(0xFE76, 0);
    m_motor.outKwh = m_regs.physical(0xFE77, 0);
    m_panel.reset();
    m_trip = 0;
    m_alarm = 0;
    m_ownCommand = 0;
    m_loaded = true;
    // Publishes the monitors of the standing motor at once.
    advance();
    return true;
}

void VDriveSimulation::applyIdentity(const Choice &c)
{
    const IniFile catalogue(joinPath(c.dataFolder, QStringLiteral("Inverter.ini")));
    // The type code falls back to 99 when the catalogue has none. The form code is read from the
    // type's own section.
    m_typeCode = catalogue.readInteger(QStringLiteral("Type"), c.type, 99);
    m_formCode = catalogue.readInteger(c.type, c.form, 0);
    // Drops the first character of the CPU text and reads the rest as a number; unreadable text
    // gives 0.
    m_cpuNumber = c.cpu.mid(1).toInt();
    const bool byCapacity = m_typeCode == TypeByCapacity;
    // set skips the line's checks and stores both RAM and EEPROM, so the identity survives
    // powerCycle.
    m_regs.set(0xFB07, byCapacity ? 0 : m_typeCode);
    m_regs.set(0xFB05, byCapacity ? m_typeCode : m_formCode);
    m_regs.set(0xFB58, m_formCode);
    m_regs.set(0xFE08, m_cpuNumber);
    const QString identSection = QStringLiteral("Type_Ident_%1").arg(m_typeCode);
    const auto ident = VDriveRegisters::parse(
        catalogue.readString(identSection, QStringLiteral("Ident"), QStringLiteral("-")));
    if (ident) {
        // Each "Typ_" key whose value names this type sets the identification parameter to the
        // number after the prefix, so Typ_12 gives 12. If several match, the last one read wins.
        for (const QString &key : catalogue.keys(identSection)) {
            if (key.startsWith(QLatin1String("Typ_"), Qt::CaseInsensitive)
                && catalogue.readString(identSection, key) == c.type)
                m_regs.set(*ident, key.mid(4).toLongLong());
        }
    }
    if (c.special) {
        m_regs.set(0x0998, 3);
        m_regs.set(0x0999, 4);
    }
}

VDriveRegisters::WriteResult VDriveSimulation::write(quint16 comNo, qint64 value, bool toEeprom)
{
    const VDriveRegisters::WriteResult r = m_regs.write(comNo, value, toEeprom);
    if (r != VDriveRegisters::WriteResult::Ok)
        return r;
    // Keys are handled only after a write that was accepted. FA10's RAM value must already be 1
    // from an earlier write, and writing 0 to FA10 lets a held key go.
    if (comNo == kKeyCode && m_regs.ramOr(kKeyEnable, 0) == 1)
        pressKey(quint16(value));
    else if (comNo == kKeyEnable && value == 0)
        m_panel.release();
    return r;
}

void VDriveSimulation::pressKey(quint16 code)
{
    // Only the four keys below act on the drive; the other presses need nothing from it here.
    const VDrivePanel::Press p = m_panel.press(code);
    switch (p.key) {
    case VDrivePanel::Key::Run:
        // RUN is ignored while a trip is active.
        if (m_trip == 0)
            m_motor.run();
        break;
    case VDrivePanel::Key::Stop:
        // STOP on a tripped drive is the reset.
        if (m_trip != 0)
            m_trip = 0;
        else
            m_motor.stop();
        break;
    // UP and DOWN move the command by the panel's step in 0.01 Hz units, kept within limits by
    // setCommand.
    case VDrivePanel::Key::Up: setCommand(command() + p.step); break;
    case VDrivePanel::Key::Down: setCommand(command() - p.step); break;
    default: break;
    }
    // Published without a clock step, so a read that follows sees the new state.
    publish(ratings());
}

qint64 VDriveSimulation::command() const
{
    // Uses the drive's command parameter when there is one, else the drive's own value.
    return m_commandNo ? m_regs.ramOr(*m_commandNo, 0) : m_ownCommand;
}

void VDriveSimulation::setCommand(qint64 raw)
{
    if (m_commandNo) {
        m_regs.setLive(*m_commandNo, raw);
        return;
    }
    // Limits for the own command: lower 0013, upper 0012, else the maximum 0011, else 6000. An
    // upper limit below the lower is raised to it, so lower 500 with upper 300 holds the command
    // at 500.
    const qint64 low = m_regs.ramOr(0x0013, 0);
    const qint64 high = m_regs.ramOr(0x0012, m_regs.ramOr(0x0011, 6000));
    m_ownCommand = std::clamp(raw, low, std::max(low, high));
}

double VDriveSimulation::commandHz() const
{
    // The own command is in 0.01 Hz: 6000 gives 60.00 Hz.
    return m_commandNo ? m_regs.physical(*m_commandNo, 0) : double(m_ownCommand) / 100.0;
}

VDriveMotor::Ratings VDriveSimulation::ratings() const
{
    VDriveMotor::Ratings r;
    // Each rating has a fallback when its parameter is missing. Deceleration takes the
    // acceleration time, base frequency the maximum, and base voltage the rated voltage.
    r.maxHz = m_regs.physical(0x0011, 60.0);
    r.accelS = m_regs.physical(0x0009, 10.0);
    r.decelS = m_regs.physical(0x0010, r.accelS);
    r.baseHz = m_regs.physical(0x0014, r.maxHz);
    r.ratedVolt = m_regs.physical(0xFE71, 200.0);
    r.baseVolt = m_regs.physical(0x0040, r.ratedVolt);
    r.ratedAmp = m_regs.physical(0xFE70, 1.0);
    r.boostPct = m_regs.physical(0x0016, 3.0);
    return r;
}

void VDriveSimulation::advance()
{
    // Nothing is simulated before a successful load; only load sets m_clock.
    if (!m_loaded)
        return;
    const VDriveMotor::Ratings r = ratings();
    m_motor.advance(m_clock(), commandHz(), r);
    publish(r);
}

void VDriveSimulation::publish(const VDriveMotor::Ratings &r)
{
    const VDriveMotor::Outputs o = m_motor.outputs(r);
    // The drive counts as running while commanded, and also while still turning down after STOP.
    const bool running = m_motor.runCommand() || m_motor.turning();
    m_regs.setLivePhysical(0xFE00, o.hz);
    // Running without a trip gives 2 | 4096 = 4098.
    m_regs.setLive(0xFE01, (running ? kStatusRunning : 0) | (m_trip == 0 ? kStatusReady : 0));
    m_regs.setLivePhysical(0xFE02, commandHz());
    m_regs.setLivePhysical(0xFE03, o.currentPct);
    m_regs.setLivePhysical(0xFE04, o.dcVoltPct);
    m_regs.setLivePhysical(0xFE05, o.outVoltPct);
    m_regs.setLive(0xFE06, m_motor.runCommand() ? 1 : 0);
    // Reached only while commanded, turning, and neither accelerating nor decelerating.
    const bool reached = m_motor.runCommand() && m_motor.turning() && !o.accelerating && !o.decelerating;
    m_regs.setLive(0xFE07, reached ? 1 : 0);
    // Hours are stored in hundreds and truncated, so 250 hours give 2.
    m_regs.setLive(0xFE14, qint64(m_motor.hours / 100.0));
    m_regs.setLivePhysical(0xFE15, o.compensatedHz);
    m_regs.setLivePhysical(0xFE16, o.rpm);
    m_regs.setLivePhysical(0xFE18, o.torquePct);
    m_regs.setLivePhysical(0xFE20, o.torqueCurrentPct);
    m_regs.setLivePhysical(0xFE22, o.hz);
    m_regs.setLivePhysical(0xFE23, o.motorOverloadPct);
    m_regs.setLivePhysical(0xFE24, o.inverterOverloadPct);
    m_regs.setLivePhysical(0xFE25, o.brakeOverloadPct);
    // The revolution count is taken modulo 1e8 before setLive clamps it.
    m_regs.setLive(0xFE28, qint64(std::fmod(m_motor.revolutions, 1e8)));
    m_regs.setLivePhysical(0xFE29, o.inKw);
    m_regs.setLivePhysical(0xFE30, o.outKw);
    // Command as a percent of the maximum frequency, so 30 Hz of 60 gives 50. The 0.01 floor keeps
    // a zero maximum from dividing by zero.
    m_regs.setLivePhysical(0xFE35, commandHz() / std::max(r.maxHz, 0.01) * 100.0);
    m_regs.setLivePhysical(0xFE39, o.heatsinkC);
    m_regs.setLivePhysical(0xFE76, m_motor.inKwh);
    m_regs.setLivePhysical(0xFE77, m_motor.outKwh);
    // Every value above passes setLive, which clamps it to the limits and skips numbers without a
    // cell.
    m_regs.setLive(kTrip, m_trip);
    m_regs.setLive(kAlarm, m_alarm);
}

QByteArray VDriveSimulation::displayBlock() const
{
    VDrivePanel::View v;
    v.tripped = m_trip != 0;
    // A trip code with no name shows as its number.
    v.tripName = m_tripNames.value(m_trip, QString::number(m_trip));
    v.runCommand = m_motor.runCommand();
    v.turning = m_motor.turning();
    // Uses the motor as last advanced; this const method does not step the clock.
    const VDriveMotor::Outputs o = m_motor.outputs(ratings());
    v.outHz = o.hz;
    v.commandHz = commandHz();
    v.currentPct = o.currentPct;
    v.dcVoltPct = o.dcVoltPct;
    v.outVoltPct = o.outVoltPct;
    return m_panel.displayBlock(v);
}

void VDriveSimulation::setTrip(int code)
{
    // Advances first, so the motor reaches the trip moment in its old state before it coasts.
    advance();
    m_trip = code;
    // Code 0 only clears the trip and leaves the history as it is.
    if (code != 0) {
        m_motor.coast();
        // Past trips, newest first.
        for (int k = 3; k > 0; --k)
            m_regs.setLive(kHistory[k], m_regs.ramOr(kHistory[k - 1], 0));
        // The loop above runs from FE13 downwards, so each slot is copied before it is overwritten
        // and the oldest trip drops out.
        m_regs.setLive(kHistory[0], code);
    }
    publish(ratings());
}

void VDriveSimulation::setAlarm(quint16 bits)
{
    // Sets both the field and the register, so later publish calls keep writing the same bits.
    m_alarm = bits;
    m_regs.setLive(kAlarm, bits);
}

void VDriveSimulation::setLoad(int percent)
{
    // Time so far runs with the old load before the new one applies.
    advance();
    m_motor.setLoadPercent(percent);
}

void VDriveSimulation::powerCycle()
{
    // RAM returns to its EEPROM values or defaults. Then the motor coasts, the panel, trip and own
    // command start over, and advance publishes the result.
    m_regs.powerCycle();
    m_motor.coast();
    m_panel.reset();
    m_trip = 0;
    m_ownCommand = 0;
    advance();
}
