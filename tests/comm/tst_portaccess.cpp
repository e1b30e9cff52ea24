// Why a port would not open: the cause found from the device's and the
// user's facts (a table, since the tests run as root where no permission
// is ever refused), the program holding the device found in /proc, and the
// text each cause gives.
#include "base/language.h"
#include "comm/portaccess.h"
#include "comm/seriallink.h"
#include "testdata.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Both types are used as QTest data columns, which requires them to be declared as metatypes.
Q_DECLARE_METATYPE(PortAccess::Permission)
Q_DECLARE_METATYPE(PortAccess::Facts)

namespace {

// The table's group and user ids. They go only into Facts and are never checked against the
// system.
constexpr quint32 Dialout = 20;
constexpr quint32 User = 1000;

// Describes an existing device with the given mode and ownership, seen by user 1000 whose only
// group is its own. The user is not in the device's group until joined() adds it.
PortAccess::Facts device(quint32 mode, quint32 owner, quint32 group, const QString &groupName)
{
    PortAccess::Facts f;
    f.exists = true;
    f.mode = mode;
    f.owner = owner;
    f.group = group;
    f.groupName = groupName;
    f.uid = User;
    f.groups = {User};
    return f;
}

// Puts the group both in the member list and among the process's groups, the state after logging
// in again.
PortAccess::Facts joined(PortAccess::Facts f)
{
    f.groups << f.group;
    f.listedInGroup = true;
    return f;
}

// Lists the user as a member, but the process does not yet carry the group. That is a user added
// to a group who has not logged in again.
PortAccess::Facts listedOnly(PortAccess::Facts f)
{
    f.listedInGroup = true;
    return f;
}

// A pseudo-terminal held by a child process of the given name, locked as a
// program that wants it alone locks it.
class Holder
{
public:
    // A child process opens the slave and takes an exclusive flock. It reports the result over
    // ready, then waits on release until the destructor closes it.
    explicit Holder(const QByteArray &name)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        int ready[2];
        int release[2];
        // ready carries the child's one-byte result. release stays open while the Holder lives,
        // and its closing tells the child to exit.
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        const QByteArray path = m_slave.toLocal8Bit();
        // If fork fails, the parent still closes its write end of ready. The read below then gets
        // end of file at once, and locked() is false.
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls from here on: the parent may have threads.
            ::close(ready[0]);
            ::close(release[1]);
            ::prctl(PR_SET_NAME, name.constData());
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
            // The byte is '1' only when both the open and the lock succeed. LOCK_NB makes the lock
            // fail at once instead of waiting.
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
            char c;
            // Blocks until the parent closes its end of release. The read then returns, and _exit
            // drops the descriptor and its lock.
            n = ::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = '0';
        // Blocks until the child has tried the lock, so the device is already held when the test
        // opens it.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~Holder()
    {
        // Closing release first lets the child leave, so waitpid cannot hang. The master is closed
        // only after the child is gone.
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool locked() const { return m_locked; }
    QString slave() const { return m_slave; }
    qint64 pid() const { return m_pid; }

private:
    int m_master = -1;
    int m_release = -1;
    pid_t m_pid = -1;
    bool m_locked = false;
    QString m_slave;
};

} // namespace

class TestPortAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void permission_data();
    void permission();
    void busyText_data();
    void busyText();
    void deviceWithoutPermission();
    void holderFound_data();
    void holderFound();

private:
    TestTree m_tree;
    Language m_markers; // every text of ours as a short marker
};

void TestPortAccess::initTestCase()
{
    // Each text is a short code followed by its placeholders. The expected strings below therefore
    // show which message was chosen and what filled each placeholder.
    m_tree.write(QStringLiteral("lng/Markers.ini"),
                 "[General]\nMessage1=C\n[RS232C]\nDialout=D %1\nGroup=G %1 %2\nLogInAgain=L %1 %2\n"
                 "NoAccess=N %1 %2 %3\nGone=X %1\nBusy=U %1\nHeldBy=H %1 %2 %3\nModemManager=MM %1\nBrltty=B %1\n"
                 "NotOpened=O %1 %2\nNoServer=S %1 %2\n");
    QVERIFY(m_markers.loadBufferFrom(m_tree.filePath(QStringLiteral("lng/Markers.ini"))));
}

void TestPortAccess::permission_data()
{
    using P = PortAccess::Permission;
    QTest::addColumn<PortAccess::Facts>("facts");
    QTest::addColumn<P>("cause");
    QTest::addColumn<QString>("text");
    // The usual case is mode 0660, owner 0 and group dialout, seen by user 1000, who is not in
    // that group.
    const PortAccess::Facts usual = device(0660, 0, Dialout, QStringLiteral("dialout"));
    QTest::newRow("not in dialout") << usual << P::NotInGroup << "D tty";
    QTest::newRow("not in another group") << device(0660, 0, 14, QStringLiteral("uucp")) << P::NotInGroup
                                          << "G tty uucp";
    QTest::newRow("added, not logged in again") << listedOnly(usual) << P::LogInAgain << "L tty dialout";
    // Allowed means the permissions are not the cause. The text falls back to the general open
    // failure with the system's message.
    QTest::newRow("in the group") << joined(usual) << P::Allowed << "O tty Permission denied";
    QTest::newRow("group may not write") << joined(device(0640, 0, Dialout, QStringLiteral("dialout")))
                                         << P::NoAccess << "N tty rw-r----- dialout";
    QTest::newRow("owner only, user in the group") << joined(device(0600, 0, Dialout, QStringLiteral("dialout")))
                                                   << P::NoAccess << "N tty rw------- dialout";
    QTest::newRow("owner only, user not in the group") << device(0600, 0, Dialout, QStringLiteral("dialout"))
                                                       << P::NoAccess << "N tty rw------- dialout";
    QTest::newRow("own device, mode 000") << device(0000, User, User, QStringLiteral("user")) << P::NoAccess
                                          << "N tty --------- user";
    // The owner's class decides first. User 1000 owns the device and the owner bits are 0, so
    // access is refused although the joined group may read and write.
    QTest::newRow("own device, owner bits win over the group's")
        << joined(device(0060, User, Dialout, QStringLiteral("dialout"))) << P::NoAccess << "N tty ---rw---- dialout";
    QTest::newRow("everyone may") << device(0666, 0, Dialout, QStringLiteral("dialout")) << P::Allowed
                                  << "O tty Permission denied";
    PortAccess::Facts root = usual;
    root.uid = 0;
    QTest::newRow("root") << root << P::Allowed << "O tty Permission denied";
    // Default Facts stand for a device that is not there.
    QTest::newRow("gone") << PortAccess::Facts() << P::Gone << "X tty";
}

void TestPortAccess::permission()
{
    QFETCH(PortAccess::Facts, facts);
    QFETCH(PortAccess::Permission, cause);
    QFETCH(QString, text);
    QCOMPARE(PortAccess::permission(facts), cause);
    QCOMPARE(PortAccess::permissionText(m_markers, QStringLiteral("tty"), facts, QStringLiteral("Permission denied")),
             text);
}

void TestPortAccess::busyText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("nobody found") << QStringList{} << "U tty";
    // Holder ids start at 100 and rise with position, so a single minicom gets 100.
    QTest::newRow("a terminal program") << QStringList{"minicom"} << "H tty minicom 100";
    QTest::newRow("ModemManager") << QStringList{"ModemManager"} << "MM tty";
    // brltty is named even though another holder comes before it in the list.
    QTest::newRow("brltty behind another") << QStringList{"cat", "brltty"} << "B tty";
}

void TestPortAccess::busyText()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QList<PortAccess::Holder> holders;
    for (const QString &name : names)
        holders.append({100 + holders.size(), name});
    QCOMPARE(PortAccess::busyText(m_markers, QStringLiteral("tty"), holders), text);
}

void TestPortAccess::deviceWithoutPermission()
{
    if (::geteuid() == 0)
        QSKIP("root may open any file; the table above holds this case");
    m_tree.write(QStringLiteral("dev/ttyLocked"), "");
    const QString path = m_tree.filePath(QStringLiteral("dev/ttyLocked"));
    // An empty permission set means mode 000, so a user other than root cannot open the file.
    QVERIFY(QFile::setPermissions(path, {}));
    TtySerialLink link;
    QVERIFY(!link.open(path, LineSettings()));
    QCOMPARE(link.openError(), SerialLink::OpenError::Permission);
    // Only the start is compared; the text goes on with the file's group and the system's message.
    QVERIFY2(PortAccess::failureText(m_markers, path, link.openError(), link.errorString()).startsWith(
                 QStringLiteral("N %1 --------- ").arg(path)),
             qPrintable(PortAccess::failureText(m_markers, path, link.openError(), link.errorString())));
}

void TestPortAccess::holderFound_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text"); // %1 the device, %2 the holder's process id
    QTest::newRow("ModemManager") << QByteArray("ModemManager") << "MM %1";
    QTest::newRow("brltty") << QByteArray("brltty") << "B %1";
    QTest::newRow("any other") << QByteArray("picocom") << "H %1 picocom %2";
}

void TestPortAccess::holderFound()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    const Holder holder(name);
    QVERIFY(holder.locked());
    TtySerialLink link;
    // The child holds the slave locked, so this open must fail as Busy.
    QVERIFY(!link.open(holder.slave(), LineSettings()));
    QCOMPARE(link.openError(), SerialLink::OpenError::Busy);
    // holders() must find exactly the child, by its pid and by the name set with prctl.
    const QList<PortAccess::Holder> found = PortAccess::holders(holder.slave());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().pid, holder.pid());
    QCOMPARE(found.first().name, QString::fromLatin1(name));
    text.replace(QStringLiteral("%1"), holder.slave()).replace(QStringLiteral("%2"), QString::number(holder.pid()));
    QCOMPARE(PortAccess::failureText(m_markers, holder.slave(), link.openError(), link.errorString()), text);
}

QTEST_GUILESS_MAIN(TestPortAccess)
#include "tst_portaccess.moc"
