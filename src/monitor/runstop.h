#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Running and stopping the inverter from the monitor: a command word to
// FA11 bracketed by FA10, as the drive's panel keys are pressed from the line.
namespace Monitoring {

enum class DriveCommand { Run = 1, Stop = 2 };

struct RunStopInputs
{
    bool optionChecked = false;   // "Inverter RUN/STOP contorl"
    bool continuous = false;      // continuous recording forbids it
    bool option2 = false;         // the information file's "Option2" ...
    bool maintenance = false;     // ... then only in a maintenance level
    bool hasFA10 = false;
    bool hasFA11 = false;
};
// Whether the run and stop commands may be offered at all.
bool runStopAllowed(const RunStopInputs &in);

struct DriveWrite
{
    QString comNo;
    qint64 value;
    bool operator==(const DriveWrite &) const = default;
};

// The command word: the cycle code (a quarter of the period in ms) in the
// high byte, the command in the low one; a code beyond 16 bits is clamped.
qint64 commandWord(int periodMs, DriveCommand command);
// Outside a run, the whole sequence at once.
QList<DriveWrite> idleCommandWrites(int avgReadMs, DriveCommand command);
// Inside a run: FA11 is cleared at the click, the rest follows the next sample.
DriveWrite requestWrite();
QList<DriveWrite> pendingCommandWrites(float intervalMs, DriveCommand command);

} // namespace Monitoring
