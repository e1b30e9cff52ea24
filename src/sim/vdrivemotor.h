#pragma once

#include <QtGlobal>

// A motor under load behind the virtual drive, simple enough to reason about
// in tests and lively enough for a trend chart. The output frequency ramps
// linearly toward the command: from 0 to the maximum frequency in the
// acceleration time, and back in the deceleration time. Current, voltage,
// torque and power follow the frequency and the load; the DC bus sags under
// load and rises while the motor brakes; temperature, overload factors and
// the cumulative counters follow with first-order lags and integrals.
//
// Time comes from the caller (milliseconds of any monotonic clock), so a
// test steps it and knows exactly where the ramp stands.
class VDriveMotor
{
public:
    struct Ratings
    {
        double maxHz = 60.0;     // frequency the ramp times refer to
        double accelS = 10.0;    // 0 Hz to maxHz
        double decelS = 10.0;    // maxHz to 0 Hz
        double baseHz = 60.0;    // V/f knee
        double baseVolt = 200.0; // output voltage at the knee
        double ratedVolt = 200.0;
        double ratedAmp = 3.3;
        double boostPct = 3.0;   // extra voltage at 0 Hz, % of baseVolt
    };

    struct Outputs
    {
        double hz = 0;           // output frequency
        double compensatedHz = 0;
        double rpm = 0;          // four-pole motor, less slip
        double torquePct = 0;    // of rated torque; negative while braking
        double torqueCurrentPct = 0;
        double currentPct = 0;   // of the inverter's rated current
        double outVoltPct = 0;   // of the rated voltage
        double dcVoltPct = 0;    // of the rated voltage
        double outKw = 0;
        double inKw = 0;
        double motorOverloadPct = 0;
        double inverterOverloadPct = 0;
        double brakeOverloadPct = 0;
        double heatsinkC = 0;
        bool accelerating = false;
        bool decelerating = false;
    };

    void run() { m_run = true; }
    void stop() { m_run = false; }
    // A trip: the output switches off and the motor coasts.
    void coast();
    bool runCommand() const { return m_run; }
    bool turning() const { return m_hz > 0.0; }

    void setLoadPercent(double percent) { m_loadPct = qBound(0.0, percent, 200.0); }
    double loadPercent() const { return m_loadPct; }

    // Moves the state to nowMs; the first call only notes the time.
    void advance(qint64 nowMs, double commandHz, const Ratings &r);
    Outputs outputs(const Ratings &r) const;
    double hz() const { return m_hz; }
    double targetHz() const { return m_target; }

    // Cumulative counters, seeded from the drive's registers.
    double hours = 0;
    double inKwh = 0;
    double outKwh = 0;
    double revolutions = 0;

private:
    bool m_run = false;
    bool m_started = false;
    qint64 m_lastMs = 0;
    double m_hz = 0;
    double m_target = 0;
    double m_loadPct = 50.0;
    double m_heatsinkC = 30.0;
    double m_motorOl = 0;
    double m_inverterOl = 0;
    double m_brakeOl = 0;
};
