/*
 * Drives the main window as the program wires it and checks that its commands follow the program's
 * state. MainFixture builds it over a minimal install in a TestTree, with a serial link but no
 * drive. DriveMain and the cases built on TransferRig put the same window over the virtual drive,
 * so transfer, key pad and monitor commands can reach a line. Commands are looked up as QActions
 * by object name. Most checks read isEnabled, the caption, or what the prompter recorded.
 * setLineBusy, the line guard and state.running mark a run that holds the line, and commands must
 * refuse while it lasts.
 */
#include "model/environmentoptions.h"
#include "session/startup.h"
#include "gui/optionsdialog.h"
#include "gui/keypadwindow.h"
#include "gui/mainwindow.h"
#include "gui/resultwindow.h"
#include "gui/monitorwindow.h"
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "gui/commsetupdialog.h"
#include "table/parametertablemodel.h"
#include "gui/parametertablewindow.h"
#include "gui/pagesetupdialog.h"
#include "gui/printpreviewwindow.h"
#include "model/valueconversion.h"
#include "files/filecommands.h"
#include "loadenv.h"
#include "gui/transfercommands.h"
#include "transferrig.h"
#include "comm/trafficlog.h"
#include "gui/linediagnosticswindow.h"
#include "testdata.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPainter>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The main window with the objects it commands, as the program wires them.
struct MainFixture
{
    // Each member is built after the ones it is given, and destroyed in reverse.
    TestTree tree;
    LoadEnv env;
    std::unique_ptr<Startup> startup;
    TtySerialLink link;
    SteadyClock clock;
    std::unique_ptr<CommSetup> comm;
    std::unique_ptr<CommSetupDialog> rsset;
    EnvironmentOptions options;
    std::unique_ptr<OptionsDialog> optionsWindow;
    std::unique_ptr<ValueConversion> conversion;
    std::unique_ptr<ParameterTableModel> table;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<ParameterTableWindow> tableWindow;

    // Returns false when choosing the inverter and loading its parameters fail. The later members
    // then stay null, so callers must stop at a false return. A non-empty language text is written
    // as lng/English.ini after the minimal install.
    bool start(const QByteArray &language = QByteArray())
    {
        tree.writeMinimalInstall();
        if (!language.isEmpty())
            tree.write(QStringLiteral("lng/English.ini"), language);
        env.state.setBaseDir(tree.path());
        startup = std::make_unique<Startup>(env.state, env.lang, env.prompter, env.store);
        if (!startup->selectInverterAndLoad())
            return false;
        // The communication settings are loaded before the setup dialog is built over them.
        comm = std::make_unique<CommSetup>(env.state, env.lang, env.prompter, env.store, link, clock);
        comm->loadSettings();
        rsset = std::make_unique<CommSetupDialog>(*comm, env.lang, env.prompter);
        optionsWindow = std::make_unique<OptionsDialog>(options, env.lang, env.prompter, env.state, env.store);
        conversion = std::make_unique<ValueConversion>(env.store);
        table = std::make_unique<ParameterTableModel>(env.store, *conversion, env.lang, env.prompter, env.state);
        files = std::make_unique<FileCommands>(env.state, env.lang, env.prompter, env.store, *table, options);
        main = std::make_unique<MainWindow>(env.state, env.lang, *startup, *comm, *rsset, *optionsWindow, *files, env.store,
                                       *table);
        tableWindow = std::make_unique<ParameterTableWindow>(env.state, env.lang, env.prompter, env.store, *conversion, *table,
                                                   options);
        // The table window is handed to the main window, then filled from the store by resetTable.
        main->setParameterWindow(tableWindow.get());
        tableWindow->resetTable();
        return true;
    }
};

// The main window over the virtual drive's rig.
struct DriveMain
{
    // Members are built in declaration order, so each object named in an initializer is ready when
    // the next uses it. main must stay the last member, since it takes all the others.
    explicit DriveMain(TransferRig &r)
        : startup(r.env.state, r.env.lang, r.env.prompter, r.env.store), rsset(*r.comm, r.env.lang, r.env.prompter),
          optionsWindow(r.options, r.env.lang, r.env.prompter, r.env.state, r.env.store),
          table(r.env.store, *r.conv, r.env.lang, r.env.prompter, r.env.state),
          files(r.env.state, r.env.lang, r.env.prompter, r.env.store, table, r.options),
          main(r.env.state, r.env.lang, startup, *r.comm, rsset, optionsWindow, files, r.env.store, table)
    {
    }
    Startup startup;
    CommSetupDialog rsset;
    OptionsDialog optionsWindow;
    ParameterTableModel table;
    FileCommands files;
    MainWindow main;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionAndBar();
    void closeRefusedWhileRunning();
    void lineIndicatorClick();
    void newKeepsTheLanguageAndFolders();
    void parameterHelpOnlyFromTheTable();
    void saveEnablingAndShortcuts();
    void popupMenuTwinsTheMainMenu();
    void undoFollowsTheTable();
    void pictureWithSampleData();
    void selectedTransfersFromTheKeyboard();
    void keypadCommand();
    void monitorCommand();
    void printCommand();
    void printerSetupCommand();
    void lineDiagnosticsCommand();
};

void TestMainWindow::captionAndBar()
{
    MainFixture f;
    // The language file plus an extra Menu19 entry gives the last Files item the text Quit, which
    // is checked below.
    QVERIFY(f.start(TestTree::languageFile(110) + "Menu19=Quit\n"));
    MainWindow &w = *f.main;
    w.setInverterCaption(f.startup->caption());
    w.applyLanguage();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The caption comes from the startup choice of the minimal install.
    QCOMPARE(w.windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
    // The window is a wide bar: at least 639 pixels wide, with that width as its minimum, and
    // under 120 pixels tall.
    QVERIFY(w.width() >= 639);
    QCOMPARE(w.minimumWidth(), w.width());
    QVERIFY(w.height() < 120); // a bar, not a window
    // The whole tool bar shows: nothing is left to its overflow arrow.
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    for (QAction *a : bar->actions())
        if (QWidget *button = bar->widgetForAction(a); button && !a->isSeparator())
            QVERIFY2(button->isVisible() && bar->rect().contains(button->geometry()), qPrintable(button->objectName()));
    const QList<QAction *> files = w.menuBar()->actions().first()->menu()->actions();
    QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("Files"));
    QCOMPARE(files.last()->text(), QStringLiteral("Quit"));
    // When DXK_SHOTS is set, it names a folder that gets a picture of the window; unset, nothing
    // is saved.
    const QString shot = qEnvironmentVariable("DXK_SHOTS");
    if (!shot.isEmpty())
        w.grab().save(shot + QStringLiteral("/tmain.png"));
}

void TestMainWindow::closeRefusedWhileRunning()
{
    MainFixture f;
    QVERIFY(f.start());
    MainWindow &w = *f.main;
    LoadEnv &env = f.env;
    w.show();
    env.state.saveDir = QStringLiteral("/srv/saved");
    env.state.running = true;
    // While running, close is refused and the save folder is not written. Once running is false,
    // close writes saveDir under File/SavePath.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(!env.state.settings.hasKey(QStringLiteral("File"), QStringLiteral("SavePath")));
    env.state.running = false;
    QVERIFY(w.close());
    QCOMPARE(env.state.settings.readString(QStringLiteral("File"), QStringLiteral("SavePath")), QStringLiteral("/srv/saved"));
}

void TestMainWindow::lineIndicatorClick()
{
    MainFixture f;
    QVERIFY(f.start());
    f.main->show();
    auto *line = f.main->findChild<QToolButton *>(QStringLiteral("ToolBline"));
    QVERIFY(line);
    // While a monitor run holds the line, the click changes nothing.
    f.env.state.running = true;
    QTest::mouseClick(line, Qt::LeftButton);
    // No prompt is shown, and the indicator stays Idle.
    QVERIFY(f.env.prompter.shown().isEmpty());
    QCOMPARE(line->property("lineState").toInt(), int(Transaction::LineState::Idle));
    // Without a usable port the check fails, the setup window opens (closed
    // here at once) and the indicator shows the error.
    f.env.state.running = false;
    // The settings file is offered as an extra port. It exists but is no tty, so the connection
    // check fails.
    f.comm->settings.extraPorts = {f.tree.filePath(QStringLiteral("DXK740R.ini"))}; // not a tty
    f.comm->detectPorts();
    f.comm->settings.portIndex = int(f.comm->ports().indexOf(f.tree.filePath(QStringLiteral("DXK740R.ini"))));
    bool setupShown = false;
    // Queued before the click, it runs once the setup window's own event loop starts. It records
    // that the window was visible and rejects it, so mouseClick can return.
    QTimer::singleShot(0, f.rsset.get(), [&] {
        setupShown = f.rsset->isVisible();
        f.rsset->reject();
    });
    QTest::mouseClick(line, Qt::LeftButton);
    QVERIFY(setupShown);
    QCOMPARE(line->property("lineState").toInt(), int(Transaction::LineState::Error));
    // A failed check also keeps the transfer commands disabled.
    QVERIFY(!f.comm->transferCommandsEnabled());
    // Some recorded prompt must have M3 as its first line and mention "not a serial port" after
    // it.
    QVERIFY(!f.env.prompter.texts().filter(QRegularExpression(QStringLiteral("^M3\n.*not a serial port"))).isEmpty());
}

void TestMainWindow::newKeepsTheLanguageAndFolders()
{
    MainFixture f;
    QVERIFY(f.start());
    // German is made available and chosen in the settings, and both special-check flags are set
    // opposite to their fresh values. New must undo all of this.
    f.tree.write(QStringLiteral("lng/German.ini"), TestTree::languageFile(110));
    f.env.state.settings.writeString(QStringLiteral("Language"), QStringLiteral("German"), QStringLiteral("1"));
    f.env.state.settings.writeInteger(QStringLiteral("Default"), QStringLiteral("LangNo"), 2);
    f.env.state.settings.writeInteger(QStringLiteral("Options"), QStringLiteral("CheckLang"), 1);
    f.comm->specialCheckPending = false;
    f.comm->specialWarningShown = true;
    // The settings file has the folders of the last exit, the run its own.
    f.env.state.settings.writeString(QStringLiteral("File"), QStringLiteral("SavePath"), QStringLiteral("/srv/old"));
    f.env.state.settings.writeString(QStringLiteral("File"), QStringLiteral("LoadPath"), QStringLiteral("/srv/old"));
    f.env.state.settings.writeString(QStringLiteral("Monitor"), QStringLiteral("MonPath"), QStringLiteral("/srv/old"));
    f.env.state.saveDir = QStringLiteral("/srv/saved");
    f.env.state.loadDir = QStringLiteral("/srv/opened");
    f.env.state.monDir = QStringLiteral("/srv/monitored");
    // The spy counts parameterSetLoaded emissions from the main window.
    QSignalSpy loaded(f.main.get(), &MainWindow::parameterSetLoaded);
    // New reloads once. The run's folders stay as they were rather than being taken from the
    // settings. The language is English again, and the store again holds the ten parameters of the
    // minimal install.
    f.main->findChild<QAction *>(QStringLiteral("ParaMakeNew"))->trigger();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(f.env.state.saveDir, QStringLiteral("/srv/saved"));
    QCOMPARE(f.env.state.loadDir, QStringLiteral("/srv/opened"));
    QCOMPARE(f.env.state.monDir, QStringLiteral("/srv/monitored"));
    QCOMPARE(f.env.state.choice.language, QStringLiteral("English"));
    QCOMPARE(f.main->windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
    QVERIFY(f.comm->specialCheckPending);
    QVERIFY(!f.comm->specialWarningShown);
    QCOMPARE(f.env.store.count(), 10);
}

void TestMainWindow::parameterHelpOnlyFromTheTable()
{
    MainFixture f;
    // Three topic pages inside the .chm folder of the inverter that the minimal install chooses,
    // written before start.
    for (const char *page : {"f00", "f01", "f02"})
        f.tree.write(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).chm/html/%1.htm").arg(QLatin1String(page)), "<h1>Help</h1>");
    QVERIFY(f.start());
    QAction *help = f.main->action(QStringLiteral("PopParaHelp2"));
    // The command is enabled from the start; whether it shows anything depends on which window was
    // active last.
    QVERIFY(help->isEnabled());
    auto activate = [](QWidget *w) {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    };
    // True only once the table window has created its help browser and that browser's window is
    // shown.
    auto helpShown = [&f] { return f.tableWindow->helpBrowser() && f.tableWindow->helpBrowser()->window()->isVisible(); };
    activate(f.main.get());
    help->trigger();
    // The main window alone was active, so the command shows nothing.
    QVERIFY(!helpShown()); // the table was never active
    // From the table to the main window's menu: the table still counts as active.
    activate(f.tableWindow.get());
    activate(f.main.get());
    help->trigger();
    QVERIFY(helpShown());
    f.tableWindow->helpBrowser()->window()->hide();
    // Another window in between: the command does nothing.
    activate(f.optionsWindow.get());
    f.optionsWindow->hide();
    activate(f.main.get());
    help->trigger();
    QVERIFY(!helpShown());
}

void TestMainWindow::saveEnablingAndShortcuts()
{
    MainFixture f;
    QVERIFY(f.start());
    MainWindow &w = *f.main;
    w.applyLanguage();
    w.show();
    f.tableWindow->show();
    QAction *save = w.action(QStringLiteral("ParaSaveOverWrite"));
    auto *saveButton = w.findChild<QToolButton *>(QStringLiteral("ToolBsav"));
    QVERIFY(saveButton);
    // Save stays disabled until a file name exists. Calling saveFile directly must show no prompt
    // either.
    QVERIFY(!save->isEnabled());
    QVERIFY(!saveButton->isEnabled());
    // A disabled command is inert whichever way it is started.
    w.saveFile();
    QVERIFY(f.env.prompter.shown().isEmpty());

    // The queued name pump, with index 0, answers the Save As dialog. The file is written as
    // pump.dxk, which enables Save and adds "M2pump.dxk" to the caption.
    f.env.prompter.queueFile(f.tree.filePath(QStringLiteral("pump")), 0);
    w.action(QStringLiteral("ParaSaveChangeName"))->trigger();
    QVERIFY(QFile::exists(f.tree.filePath(QStringLiteral("pump.dxk"))));
    QVERIFY(save->isEnabled());
    QVERIFY(saveButton->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2pump.dxk"));

    // Ctrl+S marks the parameter of the current row; it saves nothing.
    const QByteArray saved = f.tree.read(QStringLiteral("pump.dxk"));
    f.tableWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.tableWindow.get()));
    // Row 1 is made current and its value changed in the store, so the key press below is the only
    // thing that could write the file.
    f.tableWindow->grid()->setCurrentIndex(f.table->index(1, ParameterTableModel::SetValue));
    f.env.store.setVal(1, Val::Value, QStringLiteral("123"));
    // Ctrl+S on the grid sets row 1's SelectIndex to 1. pump.dxk stays byte for byte as it was,
    // and no second file dialog appears.
    QTest::keyClick(f.tableWindow->grid(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.env.store.val(1, Val::SelectIndex), QStringLiteral("1"));
    QCOMPARE(f.tree.read(QStringLiteral("pump.dxk")), saved);
    QCOMPARE(f.env.prompter.fileRequests().size(), 1);

    // F2 and F3 are the selected transfers, Ctrl+Shift+Z is Redo.
    QCOMPARE(w.action(QStringLiteral("PopUpLoad2"))->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(w.action(QStringLiteral("PopDownLoad2"))->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(w.action(QStringLiteral("PopRedo2"))->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    // New: Save is disabled again until the next Save As.
    w.action(QStringLiteral("ParaMakeNew"))->trigger();
    QVERIFY(!save->isEnabled());
    QVERIFY(!saveButton->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
}

void TestMainWindow::popupMenuTwinsTheMainMenu()
{
    MainFixture f;
    QVERIFY(f.start());
    // contains compares pointers, so each listed action must be the very QAction the main window
    // holds. Enabling or checking it in one place then shows in both.
    const QList<QAction *> popup = f.tableWindow->popupMenu()->actions();
    for (const char *name : {"PopCopy2", "PopChgDisp2", "PopBlind2", "PopHexDisp2", "PopFind2", "PopParaHelp2"})
        QVERIFY2(popup.contains(f.main->action(QLatin1String(name))), name);
    // Blind turns itself on, and the items that exclude it follow at once.
    QAction *blind = f.main->action(QStringLiteral("PopBlind2"));
    QAction *changed = f.main->action(QStringLiteral("PopChgDisp2"));
    QAction *all = f.main->action(QStringLiteral("PopDisp2"));
    QVERIFY(!all->isEnabled());
    // Refused (nothing selected to hide): the checked mark must not stick.
    blind->trigger();
    // Nothing is selected, so Blind is refused with M45 and unchecks itself.
    QCOMPARE(f.env.prompter.texts(), QStringList{"M45"});
    QVERIFY(!blind->isChecked());
    // Row 2 is selected through PopSlct2, giving Blind something to hide.
    f.tableWindow->grid()->setCurrentIndex(f.table->index(2, ParameterTableModel::SetValue));
    f.main->action(QStringLiteral("PopSlct2"))->trigger();
    blind->trigger();
    QVERIFY(blind->isChecked());
    // While Blind is on, PopChgDisp2 is off and PopDisp2 is on. Triggering PopDisp2 turns Blind
    // off and re-enables PopChgDisp2.
    QVERIFY(!changed->isEnabled());
    QVERIFY(all->isEnabled());
    all->trigger();
    QVERIFY(!blind->isChecked());
    QVERIFY(changed->isEnabled());
}

void TestMainWindow::undoFollowsTheTable()
{
    MainFixture f;
    QVERIFY(f.start());
    f.tableWindow->show();
    f.tableWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.tableWindow.get()));
    QAction *undo = f.main->action(QStringLiteral("PopUndo2"));
    QAction *redo = f.main->action(QStringLiteral("PopRedo2"));
    // Undo starts disabled, with nothing changed yet.
    QVERIFY(!undo->isEnabled());
    f.tableWindow->grid()->setCurrentIndex(f.table->index(1, ParameterTableModel::SetValue));
    // The entry 60 on row 1 is stored as 600. The value before it was 500, which Undo restores,
    // leaving Undo off and Redo on.
    QTest::keyClicks(f.tableWindow->grid(), QStringLiteral("60"));
    QTest::keyClick(f.tableWindow->grid(), Qt::Key_Return);
    QCOMPARE(f.env.store.val(1, Val::Value), QStringLiteral("600"));
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(f.env.store.val(1, Val::Value), QStringLiteral("500"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    // While a run holds the line, values stay as they are.
    f.main->setLineBusy(true);
    QVERIFY(!redo->isEnabled());
    QVERIFY(!f.main->action(QStringLiteral("ParaMakeNew"))->isEnabled());
    QVERIFY(!f.main->close());
    f.main->setLineBusy(false);
    redo->trigger();
    QCOMPARE(f.env.store.val(1, Val::Value), QStringLiteral("600"));
}

void TestMainWindow::pictureWithSampleData()
{
    // The desktop as a user sees it: the bar at the top, the table below.
    TestTree tree;
    LoadEnv env;
    // Loads a parameter set from the built data instead of the minimal install, chosen by type,
    // CPU version and form. The windows are then wired by hand as the fixture does.
    env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRC5E"), QStringLiteral("V120"),
               QStringLiteral("-4037"));
    QCOMPARE(env.loader().loadAll(), ParameterLoader::Result::Ok);
    Startup startup(env.state, env.lang, env.prompter, env.store);
    TtySerialLink link;
    SteadyClock clock;
    CommSetup comm(env.state, env.lang, env.prompter, env.store, link, clock);
    CommSetupDialog rsset(comm, env.lang, env.prompter);
    EnvironmentOptions options;
    OptionsDialog optionsWindow(options, env.lang, env.prompter, env.state, env.store);
    ValueConversion conversion(env.store);
    ParameterTableModel table(env.store, conversion, env.lang, env.prompter, env.state);
    FileCommands files(env.state, env.lang, env.prompter, env.store, table, options);
    MainWindow main(env.state, env.lang, startup, comm, rsset, optionsWindow, files, env.store, table);
    ParameterTableWindow tableWindow(env.state, env.lang, env.prompter, env.store, conversion, table, options);
    main.setParameterWindow(&tableWindow);
    main.setInverterCaption(files.choiceCaption());
    main.applyLanguage();
    tableWindow.resetTable();
    main.show();
    tableWindow.placeBelow(&main);
    // The table takes the main window's width and the rest of an 800-pixel-high screen below the
    // bar's frame.
    tableWindow.resize(main.width(), 800 - main.frameGeometry().height());
    tableWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tableWindow));
    QVERIFY(main.width() >= 639);
    QVERIFY(main.height() < 120);
    // Both windows are painted at their own positions on a 1280 by 800 image. It is saved as
    // desktop.png in the binary folder, with tmain.png holding the bar alone.
    QImage screen(1280, 800, QImage::Format_RGB32);
    screen.fill(QColor(60, 70, 85));
    QPainter p(&screen);
    p.drawPixmap(main.pos(), main.grab());
    p.drawPixmap(tableWindow.pos(), tableWindow.grab());
    p.end();
    const QString png = QDir(QStringLiteral(DXK_BIN_DIR)).filePath(QStringLiteral("desktop.png"));
    QVERIFY(screen.save(png));
    QVERIFY(main.grab().save(QDir(QStringLiteral(DXK_BIN_DIR)).filePath(QStringLiteral("tmain.png"))));
}

void TestMainWindow::selectedTransfersFromTheKeyboard()
{
    TransferRig r;
    QString why;
    QVERIFY2(r.start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    LoadEnv &env = r.env;
    DriveMain d(r);
    ParameterTableModel &table = d.table;
    MainWindow &main = d.main;
    ParameterTableWindow window(env.state, env.lang, env.prompter, env.store, *r.conv, table, r.options);
    main.setParameterWindow(&window);
    // The transfer commands get the main window as parent and the rig's line guard. The main
    // window receives both.
    TransferCommands transfers(env.state, env.lang, env.prompter, env.store, *r.conv, table, *r.comm, r.options, r.guard,
                               &main);
    main.setTransferCommands(&transfers, &r.guard);
    window.resetTable();
    // F3's command stays disabled until checkConnection succeeds.
    QVERIFY(!main.action(QStringLiteral("PopDownLoad2"))->isEnabled()); // no connection checked yet
    QVERIFY(r.comm->checkConnection());
    QVERIFY(main.action(QStringLiteral("PopDownLoad2"))->isEnabled());
    main.show();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Activating the table window must set tableActive on the communication setup.
    QVERIFY(r.comm->tableActive);

    // F3 reads the current row's parameter from the drive.
    const int i = r.indexOf("0006");
    // The drive holds 600 for 0006, so F3 on that row reads 600 into the store.
    QVERIFY(r.drive->setValue(QStringLiteral("0006"), 600));
    window.grid()->setCurrentIndex(table.index(table.rowOfParameter(i), ParameterTableModel::SetValue));
    QTest::keyClick(window.grid(), Qt::Key_F3);
    QCOMPARE(r.value("0006"), QStringLiteral("600"));

    // F2 while a value is typed sends that value, ends the entry and can be undone.
    QTest::keyClicks(window.grid(), QStringLiteral("700"));
    // Typing on the grid opens an entry. F2 during it sends 700 to the drive, stores it, closes
    // the entry, redraws the row and enables Undo.
    QVERIFY(window.editor().editing());
    QTest::keyClick(window.grid(), Qt::Key_F2);
    QCOMPARE(r.drive->value(QStringLiteral("0006")).value_or(-1), 700);
    QCOMPARE(r.value("0006"), QStringLiteral("700"));
    QVERIFY(!window.editor().editing());
    QCOMPARE(table.text(table.rowOfParameter(i), ParameterTableModel::SetValue).trimmed(), QStringLiteral("700"));
    QVERIFY(main.action(QStringLiteral("PopUndo2"))->isEnabled());

    // F2 without an entry exports the current row as it stands.
    env.store.setVal(i, Val::Value, QStringLiteral("650"));
    table.fillTable();
    window.grid()->setCurrentIndex(table.index(table.rowOfParameter(i), ParameterTableModel::SetValue));
    QTest::keyClick(window.grid(), Qt::Key_F2);
    QCOMPARE(r.drive->value(QStringLiteral("0006")).value_or(-1), 650);
    // After the transfers the guard is free and no prompt was shown.
    QVERIFY(!r.guard.busy());
    QCOMPARE(env.prompter.texts(), QStringList());
}

void TestMainWindow::keypadCommand()
{
    TransferRig r;
    QString why;
    QVERIFY2(r.start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    LoadEnv &env = r.env;
    Startup startup(env.state, env.lang, env.prompter, env.store);
    CommSetupDialog rsset(*r.comm, env.lang, env.prompter);
    OptionsDialog optionsWindow(r.options, env.lang, env.prompter, env.state, env.store);
    ParameterTableModel table(env.store, *r.conv, env.lang, env.prompter, env.state);
    FileCommands files(env.state, env.lang, env.prompter, env.store, table, r.options);
    MainWindow main(env.state, env.lang, startup, *r.comm, rsset, optionsWindow, files, env.store, table);
    // InvRun is enabled only once a key pad window is set and the connection checks out, and it
    // turns off while the line is busy.
    QAction *keypad = main.action(QStringLiteral("InvRun"));
    QVERIFY(!keypad->isEnabled()); // no window yet
    KeypadWindow window(env.state, env.lang, env.prompter, env.store, *r.conv, r.options, *r.comm, r.guard, r.clock,
                        &main);
    main.setKeypadWindow(&window);
    QVERIFY(!keypad->isEnabled()); // no drive checked yet
    QVERIFY(r.comm->checkConnection());
    QVERIFY(keypad->isEnabled());
    // Another loop on the line: the key pad waits.
    QVERIFY(r.guard.tryAcquire());
    main.setLineBusy(true);
    QVERIFY(!keypad->isEnabled());
    keypad->trigger();
    QVERIFY(!window.isVisible());
    r.guard.release();
    main.setLineBusy(false);
    QVERIFY(keypad->isEnabled());
    // The command opens the window modally; Esc closes it.
    QTimer::singleShot(0, &window, [&window] {
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    keypad->trigger();
    QVERIFY(!window.isVisible());
}

void TestMainWindow::printCommand()
{
    MainFixture f;
    QVERIFY(f.start());
    // No printer is needed: PDF output is always possible.
    QAction *print = f.main->action(QStringLiteral("Print"));
    QVERIFY(print->isEnabled());
    // The preview and page setup windows have the main window as parent, which deletes them with
    // itself.
    auto *preview = PrintPreviewWindow::forParameters(f.env.state, f.env.lang, f.env.prompter, f.env.store,
                                                     *f.conversion, *f.table, f.main.get());
    QAction *pageSetup = f.main->action(QStringLiteral("PrintSetup"));
    QVERIFY(pageSetup->isEnabled());
    f.main->setPrintWindows(preview, new PageSetupDialog(f.env.state, f.env.lang, f.env.prompter, f.env.store,
                                                         f.main.get()));
    print->trigger();
    QVERIFY(preview->isVisible());
    QVERIFY(preview->pageCount() >= 1);
    // While the preview is open, Print, PrintSetup and PrinterSetup are disabled. Closing the
    // preview enables Print and PrintSetup again.
    QVERIFY(!print->isEnabled());
    QVERIFY(!pageSetup->isEnabled());
    QVERIFY(!f.main->action(QStringLiteral("PrinterSetup"))->isEnabled());
    QVERIFY(preview->close());
    QVERIFY(print->isEnabled());
    QVERIFY(pageSetup->isEnabled());
}

void TestMainWindow::printerSetupCommand()
{
    MainFixture f;
    QVERIFY(f.start());
    f.main->setPrintWindows(PrintPreviewWindow::forParameters(f.env.state, f.env.lang, f.env.prompter, f.env.store,
                                                              *f.conversion, *f.table, f.main.get()),
                            new PageSetupDialog(f.env.state, f.env.lang, f.env.prompter, f.env.store, f.main.get()));
    QAction *setup = f.main->action(QStringLiteral("PrinterSetup"));
    QVERIFY(setup->isEnabled());
    // A printer chosen earlier that is gone: Message4, then the dialog.
    f.env.state.printerName = QStringLiteral("Gone Printer");
    QString okText;
    // Runs inside the print dialog's modal loop. It reads the OK button's text, then accepts.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        okText = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->text();
        dialog->accept();
    });
    setup->trigger();
    QCOMPARE(f.env.prompter.texts(), QStringList{f.env.lang.message(4)});
    QCOMPARE(okText, QStringLiteral("OK"));
    // Without printers only "Print to File (PDF)" is offered; with some, the
    // system's default comes first.
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // After accepting, the state follows the installed printers: PDF output with no printer name
    // when there are none, a named printer otherwise.
    QCOMPARE(f.env.state.printToPdf, printers.isEmpty());
    QCOMPARE(f.env.state.printerName.isEmpty(), printers.isEmpty());
    // Cancel keeps the choice.
    const bool pdf = f.env.state.printToPdf;
    // The flag is flipped before a dialog that is closed without OK, and the flipped value must
    // survive.
    f.env.state.printToPdf = !pdf;
    QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
    setup->trigger();
    QCOMPARE(f.env.state.printToPdf, !pdf);
}

// Next to the RS-232C Setup in the Files menu; it only looks at the line,
// so a run holding the line does not keep it closed.
void TestMainWindow::lineDiagnosticsCommand()
{
    // Declared before the fixture, so the log outlives the main window and the diagnostics window
    // it owns.
    TrafficLog traffic;
    MainFixture f;
    QVERIFY(f.start());
    auto *window = new LineDiagnosticsWindow(*f.comm, traffic, f.env.lang, f.env.prompter, f.main.get());
    f.main->setDiagnosticsWindow(window);
    QAction *command = f.main->action(QStringLiteral("LineDiag"));
    QVERIFY(command);
    QCOMPARE(command->text(), QStringLiteral("Line Diagnostics"));
    const QList<QAction *> files = f.main->menuBar()->actions().first()->menu()->actions();
    const qsizetype setup = files.indexOf(f.main->action(QStringLiteral("RS232C1")));
    QVERIFY(setup >= 0);
    // The command sits directly after RS232C1 in the first menu.
    QCOMPARE(files.value(setup + 1), command);
    // A busy line leaves the command enabled. It opens the window as a top-level window even
    // though main is its parent.
    f.main->setLineBusy(true);
    QVERIFY(command->isEnabled());
    command->trigger();
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    f.main->setLineBusy(false);
}

void TestMainWindow::monitorCommand()
{
    TransferRig r;
    QString why;
    QVERIFY2(r.start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    LoadEnv &env = r.env;
    env.state.choice.lang3 = QStringLiteral("Eng");
    r.options.setSpeedMargin(0);
    DriveMain d(r);
    MainWindow &main = d.main;
    // The main window builds its monitor window through this factory when MonChart is triggered,
    // and monitorWindow() then returns it.
    main.setMonitorFactory([&] {
        return new MonitorWindow(env.state, env.lang, env.prompter, env.store, r.options, *r.comm, r.guard, r.clock,
                                 &main);
    });
    QAction *monitor = main.action(QStringLiteral("MonChart"));
    QAction *info = main.action(QStringLiteral("MonInvInfo"));
    // MonChart and MonInvInfo stay disabled until the connection checks out, and MonChart goes off
    // while its window is open.
    QVERIFY(!monitor->isEnabled()); // no connection checked yet
    QVERIFY(!info->isEnabled());
    QVERIFY(r.comm->checkConnection());
    QVERIFY(monitor->isEnabled());
    QVERIFY(info->isEnabled());
    main.show();
    monitor->trigger();
    MonitorWindow *w = main.monitorWindow();
    QVERIFY(w && w->isVisible());
    QVERIFY(!monitor->isEnabled());

    // A run: this window is disabled and refuses to close; the run holds the line.
    bool disabled = false;
    bool closeRefused = false;
    bool lineHeld = false;
    // Fires 800 ms into the run that Button1 starts. Button1's click returns only when the run is
    // over, so these checks happen during it. Stop is then clicked through Button2.
    QTimer::singleShot(800, w, [&] {
        disabled = !main.menuBar()->isEnabled() && !main.findChild<QToolBar *>(QStringLiteral("ToolBar1"))->isEnabled();
        closeRefused = !main.close();
        lineHeld = r.guard.busy();
        // The monitor window, a child of this one, stays usable: Stop works.
        w->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    });
    QTimer::singleShot(10000, w, [&] { w->stop(); }); // should Stop not work
    w->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QVERIFY(disabled);
    QVERIFY(closeRefused);
    QVERIFY(lineHeld);
    QVERIFY(main.menuBar()->isEnabled());
    // Stopped after about 800 ms, the run ended before slot 50, had more than one point at index
    // 0, and freed the guard.
    QVERIFY(w->run().lastSlot() < 50);
    QVERIFY(!r.guard.busy());
    QVERIFY(w->run().points(0).size() > 1);

    // Closing the monitor window enables MonChart again and leaves no prompts.
    QVERIFY(w->close());
    QVERIFY(monitor->isEnabled());
    QCOMPARE(env.prompter.texts(), QStringList());

    // "Inverter Info." shows the report in the result window, the monitor window closed or not.
    QString report;
    QTimer catcher;
    // Polls every 50 ms for a modal ResultWindow, copies its report and accepts it.
    // info->trigger() returns only after that window is gone.
    connect(&catcher, &QTimer::timeout, this, [&report] {
        if (auto *result = qobject_cast<ResultWindow *>(QApplication::activeModalWidget())) {
            report = result->reportView()->toPlainText();
            result->accept();
        }
    });
    catcher.start(50);
    info->trigger();
    // The report must open with the trip and information headings and the inverter type the drive
    // reports.
    QVERIFY2(report.startsWith(QStringLiteral("* Inverter Data at Trip\n* Inverter Information\nInverter type      :QRA1\n")),
             qPrintable(report));
    QVERIFY(!r.guard.busy());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
