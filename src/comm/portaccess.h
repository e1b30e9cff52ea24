#pragma once

#include "comm/seriallink.h"

#include <QList>
#include <QString>

class Language;

// Why a port would not open, told so that the message names the cure: the
// group to join (or to log in again for), the program that holds the
// device (ModemManager and brltty are known to grab new USB adapters), the
// device being gone, or the server that could not be reached. The causes
// are found from plain facts, so every case can be checked without the
// machine having it.
namespace PortAccess {

// The device and the program, as far as the permissions go.
struct Facts
{
    bool exists = false;
    quint32 mode = 0;  // permission bits of the device
    quint32 owner = 0; // its user id
    quint32 group = 0; // its group id
    QString groupName;
    quint32 uid = 0;            // the program's effective user
    QList<quint32> groups;      // the program's groups, effective and supplementary
    bool listedInGroup = false; // the group database counts the user in the device's group
};

// The facts of a path (links followed) and of this process.
Facts factsOf(const QString &path);

enum class Permission {
    Allowed,    // the permissions do not explain a refusal
    NotInGroup, // the device's group may use it; the user is not in it
    LogInAgain, // the user was added to the group after this session began
    NoAccess,   // the permissions let neither the user nor the device's group in
    Gone,       // there is no device
};
Permission permission(const Facts &facts);
// "rw-rw----" for 0660.
QString modeText(quint32 mode);

struct Holder
{
    qint64 pid = 0;
    QString name; // as the process table names it ("ModemManager")
};
// Other processes that have the device open, this one left out.
QList<Holder> holders(const QString &path);

// The user's text for each cause; the facts and holders are passed in.
QString permissionText(const Language &language, const QString &port, const Facts &facts, const QString &detail);
QString busyText(const Language &language, const QString &port, const QList<Holder> &holders);
// Why the port would not open, in the user's language, the facts read now.
QString failureText(const Language &language, const QString &port, SerialLink::OpenError error, const QString &detail);

} // namespace PortAccess
