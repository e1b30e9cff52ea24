/*
 * Tests FileTypeRegistration against the real freedesktop tools inside a temporary tree that
 * XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_DATA_DIRS point at, so no folder outside it is written.
 * init() skips the case when any needed tool is absent, then creates the tree and sets the
 * environment; cleanup() deletes it. Helpers install foreign MIME packages and desktop entries,
 * snapshot every folder byte by byte and ask xdg-mime for a probe file's type. Each test compares
 * those snapshots and answers before and after apply(); fault cases swap one tool for a missing
 * path, false or a sleeping script, or make folders unwritable, and expect the folders to be
 * unchanged afterwards.
 */
#include "base/filetyperegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using Result = FileTypeRegistration::Result;

// QTest calls this overload to print a Result when a QCOMPARE fails; qstrdup gives it a heap copy,
// which QTest releases with delete[].
char *toString(Result result)
{
    return qstrdup(qPrintable(FileTypeRegistration::resultText(result)));
}

namespace {

// A type other than ours, used wherever a foreign package or program claims ".dxk".
const QString kOtherType = QStringLiteral("application/x-other-dxk");

QString tool(const QString &name)
{
    // Empty when the program is not on PATH; init() skips the case on an empty result.
    return QStandardPaths::findExecutable(name);
}

// Debian's own interpreter, the one python3-gi is installed for.
QString debianPython()
{
    // Only /usr/bin is searched, so a python3 found earlier on PATH is never used.
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first; mkpath's own result is ignored, and a failure to
    // create them shows up as open() failing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure, so a true result means every byte is on disk.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so comparisons treat it like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The trimmed standard output of a tool, or a text saying how it failed.
QString toolOutput(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most 60 seconds; a timeout, a crash or a nonzero exit code all count as failure,
    // and the returned text then carries stderr instead of the output.
    const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (ok)
        *ok = done;
    if (!done)
        return QStringLiteral("(%1 failed: %2)").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool runTool(const QString &program, const QStringList &arguments)
{
    bool ok = false;
    toolOutput(program, arguments, &ok);
    return ok;
}

QByteArray mimePackage(const QString &type, const QString &body)
{
    // A minimal shared-mime-info package with one type; body fills the mime-type element, for
    // example a glob or a glob-deleteall.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">%2</mime-type>\n</mime-info>\n")
        .arg(type, body)
        .toUtf8();
}

QByteArray desktopFor(const QString &type)
{
    // A desktop entry for a program that does nothing, declared as handling the given type.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=%1;\n")
        .arg(type)
        .toUtf8();
}

// Every folder and file below a folder, with the bytes of the files.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    // Hidden and system entries are included, so generated caches such as mimeinfo.cache are
    // compared too.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder, and folders are stored as the "<folder>" marker, so an
        // empty folder created or removed changes the snapshot.
        entries.insert(QDir(folder).relativeFilePath(path),
                       it.fileInfo().isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return entries;
}

// A folder tree nobody can write into. Permission bits do not stop a
// privileged user, so such a user gets the immutable attribute as well.
class ReadOnlyTree
{
public:
    // Collects the root and every folder below it, leaves them read and execute only for owner and
    // group, then probes the root; if it can still be written to, every folder also gets the
    // immutable attribute.
    explicit ReadOnlyTree(const QString &root)
    {
        m_folders << root;
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            m_folders << it.next();
        for (const QString &folder : std::as_const(m_folders))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // True only when the permission bits alone failed to stop a write.
        m_immutable = writable(root);
        if (m_immutable)
            for (const QString &folder : std::as_const(m_folders))
                setImmutable(folder, true);
    }
    ~ReadOnlyTree()
    {
        // The immutable flag is cleared before the mode is restored, because the mode of an
        // immutable folder cannot be changed; owner write comes back so QTemporaryDir can delete
        // the tree.
        for (const QString &folder : std::as_const(m_folders)) {
            if (m_immutable)
                setImmutable(folder, false);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // True when no folder in the tree accepts the probe file; the tests skip when it is false.
    bool holds() const { return std::none_of(m_folders.cbegin(), m_folders.cend(), writable); }

private:
    static bool writable(const QString &folder)
    {
        // Creating and then removing a ".probe" file is the test for whether the folder takes
        // writes.
        QFile probe(folder + QStringLiteral("/.probe"));
        const bool opened = probe.open(QIODevice::WriteOnly);
        if (opened)
            probe.remove();
        return opened;
    }
    static bool setImmutable(const QString &folder, bool on)
    {
        // Opens the folder itself, read-only, to reach its inode flags.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        // Reads the current flags, sets or clears only FS_IMMUTABLE_FL and writes them back; any
        // failing step gives false, which the constructor and destructor ignore, and the
        // descriptor is closed either way.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QStringList m_folders;
    bool m_immutable = false;
};

} // namespace

class TestFileTypeRegistration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void registersTheType();
    void desktopEntryStartsTheProgram_data();
    void desktopEntryStartsTheProgram();
    void checkingTwiceChangesNothing();
    void existingAssociationIsKept_data();
    void existingAssociationIsKept();
    void uncheckingRemovesOwnParts_data();
    void uncheckingRemovesOwnParts();
    void uncheckingWithoutOwnPartsChangesNothing_data();
    void uncheckingWithoutOwnPartsChangesNothing();
    void uncheckingKeepsForeignParts_data();
    void uncheckingKeepsForeignParts();
    void failedRegistrationLeavesNothing_data();
    void failedRegistrationLeavesNothing();
    void failedRemovalKeepsRegistration_data();
    void failedRemovalKeepsRegistration();

private:
    // The tree holds home/data and home/config for the user's XDG folders and system for an extra
    // system data folder.
    QString dataHome() const { return m_root->filePath(QStringLiteral("home/data")); }
    QString configHome() const { return m_root->filePath(QStringLiteral("home/config")); }
    QString systemData() const { return m_root->filePath(QStringLiteral("system")); }
    QString packagePath() const
    {
        return dataHome() + QStringLiteral("/mime/packages/") + FileTypeRegistration::packageFileName();
    }
    QString desktopPath() const
    {
        return dataHome() + QStringLiteral("/applications/") + FileTypeRegistration::desktopFileName();
    }
    QString mimeAppsPath() const { return configHome() + QStringLiteral("/mimeapps.list"); }
    // The test binary's own path stands as the program registered for the type.
    QString program() const { return QCoreApplication::applicationFilePath(); }
    // The user's and the system's folders, without the probe files.
    QMap<QString, QByteArray> folders() const
    {
        QMap<QString, QByteArray> entries = tree(m_root->path());
        // Drops every entry whose path starts with "probe", that is the probe folder and the files
        // fileType() creates in it, so probing never changes a snapshot.
        for (auto it = entries.begin(); it != entries.end();)
            it = it.key().startsWith(QLatin1String("probe")) ? entries.erase(it) : std::next(it);
        return entries;
    }

    bool pointFoldersAt(const QString &data, const QString &config);
    bool installPackage(const QString &dataFolder, const QString &name, const QByteArray &xml);
    bool installDesktop(const QString &dataFolder, const QString &name, const QByteArray &entry);
    bool installOtherProgram();
    bool makeDefault(const QString &desktopId, const QString &type);
    QString fileType(const QString &name);
    FileTypeRegistration::Tools toolsWith(const QString &fault);
    QString defaultApp() const
    {
        // xdg-mime prints nothing when no default exists, so the trimmed result is empty then.
        return toolOutput(tool(QStringLiteral("xdg-mime")),
                          {QStringLiteral("query"), QStringLiteral("default"), FileTypeRegistration::mimeType()});
    }

    std::unique_ptr<QTemporaryDir> m_root;
};

// Every case sees its own empty desktop folders in front of the system's
// MIME database, and the generic desktop, so xdg-mime answers from the
// shared MIME database through "mimetype".
void TestFileTypeRegistration::init()
{
    const QStringList needed = {QStringLiteral("xdg-mime"), QStringLiteral("update-mime-database"),
                                QStringLiteral("update-desktop-database"), QStringLiteral("desktop-file-validate"),
                                QStringLiteral("mimetype")};
    for (const QString &name : needed)
        if (tool(name).isEmpty())
            QSKIP(qPrintable(name + QStringLiteral(" is not installed (scripts/install-deps installs it)")));
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(pointFoldersAt(dataHome(), configHome()));
    // systemData comes first in XDG_DATA_DIRS, so packages installed there take precedence over
    // the real system folders that follow.
    qputenv("XDG_DATA_DIRS", (systemData() + QStringLiteral(":/usr/local/share:/usr/share")).toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
}

void TestFileTypeRegistration::cleanup()
{
    // Deleting the QTemporaryDir removes the whole tree; a test's ReadOnlyTree is local to that
    // test and has already restored write access by then.
    m_root.reset();
}

bool TestFileTypeRegistration::pointFoldersAt(const QString &data, const QString &config)
{
    // Only the variables change; the folders are created later by whatever writes into them.
    return qputenv("XDG_DATA_HOME", data.toUtf8()) && qputenv("XDG_CONFIG_HOME", config.toUtf8());
}

bool TestFileTypeRegistration::installPackage(const QString &dataFolder, const QString &name, const QByteArray &xml)
{
    // After writing the package, update-mime-database rebuilds the database under <folder>/mime so
    // xdg-mime answers from it.
    return writeFile(dataFolder + QStringLiteral("/mime/packages/") + name, xml)
        && runTool(tool(QStringLiteral("update-mime-database")), {dataFolder + QStringLiteral("/mime")});
}

bool TestFileTypeRegistration::installDesktop(const QString &dataFolder, const QString &name, const QByteArray &entry)
{
    const QString folder = dataFolder + QStringLiteral("/applications");
    // update-desktop-database regenerates mimeinfo.cache in that applications folder.
    return writeFile(folder + QLatin1Char('/') + name, entry)
        && runTool(tool(QStringLiteral("update-desktop-database")), {folder});
}

// Another program that registered its own type in the same folders.
bool TestFileTypeRegistration::installOtherProgram()
{
    const QString other = QStringLiteral("application/x-other");
    // Besides its own default, the other program's mimeapps.list has an added association for
    // text/plain and an empty Removed Associations section, so a removal must keep sections that
    // are not ours.
    return installPackage(dataHome(), QStringLiteral("other.xml"),
                          mimePackage(other, QStringLiteral("<glob pattern=\"*.oth\"/>")))
        && installDesktop(dataHome(), QStringLiteral("other.desktop"), desktopFor(other))
        && writeFile(mimeAppsPath(), "[Added Associations]\ntext/plain=other.desktop;\n\n"
                                     "[Default Applications]\napplication/x-other=other.desktop\n\n"
                                     "[Removed Associations]\n");
}

bool TestFileTypeRegistration::makeDefault(const QString &desktopId, const QString &type)
{
    // xdg-mime writes the default into mimeapps.list under XDG_CONFIG_HOME.
    return runTool(tool(QStringLiteral("xdg-mime")), {QStringLiteral("default"), desktopId, type});
}

// The tools, with the one a fault "<tool> missing|fails|hangs" names
// replaced: by a path to nothing, by false, or by a program that sleeps.
FileTypeRegistration::Tools TestFileTypeRegistration::toolsWith(const QString &fault)
{
    FileTypeRegistration::Tools tools = FileTypeRegistration::Tools::fromPath();
    // The fault text splits at its first space, so "xdg-mime hangs" gives the name "xdg-mime" and
    // the mode "hangs".
    const QString name = fault.section(QLatin1Char(' '), 0, 0);
    const QString how = fault.section(QLatin1Char(' '), 1);
    QString *broken = name == QLatin1String("xdg-mime")       ? &tools.xdgMime
        : name == QLatin1String("update-mime-database")        ? &tools.updateMimeDatabase
        : name == QLatin1String("update-desktop-database")     ? &tools.updateDesktopDatabase
                                                               : nullptr;
    // Faults that name no tool, such as "data read-only", keep every tool as found on PATH.
    if (!broken)
        return tools;
    if (how == QLatin1String("missing")) {
        *broken = m_root->filePath(QStringLiteral("nowhere/") + name);
    } else if (how == QLatin1String("fails")) {
        *broken = tool(QStringLiteral("false"));
    } else {
        *broken = m_root->filePath(QStringLiteral("hang"));
        // The script sleeps for 600 seconds; if it cannot be written, the path is cleared so that
        // tool is left empty.
        if (!writeFile(*broken, "#!/bin/sh\nexec sleep 600\n"))
            broken->clear();
        QFile::setPermissions(*broken, QFile::ReadOwner | QFile::ExeOwner);
    }
    return tools;
}

// What xdg-mime reports for a file of that name.
QString TestFileTypeRegistration::fileType(const QString &name)
{
    const QString path = m_root->filePath(QStringLiteral("probe/") + name);
    // The probe file is created once with fixed content and reused on later calls; it lives under
    // probe/, which folders() leaves out.
    if (!QFileInfo::exists(path) && !writeFile(path, "P01 50.00\n"))
        return QString();
    return toolOutput(tool(QStringLiteral("xdg-mime")), {QStringLiteral("query"), QStringLiteral("filetype"), path});
}

void TestFileTypeRegistration::registersTheType()
{
    const QString type = FileTypeRegistration::mimeType();
    // Before registration the probe must not already have our type, so the later match is the
    // registration's doing.
    QVERIFY(fileType(QStringLiteral("x.dxk")) != type);
    QCOMPARE(FileTypeRegistration().apply(true, program()), Result::Registered);

    QCOMPARE(fileType(QStringLiteral("x.dxk")), type);
    // The upper-case name must map to our type as well.
    QCOMPARE(fileType(QStringLiteral("X.DXK")), type);
    const QString probe = m_root->filePath(QStringLiteral("probe/x.dxk"));
    const QStringList describe = {QStringLiteral("--brief"), QStringLiteral("--describe"), probe};
    // mimetype --describe prints the type's comment from the installed package.
    QCOMPARE(toolOutput(tool(QStringLiteral("mimetype")), describe), QStringLiteral("KELVRIN Parameter data"));
    QCOMPARE(defaultApp(), FileTypeRegistration::desktopFileName());
    const QByteArray entry = (type + QLatin1Char('=') + FileTypeRegistration::desktopFileName()).toUtf8();
    // mimeapps.list must carry the default line for our type, and mimeinfo.cache the same pair
    // ending in ";".
    QVERIFY(readFile(mimeAppsPath()).contains(entry + '\n'));
    QVERIFY(readFile(dataHome() + QStringLiteral("/applications/mimeinfo.cache")).contains(entry + ";\n"));
    // NoDisplay=true keeps the entry out of application menus.
    QVERIFY(readFile(desktopPath()).contains("\nNoDisplay=true\n"));
}

// Program paths with every character the desktop-entry quoting escapes or
// must carry through; GLib launches the entry and the program reports its arguments.
void TestFileTypeRegistration::desktopEntryStartsTheProgram_data()
{
    // name is a program path below opt/; launch says whether GLib launching is tried after the
    // validator.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("launch");
    QTest::newRow("plain") << QStringLiteral("DXK740R") << true;
    QTest::newRow("spaces") << QStringLiteral("My Tools/DXK 740R") << true;
    QTest::newRow("dollar") << QStringLiteral("$HOME/dxk") << true;
    QTest::newRow("double quote") << QStringLiteral("say \"dxk\"") << true;
    QTest::newRow("single quote") << QStringLiteral("it's dxk") << true;
    QTest::newRow("backslash") << QStringLiteral("back\\slash") << true;
    QTest::newRow("backtick") << QStringLiteral("tick`id`") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("ツール/DXK740R") << true;
    // GLib looks the program up before it turns "%%" back into "%", so only
    // the validator can judge this one.
    QTest::newRow("percent") << QStringLiteral("100%f") << false;
}

void TestFileTypeRegistration::desktopEntryStartsTheProgram()
{
    QFETCH(QString, name);
    QFETCH(bool, launch);
    const QString programPath = m_root->filePath(QStringLiteral("opt/") + name);
    // The script writes its own path and each argument on a line of their own into DXK_LAUNCH_LOG,
    // so the log shows exactly which program ran with which file.
    QVERIFY(writeFile(programPath, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$DXK_LAUNCH_LOG\"\n"));
    QVERIFY(QFile::setPermissions(programPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(FileTypeRegistration().apply(true, programPath), Result::Registered);
    // The validator prints nothing for a valid entry; any warning or error makes the output
    // non-empty and fails the comparison.
    QCOMPARE(toolOutput(tool(QStringLiteral("desktop-file-validate")), {desktopPath()}), QString());
    if (!launch)
        return;

    if (debianPython().isEmpty())
        QSKIP("/usr/bin/python3 is not installed");
    const QString log = m_root->filePath(QStringLiteral("launch.log"));
    const QString file = m_root->filePath(QStringLiteral("probe/x.dxk"));
    qputenv("DXK_LAUNCH_LOG", log.toUtf8());
    // The Python program launches the entry through Gio.DesktopAppInfo with the probe file's URI,
    // requires exactly one spawned process, waits for it and exits with that process's exit code.
    const QString launcher = QStringLiteral(R"(
import os, sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
app = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
pids = []
app.launch_uris_as_manager([Gio.File.new_for_path(sys.argv[2]).get_uri()], None, GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                           pid_callback=lambda info, pid: pids.append(pid))
if len(pids) != 1:
    sys.exit("launched %d processes" % len(pids))
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pids[0], 0)[1]))
)");
    QProcess python;
    python.start(debianPython(), {QStringLiteral("-c"), launcher, desktopPath(), file});
    QVERIFY(python.waitForFinished(60000));
    const QByteArray errors = python.readAllStandardError();
    // A missing gi module skips the case instead of failing it.
    if (errors.contains("No module named 'gi'"))
        QSKIP("python3-gi is not installed (scripts/install-deps installs it)");
    QVERIFY2(python.exitCode() == 0, errors.constData());
    // Exactly two lines must arrive: the program path with its special characters intact, then the
    // file path.
    QCOMPARE(QString::fromUtf8(readFile(log)), programPath + QLatin1Char('\n') + file + QLatin1Char('\n'));
}

void TestFileTypeRegistration::checkingTwiceChangesNothing()
{
    FileTypeRegistration registration;
    QCOMPARE(registration.apply(true, program()), Result::Registered);
    const auto registered = folders();
    // The second apply with the same program must see its own registration and write nothing,
    // which the byte-for-byte snapshot comparison checks.
    QCOMPARE(registration.apply(true, program()), Result::AlreadyAssociated);
    QCOMPARE(folders(), registered);
    QCOMPARE(fileType(QStringLiteral("x.dxk")), FileTypeRegistration::mimeType());
}

// Another type claims ".dxk", or another program opens our type: checking
// leaves every folder as it was and the probe keeps its type.
void TestFileTypeRegistration::existingAssociationIsKept_data()
{
    QTest::addColumn<bool>("inUserFolder");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("globs");
    QTest::addColumn<QString>("userOverride"); // a user package for the same type
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("probeType");
    const QString own = FileTypeRegistration::mimeType();
    const QString dxk = QStringLiteral("<glob pattern=\"*.dxk\"/>");
    // Rows vary where the foreign package lives and how its globs reach ".dxk", including a
    // case-sensitive upper-case glob and a wildcard that also matches it.
    QTest::newRow("other type, system folder") << false << kOtherType << dxk << QString() << "x.dxk" << kOtherType;
    QTest::newRow("other type, user folder") << true << kOtherType << dxk << QString() << "x.dxk" << kOtherType;
    QTest::newRow("other type, upper case only")
        << false << kOtherType << QStringLiteral("<glob pattern=\"*.DXK\" case-sensitive=\"true\"/>") << QString()
        << "X.DXK" << kOtherType;
    QTest::newRow("other type, wider glob")
        << false << kOtherType << QStringLiteral("<glob pattern=\"*.dx?\"/>") << QString() << "x.dxk" << kOtherType;
    // Desktops still give ".dxk" to the other type, so this clears nothing.
    QTest::newRow("other type, globs cleared by a user override")
        << false << kOtherType << dxk << QStringLiteral("<glob-deleteall/><glob pattern=\"*.oth\"/>") << "x.dxk"
        << kOtherType;
    // No package is installed here; only another program's desktop entry claims our type, and the
    // probe then reads as text/plain.
    QTest::newRow("our type opens with another program")
        << true << own << QString() << QString() << "x.dxk" << "text/plain";
}

void TestFileTypeRegistration::existingAssociationIsKept()
{
    QFETCH(bool, inUserFolder);
    QFETCH(QString, type);
    QFETCH(QString, globs);
    QFETCH(QString, userOverride);
    QFETCH(QString, probe);
    QFETCH(QString, probeType);
    // Package and desktop entry go to the user's folder or to the system folder placed before the
    // real ones.
    const QString folder = inUserFolder ? dataHome() : systemData();
    if (!globs.isEmpty())
        QVERIFY(installPackage(folder, QStringLiteral("other.xml"), mimePackage(type, globs)));
    if (!userOverride.isEmpty())
        QVERIFY(installPackage(dataHome(), QStringLiteral("Override.xml"), mimePackage(type, userOverride)));
    QVERIFY(installDesktop(folder, QStringLiteral("other.desktop"), desktopFor(type)));
    const auto before = folders();
    // Confirms the foreign setup really decides the probe's type before apply runs.
    QCOMPARE(fileType(probe), probeType);

    // apply must report the existing association and change no folder at all.
    QCOMPARE(FileTypeRegistration().apply(true, program()), Result::AlreadyAssociated);
    QCOMPARE(fileType(probe), probeType);
    QCOMPARE(folders(), before);
}

// Checking then unchecking: our three parts go, the type of a ".dxk" file
// is what it was; another program's files come back byte for byte.
void TestFileTypeRegistration::uncheckingRemovesOwnParts_data()
{
    QTest::addColumn<bool>("otherProgram");
    QTest::newRow("fresh folders") << false;
    QTest::newRow("another program registered") << true;
}

void TestFileTypeRegistration::uncheckingRemovesOwnParts()
{
    QFETCH(bool, otherProgram);
    if (otherProgram)
        QVERIFY(installOtherProgram());
    const auto before = folders();
    const QString typeBefore = fileType(QStringLiteral("x.dxk"));
    FileTypeRegistration registration;
    QCOMPARE(registration.apply(true, program()), Result::Registered);
    QCOMPARE(registration.apply(false, program()), Result::Unregistered);

    // After removal neither our package nor our desktop entry exists, mimeapps.list no longer
    // mentions our type and xdg-mime knows no default for it.
    QVERIFY(!QFileInfo::exists(packagePath()));
    QVERIFY(!QFileInfo::exists(desktopPath()));
    QVERIFY(!readFile(mimeAppsPath()).contains(FileTypeRegistration::mimeType().toUtf8()));
    QCOMPARE(defaultApp(), QString());
    QCOMPARE(fileType(QStringLiteral("x.dxk")), typeBefore);
    // The whole-tree comparison is made only in the row where another program registered first.
    if (otherProgram)
        QCOMPARE(folders(), before);
    // A second uncheck finds nothing of ours, and checking again registers afresh, so nothing left
    // behind makes apply think the type is already associated.
    QCOMPARE(registration.apply(false, program()), Result::NotAssociated);
    QCOMPARE(registration.apply(true, program()), Result::Registered);
}

// A foreign association holds none of our parts, so unchecking leaves it,
// where a Windows build deletes the ".dxk" key whoever wrote it.
void TestFileTypeRegistration::uncheckingWithoutOwnPartsChangesNothing_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::newRow("nothing registered") << false;
    QTest::newRow("another type has .dxk") << true;
}

void TestFileTypeRegistration::uncheckingWithoutOwnPartsChangesNothing()
{
    QFETCH(bool, foreign);
    if (foreign) {
        // The foreign type gets ".dxk", a desktop entry and a default program, all in the user's
        // folders.
        QVERIFY(installPackage(dataHome(), QStringLiteral("other.xml"),
                               mimePackage(kOtherType, QStringLiteral("<glob pattern=\"*.dxk\"/>"))));
        QVERIFY(installDesktop(dataHome(), QStringLiteral("other.desktop"), desktopFor(kOtherType)));
        QVERIFY(makeDefault(QStringLiteral("other.desktop"), kOtherType));
    }
    const QString typeBefore = fileType(QStringLiteral("x.dxk"));
    const auto before = folders();
    // With none of our parts present, unchecking reports NotAssociated and must leave every byte
    // as it was.
    QCOMPARE(FileTypeRegistration().apply(false, program()), Result::NotAssociated);
    QCOMPARE(folders(), before);
    QCOMPARE(fileType(QStringLiteral("x.dxk")), typeBefore);
}

// Something foreign arrives after our registration: unchecking removes
// our parts and nothing of the other one.
void TestFileTypeRegistration::uncheckingKeepsForeignParts_data()
{
    QTest::addColumn<bool>("foreignGlob");
    QTest::addColumn<QString>("probeType");
    QTest::addColumn<QString>("defaultAfter");
    QTest::newRow("another type takes .dxk") << true << kOtherType << QString();
    QTest::newRow("user picked another program for our type")
        << false << QStringLiteral("text/plain") << QStringLiteral("other.desktop");
}

void TestFileTypeRegistration::uncheckingKeepsForeignParts()
{
    QFETCH(bool, foreignGlob);
    QFETCH(QString, probeType);
    QFETCH(QString, defaultAfter);
    FileTypeRegistration registration;
    QCOMPARE(registration.apply(true, program()), Result::Registered);
    // The foreign part arrives after our registration: either a system package claiming ".dxk", or
    // another program made the default for our own type.
    if (foreignGlob) {
        QVERIFY(installPackage(systemData(), QStringLiteral("other.xml"),
                               mimePackage(kOtherType, QStringLiteral("<glob pattern=\"*.dxk\"/>"))));
    } else {
        QVERIFY(installDesktop(dataHome(), QStringLiteral("other.desktop"),
                               desktopFor(FileTypeRegistration::mimeType())));
        QVERIFY(makeDefault(QStringLiteral("other.desktop"), FileTypeRegistration::mimeType()));
    }
    // Snapshots of the system folder and of the other desktop entry, to be compared once our parts
    // are removed.
    const auto system = tree(systemData());
    const QByteArray otherDesktop = readFile(dataHome() + QStringLiteral("/applications/other.desktop"));

    QCOMPARE(registration.apply(false, program()), Result::Unregistered);
    QVERIFY(!QFileInfo::exists(packagePath()));
    QVERIFY(!QFileInfo::exists(desktopPath()));
    QCOMPARE(fileType(QStringLiteral("x.dxk")), probeType);
    // In the other-program row the user's choice outlives the removal, so the default stays
    // other.desktop; in the other row no default remains.
    QCOMPARE(defaultApp(), defaultAfter);
    QCOMPARE(tree(systemData()), system);
    QCOMPARE(readFile(dataHome() + QStringLiteral("/applications/other.desktop")), otherDesktop);
}

// Each fault stops registration part-way or before it starts; afterwards
// the folders hold exactly what they held before, and the fault is logged.
void TestFileTypeRegistration::failedRegistrationLeavesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("otherProgram");
    QTest::addColumn<Result>("result");
    const QStringList tools = {QStringLiteral("xdg-mime"), QStringLiteral("update-mime-database"),
                               QStringLiteral("update-desktop-database")};
    // Each tool gets a missing row, expected as ToolMissing, and a failing row with and without
    // another program registered, expected as Failed.
    for (const QString &name : tools) {
        QTest::addRow("%s missing", qPrintable(name))
            << name + QStringLiteral(" missing") << false << Result::ToolMissing;
        for (const bool other : {false, true})
            QTest::addRow("%s fails%s", qPrintable(name), other ? ", another program registered" : "")
                << name + QStringLiteral(" fails") << other << Result::Failed;
    }
    // The hanging tool has to end in Failed once apply's timeout runs out.
    QTest::newRow("xdg-mime hangs") << "xdg-mime hangs" << false << Result::Failed;
    for (const bool other : {false, true}) {
        const char *suffix = other ? ", another program registered" : "";
        // Folder faults: a data folder nobody can write into, or a data or config folder that sits
        // below a plain file and so can never be created.
        QTest::addRow("data folder read-only%s", suffix) << "data read-only" << other << Result::Failed;
        QTest::addRow("data folder below a file%s", suffix) << "data below a file" << other << Result::Failed;
        QTest::addRow("config folder below a file%s", suffix) << "config below a file" << other << Result::Failed;
    }
    // A line break in the program path has to stop registration before anything is written.
    QTest::newRow("program path with a line break") << "program path" << false << Result::Failed;
}

void TestFileTypeRegistration::failedRegistrationLeavesNothing()
{
    QFETCH(QString, fault);
    QFETCH(bool, otherProgram);
    QFETCH(Result, result);
    if (otherProgram)
        QVERIFY(installOtherProgram());
    FileTypeRegistration registration(toolsWith(fault));
    QString programPath = program();
    std::unique_ptr<ReadOnlyTree> readOnly;
    if (fault.endsWith(QLatin1String(" hangs"))) {
        // A 300 timeout makes apply give up on the sleeping script.
        registration.setTimeout(300);
    } else if (fault == QLatin1String("data read-only")) {
        // The data folder is created first, since init() only sets the variables; ReadOnlyTree
        // needs an existing folder to lock.
        QVERIFY(QDir().mkpath(dataHome()));
        readOnly = std::make_unique<ReadOnlyTree>(dataHome());
        if (!readOnly->holds())
            QSKIP("this user writes through read-only folders and the file system has no immutable attribute");
    } else if (fault == QLatin1String("program path")) {
        programPath = m_root->filePath(QStringLiteral("opt/DXK\n740R"));
    } else if (fault.endsWith(QLatin1String(" below a file"))) {
        const bool data = fault.startsWith(QLatin1String("data"));
        // A plain file at home/blocker makes every path below it impossible to create; only the
        // variable named by the fault is pointed there.
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("home/blocker")), "not a folder"));
        const QString blocked = m_root->filePath(QStringLiteral("home/blocker/folder"));
        QVERIFY(pointFoldersAt(data ? blocked : dataHome(), data ? configHome() : blocked));
    }
    // The snapshot is taken after the fault is set up, so the blocker file is part of both
    // snapshots.
    const auto before = folders();

    // Accepts any warning and requires at least one, because QTest fails a case whose ignored
    // message never arrives; this is how the test checks the fault is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    QCOMPARE(registration.apply(true, programPath), result);
    QCOMPARE(folders(), before);
}

void TestFileTypeRegistration::failedRemovalKeepsRegistration_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("otherProgram");
    QTest::addColumn<Result>("result");
    for (const bool other : {false, true}) {
        const char *suffix = other ? ", another program registered" : "";
        QTest::addRow("update-mime-database fails%s", suffix)
            << "update-mime-database fails" << other << Result::Failed;
        QTest::addRow("update-desktop-database fails%s", suffix)
            << "update-desktop-database fails" << other << Result::Failed;
    }
    QTest::newRow("update-desktop-database missing")
        << "update-desktop-database missing" << false << Result::ToolMissing;
    QTest::newRow("data folder read-only") << "data read-only" << false << Result::Failed;
}

void TestFileTypeRegistration::failedRemovalKeepsRegistration()
{
    QFETCH(QString, fault);
    QFETCH(bool, otherProgram);
    QFETCH(Result, result);
    if (otherProgram)
        QVERIFY(installOtherProgram());
    QCOMPARE(FileTypeRegistration().apply(true, program()), Result::Registered);
    std::unique_ptr<ReadOnlyTree> readOnly;
    if (fault == QLatin1String("data read-only")) {
        // The tree is locked after a successful registration, so removal cannot delete our files.
        readOnly = std::make_unique<ReadOnlyTree>(dataHome());
        if (!readOnly->holds())
            QSKIP("this user writes through read-only folders and the file system has no immutable attribute");
    }
    const auto registered = folders();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    // A new registration object carries the faulty tool; removal must fail with the expected
    // result and leave the registration as it was.
    QCOMPARE(FileTypeRegistration(toolsWith(fault)).apply(false, program()), result);
    QCOMPARE(folders(), registered);
    // The probe still has our type and our desktop entry is still the default, so the failed
    // removal left a working registration.
    QCOMPARE(fileType(QStringLiteral("x.dxk")), FileTypeRegistration::mimeType());
    QCOMPARE(defaultApp(), FileTypeRegistration::desktopFileName());
}

QTEST_GUILESS_MAIN(TestFileTypeRegistration)
#include "tst_filetyperegistration.moc"
