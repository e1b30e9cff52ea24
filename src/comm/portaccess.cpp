/*
 * Works out why a serial port would not open and words it for the user. factsOf() gathers this
 * process's user and groups and the device's mode, owner and group. permission() judges those
 * facts alone, following the kernel's owner, group, others order, and holders() scans /proc for
 * other processes that have the device open. failureText() picks a cause from the open error and
 * hands fresh facts or holders to permissionText() or busyText(). All strings come from the
 * language's RS232C section, with the English text as the default.
 */
#include "comm/portaccess.h"

#include "base/language.h"
#include "comm/portentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PortAccess {

namespace {

const QString kSection = QStringLiteral("RS232C");

// Looks up the key in the RS232C section; the given default is used when the language has none.
QString text(const Language &language, const char *key, const char *def)
{
    return language.text(kSection, QLatin1String(key), QString::fromUtf8(def));
}

QString goneText(const Language &language, const QString &port)
{
    return text(language, "Gone", "%1 is not there: plug the adapter in, or choose another port.").arg(port);
}

QString notOpenedText(const Language &language, const QString &port, const QString &detail)
{
    return text(language, "NotOpened", "%1 could not be opened: %2").arg(port, detail);
}

// True when the password database gives the group as the user's primary group, or lists the user
// among its members. This reads the databases as they are now, unlike the process's groups, which
// were fixed at login.
bool userListedIn(quint32 gid, quint32 uid)
{
    const passwd *user = ::getpwuid(uid);
    if (!user)
        return false;
    if (user->pw_gid == gid)
        return true;
    const group *g = ::getgrgid(gid);
    if (!g)
        return false;
    // gr_mem ends with a null pointer.
    for (char **member = g->gr_mem; member && *member; ++member)
        if (qstrcmp(*member, user->pw_name) == 0)
            return true;
    return false;
}

} // namespace

Facts factsOf(const QString &path)
{
    Facts f;
    f.uid = ::geteuid();
    f.groups << ::getegid();
    // getgroups(0, nullptr) only counts. The second call may return fewer, so the loop uses what
    // it got; on -1 the loop does not run.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        QList<gid_t> supplementary(count);
        const int got = ::getgroups(count, supplementary.data());
        for (int i = 0; i < got; ++i)
            f.groups << supplementary.at(i);
    }
    struct stat st{};
    // stat follows links, so a by-id link yields the device's own facts. When stat fails, exists
    // stays false but uid and groups are still filled.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return f;
    f.exists = true;
    // 07777 keeps the permission bits plus the setuid, setgid and sticky bits.
    f.mode = st.st_mode & 07777;
    f.owner = st.st_uid;
    f.group = st.st_gid;
    // When the group database has no entry, the number stands in as the name.
    if (const group *g = ::getgrgid(st.st_gid))
        f.groupName = QString::fromLocal8Bit(g->gr_name);
    else
        f.groupName = QString::number(st.st_gid);
    f.listedInGroup = userListedIn(st.st_gid, f.uid);
    return f;
}

Permission permission(const Facts &f)
{
    if (!f.exists)
        return Permission::Gone;
    // Both read and write are needed. For mode 0660, the group bits (0660 >> 3) & 06 give 06,
    // which passes; the others bits 0660 & 06 give 0, which fails.
    constexpr quint32 ReadWrite = 06;
    auto may = [&](int shift) { return ((f.mode >> shift) & ReadWrite) == ReadWrite; };
    // Root is always allowed.
    if (f.uid == 0)
        return Permission::Allowed;
    // The kernel takes the first class that fits: owner, then group, then others.
    if (f.owner == f.uid)
        return may(6) ? Permission::Allowed : Permission::NoAccess;
    if (f.groups.contains(f.group))
        return may(3) ? Permission::Allowed : Permission::NoAccess;
    // When the others bits already grant access, no group is needed.
    if (may(0))
        return Permission::Allowed;
    // Here the user fits no class that grants access. If the group bits would not grant it either,
    // joining the group would not help.
    if (!may(3))
        return Permission::NoAccess;
    // The group would grant access. A user the database lists in the group, whose process lacks it
    // (mode 0660, group dialout), must log in again; otherwise the user must be added.
    return f.listedInGroup ? Permission::LogInAgain : Permission::NotInGroup;
}

QString modeText(quint32 mode)
{
    QString out;
    // Walks owner, group and others in turn, so 0754 gives "rwxr-xr--"; bits above the low nine
    // are not shown.
    for (int shift = 6; shift >= 0; shift -= 3) {
        out += mode >> shift & 04 ? u'r' : u'-';
        out += mode >> shift & 02 ? u'w' : u'-';
        out += mode >> shift & 01 ? u'x' : u'-';
    }
    return out;
}

QList<Holder> holders(const QString &path)
{
    QList<Holder> out;
    // The canonical path is what the fd links in /proc point at. A path that does not resolve is
    // empty and yields no holders.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return out;
    const qint64 self = ::getpid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Entries of /proc that are not numbers are not processes; this process is left out.
        if (!number || pid == self)
            continue;
        // Processes of other users are closed to us; they are simply not found.
        const QDir fds(proc.filePath(entry + QStringLiteral("/fd")));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() != device)
                continue;
            // The process name is read from comm and trimmed of its newline; when it cannot be
            // read, the name is empty.
            QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
            const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                                                : QString();
            out.append({pid, name});
            // Each process is listed once, at its first descriptor on the device.
            break;
        }
    }
    return out;
}

QString permissionText(const Language &language, const QString &port, const Facts &facts, const QString &detail)
{
    // Allowed means the permissions do not explain the refusal, so it falls through to the general
    // text with the system's detail.
    switch (permission(facts)) {
    case Permission::NotInGroup:
        // The usual serial group gets its own wording.
        if (facts.groupName == QLatin1String("dialout"))
            return text(language, "Dialout",
                        "You may not use %1. Ask the administrator to add your user to the group \"dialout\", then "
                        "log in again.")
                .arg(port);
        return text(language, "Group",
                    "You may not use %1: it belongs to the group \"%2\". Ask the administrator to add your user to "
                    "that group, then log in again.")
            .arg(port, facts.groupName);
    case Permission::LogInAgain:
        return text(language, "LogInAgain",
                    "Your user was added to the group \"%2\" after this session began: log out and in again to use %1.")
            .arg(port, facts.groupName);
    case Permission::NoAccess:
        return text(language, "NoAccess",
                    "You may not use %1: its permissions (%2) let neither your user nor its group \"%3\" use it. Ask "
                    "the administrator.")
            .arg(port, modeText(facts.mode), facts.groupName);
    case Permission::Gone: return goneText(language, port);
    case Permission::Allowed: break;
    }
    return notOpenedText(language, port, detail);
}

QString busyText(const Language &language, const QString &port, const QList<Holder> &holders)
{
    // The known grabbers are looked for among all holders first; otherwise the first holder is
    // named.
    for (const Holder &h : holders) {
        if (h.name == QLatin1String("ModemManager"))
            return text(language, "ModemManager",
                        "%1 is held by ModemManager, which tries every new serial adapter as a modem. Stop it "
                        "(\"sudo systemctl stop ModemManager\") or have the administrator make it leave the adapter "
                        "alone.")
                .arg(port);
        if (h.name == QLatin1String("brltty"))
            return text(language, "Brltty",
                        "%1 is held by brltty, the braille display service, which takes some USB serial adapters for "
                        "braille displays. Without a braille display, remove it (\"sudo apt remove brltty\").")
                .arg(port);
    }
    if (!holders.isEmpty())
        return text(language, "HeldBy", "%1 is in use by %2 (process %3).")
            .arg(port, holders.first().name)
            .arg(holders.first().pid);
    return text(language, "Busy", "%1 is in use by another program.").arg(port);
}

QString failureText(const Language &language, const QString &port, SerialLink::OpenError error, const QString &detail)
{
    // For a network entry, every error except a settings refusal is reported as an unreachable
    // server; a refusal falls through to the general text.
    if (PortEntry::isNetwork(port) && error != SerialLink::OpenError::Settings)
        return text(language, "NoServer", "%1: no serial device server could be reached: %2").arg(port, detail);
    switch (error) {
    // The facts and holders are read at the moment the message is built.
    case SerialLink::OpenError::Permission: return permissionText(language, port, factsOf(port), detail);
    case SerialLink::OpenError::Busy: return busyText(language, port, holders(port));
    case SerialLink::OpenError::NotFound: return goneText(language, port);
    default: return notOpenedText(language, port, detail);
    }
}

} // namespace PortAccess
