#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the About window tells of the installation and the machine.
namespace SystemInfo {

// Percent of physical memory in use, from a /proc/meminfo text (MemTotal
// and MemAvailable); nullopt when the text does not say.
std::optional<int> memoryLoad(const QByteArray &meminfo);
// The same for this machine.
std::optional<int> memoryLoad();
// The inverter data folders ("QRA1(V030)") below the data folder, sorted.
QStringList dataFolders(const QString &dataFolder);

} // namespace SystemInfo
