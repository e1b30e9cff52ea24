#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class QWidget;

// Drives the program's own windows through a short script of commands, the
// way a user would: for checks of the real program and for the pictures of
// the user guide. The script is named by the environment variable
// DXK740R_SCRIPT only, so it stays out of the user's way.
//
// One command a line ('#' starts a comment); each waits until its window or
// control is there and usable, and gives up after a while:
//   select <list> <text>     choose an entry of a drop-down list
//   expect <list> <text>     wait until the list shows the entry
//   click <button>           click a button
//   trigger <command>        run a command of the main window ("DownLoad")
//   file <path>              answer the file dialog (open or save) with a path
//   answer <button>          answer the message box (ok, yes, no, cancel, abort, retry, ignore)
//   grab <window> <png>      save a picture of a window
//   close <window>           close a window
//   await <file>             wait until the file exists (a test's go-ahead)
// Names are object names, "<window>/<name>" where two windows share one;
// every message box text goes to stderr.
class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    explicit ScriptRunner(const QStringList &lines, QObject *parent = nullptr);

    // The runner for $DXK740R_SCRIPT, started; null when it is not set.
    static std::unique_ptr<ScriptRunner> fromEnvironment();

    void start();
    // How long one command may wait for its target.
    int patienceMs = 30000;

private:
    void tick();
    // True when the command acted (or was queued to act); false: not yet.
    bool attempt(const QStringList &words);
    void giveUp(const QString &why);

    QStringList m_lines;
    int m_line = 0;
    qint64 m_waitingSince = -1;
    QTimer m_timer;
};
