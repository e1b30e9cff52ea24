/*
 * Drives ParameterTableWindow through its grid with real mouse and key events over an EditFixture,
 * checking what reaches the parameter store, the model's shown text, the prompter's message ids
 * and the window's signals. Env builds one window per test from the fixture and an information
 * file, and open() must succeed before events are sent, because activation reads options and the
 * rated-current base. Typed entries go through the window's editor and commit on Enter, feeding an
 * undo stack whose depth comes from the options. Other tests cover find, clipboard copy, file
 * drops, placement, parameter help and a full layout over the built data.
 */
#include "editfixture.h"
#include "gui/parametertablewindow.h"
#include "loadenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

using M = ParameterTableModel;

namespace {

// The window over the editing fixture, with an information file that lists
// current/voltage parameters and a rated current FE70 of 10.0 A.
struct Env
{
    // The fixture is given one extra row, FE70, so activation has a stored rated current to fall
    // back on.
    EditFixture f{{QStringLiteral("FE70,0,100,Rated I,Fb1,A,2,0,0,9999,0,0,#.#,10,,1,0")}};
    std::unique_ptr<ParameterTableWindow> window;

    Env()
    {
        // Info.ini must be written and named in the state before the window is built; the Disp CV
        // section marks row 3 as a current and row 5 as a voltage parameter.
        f.tree.write(QStringLiteral("Info.ini"), "[Setup]\nQuick=2\n[Disp CV]\n0003=C\n0005=V\n");
        f.state.infoFile = f.tree.filePath(QStringLiteral("Info.ini"));
        window = std::make_unique<ParameterTableWindow>(f.state, f.lang, f.prompter, f.store, *f.conv, *f.model, f.options);
        window->resize(900, 400);
    }

    // Returns false if the window never becomes active; tests then stop, since key events would go
    // nowhere.
    bool open()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    QTableView *grid() const { return window->grid(); }
    void clickCell(int row, int column) const
    {
        // Clicking at the cell's visual centre selects it as a user would, setting the current
        // index the editor types into.
        const QRect r = grid()->visualRect(f.model->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Clicks the set-value cell and types; "\n" is Enter.
    void type(int row, const QString &keys) const
    {
        clickCell(row, M::SetValue);
        // Each character is a separate key event, so the editor sees the same sequence as typing,
        // with Enter committing and moving on.
        for (QChar c : keys) {
            if (c == u'\n')
                QTest::keyClick(grid(), Qt::Key_Return);
            else
                QTest::keyClicks(grid(), QString(c));
        }
    }
    // The raw stored value, as opposed to the model's formatted text.
    QString value(int index) const { return f.store.val(index, Val::Value); }
};

} // namespace

class TestParameterTableWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedEntries_data();
    void typedEntries();
    void keysOfTheGrid();
    void undoDepth();
    void redoChainBrokenByACommit();
    void shortcutsOfTheTwinnedActions();
    void findDialog();
    void copyToClipboard();
    void activation_data();
    void activation();
    void dropActions_data();
    void dropActions();
    void placementAndVisibility();
    void parameterHelp_data();
    void parameterHelp();
    void layoutAndPicture();
};

void TestParameterTableWindow::typedEntries_data()
{
    QTest::addColumn<bool>("cv");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("currentAfter");
    // Row 1 stores tenths: 45.5 is stored as 455 and shown right-aligned as 45.5; Enter then moves
    // to row 2.
    QTest::newRow("decimal") << false << 1 << "45.5\n" << "455" << "    45.5" << QStringList{} << 2;
    // A leading h enters hexadecimal: ff is 255, shown as hFF.
    QTest::newRow("hexadecimal") << false << 0 << "hff\n" << "255" << "hFF" << QStringList{} << 1;
    // With current and voltage display on, 5.5A on row 3 is stored as 5500 against the 10 A rated
    // current.
    QTest::newRow("ampere") << true << 3 << "5.5A\n" << "5500" << "5.5A" << QStringList{} << 4;
    // A lower-case v is refused with M43, so row 5 keeps 2000 (shown 400.00V) and the cursor
    // stays.
    QTest::newRow("volt") << true << 5 << "100v\n" << "2000" << "400.00V" << QStringList{"M43"} << 5;
    // 100V stores 500, a fifth of the 2000 that reads as 400.00 V.
    QTest::newRow("volt, capital") << true << 5 << "100V\n" << "500" << "100.00V" << QStringList{} << 6;
    // h with no digits is an empty entry: M41, value unchanged, cursor stays on row 1.
    QTest::newRow("empty entry") << false << 1 << "h\n" << "500" << "    50.0" << QStringList{"M41"} << 1;
    // 999 is above range: M42, the bound 4000 (400.0) is stored and the cursor still advances.
    QTest::newRow("out of range") << false << 1 << "999\n" << "4000" << "   400.0" << QStringList{"M42"} << 2;
    QTest::newRow("not a number") << false << 1 << "1.2.3\n" << "500" << "    50.0" << QStringList{"M43"} << 1;
}

void TestParameterTableWindow::typedEntries()
{
    QFETCH(bool, cv);
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    QFETCH(int, currentAfter);
    Env env;
    QVERIFY(env.open());
    // Switches the set-value column to current/voltage units before typing.
    if (cv)
        env.window->toggleCurrentVoltage();
    // Cleared so only messages from the typed keys are compared.
    env.f.prompter.clear();
    env.type(row, keys);
    QCOMPARE(env.f.prompter.texts(), messages);
    QCOMPARE(env.value(row), value);
    QCOMPARE(env.f.model->text(row, M::SetValue), shown);
    // Refused entries keep the cursor on the row; accepted or clamped ones move it down one row.
    QCOMPARE(env.grid()->currentIndex(), env.f.model->index(currentAfter, M::SetValue));
    // The window's selection follows the grid's current row.
    QCOMPARE(env.window->selection().top, currentAfter);
}

void TestParameterTableWindow::keysOfTheGrid()
{
    Env env;
    QVERIFY(env.open());
    env.type(1, QStringLiteral("123"));
    QCOMPARE(env.f.model->text(1, M::SetValue), QStringLiteral("123"));
    // Backspace edits the pending entry, not the stored value.
    QTest::keyClick(env.grid(), Qt::Key_Backspace);
    QCOMPARE(env.f.model->text(1, M::SetValue), QStringLiteral("12"));
    // Escape drops the pending entry and the cell shows the stored 50.0 again.
    QTest::keyClick(env.grid(), Qt::Key_Escape);
    QCOMPARE(env.f.model->text(1, M::SetValue), QStringLiteral("    50.0"));
    // An arrow abandons the edit and moves the cursor; typing then edits the new row.
    QTest::keyClicks(env.grid(), QStringLiteral("7"));
    QTest::keyClick(env.grid(), Qt::Key_Down);
    QCOMPARE(env.f.model->text(1, M::SetValue), QStringLiteral("    50.0"));
    QTest::keyClicks(env.grid(), QStringLiteral("25"));
    QTest::keyClick(env.grid(), Qt::Key_Enter);
    // The Down arrow left row 1 untouched, so 25 went into row 2 and was stored as 250.
    QCOMPARE(env.value(2), QStringLiteral("250"));
    // Letters outside the entry alphabet neither edit nor jump to a row.
    QTest::keyClicks(env.grid(), QStringLiteral("Mz"));
    QVERIFY(!env.window->editor().editing());
    // The cursor stays on row 3, where Enter on row 2 left it.
    QCOMPARE(env.grid()->currentIndex().row(), 3);
    // Delete puts the current row back to its default.
    env.clickCell(2, M::SetValue);
    QTest::keyClick(env.grid(), Qt::Key_Delete);
    // Delete restores row 2's default of 300 even though 250 was stored, and marks it with write
    // index 1.
    QCOMPARE(env.value(2), QStringLiteral("300"));
    QCOMPARE(env.f.store.val(2, Val::WriteIndex), QStringLiteral("1"));
}

void TestParameterTableWindow::undoDepth()
{
    Env env;
    // The limit is read on activation, so it must be set before open().
    env.f.options.setUndoLimit(3);
    QVERIFY(env.open()); // activation reads the limit
    QSignalSpy states(env.window.get(), &ParameterTableWindow::undoRedoChanged);
    // Five commits in rows 0 to 4, each Enter moving to the next row.
    env.type(0, QStringLiteral("10\n60\n20\n1\n5\n"));
    QCOMPARE((QStringList{env.value(0), env.value(1), env.value(2), env.value(3), env.value(4)}),
             (QStringList{"10", "600", "200", "100", "5"}));
    // Each signal carries (undo available, redo available).
    QCOMPARE(states.last(), (QList<QVariant>{true, false}));
    for (int i = 0; i < 5; ++i)
        env.window->undo();
    // With a depth of 3 only the last three commits, rows 2 to 4, go back; the two extra undo
    // calls change nothing and rows 0 and 1 keep their new values.
    QCOMPARE((QStringList{env.value(0), env.value(1), env.value(2), env.value(3), env.value(4)}),
             (QStringList{"10", "600", "300", "5000", "0"}));
    QCOMPARE(states.last(), (QList<QVariant>{false, true}));
    // The cursor ends on the row of the oldest edit undone.
    QCOMPARE(env.grid()->currentIndex(), env.f.model->index(2, M::SetValue));
}

// A new commit after undo discards the redo history.
void TestParameterTableWindow::redoChainBrokenByACommit()
{
    Env env;
    QVERIFY(env.open());
    QSignalSpy states(env.window.get(), &ParameterTableWindow::undoRedoChanged);
    env.type(0, QStringLiteral("10\n20\n"));
    env.window->undo();
    env.window->undo();
    QCOMPARE(states.last(), (QList<QVariant>{false, true}));
    env.window->redo();
    QCOMPARE(env.value(0), QStringLiteral("10"));
    // One redo left the second edit still undone, so both directions are available.
    QCOMPARE(states.last(), (QList<QVariant>{true, true}));
    // Committing row 3 clears the redo history, so redo becomes unavailable.
    env.type(3, QStringLiteral("1\n"));
    QCOMPARE(states.last(), (QList<QVariant>{true, false}));
    env.window->redo();
    // Redo does nothing now; row 1 keeps its original 500 and never gets the undone 200.
    QCOMPARE(env.value(1), QStringLiteral("500"));
}

// Actions given to the popup menu also work by their shortcuts while the grid has focus.
void TestParameterTableWindow::shortcutsOfTheTwinnedActions()
{
    Env env;
    QAction undo(QStringLiteral("Undo"));
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction copy(QStringLiteral("Copy"));
    copy.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QObject::connect(&undo, &QAction::triggered, env.window.get(), &ParameterTableWindow::undo);
    QObject::connect(&copy, &QAction::triggered, env.window.get(), &ParameterTableWindow::copySelection);
    env.window->setPopupActions({&undo, nullptr, &copy});
    // Three entries given, plus a separator and Close that the window adds.
    QCOMPARE(env.window->popupMenu()->actions().size(), 5); // with a separator and Close
    QVERIFY(env.open());
    env.type(1, QStringLiteral("60\n"));
    // Ctrl+Z reaches the undo action through the popup's shortcut and reverts the 60 entry.
    QTest::keyClick(env.grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(env.value(1), QStringLiteral("500"));
    QApplication::clipboard()->clear();
    QTest::keyClick(env.grid(), Qt::Key_C, Qt::ControlModifier);
    // With no range selected the current cell is copied: a heading line, then the row, cells split
    // by tabs and lines ended by CR LF.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("M22\tM26\r\nF01\t    50.0\r\n"));
}

void TestParameterTableWindow::findDialog()
{
    Env env;
    QVERIFY(env.open());
    env.clickCell(2, M::ComNo);
    env.window->showFind();
    QDialog *dialog = env.window->findDialog();
    QVERIFY(dialog->isVisible());
    auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("FindText"));
    auto *next = dialog->findChild<QPushButton *>(QStringLiteral("FindNext"));
    // The find text starts as the selected cell's text, here row 2's ComNo.
    QCOMPARE(text->text(), QStringLiteral("0002")); // the selected cell
    text->setText(QStringLiteral("freq"));
    // With whole-word matching, freq only matches where it stands as a word.
    dialog->findChild<QCheckBox *>(QStringLiteral("WholeWord"))->setChecked(true);
    QList<int> rows;
    for (int i = 0; i < 4; ++i) {
        env.f.prompter.clear();
        QTest::mouseClick(next, Qt::LeftButton);
        // A miss is recorded as -1 when the prompter shows M46 instead of moving the cursor.
        rows << (env.f.prompter.texts() == QStringList{"M46"} ? -1 : env.grid()->currentIndex().row());
        // Each hit puts the cursor on the set-value column, whichever column was selected.
        QCOMPARE(env.grid()->currentIndex().column(), int(M::SetValue));
    }
    // Hits on rows 1, 2 and 6, then the fourth search finds nothing more.
    QCOMPARE(rows, (QList<int>{1, 2, 6, -1}));
    // The found row is scrolled to the top.
    QCOMPARE(env.grid()->rowAt(0), env.grid()->verticalScrollBar()->maximum() > 0 ? 6 : 0);
    // Reopened, it starts again at the first row; an empty cell keeps the text.
    env.clickCell(0, M::Unit);
    env.window->showFind();
    QCOMPARE(text->text(), QStringLiteral("freq"));
    QTest::mouseClick(next, Qt::LeftButton);
    // After reopening, the search starts from the first row, so row 1 is found again.
    QCOMPARE(env.grid()->currentIndex().row(), 1);
}

void TestParameterTableWindow::copyToClipboard()
{
    Env env;
    QVERIFY(env.open());
    env.type(1, QStringLiteral("60\n"));
    env.type(0, QStringLiteral("hff\n"));
    QItemSelectionModel *sel = env.grid()->selectionModel();
    // The range covers set value to Changed on rows 0 and 1.
    sel->select(QItemSelection(env.f.model->index(0, M::SetValue), env.f.model->index(1, M::Changed)),
                QItemSelectionModel::ClearAndSelect);
    env.window->copySelection();
    // Each line starts with a column outside the selection, followed by the selected cells; the
    // empty last heading sits over the Changed column, and M31 marks both edited rows.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("M22\tM26\tM27\tM28\tM29\t\r\n"
                            "F00\thFF\t       0\t   65535\t\tM31\r\n"
                            "F01\t    60.0\t    10.0\t   400.0\tHz\tM31\r\n"));
}

// Rated current is taken from the drive only when the online option is on, the line is open and
// the read succeeds; otherwise the stored FE70 is used.
void TestParameterTableWindow::activation_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("lineOpen");
    QTest::addColumn<bool>("readOk");
    QTest::addColumn<double>("current");
    QTest::newRow("stored FE70") << false << true << true << 10.0;
    // The drive read returns 250, which becomes 25.0 A.
    QTest::newRow("read from the drive") << true << true << true << 25.0;
    QTest::newRow("line closed") << true << false << true << 10.0;
    QTest::newRow("read failed") << true << true << false << 10.0;
}

void TestParameterTableWindow::activation()
{
    QFETCH(bool, online);
    QFETCH(bool, lineOpen);
    QFETCH(bool, readOk);
    QFETCH(double, current);
    Env env;
    env.f.options.setOnlineCurrentVoltageBase(online);
    // Stands in for the communication line: one callback reports whether it is open, the other
    // returns a read value or nothing.
    env.window->setOnlineBaseReader([lineOpen] { return lineOpen; },
                                    [readOk](int) { return readOk ? std::optional<quint32>(250) : std::nullopt; });
    // Zeroed so the comparison proves activation set the value.
    env.f.conv->ratedCurrent = 0;
    QSignalSpy active(env.window.get(), &ParameterTableWindow::activeChanged);
    QVERIFY(env.open());
    QCOMPARE(active.last().at(0).toBool(), true);
    QCOMPARE(env.f.conv->ratedCurrent, current);
    // Base voltage comes from the voltage class, since the fixture has no FE71.
    QCOMPARE(env.f.conv->baseVoltage, 200.0); // no FE71: the form's voltage class
    QVERIFY(env.f.model->isEnabled(M::CurrentVoltage));
}

void TestParameterTableWindow::dropActions_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("action");
    QTest::newRow("dxk") << QStringList{"/x/a.dxk"} << int(ParameterTableWindow::DropAction::Open);
    // The extension check ignores case, so .DAT opens like .dxk.
    QTest::newRow("DAT") << QStringList{"/x/a.DAT"} << int(ParameterTableWindow::DropAction::Open);
    QTest::newRow("csv") << QStringList{"/x/a.csv"} << int(ParameterTableWindow::DropAction::Refuse);
    // More than one file is ignored even when every name would open.
    QTest::newRow("two") << QStringList{"/x/a.dxk", "/x/b.dxk"} << int(ParameterTableWindow::DropAction::Ignore);
}

void TestParameterTableWindow::dropActions()
{
    QFETCH(QStringList, paths);
    QFETCH(int, action);
    // The static classifier is checked first, then the same paths are dropped on a live window.
    QCOMPARE(int(ParameterTableWindow::dropActionFor(paths)), action);
    Env env;
    QVERIFY(env.open());
    QSignalSpy dropped(env.window.get(), &ParameterTableWindow::fileDropped);
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // The drop goes where the drag entered.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(env.window.get(), &enter);
    // The enter is accepted even for files that will be refused or ignored, so the drop event is
    // delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(env.window.get(), &drop);
    // Only an Open drop emits fileDropped, carrying the first path.
    QCOMPARE(dropped.size(), action == int(ParameterTableWindow::DropAction::Open) ? 1 : 0);
    if (!dropped.isEmpty())
        QCOMPARE(dropped.first().at(0).toString(), paths.first());
    QCOMPARE(env.f.prompter.texts(),
             action == int(ParameterTableWindow::DropAction::Refuse) ? QStringList{"M68"} : QStringList{});
}

void TestParameterTableWindow::placementAndVisibility()
{
    Env env;
    QWidget main;
    main.setGeometry(40, 30, 639, 60);
    env.window->placeBelow(&main);
    const QRect frame = main.frameGeometry();
    // Placement uses the main window's frame: left aligned, starting one pixel under its bottom
    // edge.
    QCOMPARE(env.window->pos(), QPoint(frame.left(), frame.bottom() + 1));
    // Same width as the frame, and 480 minus the frame height tall.
    QCOMPARE(env.window->size(), QSize(frame.width(), 480 - frame.height()));
    QSignalSpy shown(env.window.get(), &ParameterTableWindow::shownChanged);
    QVERIFY(env.open());
    // Leaves a pending entry open when the window closes.
    env.type(1, QStringLiteral("7"));
    env.window->close();
    // One true on showing and one false on closing.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
    // Closing abandons the entry.
    QCOMPARE(env.f.model->text(1, M::SetValue), QStringLiteral("    50.0"));
    QVERIFY(!env.window->editor().editing());
}

void TestParameterTableWindow::parameterHelp_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("F10") << true << false;
    QTest::newRow("double click") << true << true;
    QTest::newRow("no help file") << false << false;
}

// Help opens in a text browser from a page inside the help file path, for the parameter of the
// current row.
void TestParameterTableWindow::parameterHelp()
{
    QFETCH(bool, present);
    QFETCH(bool, byDoubleClick);
    Env env;
    // The help path is used as a directory holding html pages.
    env.f.state.paraHelpFile = env.f.tree.filePath(QStringLiteral("QRA1(Eng).chm"));
    if (present)
        env.f.tree.write(QStringLiteral("QRA1(Eng).chm/html/f02.htm"), "<h1>Base frequency</h1>");
    QAction help(QStringLiteral("Show Parameter Help"));
    help.setShortcut(QKeySequence(Qt::Key_F10));
    QObject::connect(&help, &QAction::triggered, env.window.get(), &ParameterTableWindow::showParameterHelp);
    env.window->setPopupActions({&help});
    QVERIFY(env.open());
    env.clickCell(2, M::SetValue);
    if (byDoubleClick)
        QTest::mouseDClick(env.grid()->viewport(), Qt::LeftButton, {},
                           env.grid()->visualRect(env.f.model->index(2, M::Function)).center());
    else
        QTest::keyClick(env.grid(), Qt::Key_F10);
    QTextBrowser *browser = env.window->helpBrowser();
    // A null browser means no help was shown.
    QCOMPARE(browser != nullptr, present);
    if (present) {
        QVERIFY(browser->window()->isVisible());
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Base frequency")));
    }
}

// Loads the built data set to check column widths, bold edits and the window title, and saves
// pictures for looking at.
void TestParameterTableWindow::layoutAndPicture()
{
    LoadEnv env;
    env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
               QStringLiteral("-2004"));
    // Everything below needs a complete load; anything else ends the test here.
    QCOMPARE(env.loader().loadAll(), ParameterLoader::Result::Ok);
    ValueConversion conv(env.store);
    ParameterTableModel model(env.store, conv, env.lang, env.prompter, env.state);
    EnvironmentOptions options;
    ParameterTableWindow window(env.state, env.lang, env.prompter, env.store, conv, model, options);
    window.resize(1000, 560);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), model.caption());
    // A few edits, a selection and a selected (blue) parameter, as in use.
    window.grid()->setCurrentIndex(model.index(9, M::SetValue));
    // 45 then Enter commits row 9; h1F then Enter commits row 10 in hexadecimal.
    QTest::keyClicks(window.grid(), QStringLiteral("45"));
    QTest::keyClick(window.grid(), Qt::Key_Return);
    QTest::keyClicks(window.grid(), QStringLiteral("h1F"));
    QTest::keyClick(window.grid(), Qt::Key_Return);
    window.grid()->setCurrentIndex(model.index(4, M::SetValue));
    window.toggleSelectMarks();
    window.grid()->selectionModel()->select(QItemSelection(model.index(12, M::ComNo), model.index(13, M::Changed)),
                                            QItemSelectionModel::ClearAndSelect);
    QVERIFY(env.prompter.texts().isEmpty());
    // An edited set value is drawn bold.
    QCOMPARE(model.data(model.index(9, M::SetValue), M::BoldRole).toBool(), true);
    const int width = window.grid()->viewport()->width();
    // Column widths are fractions of the viewport, truncated: a 900-pixel viewport gives Function
    // 318 and Changed 85.
    QCOMPARE(window.grid()->columnWidth(M::Function), int(width * 0.354));
    QCOMPARE(window.grid()->columnWidth(M::Changed), int(width * 0.095));
    // DXK_BIN_DIR comes from the build, so the pictures go beside the test binary.
    const QString png = QDir(QStringLiteral(DXK_BIN_DIR)).filePath(QStringLiteral("tparameter.png"));
    QVERIFY(window.grab().save(png));
    qInfo("table window picture: %s", qPrintable(png));
    // The size placement below a 639-pixel main window gives.
    window.resize(639, 420);
    const QString small = QDir(QStringLiteral(DXK_BIN_DIR)).filePath(QStringLiteral("tparameter-639.png"));
    QVERIFY(window.grab().save(small));
}

QTEST_MAIN(TestParameterTableWindow)
#include "tst_parametertablewindow.moc"
