/*
 * Unit tests drive a ParameterEditor through its click, key and command calls against an
 * EditFixture, then check the store's values and flags, the model's cell texts, the prompter's
 * messages and the undo and redo state. init builds a new fixture and editor before each test, so
 * every test starts from the fixture's table. play turns a script string into keyDown and keyPress
 * calls, and commitAt clicks a row and types a value followed by Enter. Most tests build their
 * undo history with commitAt. Each data-driven test pairs a _data table with a function that
 * fetches the columns of one row at a time.
 */
#include "editfixture.h"
#include "table/parametereditor.h"
#include "table/parameterhelp.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using M = ParameterTableModel;
using Key = ParameterEditor::Key;

// Each private slot is one QtTest case; a slot with a _data partner runs once for each row that
// its table adds.
class TestParameterEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void entries_data();
    void entries();
    void typingRules();
    void moveOnEnter_data();
    void moveOnEnter();
    void enterKeepsWhatTheCellRounds_data();
    void enterKeepsWhatTheCellRounds();
    void undoKeepsTheNewestSteps_data();
    void undoKeepsTheNewestSteps();
    void redoChain();
    void undoOfAHiddenParameter();
    void shipment();
    void shipmentOfTheCurrentRowOnly();
    void find_data();
    void find();
    void copy_data();
    void copy();
    void helpTopic_data();
    void helpTopic();

private:
    // Characters are typed; "\n" Enter, "\x1b" Esc, "\b" Backspace, "<" Left.
    void play(const QString &script);
    // Clicks the row and types the text plus Enter, so an accepted value becomes exactly one undo
    // step, as entries checks.
    void commitAt(int row, const QString &text);

    // The editor is built from references into this fixture's store, conversion, model, language,
    // prompter and options.
    std::unique_ptr<EditFixture> f;
    std::unique_ptr<ParameterEditor> e;
};

void TestParameterEditor::init()
{
    f = std::make_unique<EditFixture>();
    // Off, an Enter keeps the current row; moveOnEnter and enterKeepsWhatTheCellRounds turn it on
    // themselves.
    f->options.setMoveOnEnter(false);
    e = std::make_unique<ParameterEditor>(f->store, *f->conv, *f->model, f->lang, f->prompter, f->options);
    // Empties the prompter so the tests' message comparisons count only what the test itself
    // provokes.
    f->prompter.clear();
}

void TestParameterEditor::play(const QString &script)
{
    // Each character is handled in turn; only the four control characters become keys, so '<' can
    // never be typed as text.
    for (QChar c : script) {
        if (c == u'\n')
            e->keyDown(Key::Enter);
        else if (c == u'\x1b')
            e->keyDown(Key::Escape);
        else if (c == u'\b')
            e->keyDown(Key::Backspace);
        else if (c == u'<')
            e->keyDown(Key::Left);
        else
            e->keyPress(c);
    }
}

void TestParameterEditor::commitAt(int row, const QString &text)
{
    e->click(row);
    play(text + u'\n');
}

void TestParameterEditor::entries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("cv");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("messages");
    // row 1: 10.0 .. 400.0, Mul 10; row 4 signed -100 .. 100; row 3 "C" Mul 100; row 5 "V" Mul 10.
    QTest::newRow("decimal") << 1 << false << false << "45.5\n" << "455" << "    45.5" << "0" << "1" << QStringList{};
    // 45.57 × 10 = 455.7, which is stored rounded as 456 and shown as 45.6.
    QTest::newRow("finer than Mul is rounded") << 1 << false << false << "45.57\n" << "456" << "    45.6" << "0" << "1" << QStringList{};
    // 0.29 × 100 is not exactly 29 in binary floating point, yet 29 is expected.
    QTest::newRow("inexact product") << 3 << false << false << "0.29\n" << "29" << "    0.29" << "0" << "1" << QStringList{};
    QTest::newRow("hexadecimal") << 0 << false << false << "hFF\n" << "255" << "hFF" << "1" << "1" << QStringList{};
    QTest::newRow("hexadecimal, capital H") << 0 << false << false << "H1a\n" << "26" << "h1A" << "1" << "1" << QStringList{};
    // Row 4 is signed, so the 32-bit pattern of eight F digits reads as -1.
    QTest::newRow("eight F, signed") << 4 << false << false << "hFFFFFFFF\n" << "-1" << "hFFFFFFFF" << "1" << "1" << QStringList{};
    QTest::newRow("above the upper limit") << 1 << false << false << "999\n" << "4000" << "   400.0" << "0" << "1" << QStringList{"M42"};
    QTest::newRow("below the lower limit") << 1 << false << false << "1\n" << "100" << "    10.0" << "0" << "1" << QStringList{"M42"};
    QTest::newRow("negative below a signed limit") << 4 << false << false << "-101\n" << "-100" << "    -100" << "0" << "1" << QStringList{"M42"};
    // A lone h has no digits and is refused with M41, unlike the bad-format cases below, which
    // give M43.
    QTest::newRow("h alone") << 1 << false << false << "h\n" << "500" << "    50.0" << "0" << "0" << QStringList{"M41"};
    QTest::newRow("two points") << 1 << false << false << "1.2.3\n" << "500" << "    50.0" << "0" << "0" << QStringList{"M43"};
    QTest::newRow("lone minus") << 1 << false << false << "-\n" << "500" << "    50.0" << "0" << "0" << QStringList{"M43"};
    // V is no hexadecimal digit. Row 0 keeps 0.
    QTest::newRow("bad hexadecimal digits") << 0 << false << false << "h1V\n" << "0" << "       0" << "0" << "0" << QStringList{"M43"};
    QTest::newRow("comma without decimal comma") << 1 << false << false << "4,5\n" << "500" << "    50.0" << "0" << "0" << QStringList{"M43"};
    QTest::newRow("decimal comma") << 1 << false << true << "45,5\n" << "455" << "    45,5" << "0" << "1" << QStringList{};
    // Nothing was typed, so the shown text is committed again. That is one undo step but no write,
    // because the value is unchanged.
    QTest::newRow("Enter re-commits the shown value") << 1 << false << false << "\n" << "500" << "    50.0" << "0" << "0" << QStringList{};
    // Esc drops the typed 7, and the following Enter re-commits the shown 50.0.
    QTest::newRow("Esc, then Enter") << 1 << false << false << "7\x1b\n" << "500" << "    50.0" << "0" << "0" << QStringList{};
    QTest::newRow("arrow abandons") << 1 << false << false << "7<\n" << "500" << "    50.0" << "0" << "0" << QStringList{};
    // Backspace removes the 6, leaving "45", which is stored as 450.
    QTest::newRow("Backspace") << 1 << false << false << "456\b\n" << "450" << "    45.0" << "0" << "1" << QStringList{};
    // Row 3 has Mul 100 on a 10 A drive: 5.5 A is 55.00 %, which is stored as 5500.
    QTest::newRow("ampere") << 3 << true << false << "5.5A\n" << "5500" << "5.5A" << "0" << "1" << QStringList{};
    QTest::newRow("ampere without the letter") << 3 << true << false << "2.5\n" << "2500" << "2.5A" << "0" << "1" << QStringList{};
    // 500 with Mul 10 is 50.0 %; since 100 V is stored that way, the fixture's base voltage traced
    // from this row is 200 V.
    QTest::newRow("volt") << 5 << true << false << "100V\n" << "500" << "100.00V" << "0" << "1" << QStringList{};
    QTest::newRow("ampere display re-committed") << 3 << true << false << "\n" << "5000" << "5.0A" << "0" << "0" << QStringList{};
    // 30 A is clamped to row 3's upper limit of 20000, which is 20.0 A, with M42.
    QTest::newRow("ampere over the limit") << 3 << true << false << "30A\n" << "20000" << "20.0A" << "0" << "1" << QStringList{"M42"};
    // The V unit is refused on a current parameter with M43, and the 5.0 A value stays.
    QTest::newRow("volt on a current parameter") << 3 << true << false << "100V\n" << "5000" << "5.0A" << "0" << "0" << QStringList{"M43"};
}

void TestParameterEditor::entries()
{
    QFETCH(int, row);
    QFETCH(bool, cv);
    QFETCH(bool, comma);
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, hex);
    QFETCH(QString, written);
    QFETCH(QStringList, messages);
    // Set before the click so that both the parsing of the typed text and the shown text follow
    // the comma setting.
    f->conv->decimalComma = comma;
    // Switched on before the click, because a refill while editing ends the edit, as typingRules
    // shows.
    if (cv)
        f->model->toggleCurrentVoltage();
    // The table row and the parameter index can differ, so the store is read through the parameter
    // of the row.
    const int p = f->model->parameterOfRow(row);
    const QString before = f->store.val(p, Val::Value);
    e->click(row);
    play(keys);
    QCOMPARE(f->prompter.texts(), messages);
    QCOMPARE(f->store.val(p, Val::Value), value);
    QCOMPARE(f->model->text(row, M::SetValue), shown);
    QCOMPARE(f->store.val(p, Val::HexIndex), hex);
    QCOMPARE(f->store.val(p, Val::WriteIndex), written);
    QVERIFY(!e->editing());
    // M42 clamps but accepts; only M41 and M43 refuse the entry.
    const bool refused = messages.contains(QStringLiteral("M41")) || messages.contains(QStringLiteral("M43"));
    // Every accepted Enter is one undo step, holding the value before it.
    QCOMPARE(e->undoCount(), refused ? 0 : 1);
    if (!refused) {
        QCOMPARE(f->store.undoValues.last(), before);
        // The Changed column shows M31 only when the stored value differs from the resolved
        // default.
        const bool changed = value != f->store.resolveDefault(f->store.def(p, Def::ComNo));
        QCOMPARE(f->model->text(row, M::Changed), changed ? QStringLiteral("M31") : QStringLiteral("      "));
    }
}

// "12h3x4567890123" keeps only "123456789012": an h after digits and the x are dropped, and the 13
// digits are cut to 12 characters. The cell shows the typed text while editing.
void TestParameterEditor::typingRules()
{
    e->click(1);
    play(QStringLiteral("12h3x4567890123"));
    QCOMPARE(e->typedText(), QStringLiteral("123456789012"));
    QCOMPARE(f->model->text(1, M::SetValue), QStringLiteral("123456789012"));
    QVERIFY(e->editing());
    // The text from before the edit is kept so that a click elsewhere can restore it.
    QCOMPARE(e->originalText(), QStringLiteral("    50.0"));
    play(QStringLiteral("\b\b"));
    QCOMPARE(f->model->text(1, M::SetValue), QStringLiteral("1234567890"));
    // A click elsewhere gives the cell its text back.
    e->click(2);
    QCOMPARE(f->model->text(1, M::SetValue), QStringLiteral("    50.0"));
    QVERIFY(!e->editing());
    QCOMPARE(e->currentRow(), 2);
    // A refill while editing (a display command) ends the edit.
    play(QStringLiteral("9"));
    f->model->toggleCurrentVoltage();
    QVERIFY(!e->editing());
    // The typed 9 is gone, so this Enter re-commits the shown value and 300 stays.
    play(QStringLiteral("\n"));
    QCOMPARE(f->store.val(2, Val::Value), QStringLiteral("300"));
}

void TestParameterEditor::moveOnEnter_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("after");
    // Row 7 is the last row, so Enter cannot move below it.
    QTest::newRow("moves down") << true << 1 << 2;
    QTest::newRow("last row stays") << true << 7 << 7;
    QTest::newRow("option off") << false << 1 << 1;
}

void TestParameterEditor::moveOnEnter()
{
    QFETCH(bool, move);
    QFETCH(int, row);
    QFETCH(int, after);
    f->options.setMoveOnEnter(move);
    // cellRequested is expected only when the current row actually moves.
    QSignalSpy requested(e.get(), &ParameterEditor::cellRequested);
    commitAt(row, QStringLiteral("5"));
    QCOMPARE(e->currentRow(), after);
    QCOMPARE(requested.size(), after != row ? 1 : 0);
}

void TestParameterEditor::enterKeepsWhatTheCellRounds_data()
{
    QTest::addColumn<bool>("cv");
    QTest::addColumn<QString>("format"); // of row 3 (Mul 100)
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");
    // 4990 of Mul 100 is 49.90 %: 4.99 A of a 10 A drive.
    QTest::newRow("amperes") << true << "#.##" << false << "5.0A";
    QTest::newRow("fewer decimals than the scale") << false << "#" << false << "      50";
    QTest::newRow("hexadecimal") << false << "#.##" << true << "h137E";
}

// The cell's text is rounded, yet an Enter that re-commits it must leave the exact raw value
// untouched.
void TestParameterEditor::enterKeepsWhatTheCellRounds()
{
    QFETCH(bool, cv);
    QFETCH(QString, format);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    f->store.setDef(3, Def::TMul, format);
    f->store.setVal(3, Val::Value, QStringLiteral("4990"));
    f->store.setVal(3, Val::HexIndex, hex ? QStringLiteral("1") : QStringLiteral("0"));
    f->model->fillTable();
    if (cv)
        f->model->toggleCurrentVoltage();
    QCOMPARE(f->model->text(3, M::SetValue), shown);
    // Walking down the table with Enter changes nothing.
    f->options.setMoveOnEnter(true);
    e->click(1);
    // Six Enters move from row 1 down to row 7, re-committing every row on the way.
    for (int i = 0; i < 6; ++i)
        play(QStringLiteral("\n"));
    QCOMPARE(e->currentRow(), 7);
    QCOMPARE(f->store.val(3, Val::Value), QStringLiteral("4990"));
    QCOMPARE(f->store.val(3, Val::WriteIndex), QStringLiteral("0"));
    QCOMPARE(f->store.val(1, Val::Value), QStringLiteral("500"));
    QCOMPARE(f->model->text(3, M::SetValue), shown);
    QVERIFY(f->prompter.texts().isEmpty());
}

void TestParameterEditor::undoKeepsTheNewestSteps_data()
{
    QTest::addColumn<int>("undoMax");
    QTest::addColumn<QStringList>("undone");
    // Five commits of 10 to 50 on row 0; with a limit of 3, only the newest three before-values
    // (40, 30, 20) can be undone.
    QTest::newRow("three of five") << 3 << QStringList{"40", "30", "20"};
    QTest::newRow("ten of five") << 10 << QStringList{"40", "30", "20", "10", "0"};
    QTest::newRow("none") << 0 << QStringList{};
}

void TestParameterEditor::undoKeepsTheNewestSteps()
{
    QFETCH(int, undoMax);
    QFETCH(QStringList, undone);
    f->options.setUndoLimit(undoMax);
    // The editor reads the limit only on this call, so it follows setUndoLimit.
    e->readUndoLimit();
    QSignalSpy states(e.get(), &ParameterEditor::undoRedoChanged);
    for (int v = 10; v <= 50; v += 10)
        commitAt(0, QString::number(v));
    // The first argument of undoRedoChanged is whether undo is available; with a limit of 0 it
    // stays false.
    QCOMPARE(states.last().at(0).toBool(), undoMax > 0);
    QStringList got;
    while (e->canUndo()) {
        e->undo();
        got << f->store.val(0, Val::Value);
    }
    QCOMPARE(got, undone);
    // With nothing left to undo, the value stays at the oldest undone value, or at 50 when no undo
    // was kept.
    e->undo(); // disabled: inert
    QCOMPARE(f->store.val(0, Val::Value), undone.isEmpty() ? QStringLiteral("50") : undone.last());
}

// Commits row 1 to 600, row 2 to 200 and row 1 to 700. The first undo goes back to 600 and returns
// to row 1; the second restores row 2's default of 300, which clears its Changed mark.
void TestParameterEditor::redoChain()
{
    commitAt(1, QStringLiteral("60"));
    commitAt(2, QStringLiteral("20"));
    commitAt(1, QStringLiteral("70"));
    e->undo();
    QCOMPARE(f->store.val(1, Val::Value), QStringLiteral("600"));
    QCOMPARE(e->currentRow(), 1);
    e->undo();
    QCOMPARE(f->store.val(2, Val::Value), QStringLiteral("300"));
    QCOMPARE(f->model->text(2, M::Changed), QStringLiteral("      "));
    // Redo, then Undo again gives the first Undo's value back.
    e->redo();
    QCOMPARE(f->store.val(2, Val::Value), QStringLiteral("200"));
    QCOMPARE(f->model->text(2, M::SetValue), QStringLiteral("    20.0"));
    e->undo();
    QCOMPARE(f->store.val(2, Val::Value), QStringLiteral("300"));
    QVERIFY(e->canRedo());
    // Two steps are waiting: the redone-then-undone row 2 step and the row 1 step.
    QCOMPARE(e->redoCount(), 2);
    // Undo follows the referenced limit: 0002's upper limit is 0001's value.
    QCOMPARE(f->model->text(2, M::HighLimit), QStringLiteral("    60.0"));
    // A new change ends the redo chain.
    QSignalSpy states(e.get(), &ParameterEditor::undoRedoChanged);
    // Any new commit clears the redo list; the signal then reports that undo is possible and redo
    // is not.
    commitAt(3, QStringLiteral("1"));
    QVERIFY(!e->canRedo());
    QCOMPARE(states.last(), (QList<QVariant>{true, false}));
    e->redo();
    QCOMPARE(f->store.val(2, Val::Value), QStringLiteral("300"));
    // A reset empties both lists.
    f->model->resetTable();
    QVERIFY(!e->canUndo());
    QCOMPARE(states.last(), (QList<QVariant>{false, false}));
}

void TestParameterEditor::undoOfAHiddenParameter()
{
    commitAt(1, QStringLiteral("60"));
    commitAt(2, QStringLiteral("20"));
    // Selects parameter 0001 so that blindSelected hides it.
    f->model->toggleSelectMarks({1, 1, M::SetValue, M::SetValue});
    f->model->blindSelected(); // 0001 hidden
    QCOMPARE(f->model->rowOfParameter(1), -1);
    QSignalSpy requested(e.get(), &ParameterEditor::cellRequested);
    // Both undos restore their values, but only the parameter that is still shown asks for its
    // cell.
    e->undo();
    e->undo();
    QCOMPARE(f->store.val(1, Val::Value), QStringLiteral("500"));
    QCOMPARE(requested.size(), 1); // only 0002 is shown
    QCOMPARE(requested.first().at(0).toInt(), f->model->rowOfParameter(2));
}

// Delete resets parameters to their defaults. It acts on the selected rows, the given range (rows
// 6 to 7) and the current row 3. The store is checked after each effect.
void TestParameterEditor::shipment()
{
    commitAt(1, QStringLiteral("60"));
    commitAt(6, QStringLiteral("70"));
    commitAt(7, QStringLiteral("5"));
    // Clearing the write mark shows that Delete sets it again when parameter 1 returns to 500.
    f->store.setVal(1, Val::WriteIndex, QStringLiteral("0"));
    const int undo = e->undoCount();
    f->model->toggleSelectMarks({1, 1, M::SetValue, M::SetValue});
    f->prompter.clear();
    e->click(3);
    e->keyDown(Key::Delete, {6, 7, M::Function, M::SetValue});
    QCOMPARE(f->store.val(1, Val::Value), QStringLiteral("500"));
    QCOMPARE(f->store.val(1, Val::WriteIndex), QStringLiteral("1"));
    // This parameter's default resolves to parameter 0001's value, so it becomes 500 and loses its
    // Changed mark.
    QCOMPARE(f->store.val(6, Val::Value), QStringLiteral("500")); // the default of 0001
    QCOMPARE(f->model->text(6, M::SetValue), QStringLiteral("    50.0"));
    QCOMPARE(f->model->text(6, M::Changed), QStringLiteral("      "));
    QCOMPARE(f->store.val(3, Val::WriteIndex), QStringLiteral("0")); // the current row: already its default
    // An unresolvable default is reported and never stored.
    QCOMPARE(f->store.val(7, Val::Value), QStringLiteral("5"));
    QCOMPARE(f->prompter.texts(), QStringList{"M43"});
    // Delete clears every single-select mark, while the select marks stay (SelectIndex below) and
    // no undo step is added.
    for (int i = 0; i < f->store.count(); ++i)
        QCOMPARE(f->store.val(i, Val::OneSelectIndex), QStringLiteral("0"));
    QCOMPARE(e->undoCount(), undo);
    QCOMPARE(f->store.val(1, Val::SelectIndex), QStringLiteral("1"));
}

// With no range and no select marks, Delete resets only the current row; row 1 keeps 600.
void TestParameterEditor::shipmentOfTheCurrentRowOnly()
{
    commitAt(1, QStringLiteral("60"));
    commitAt(2, QStringLiteral("20"));
    e->click(2);
    e->keyDown(Key::Delete);
    QCOMPARE(f->store.val(2, Val::Value), QStringLiteral("300"));
    QCOMPARE(f->store.val(1, Val::Value), QStringLiteral("600"));
}

void TestParameterEditor::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    // Each list entry is the row that one successive findNext should reach; -1 means no match,
    // which gives M46 and leaves the row as it was.
    QTest::addColumn<QList<int>>("rows"); // -1: Message46
    QTest::newRow("communication number") << "0003" << false << false << QList<int>{3, -1};
    // The search runs over "number,name" texts, so ",Motor" matches the names of 0003 and 0005.
    // The search does not wrap, so it keeps failing after the last match.
    QTest::newRow("comma and name") << ",Motor" << false << false << QList<int>{3, 5, -1, -1};
    QTest::newRow("any case") << "FREQ" << false << false << QList<int>{1, 2, 6, -1};
    // Names only contain "freq" in lower case, so a case-sensitive "FREQ" fails.
    QTest::newRow("match case") << "FREQ" << true << false << QList<int>{-1};
    QTest::newRow("whole word") << "Moto" << false << true << QList<int>{-1};
    QTest::newRow("whole word found") << "freq" << false << true << QList<int>{1, 2, 6, -1};
    QTest::newRow("inside a word") << "tor" << false << false << QList<int>{3, 5, -1};
}

void TestParameterEditor::find()
{
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QList<int>, rows);
    e->click(0);
    // The search starts at the first row.
    e->openFind();
    for (int expected : rows) {
        f->prompter.clear();
        const int before = e->currentRow();
        const bool found = e->findNext(text, matchCase, wholeWord);
        QCOMPARE(found, expected >= 0);
        // A failed search keeps the current row.
        QCOMPARE(e->currentRow(), found ? expected : before);
        QCOMPARE(f->prompter.texts(), found ? QStringList{} : QStringList{"M46"});
        if (!found)
            QCOMPARE(f->prompter.shown().first().icon, Prompter::Icon::Error);
    }
    // Opening again starts at the first row.
    e->openFind();
    QCOMPARE(e->findNext(text, matchCase, wholeWord), rows.first() >= 0);
    if (rows.first() >= 0)
        QCOMPARE(e->currentRow(), rows.first());
}

void TestParameterEditor::copy_data()
{
    QTest::addColumn<M::Range>("range");
    QTest::addColumn<QString>("text");
    QTest::newRow("set values of two rows")
        << M::Range{1, 2, M::SetValue, M::SetValue} << "M22\tM26\r\nF01\t    60.0\r\nF02\t    30.0\r\n";
    QTest::newRow("unit and changed mark")
        << M::Range{1, 2, M::Unit, M::Changed} << "M22\tM29\t\r\nF01\tHz\tM31\r\nF02\tHz\t      \r\n";
    QTest::newRow("hexadecimal and limits")
        << M::Range{0, 0, M::SetValue, M::HighLimit} << "M22\tM26\tM27\tM28\r\nF00\thFF\t       0\t   65535\r\n";
    // An empty range copies an empty string.
    QTest::newRow("nothing selected") << M::Range{} << "";
}

void TestParameterEditor::copy()
{
    QFETCH(M::Range, range);
    QFETCH(QString, text);
    // These commits give row 1 the text 60.0 with a Changed mark, and row 0 the hexadecimal text
    // hFF.
    commitAt(1, QStringLiteral("60"));
    commitAt(0, QStringLiteral("hFF"));
    QCOMPARE(f->model->copyText(range), text);
}

void TestParameterEditor::helpTopic_data()
{
    // "dir.chm" and "dir.hlp" create a directory with an html subdirectory; "file.chm" writes a
    // file that starts with "ITSF"; "" creates nothing.
    QTest::addColumn<QString>("present"); // "dir.chm", "dir.hlp", "file.chm" or ""
    QTest::addColumn<bool>("winHelp");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::newRow("HTML topic by title") << "dir.chm" << false << int(ParameterHelp::Kind::Topic) << "QRA1(Eng).chm/html/f01.htm";
    QTest::newRow("WinHelp topic by number") << "dir.hlp" << true << int(ParameterHelp::Kind::Topic) << "QRA1(Eng).hlp/0001.htm";
    // WinHelp is asked for but only the .chm directory exists, so no help is found.
    QTest::newRow("WinHelp set, only the HTML help") << "dir.chm" << true << int(ParameterHelp::Kind::None) << "";
    QTest::newRow("no help") << "" << false << int(ParameterHelp::Kind::None) << "";
    QTest::newRow("compiled file") << "file.chm" << false << int(ParameterHelp::Kind::File) << "QRA1(Eng).chm";
}

void TestParameterEditor::helpTopic()
{
    QFETCH(QString, present);
    QFETCH(bool, winHelp);
    QFETCH(int, kind);
    QFETCH(QString, path);
    const QString base = f->tree.filePath(QStringLiteral("QRA1(Eng)"));
    // mid(3) of "dir.chm" is ".chm"; mid(4) of "file.chm" is ".chm" as well.
    if (present.startsWith(QLatin1String("dir")))
        QDir().mkpath(base + present.mid(3) + QStringLiteral("/html"));
    else if (!present.isEmpty())
        f->tree.write(QStringLiteral("QRA1(Eng)") + present.mid(4), "ITSF");
    // Always given the .chm path; locate picks between the HTML title F01 and the WinHelp number
    // 0001 by the flag and by what exists.
    const ParameterHelp::Target t = ParameterHelp::locate(base + QStringLiteral(".chm"), winHelp,
                                                          QStringLiteral("F01"), QStringLiteral("0001"));
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.path, path.isEmpty() ? QString() : f->tree.filePath(path));
}

QTEST_GUILESS_MAIN(TestParameterEditor)
#include "tst_parametereditor.moc"
