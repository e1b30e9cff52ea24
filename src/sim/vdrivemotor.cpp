/*
 * Steps the motor model: advance turns the caller's elapsed time into a linear frequency ramp,
 * then feeds outputs() for the new frequency into first-order lags for heatsink temperature and
 * the overload figures, and into the cumulative counters. outputs() computes everything else fresh
 * from frequency, target, load and ratings without changing state, so it may be called any number
 * of times between steps.
 */
#include "sim/vdrivemotor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinRampS = 0.1;
constexpr double kMagnetizingPct = 35.0;
constexpr double kAccelTorquePct = 40.0;
constexpr double kBrakeTorquePct = -30.0;
constexpr double kSlip = 0.03;         // at rated load
constexpr double kAmbientC = 30.0;
constexpr double kIdleKw = 0.02;
constexpr double kEfficiency = 0.95;

// One step of a first-order lag, exact for any step length.
double lag(double x, double target, double dtS, double tauS)
{
    // A step as long as tau moves about 63 % of the way; the exponential form never overshoots the
    // target, however large dtS is.
    return x + (target - x) * (1.0 - std::exp(-dtS / tauS));
}

} // namespace

void VDriveMotor::coast()
{
    m_run = false;
    m_hz = 0;
    m_target = 0;
}

void VDriveMotor::advance(qint64 nowMs, double commandHz, const Ratings &r)
{
    const double maxHz = std::max(r.maxHz, 0.01);
    // The target is set on every call, even the first; without a run command it is 0, so the motor
    // ramps down.
    m_target = m_run ? std::clamp(commandHz, 0.0, maxHz) : 0.0;
    if (!m_started) {
        m_started = true;
        m_lastMs = nowMs;
        return;
    }
    // A clock that goes backwards gives dt 0, and nothing changes.
    const double dt = double(std::max<qint64>(0, nowMs - m_lastMs)) / 1000.0;
    m_lastMs = nowMs;
    if (dt <= 0)
        return;
    // The rate is maxHz per ramp time: maxHz 60 with accelS 10 gives 6 Hz/s, so a 0.5 s step from
    // 0 reaches 3 Hz. Ramp times under 0.1 s are raised to 0.1 s.
    if (m_hz < m_target)
        m_hz = std::min(m_target, m_hz + maxHz / std::max(r.accelS, kMinRampS) * dt);
    else if (m_hz > m_target)
        m_hz = std::max(m_target, m_hz - maxHz / std::max(r.decelS, kMinRampS) * dt);

    const Outputs o = outputs(r);
    // The heatsink settles at ambient + 35 °C at 100 % current, scaling with the square of the
    // current.
    m_heatsinkC = lag(m_heatsinkC, kAmbientC + 35.0 * std::pow(o.currentPct / 100.0, 2), dt, 120.0);
    // Overload targets rise 2 points per percent of current above the threshold, e.g. 120 %
    // current gives a motor target of 40 and an inverter target of 60.
    m_motorOl = lag(m_motorOl, std::clamp((o.currentPct - 100.0) * 2.0, 0.0, 100.0), dt, 30.0);
    m_inverterOl = lag(m_inverterOl, std::clamp((o.currentPct - 90.0) * 2.0, 0.0, 100.0), dt, 15.0);
    m_brakeOl = lag(m_brakeOl, o.decelerating ? 60.0 : 0.0, dt, 10.0);
    if (turning())
        hours += dt / 3600.0;
    inKwh += o.inKw * dt / 3600.0;
    outKwh += o.outKw * dt / 3600.0;
    revolutions += o.rpm / 60.0 * dt;
}

VDriveMotor::Outputs VDriveMotor::outputs(const Ratings &r) const
{
    Outputs o;
    o.hz = m_hz;
    o.accelerating = m_hz < m_target;
    o.decelerating = m_hz > m_target;
    o.heatsinkC = m_heatsinkC;
    o.motorOverloadPct = m_motorOl;
    o.inverterOverloadPct = m_inverterOl;
    o.brakeOverloadPct = m_brakeOl;
    // At rest the DC bus reads √2 × 100 ≈ 141.4 % of the rated voltage.
    o.dcVoltPct = 100.0 * std::sqrt(2.0);
    if (!turning())
        return o;
    const double load = m_loadPct / 100.0;
    o.compensatedHz = m_hz * (1.0 + kSlip * load);
    // 30 rpm per Hz less slip: 60 Hz at 50 % load gives 1800 × (1 − 0.015) = 1773 rpm.
    o.rpm = m_hz * 30.0 * (1.0 - kSlip * load);
    o.torquePct = m_loadPct + (o.accelerating ? kAccelTorquePct : 0.0) + (o.decelerating ? kBrakeTorquePct : 0.0);
    o.torqueCurrentPct = o.torquePct * 0.95;
    // The vector sum of the magnetizing and torque parts: at 50 % load, torque current 47.5 gives
    // hypot(35, 47.5) ≈ 59.0 %.
    o.currentPct = std::hypot(kMagnetizingPct, o.torqueCurrentPct);
    const double knee = std::min(1.0, m_hz / std::max(r.baseHz, 0.01));
    // Voltage blends from the boost at 0 Hz to baseVolt at the knee: with the defaults, 30 Hz
    // gives 100 + 3 = 103 V.
    const double volt = r.baseVolt * knee + r.baseVolt * r.boostPct / 100.0 * (1.0 - knee);
    o.outVoltPct = volt / std::max(r.ratedVolt, 1.0) * 100.0;
    o.dcVoltPct += (o.decelerating ? 12.0 : 0.0) - 0.04 * o.currentPct;
    // Active power from the torque-producing part of the current.
    const double amps = r.ratedAmp * o.torqueCurrentPct / 100.0;
    // Clamped at 0, since the torque goes negative while braking.
    o.outKw = std::max(0.0, std::sqrt(3.0) * volt * amps / 1000.0);
    o.inKw = o.outKw / kEfficiency + kIdleKw;
    return o;
}
