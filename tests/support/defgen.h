#pragma once

#include <QByteArray>
#include <QString>

// Generates a definition file of many parameters, as a large drive would
// have: mixed widths, signed limits, referenced limits and defaults, quoted
// names, every display pattern. Deterministic for a given count.
QByteArray generateDefinitionFile(int count);
// A capacity file for the generated definitions.
QByteArray generateCapacityFile(int count);
// A whole data folder "<dir>/QRG1(V100)" with Info.ini, QRG1(Eng).inv and
// QRG1-2037.cap for count parameters; returns the folder path.
QString writeGeneratedType(const QString &dataFolder, int count);
