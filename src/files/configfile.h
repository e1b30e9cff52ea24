#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ParameterStore;

// The XML configuration file (.cfg) of the maker's configuration tool: the
// drive's identification and the values of the communication numbers
// 0000-0999, A000-A999 and C000-C999 in hexadecimal, ten blocks of a hundred
// numbers per group, closed by a CRC-16 line.
//
//   <Device DeviceSlot="0" DeviceID="MVN-QRC5">
//   <DeviceCompatibilityData>
//   FB070021FB05FFFFFB720000FE08006E      type, form, FB72, CPU version
//   ...
//   <CfgFile DataSize="16" CfgFileID="0.0.1.1">
//   <Data>
//   a0010005a0020100</Data>             number + four hex digits, per entry
//   </CfgFile>
//   ...
//   <!--ChecksumData::1A2B-->
namespace ConfigFile {

struct Identity
{
    int typeCode = 0;
    int formCode = 0;
    qint64 fb72 = 0;
    int cpuNumber = 0;
    QString deviceId = QStringLiteral("-");
};

// CRC-16/MCRF4XX: reflected 0x1021, initial 0xFFFF, no final XOR.
quint16 crc16(QByteArrayView data);

// The file's bytes. An entry has room for four hex digits, so values that are
// negative or above 0xFFFF are left out; leftOut lists each as "0005 (65536)".
QByteArray toBytes(const ParameterStore &store, const Identity &id, QStringList *leftOut = nullptr);

struct Entry
{
    QString number; // upper case, as the store names it ("A001")
    qint64 value = 0;
};

// What the reader takes from a file.
struct Contents
{
    bool hasData = false;     // a "<Data>" line was found
    QList<Entry> entries;
    bool bad0998 = false;     // the special-setup marks are not 1 and 2
    bool bad0999 = false;
    qint64 identValue = 1;    // entry 0099, or 1 without one
    int typeCode = -1;        // -1 where the identification text has no number
    int formCode = -1;
    int cpuNumber = -1;
};

Contents parse(const QStringList &lines);

} // namespace ConfigFile
