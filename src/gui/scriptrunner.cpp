/*
 * Runs a script of user-like commands against the program's own windows from a 50 ms timer. On
 * each tick the current line is split into words and handed to attempt(). A line that acts is
 * echoed to stderr and the runner moves to the next one. A line that cannot act yet is tried again
 * on later ticks until patienceMs has passed since its first try. Commands that may open a modal
 * window are queued onto the event loop, so the timer keeps firing inside that window's own loop.
 * An unreadable script, an unknown command or a timeout ends the process at once with status 3.
 */
#include "gui/scriptrunner.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &text)
{
    // Flushed after each line, so the output is complete even when the process ends through _exit.
    std::fprintf(stderr, "script: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// Visible top-level windows, the active modal one first.
QList<QWidget *> windows()
{
    QList<QWidget *> list;
    // The active modal window goes first, so a name that two windows share resolves to the one the
    // user could act on.
    if (QWidget *modal = QApplication::activeModalWidget())
        list << modal;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !list.contains(w))
            list << w;
    return list;
}

QWidget *window(const QString &name)
{
    for (QWidget *w : windows())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// "<window>/<name>" or "<name>" in any window.
template<typename T>
T *find(const QString &path)
{
    // "ResultWindow/Button1" looks only in the window named ResultWindow; "Button1" looks in every
    // window, the modal one first, and takes the first match.
    const qsizetype slash = path.indexOf(u'/');
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    QList<QWidget *> scope = windows();
    if (slash >= 0) {
        QWidget *w = window(path.left(slash));
        // An unknown window name leaves nothing to search, so the command waits instead of
        // matching elsewhere.
        scope = w ? QList<QWidget *>{w} : QList<QWidget *>{};
    }
    for (QWidget *w : std::as_const(scope)) {
        // The window itself may be the target, for example a dialog of the wanted type and name.
        if (auto *own = qobject_cast<T *>(w); own && w->objectName() == name)
            return own;
        // Hidden or disabled children are skipped, so the command keeps waiting until its control
        // can be used.
        for (T *child : w->findChildren<T *>(name))
            if (child->isVisible() && child->isEnabled())
                return child;
    }
    return nullptr;
}

QAction *findAction(const QString &name)
{
    // Returns the first action of that name under any top-level widget, visible or not; whether it
    // may run is left to the caller.
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QAction *a : w->findChildren<QAction *>(name))
            return a;
    return nullptr;
}

const QList<QPair<QString, QMessageBox::StandardButton>> kAnswers = {
    {QStringLiteral("ok"), QMessageBox::Ok},         {QStringLiteral("yes"), QMessageBox::Yes},
    {QStringLiteral("no"), QMessageBox::No},         {QStringLiteral("cancel"), QMessageBox::Cancel},
    {QStringLiteral("abort"), QMessageBox::Abort},   {QStringLiteral("retry"), QMessageBox::Retry},
    {QStringLiteral("ignore"), QMessageBox::Ignore},
};

// An action that may open a modal window runs from the event loop, so the
// script's own timer keeps ticking inside that window's loop.
template<typename F>
void later(QObject *context, F &&f)
{
    // Queued, so the call runs from the event loop after attempt() has returned and the tick has
    // finished.
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace

ScriptRunner::ScriptRunner(const QStringList &lines, QObject *parent) : QObject(parent)
{
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        // Lines are trimmed, which also removes a '\r' from Windows line ends; blank lines and '#'
        // lines are dropped.
        if (!t.isEmpty() && !t.startsWith(u'#'))
            m_lines << t;
    }
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &ScriptRunner::tick);
}

std::unique_ptr<ScriptRunner> ScriptRunner::fromEnvironment()
{
    const QString path = qEnvironmentVariable("DXK740R_SCRIPT");
    if (path.isEmpty())
        return nullptr;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        say(QStringLiteral("cannot read %1").arg(path));
        ::_exit(3);
    }
    auto runner = std::make_unique<ScriptRunner>(QString::fromUtf8(f.readAll()).split(u'\n'));
    runner->start();
    return runner;
}

void ScriptRunner::start()
{
    say(QStringLiteral("started"));
    m_timer.start();
}

void ScriptRunner::tick()
{
    // After the last line the timer stops; the program itself goes on running.
    if (m_line >= m_lines.size()) {
        m_timer.stop();
        return;
    }
    const QString line = m_lines.at(m_line);
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first try of a line starts its wait clock; it is reset to -1 only when the line
    // succeeds.
    if (m_waitingSince < 0)
        m_waitingSince = now;
    if (attempt(words)) {
        say(line);
        ++m_line;
        m_waitingSince = -1;
    } else if (now - m_waitingSince > patienceMs) {
        giveUp(line);
    }
}

bool ScriptRunner::attempt(const QStringList &w)
{
    const QString command = w.value(0);
    const QString arg = w.value(1);
    const QString rest = w.mid(2).join(u' ');
    // Both commands need the list to be found and to hold an entry with exactly the text in rest,
    // which may contain spaces.
    if (command == QLatin1String("select") || command == QLatin1String("expect")) {
        auto *list = find<QComboBox>(arg);
        const int index = list ? list->findText(rest) : -1;
        if (index < 0)
            return false;
        if (command == QLatin1String("expect"))
            return list->currentIndex() == index;
        list->setCurrentIndex(index);
        return true;
    }
    if (command == QLatin1String("click")) {
        QAbstractButton *button = find<QAbstractButton>(arg);
        if (!button)
            return false;
        // Counted as done once queued; the click itself happens from the event loop.
        later(button, [button] { button->click(); });
        return true;
    }
    if (command == QLatin1String("trigger")) {
        QAction *a = findAction(arg);
        // Waits while any modal window is open, since a main-window command should not be
        // triggered over one.
        if (!a || !a->isEnabled() || QApplication::activeModalWidget())
            return false;
        later(a, [a] { a->trigger(); });
        return true;
    }
    if (command == QLatin1String("file")) {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // A relative path is taken against the current folder.
        const QString path = QDir::current().absoluteFilePath(arg);
        later(dialog, [dialog, path] {
            // The dialog's own name field decides what accept() takes.
            dialog->selectFile(path);
            // The line edit exists only in a dialog built from Qt's own widgets; when it is
            // absent, selectFile alone supplies the answer.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        });
        return true;
    }
    if (command == QLatin1String("answer")) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        for (const auto &[name, which] : kAnswers)
            if (name == arg && box->button(which)) {
                say(QStringLiteral("message: ") + box->text());
                QAbstractButton *button = box->button(which);
                later(button, [button] { button->click(); });
                return true;
            }
        return false;
    }
    if (command == QLatin1String("grab")) {
        QWidget *win = window(arg);
        if (!win)
            return false;
        // The picture is taken at once, not queued; a failed write ends the script.
        if (!win->grab().save(QDir::current().absoluteFilePath(rest)))
            giveUp(QStringLiteral("cannot write ") + rest);
        return true;
    }
    if (command == QLatin1String("close")) {
        QWidget *win = window(arg);
        if (!win)
            return false;
        later(win, [win] { win->close(); });
        return true;
    }
    if (command == QLatin1String("await"))
        return QFile::exists(arg);
    // An unknown command ends the script on its first try, without waiting.
    giveUp(QStringLiteral("unknown command: ") + command);
    return false;
}

void ScriptRunner::giveUp(const QString &why)
{
    // The number counts only the kept lines, so after blank or '#' lines it can be lower than the
    // line's place in the file.
    say(QStringLiteral("line %1: gave up: %2").arg(m_line + 1).arg(why));
    for (QWidget *w : windows())
        say(QStringLiteral("  visible: %1 \"%2\"").arg(w->objectName(), w->windowTitle()));
    // The visible windows and the text of any open message box go to stderr before the process
    // ends.
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        say(QStringLiteral("  message: ") + box->text());
    // A script that cannot go on is a failed check: end at once.
    ::_exit(3);
}
