/*
 * Exercises the Page Setup dialog offscreen against a fresh test tree: each test builds a
 * PageSetupDialog over the shared state, language, scripted prompter and parameter store, then
 * drives its child widgets by object name. Validation runs when the dialog closes or a field loses
 * focus, and the prompter records any message instead of showing it, so tests compare message ids
 * and the corrected field text. Settings are read back from the file on disk after the dialog is
 * gone, and the page sketch is checked through its geometry and a grabbed image.
 */
#include "base/appstate.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "gui/pagesetupdialog.h"
#include "gui/pagesketch.h"
#include "model/parameterstore.h"
#include "testdata.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// "Page Setup" offscreen: the checks of its fields and what closing writes.
class TestPageSetupDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this before every test function, so each test gets a new tree, a reloaded
    // language buffer and an empty prompter record.
    void init();
    void fieldChecks_data();
    void fieldChecks();
    void cancelWritesTheSettings();
    void sketchFollowsTheEntries();
    void commentBecomesThePrintComment();

private:
    // Recreated in init, so files written by one test never reach the next.
    std::unique_ptr<TestTree> m_tree;
    AppState m_state;
    Language m_lang;
    ScriptedPrompter m_prompter;
    // Not reset by init, so values a test puts here, such as the comment fields, stay for later
    // tests.
    ParameterStore m_store;
};

void TestPageSetupDialog::init()
{
    m_tree = std::make_unique<TestTree>();
    // The language file must exist before loading, because the dialog's message ids and labels
    // come from this buffer.
    m_tree->write(QStringLiteral("English.ini"), TestTree::languageFile(110));
    QVERIFY(m_lang.loadBufferFrom(m_tree->filePath(QStringLiteral("English.ini"))));
    // Points the settings at the tree's settings.ini; Cancel writes there and
    // cancelWritesTheSettings reads it back from the same path.
    m_state.settings.load(m_tree->filePath(QStringLiteral("settings.ini")));
    m_prompter.clear();
}

void TestPageSetupDialog::fieldChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // The message id the prompter should record when the dialog tries to close.
    QTest::addColumn<QString>("message"); // empty: accepted
    // The text left in the field afterwards: a clamped bound for out-of-range numbers, or the
    // typed text when the entry is refused.
    QTest::addColumn<QString>("shown");   // the field afterwards
    // Above the 30 bound, 30.5 is refused with M42 and the field is set to the bound 30.
    QTest::newRow("margin above 30") << "TopMarg" << "30.5" << "M42" << "30";
    // Zero is the lower end and passes with no message.
    QTest::newRow("margin 0") << "LeftMarg" << "0" << "" << "0";
    // Text that is no number gets M68 and is left as typed, unlike a range error.
    QTest::newRow("margin not a number") << "RightMarg" << "ten" << "M68" << "ten";
    // Row height 9 is below its range, so M42 and the field becomes the lower bound 10.
    QTest::newRow("row height 9") << "DBHeight" << "9" << "M42" << "10";
    // Font size 40 is above its range, so the field drops to the upper bound 22.
    QTest::newRow("font size 40") << "DBFontSize" << "40" << "M42" << "22";
    // Only paper names the combo lists are accepted; A9 gets M18.
    QTest::newRow("paper not listed") << "PSize" << "A9" << "M18" << "A9";
    QTest::newRow("font not installed") << "DBFont" << "No Such Font 123" << "M19" << "No Such Font 123";
    // An empty font name gets M68, not the M19 of an unknown font.
    QTest::newRow("font empty") << "DBFont" << "" << "M68" << "";
}

void TestPageSetupDialog::fieldChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    PageSetupDialog d(m_state, m_lang, m_prompter, m_store);
    d.show();
    // Start from a font that is installed, whatever the machine has.
    auto *font = d.findChild<QComboBox *>(QStringLiteral("DBFont"));
    QVERIFY(font && font->count() > 0);
    // Without this the font combo could hold a name this machine lacks, and its M19 would be the
    // message recorded for every other row too.
    font->setCurrentIndex(0);
    QWidget *w = d.findChild<QWidget *>(field);
    QVERIFY2(w, qPrintable(field));
    // The checked fields are either line edits or combo boxes; anything that is not a QLineEdit is
    // cast to a combo box.
    const auto textOf = [w] {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->text();
        return static_cast<QComboBox *>(w)->currentText();
    };
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(typed);
    else
        static_cast<QComboBox *>(w)->setCurrentText(typed);
    // close() returns false and keeps the dialog open exactly when a field is refused, so the
    // result must match whether a message is expected.
    QCOMPARE(d.close(), message.isEmpty());
    QCOMPARE(textOf(), shown);
    if (message.isEmpty()) {
        QVERIFY(m_prompter.shown().isEmpty());
    } else {
        // One refused field gives a single message; checking stops at the first failure.
        QCOMPARE(m_prompter.shown().size(), 1);
        QCOMPARE(m_prompter.shown().first().text, message);
    }
}

// Cancel still writes the entered values to the settings file, as the read-back below shows.
void TestPageSetupDialog::cancelWritesTheSettings()
{
    {
        PageSetupDialog d(m_state, m_lang, m_prompter, m_store);
        d.show();
        d.findChild<QComboBox *>(QStringLiteral("DBFont"))->setCurrentIndex(0);
        d.findChild<QComboBox *>(QStringLiteral("PSize"))->setCurrentText(QStringLiteral("B5"));
        d.findChild<QLineEdit *>(QStringLiteral("BottomMarg"))->setText(QStringLiteral("25"));
        d.findChild<QLineEdit *>(QStringLiteral("DBHeight"))->setText(QStringLiteral("20"));
        d.findChild<QComboBox *>(QStringLiteral("DBFontSize"))->setCurrentText(QStringLiteral("12"));
        // Set through the property so the test works whatever button type DefValPrint is.
        d.findChild<QWidget *>(QStringLiteral("DefValPrint"))->setProperty("checked", true);
        d.findChild<QPushButton *>(QStringLiteral("Cancel"))->click();
        QVERIFY(!d.isVisible());
    }
    // A new Settings on the file path reads what is on disk rather than the dialog's in-memory
    // state.
    const PageSetup back = PageSetup::load(Settings(m_tree->filePath(QStringLiteral("settings.ini"))));
    // B5 is expected to come back as paper code 13.
    QCOMPARE(back.paperCode(), 13);
    QCOMPARE(back.bottomMargin, 25.0);
    QCOMPARE(back.rowHeight, 20);
    QCOMPARE(back.fontSize(), 12);
    QCOMPARE(back.fontIndex, 0);
    QVERIFY(back.defaultColumn);
    QVERIFY(m_prompter.shown().isEmpty());
}

// Needs an active window, since the sketch highlight follows keyboard focus between the margin
// fields.
void TestPageSetupDialog::sketchFollowsTheEntries()
{
    PageSetupDialog d(m_state, m_lang, m_prompter, m_store);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    PageSketch *sketch = d.sketch();
    const QRect upright = sketch->pageRect();
    // The page starts upright, taller than wide.
    QVERIFY(upright.height() > upright.width());
    auto *top = d.findChild<QLineEdit *>(QStringLiteral("TopMarg"));
    auto *right = d.findChild<QLineEdit *>(QStringLiteral("RightMarg"));
    // A valid margin moves its line, a millimetre a pixel from the page edge.
    top->setFocus();
    QCOMPARE(sketch->highlighted(), int(PageSketch::Top));
    top->setText(QStringLiteral("25"));
    // Moving focus is what validates the top margin, so the line only moves after this.
    right->setFocus(); // leaving the field checks it
    QCOMPARE(sketch->highlighted(), int(PageSketch::Right));
    QCOMPARE(sketch->marginLine(PageSketch::Top).y1(), upright.top() + 25);
    // Out of range: the bound goes into the field and moves the line.
    right->setText(QStringLiteral("40"));
    d.findChild<QComboBox *>(QStringLiteral("PSize"))->setFocus();
    // Focus on a non-margin field clears the highlight to -1.
    QCOMPARE(sketch->highlighted(), -1);
    // 40 is above the 30 bound, so the field is rewritten to 30 and the right line sits 30 pixels
    // inside the right edge.
    QCOMPARE(right->text(), QStringLiteral("30"));
    QCOMPARE(sketch->marginLine(PageSketch::Right).x1(), upright.right() - 30);
    // The lying page.
    const QList<QRadioButton *> radios = d.findChildren<QRadioButton *>();
    // The last radio button of the dialog selects the lying page.
    radios.last()->setChecked(true);
    QVERIFY(!sketch->portrait());
    QVERIFY(sketch->pageRect().width() > sketch->pageRect().height());
    // The red line of the field with the focus, in the window's picture.
    top->setFocus();
    const QImage picture = sketch->grab().toImage();
    const QLine red = sketch->marginLine(PageSketch::Top);
    // Only the focused field's line is painted red; the left line stays black.
    QCOMPARE(picture.pixelColor(red.center()), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(sketch->marginLine(PageSketch::Left).center()), QColor(Qt::black));
    // For looking at: DXK_PAGESETUP_PNG names where the window's picture goes.
    const QString png = qEnvironmentVariable("DXK_PAGESETUP_PNG");
    if (!png.isEmpty())
        QVERIFY(d.grab().save(png));
}

// The store's comment fills the Edit1 field on show, and a close that passes the checks writes the
// field back into the store.
void TestPageSetupDialog::commentBecomesThePrintComment()
{
    m_store.hasComment = true;
    m_store.comment = QStringLiteral("From the file");
    PageSetupDialog d(m_state, m_lang, m_prompter, m_store);
    d.show();
    // An installed font lets close() succeed, which writes the comment.
    d.findChild<QComboBox *>(QStringLiteral("DBFont"))->setCurrentIndex(0);
    auto *comment = d.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QCOMPARE(comment->text(), QStringLiteral("From the file"));
    comment->setText(QStringLiteral("Pump 3, after service"));
    QVERIFY(d.close());
    QVERIFY(m_store.hasComment);
    QCOMPARE(m_store.comment, QStringLiteral("Pump 3, after service"));
    // A parameter set without a comment (New) leaves the field empty.
    m_store.hasComment = false;
    m_store.comment.clear();
    // Showing the same dialog again re-reads the store, so the field follows the cleared comment.
    d.show();
    QCOMPARE(comment->text(), QString());
    QVERIFY(d.close());
    // An empty field leaves hasComment false instead of storing an empty comment.
    QVERIFY(!m_store.hasComment);
}

QTEST_MAIN(TestPageSetupDialog)
#include "tst_pagesetupdialog.moc"
