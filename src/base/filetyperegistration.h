#pragma once

#include <QString>
#include <QStringList>

// Makes ".dxk" files open with this program on freedesktop desktops, where a
// Windows build writes the file-type keys into the registry. Everything goes
// into the user's own folders: a shared-mime-info package defines the type,
// a desktop entry opens it with the program, and mimeapps.list makes that
// entry the default. An association that already exists is never replaced,
// and removal takes back only what registration writes, never another
// program's files. Nothing is shown to the user: failures are logged under
// "dxk.filetype" and leave the folders as they were.
class FileTypeRegistration
{
public:
    enum class Result {
        Registered,        // the three parts written and the caches refreshed
        Unregistered,      // our parts removed and the caches refreshed
        AlreadyAssociated, // checked, but ".dxk" already has a type or our type an application
        NotAssociated,     // unchecked, and none of our parts was there
        ToolMissing,       // a desktop tool is not installed; nothing changed
        Failed,            // a write or a tool failed; everything was put back
    };

    // The desktop tools, by full path; found on PATH by default.
    struct Tools {
        QString xdgMime;
        QString updateMimeDatabase;
        QString updateDesktopDatabase;
        static Tools fromPath();
    };

    static QString mimeType();        // "application/x-morvane-inv"
    static QString packageFileName(); // in <data home>/mime/packages
    static QString desktopFileName(); // in <data home>/applications; also the id in mimeapps.list
    static QString resultText(Result result);

    explicit FileTypeRegistration(Tools tools = Tools::fromPath());

    // How long one run of a desktop tool may take before it counts as failed.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // The state of the "Regist file-type" check box, applied at start-up and
    // on every click. The folders come from $XDG_DATA_HOME, $XDG_CONFIG_HOME
    // and $XDG_DATA_DIRS as they are at the call, the same ones the tools read.
    Result apply(bool checked, const QString &programPath);

private:
    struct Folders;
    class UndoLog;

    Result registerType(const Folders &folders, const QString &programPath);
    Result unregisterType(const Folders &folders);
    bool makeDefault(const Folders &folders, UndoLog &undo) const;
    bool refresh(const Folders &folders, UndoLog &undo) const;
    void rollBack(UndoLog &undo) const;
    bool toolsInstalled(const QStringList &paths) const;
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;

    Tools m_tools;
    int m_timeoutMs = 15000;
};
