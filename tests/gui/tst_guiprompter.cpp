/*
 * Checks how GuiPrompter drives the application's override cursor. Busy scopes nest: the wait
 * cursor stays until the outermost scope ends. A dialog opened while busy shows the arrow, and the
 * wait cursor comes back once the dialog closes. dialogsGetThePointer reads the cursor from a
 * zero-delay timer, which fires inside the dialog's own event loop. That timer also rejects the
 * dialog, so the blocking call returns to the comparisons.
 */
#include "gui/guiprompter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTimer>

// The wait cursor of long loads, and the normal pointer for a question asked
// during one.
class TestGuiPrompter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void busyNests();
    void dialogsGetThePointer_data();
    void dialogsGetThePointer();
};

namespace {
// Returns -1 when no override cursor is set, which cannot be confused with any Qt::CursorShape
// value, since those are all non-negative.
int overrideShape()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}
} // namespace

void TestGuiPrompter::busyNests()
{
    GuiPrompter prompter;
    QCOMPARE(overrideShape(), -1);
    {
        const Prompter::BusyScope outer(prompter);
        QCOMPARE(overrideShape(), int(Qt::WaitCursor));
        {
            const Prompter::BusyScope inner(prompter);
            QCOMPARE(overrideShape(), int(Qt::WaitCursor));
        }
        QCOMPARE(overrideShape(), int(Qt::WaitCursor));
    }
    QCOMPARE(overrideShape(), -1);
}

void TestGuiPrompter::dialogsGetThePointer_data()
{
    QTest::addColumn<bool>("fileDialog");
    QTest::addColumn<bool>("busy");
    QTest::newRow("question during a load") << false << true;
    QTest::newRow("file dialog during a load") << true << true;
    QTest::newRow("question, nothing loading") << false << false;
}

void TestGuiPrompter::dialogsGetThePointer()
{
    QFETCH(bool, fileDialog);
    QFETCH(bool, busy);
    GuiPrompter prompter;
    if (busy)
        prompter.setBusy(true);
    // -2 is a value the timer never writes, so a timer that never fires fails the comparison
    // below.
    int shown = -2;
    // Looks at the cursor while the dialog is up, then closes it.
    QTimer::singleShot(0, this, [&shown] {
        shown = overrideShape();
        if (QWidget *w = QApplication::activeModalWidget())
            qobject_cast<QDialog *>(w)->reject();
    });
    if (fileDialog)
        prompter.openFile({QStringLiteral("Open"), QDir::tempPath(), QString(), QStringLiteral("All (*.*)|*.*"), 0});
    else
        prompter.message(QStringLiteral("Caption"), QStringLiteral("Text"), Prompter::Icon::Warning,
                         Prompter::Buttons::OkCancel);
    // With nothing loading, the dialog must leave the cursor stack untouched, so the timer sees
    // -1.
    QCOMPARE(shown, busy ? int(Qt::ArrowCursor) : -1);
    QCOMPARE(overrideShape(), busy ? int(Qt::WaitCursor) : -1);
    if (busy)
        prompter.setBusy(false);
    QCOMPARE(overrideShape(), -1);
}

QTEST_MAIN(TestGuiPrompter)
#include "tst_guiprompter.moc"
