#pragma once

#include <QStringList>

// The serial ports of this machine as device paths: real UARTs, USB
// adapters (under their stable /dev/serial/by-id names when they have
// one), then the paths and glob patterns the settings add, so that
// pseudo-terminals and serial device servers can be chosen too.
namespace PortDetection {

QStringList detect(const QStringList &extraPatterns);
// Existing paths matching one pattern ("/dev/pts/*", "/tmp/vdrive"), sorted;
// a serial device server ("tcp://host:4001") as it is.
QStringList expand(const QString &pattern);

} // namespace PortDetection
