#include "base/filetyperegistration.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include "base/textcodec.h"
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <optional>
#include <utility>
#include <vector>

// Runs at every start-up, where "already associated" is the usual answer:
// only changes and failures are worth a line by default.
Q_LOGGING_CATEGORY(lcFileType, "dxk.filetype", QtInfoMsg)

namespace {

const QString kComment = QStringLiteral("KELVRIN Parameter data");
const QString kGlob = QStringLiteral("*.dxk");
const QByteArray kDefaultSection = QByteArrayLiteral("[Default Applications]");

// An XDG base folder: the variable when it holds an absolute path (the base
// directory rules ignore relative ones), else the default.
QString baseFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!writeWholeFile(path, bytes, &error)) {
        qCWarning(lcFileType).noquote() << "cannot write" << path << ':' << error;
        return false;
    }
    return true;
}

// Case is ignored even for a case-sensitive glob: on Windows an extension
// is associated whatever its case, so a claim on any spelling counts.
bool matchesDxk(const QString &pattern)
{
    return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(QStringLiteral("x.dxk")).hasMatch();
}

// The first other MIME type whose glob takes a ".dxk" name, read from the
// globs2 tables update-mime-database builds in each data folder. These are
// what every desktop's type detection reads; "xdg-mime query filetype"
// would not do, as outside GNOME and KDE it may fall back to content
// sniffing, which never looks at globs. A glob-deleteall in a higher folder
// does not count as clearing a claim: neither GIO nor File::MimeInfo
// applies it across folders, so the other type still wins there.
QString foreignClaim(const QStringList &dataFolders, const QString &ownType)
{
    for (const QString &folder : dataFolders) {
        QFile globs(folder + QStringLiteral("/mime/globs2"));
        if (!globs.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!globs.atEnd()) {
            const QString line = QString::fromUtf8(globs.readLine()).trimmed();
            const QStringList fields = line.split(QLatin1Char(':')); // weight:type:pattern[:flags]
            if (!line.startsWith(QLatin1Char('#')) && fields.size() >= 3 && fields.at(1) != ownType
                && matchesDxk(fields.at(2)))
                return fields.at(1);
        }
    }
    return QString();
}

QByteArray packageXml()
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), FileTypeRegistration::mimeType());
    writer.writeTextElement(QStringLiteral("comment"), kComment);
    writer.writeEmptyElement(QStringLiteral("glob"));
    writer.writeAttribute(QStringLiteral("pattern"), kGlob);
    writer.writeAttribute(QStringLiteral("case-sensitive"), QStringLiteral("false"));
    writer.writeEndDocument();
    return xml;
}

// The Exec value: the program quoted by the desktop-entry rules, then the
// file placeholder. Empty for a path an entry cannot hold (control characters).
QString execValue(const QString &programPath)
{
    if (programPath.isEmpty())
        return QString();
    const QString path = QFileInfo(programPath).absoluteFilePath();
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return QString();
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // A desktop entry unescapes string values before it unquotes Exec, and
    // reads "%" as the start of a field code.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted + QStringLiteral(" %f");
}

// NoDisplay: the entry exists to open files, not to appear in the menu.
QByteArray desktopEntry(const QString &exec)
{
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=DXK740R\nComment=") + kComment
        + QStringLiteral("\nExec=") + exec + QStringLiteral("\nMimeType=") + FileTypeRegistration::mimeType()
        + QStringLiteral(";\nNoDisplay=true\nTerminal=false\n");
    return text.toUtf8();
}

// The desktop ids of a "<our type>=id;id;" line; nothing for any other line.
std::optional<QStringList> ownTypeIds(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || line.left(eq).trimmed() != FileTypeRegistration::mimeType().toUtf8())
        return std::nullopt;
    return QString::fromUtf8(line.mid(eq + 1)).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList defaultIds(const QByteArray &mimeApps)
{
    bool inDefaults = false;
    for (const QByteArray &raw : mimeApps.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inDefaults = line == kDefaultSection;
        else if (const auto ids = ownTypeIds(line); inDefaults && ids)
            return *ids;
    }
    return {};
}

// The list without our desktop id as default for our type; every other
// byte, including a default the user chose for our type, stays.
QByteArray withoutOwnDefault(const QByteArray &mimeApps)
{
    QByteArrayList lines = mimeApps.split('\n');
    bool inDefaults = false;
    for (auto it = lines.begin(); it != lines.end();) {
        const QByteArray line = it->trimmed();
        if (line.startsWith('['))
            inDefaults = line == kDefaultSection;
        auto ids = inDefaults ? ownTypeIds(line) : std::nullopt;
        if (ids && ids->removeAll(FileTypeRegistration::desktopFileName()) > 0) {
            if (ids->isEmpty()) {
                it = lines.erase(it);
                continue;
            }
            *it = (FileTypeRegistration::mimeType() + QLatin1Char('=') + ids->join(QLatin1Char(';'))
                   + QLatin1Char(';')).toUtf8();
        }
        ++it;
    }
    return lines.join('\n');
}

} // namespace

struct FileTypeRegistration::Folders {
    QString dataHome;
    QString configHome;
    QStringList dataDirs;

    static Folders fromEnvironment()
    {
        Folders f;
        const QString home = QDir::homePath();
        f.dataHome = baseFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        f.configHome = baseFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        const QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &dir : dirs)
            if (QDir::isAbsolutePath(dir))
                f.dataDirs << QDir::cleanPath(dir);
        if (f.dataDirs.isEmpty())
            f.dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        return f;
    }
    QString mimeDir() const { return dataHome + QStringLiteral("/mime"); }
    QString packagePath() const { return mimeDir() + QStringLiteral("/packages/") + packageFileName(); }
    QString applicationsDir() const { return dataHome + QStringLiteral("/applications"); }
    QString desktopPath() const { return applicationsDir() + QLatin1Char('/') + desktopFileName(); }
    QString mimeAppsPath() const { return configHome + QStringLiteral("/mimeapps.list"); }
};

// What one apply() changed, so that a failure part-way puts it all back.
class FileTypeRegistration::UndoLog
{
public:
    // Remembers a file as it is now, or that it is absent, before this run
    // or a tool changes it. False when it exists but cannot be read back.
    bool keep(const QString &path)
    {
        for (const Saved &saved : m_files)
            if (saved.path == path)
                return true;
        const QFileInfo info(path);
        if (!info.exists()) {
            m_files.push_back({path, std::nullopt, {}});
            return true;
        }
        const std::optional<QByteArray> bytes = readFile(path);
        if (!bytes)
            qCWarning(lcFileType).noquote() << "cannot read" << path;
        else
            m_files.push_back({path, bytes, QFile::permissions(path)});
        return bytes.has_value();
    }

    // Remembers the levels of a folder that do not exist yet, for this run
    // or a tool to create.
    void keepFolder(const QString &path)
    {
        for (QString level = QDir::cleanPath(path); !QFileInfo::exists(level); level = QFileInfo(level).path()) {
            if (!m_newFolders.contains(level))
                m_newFolders << level;
            if (QDir(level).isRoot())
                break;
        }
    }

    bool write(const QString &path, const QByteArray &bytes)
    {
        const QString folder = QFileInfo(path).path();
        keepFolder(folder);
        if (!keep(path))
            return false;
        if (!QDir().mkpath(folder)) {
            qCWarning(lcFileType).noquote() << "cannot create" << folder;
            return false;
        }
        return writeWhole(path, bytes);
    }

    bool remove(const QString &path)
    {
        if (!keep(path))
            return false;
        QFile file(path);
        if (!file.remove()) {
            qCWarning(lcFileType).noquote() << "cannot remove" << path << ':' << file.errorString();
            return false;
        }
        return true;
    }

    // Everything inside a folder this run made came from this run (the
    // tools' caches included), so such folders go as a whole.
    void restore() const
    {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
            if (!it->bytes) {
                if (QFileInfo::exists(it->path))
                    QFile::remove(it->path);
            } else if (readFile(it->path) != it->bytes && writeWhole(it->path, *it->bytes)) {
                QFile::setPermissions(it->path, it->permissions);
            }
        }
        for (const QString &folder : m_newFolders)
            if (QFileInfo::exists(folder))
                QDir(folder).removeRecursively();
    }

    // Caches rebuilt in this run: program and arguments, the folder last.
    std::vector<std::pair<QString, QStringList>> refreshed;

private:
    struct Saved {
        QString path;
        std::optional<QByteArray> bytes;
        QFileDevice::Permissions permissions;
    };
    std::vector<Saved> m_files;
    QStringList m_newFolders;
};

FileTypeRegistration::Tools FileTypeRegistration::Tools::fromPath()
{
    return {QStandardPaths::findExecutable(QStringLiteral("xdg-mime")),
            QStandardPaths::findExecutable(QStringLiteral("update-mime-database")),
            QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"))};
}

// The system's type name "MORVANE.INV.file" in the unregistered MIME tree.
QString FileTypeRegistration::mimeType()
{
    return QStringLiteral("application/x-morvane-inv");
}

QString FileTypeRegistration::packageFileName()
{
    return QStringLiteral("morvane-dxk740r.xml");
}

QString FileTypeRegistration::desktopFileName()
{
    return QStringLiteral("morvane-dxk740r.desktop");
}

QString FileTypeRegistration::resultText(Result result)
{
    switch (result) {
    case Result::Registered:
        return QStringLiteral("registered");
    case Result::Unregistered:
        return QStringLiteral("unregistered");
    case Result::AlreadyAssociated:
        return QStringLiteral("already associated, left alone");
    case Result::NotAssociated:
        return QStringLiteral("not associated, nothing to remove");
    case Result::ToolMissing:
        return QStringLiteral("a desktop tool is missing");
    case Result::Failed:
        return QStringLiteral("failed, changes undone");
    }
    return QString();
}

FileTypeRegistration::FileTypeRegistration(Tools tools) : m_tools(std::move(tools)) {}

FileTypeRegistration::Result FileTypeRegistration::apply(bool checked, const QString &programPath)
{
    const Folders folders = Folders::fromEnvironment();
    const Result result = checked ? registerType(folders, programPath) : unregisterType(folders);
    if (result == Result::Registered || result == Result::Unregistered)
        qCInfo(lcFileType).noquote() << resultText(result) << mimeType();
    else
        qCDebug(lcFileType).noquote() << (checked ? "register:" : "unregister:") << resultText(result);
    return result;
}

FileTypeRegistration::Result FileTypeRegistration::registerType(const Folders &folders, const QString &programPath)
{
    if (!toolsInstalled({m_tools.xdgMime, m_tools.updateMimeDatabase, m_tools.updateDesktopDatabase}))
        return Result::ToolMissing;
    const QString claim = foreignClaim(QStringList{folders.dataHome} + folders.dataDirs, mimeType());
    if (!claim.isEmpty()) {
        qCDebug(lcFileType).noquote() << "\".dxk\" already belongs to" << claim;
        return Result::AlreadyAssociated;
    }
    // Also true after our own registration, which keeps a second one from
    // rewriting anything.
    QByteArray current;
    if (!run(m_tools.xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType()}, &current))
        return Result::Failed;
    if (!current.trimmed().isEmpty()) {
        qCDebug(lcFileType).noquote() << mimeType() << "already opens with" << current.trimmed();
        return Result::AlreadyAssociated;
    }
    const QString exec = execValue(programPath);
    if (exec.isEmpty()) {
        qCWarning(lcFileType).noquote() << "a desktop entry cannot start" << programPath;
        return Result::Failed;
    }
    UndoLog undo;
    const bool done = undo.write(folders.packagePath(), packageXml())
        && undo.write(folders.desktopPath(), desktopEntry(exec)) && makeDefault(folders, undo)
        && refresh(folders, undo);
    if (!done) {
        rollBack(undo);
        return Result::Failed;
    }
    return Result::Registered;
}

// A foreign association has no part of ours, so it is left alone: unchecking
// takes back only what checking writes.
FileTypeRegistration::Result FileTypeRegistration::unregisterType(const Folders &folders)
{
    const QString package = folders.packagePath();
    const QString desktop = folders.desktopPath();
    const QByteArray mimeApps = readFile(folders.mimeAppsPath()).value_or(QByteArray());
    const QByteArray mimeAppsAfter = withoutOwnDefault(mimeApps);
    const bool hasPackage = QFileInfo::exists(package);
    const bool hasDesktop = QFileInfo::exists(desktop);
    const bool hasDefault = mimeAppsAfter != mimeApps;
    if (!hasPackage && !hasDesktop && !hasDefault)
        return Result::NotAssociated;
    if (!toolsInstalled({m_tools.updateMimeDatabase, m_tools.updateDesktopDatabase}))
        return Result::ToolMissing;
    UndoLog undo;
    const bool done = (!hasPackage || undo.remove(package)) && (!hasDesktop || undo.remove(desktop))
        && (!hasDefault || undo.write(folders.mimeAppsPath(), mimeAppsAfter)) && refresh(folders, undo);
    if (!done) {
        rollBack(undo);
        return Result::Failed;
    }
    return Result::Unregistered;
}

bool FileTypeRegistration::makeDefault(const Folders &folders, UndoLog &undo) const
{
    const QString path = folders.mimeAppsPath();
    undo.keepFolder(folders.configHome);
    if (!undo.keep(path) || !run(m_tools.xdgMime, {QStringLiteral("default"), desktopFileName(), mimeType()}))
        return false;
    // xdg-mime reports success even when it could not write the list.
    if (defaultIds(readFile(path).value_or(QByteArray())).value(0) != desktopFileName()) {
        qCWarning(lcFileType).noquote() << "xdg-mime did not record the default in" << path;
        return false;
    }
    return true;
}

bool FileTypeRegistration::refresh(const Folders &folders, UndoLog &undo) const
{
    const std::pair<QString, QStringList> runs[] = {
        {m_tools.updateMimeDatabase, {folders.mimeDir()}},
        {m_tools.updateDesktopDatabase, {QStringLiteral("-q"), folders.applicationsDir()}},
    };
    for (const auto &[program, arguments] : runs) {
        if (!QFileInfo(arguments.last()).isDir())
            continue; // nothing there to index
        undo.refreshed.emplace_back(program, arguments);
        if (!run(program, arguments))
            return false;
    }
    return true;
}

// The caches are rebuilt from what is put back; a folder that is gone was
// made in this run and took its caches with it.
void FileTypeRegistration::rollBack(UndoLog &undo) const
{
    undo.restore();
    for (const auto &[program, arguments] : undo.refreshed)
        if (QFileInfo(arguments.last()).isDir())
            run(program, arguments);
}

bool FileTypeRegistration::toolsInstalled(const QStringList &paths) const
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || !info.isExecutable()) {
            qCWarning(lcFileType).noquote() << "desktop tool not installed:"
                                           << (path.isEmpty() ? QStringLiteral("(not on PATH)") : path);
            return false;
        }
    }
    return true;
}

bool FileTypeRegistration::run(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    const QDeadlineTimer deadline(m_timeoutMs);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(int(deadline.remainingTime()))) {
        qCWarning(lcFileType).noquote() << "cannot start" << program << ':' << process.errorString();
        return false;
    }
    if (!process.waitForFinished(int(deadline.remainingTime()))) {
        process.kill();
        process.waitForFinished();
        qCWarning(lcFileType).noquote() << program << "did not finish within" << m_timeoutMs << "ms";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcFileType).noquote() << program << arguments.join(QLatin1Char(' ')) << "failed with"
                                       << process.exitCode() << ':' << process.readAllStandardError().trimmed();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}
