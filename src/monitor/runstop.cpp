/*
 * Decides whether run and stop may be offered, and builds the writes that carry a command: FA10
 * set to 1, the command word to FA11, then FA10 back to 0.
 */
#include "monitor/runstop.h"

namespace Monitoring {

namespace {
const QString FA10 = QStringLiteral("FA10");
const QString FA11 = QStringLiteral("FA11");
} // namespace

bool runStopAllowed(const RunStopInputs &in)
{
    return in.optionChecked && !in.continuous && (!in.option2 || in.maintenance) && in.hasFA10 && in.hasFA11;
}

qint64 commandWord(int periodMs, DriveCommand command)
{
    // Example: a 1000 ms period gives code 250, so Run's word is 250 * 256 + 1 = 64001.
    const qint64 code = qBound(0, periodMs / 4, 0xFF);
    return code * 256 + int(command);
}

QList<DriveWrite> idleCommandWrites(int avgReadMs, DriveCommand command)
{
    return {{FA11, 0}, {FA10, 1}, {FA11, commandWord(avgReadMs, command)}, {FA10, 0}};
}

DriveWrite requestWrite()
{
    return {FA11, 0};
}

QList<DriveWrite> pendingCommandWrites(float intervalMs, DriveCommand command)
{
    return {{FA10, 1}, {FA11, commandWord(int(intervalMs), command)}, {FA10, 0}};
}

} // namespace Monitoring
