/*
 * Main window as a narrow bar of menus and tool buttons. addCommand turns each CommandDef into a
 * QAction stored in m_actions under its name. The tool bar, the table's pop-up menu, the enabling
 * code and applyLanguage all find actions by that name. The table, transfer, key pad, print,
 * monitor and maintenance objects are attached after construction through setter calls.
 * refreshLineCommands and refreshTableCommands recompute which commands are enabled from the
 * line's busy flag, what is attached, and the comm and table models. Each handler re-checks its
 * own action's enabled state before acting.
 */
#include "gui/mainwindow.h"

#include "base/appstate.h"
#include "gui/commandicons.h"
#include "comm/commsetup.h"
#include "gui/commsetupdialog.h"
#include "gui/linediagnosticswindow.h"
#include "gui/keypadwindow.h"
#include "table/parametertablemodel.h"
#include "gui/parametertablewindow.h"
#include "gui/pagesetupdialog.h"
#include "gui/printpreviewwindow.h"
#include "model/environmentoptions.h"
#include "files/filecommands.h"
#include "base/language.h"
#include "model/parameterstore.h"
#include "session/startup.h"
#include "gui/optionsdialog.h"
#include "gui/aboutdialog.h"
#include "gui/monitorwindow.h"
#include "gui/helpwindow.h"
#include "comm/lineguard.h"
#include "gui/transfercommands.h"
#include "gui/maintenancedialog.h"
#include "session/maintenanceaccess.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// One command for addCommand. A null hintKey gives no tool button, icon or hint. An empty key
// makes applyLanguage keep the English caption. A null handler leaves the action to be connected
// later, as forward and setPrintWindows do.
struct MainWindow::CommandDef
{
    const char *name;
    const char *key;     // language key of the menu caption, section "Main"
    const char *caption; // its default
    QKeySequence shortcut;
    const char *hintKey = nullptr; // tool button hint, section "Main"
    const char *hint = nullptr;
    const char *tool = nullptr;    // tool button name
    void (MainWindow::*handler)() = nullptr;
    bool checkable = false;
};

namespace {

// The line indicator: red for an error, grey when idle, amber while busy.
QIcon lineIcon(Transaction::LineState s)
{
    // 20 by 20 pixels, the icon size buildToolBar sets on the indicator.
    QPixmap p(20, 20);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Error gives red, Busy amber, and every other state the green fill.
    const QColor fill = s == Transaction::LineState::Error  ? QColor(220, 40, 40)
                        : s == Transaction::LineState::Busy ? QColor(255, 180, 0)
                                                             : QColor(110, 190, 110);
    g.setPen(QPen(fill.darker(150), 1));
    g.setBrush(fill);
    g.drawEllipse(QRectF(3, 3, 14, 14));
    return QIcon(p);
}

// Commands of the table model, by the action that runs them.
const QList<QPair<const char *, ParameterTableModel::Command>> &tableCommands()
{
    // Each table command paired with its action name; refreshTableCommands asks the model whether
    // each is enabled, visible and checked.
    static const QList<QPair<const char *, ParameterTableModel::Command>> list = {
        {"PopChgDisp2", ParameterTableModel::ChangedOnly}, {"PopCVDisp2", ParameterTableModel::CurrentVoltage},
        {"PopQuick2", ParameterTableModel::Quick},     {"PopSlct2", ParameterTableModel::Select},
        {"PopSlctUnlock2", ParameterTableModel::SelectClear}, {"PopBlind2", ParameterTableModel::Blind},
        {"PopDisp2", ParameterTableModel::AllParameters},       {"PopHexDisp2", ParameterTableModel::Hex},
        {"PopDecDisp2", ParameterTableModel::Decimal}, {"PopFind2", ParameterTableModel::Find},
    };
    return list;
}

// The commands that use the line, and those a run must not interrupt.
const QStringList kTransferCommands = {"DownLoad", "UpLoad", "PopDownLoad2", "PopUpLoad2", "PopComp"};
// refreshLineCommands enables these whenever the line is idle, with no further condition.
const QStringList kBusyBlocked = {"ParaMakeNew", "ParaOpen", "RS232C1", "ToolsEnd", "MMItoolsSetting", "MMIMt"};
} // namespace

MainWindow::MainWindow(AppState &state, Language &language, Startup &startup, CommSetup &comm, CommSetupDialog &commDialog,
             OptionsDialog &options, FileCommands &files, ParameterStore &store, ParameterTableModel &table,
             QWidget *parent)
    : QMainWindow(parent), m_state(state), m_lang(language), m_startup(startup), m_comm(comm), m_commDialog(commDialog),
      m_optionsDialog(options), m_files(files), m_store(store), m_table(table)
{
    setObjectName(QStringLiteral("MainWindow"));
    buildMenus();
    buildToolBar();

    connect(&m_comm.transaction(), &Transaction::lineStateChanged, this,
            [this](Transaction::LineState s, Frames::LineError reason) {
        // The reason is stored before showLineState, because the tooltip reads m_lineError.
        m_lineError = reason;
        showLineState(s);
        // Busy must be seen at once, even inside a long run.
        m_lineIndicator->repaint();
    });
    connect(&m_comm, &CommSetup::commandsChanged, this, &MainWindow::refreshLineCommands);
    connect(&m_table, &ParameterTableModel::commandsChanged, this, &MainWindow::refreshTableCommands);
    connect(&m_files, &FileCommands::captionChanged, this, &MainWindow::setInverterCaption);
    connect(&m_files, &FileCommands::saveEnabledChanged, this, &MainWindow::refreshLineCommands);
    connect(&m_files, &FileCommands::parametersOpened, this, &MainWindow::parameterSetLoaded);
    // Sets the indicator from the current state, since no lineStateChanged has arrived yet.
    showLineState(m_comm.transaction().lineState());
    action(QStringLiteral("ParaSaveOverWrite"))->setEnabled(m_files.saveEnabled());
    refreshLineCommands();
    refreshTableCommands();
    refreshHelpCommand();

    // A narrow bar: no maximising, fixed height, the other windows open below it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // 639 wide where the tool bar fits; it does not with every command on
    // it, and a narrower bar would hide commands behind its overflow arrow,
    // so the bar's whole width is both the width and the least one.
    const int width = qMax(639, sizeHint().width());
    // Example: if the bar's size hint is 700 wide, the width is qMax(639, 700) = 700, and that is
    // also the minimum width.
    setMinimumWidth(width);
    resize(width, 0);
    move(0, 0);
    // The height is taken after buildMenus and buildToolBar, so it covers exactly the menu bar and
    // the tool bar.
    setFixedHeight(sizeHint().height());
}

QAction *MainWindow::addCommand(QMenu *menu, const CommandDef &s)
{
    // The English caption stays until applyLanguage replaces it.
    auto *a = new QAction(QString::fromUtf8(s.caption), this);
    a->setObjectName(QLatin1String(s.name));
    // applyLanguage reads these properties to translate the action on each language change.
    a->setProperty("langKey", QLatin1String(s.key));
    a->setProperty("langDefault", QString::fromUtf8(s.caption));
    if (s.hintKey) {
        a->setProperty("hintKey", QLatin1String(s.hintKey));
        a->setProperty("hintDefault", QString::fromUtf8(s.hint));
        // buildToolBar uses this name for the tool button widget.
        a->setProperty("tool", QLatin1String(s.tool));
        a->setIcon(CommandIcons::forTool(QLatin1String(s.tool)));
        a->setIconVisibleInMenu(false);
    }
    if (!s.shortcut.isEmpty())
        a->setShortcut(s.shortcut);
    a->setCheckable(s.checkable);
    if (s.handler)
        connect(a, &QAction::triggered, this, s.handler);
    if (menu)
        menu->addAction(a);
    // Added to the window as well, so actions with no menu, such as PrinterSetup and InvRun, still
    // get their short-cuts.
    addAction(a); // short-cuts of hidden entries still work
    m_actions.insert(QLatin1String(s.name), a);
    return a;
}

void MainWindow::buildMenus()
{
    // Each menu keeps its key and default caption so that applyLanguage can retitle it.
    auto menu = [this](const char *key, const char *caption) {
        QMenu *m = menuBar()->addMenu(QString::fromUtf8(caption));
        m->setProperty("langKey", QLatin1String(key));
        m->setProperty("langDefault", QString::fromUtf8(caption));
        m_menus << m;
        return m;
    };
    QMenu *files = menu("Menu1", "Files");
    addCommand(files, {"ParaMakeNew", "Menu11", "New", QKeySequence(Qt::CTRL | Qt::Key_N), "ToolB2", "New", "ToolBnew",
                       &MainWindow::newParameterSet});
    addCommand(files, {"ParaOpen", "Menu12", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), "ToolB3", "Open",
                       "ToolBopen", &MainWindow::openFile});
    addCommand(files, {"ParaSaveOverWrite", "Menu13", "Save", {}, "ToolB4", "Save", "ToolBsav",
                       &MainWindow::saveFile});
    addCommand(files, {"ParaSaveChangeName", "Menu14", "Save As", {}, "ToolB5", "Save As", "ToolBsavas",
                       &MainWindow::saveFileAs});
    files->addSeparator();
    // No menu, no tool button and an empty key, so its text always stays "Printer Setup".
    // setPrintWindows connects it.
    addCommand(nullptr, {"PrinterSetup", "", "Printer Setup", {}});
    addCommand(files, {"PrintSetup", "Menu16", "Page Setup", {}, "ToolB6", "Page Setup", "ToolBprinter"});
    addCommand(files, {"Print", "Menu17", "Print", {}, "ToolB7", "Preview and Print", "ToolBprint"});
    files->addSeparator();
    addCommand(files, {"RS232C1", "Menu18", "RS-232C Setup", {}, "ToolB8", "RS-232C Setup", "ToolBrs",
                       &MainWindow::showCommSetup});
    addCommand(files, {"LineDiag", "Menu1a", "Line Diagnostics", {}, nullptr, nullptr, nullptr,
                       &MainWindow::showLineDiagnostics});
    files->addSeparator();
    addCommand(files, {"ToolsEnd", "Menu19", "Exit", {}, nullptr, nullptr, nullptr, &MainWindow::exitProgram});

    QMenu *para = menu("Menu2", "Parameter");
    addCommand(para, {"ParameterEditor", "Menu21", "Parameter Table", {}, "ToolB9", "Parameter Table", "ToolBTable",
                      &MainWindow::showParameterTable});
    para->addSeparator();
    // No handler here; setParameterWindow connects Undo, Redo and the other table commands through
    // forward.
    addCommand(para, {"PopUndo2", "Menu22", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "ToolB10", "Undo", "ToolBundo"});
    addCommand(para, {"PopRedo2", "Menu23", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "ToolB11", "Redo",
                      "ToolBredo"});
    addCommand(para, {"PopCopy2", "Menu24", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)});
    para->addSeparator();
    addCommand(para, {"DownLoad", "Menu25", "Parameter Import", {}, "ToolB12", "Parameter Import", "ToolBpr",
                      &MainWindow::importTable});
    addCommand(para, {"UpLoad", "Menu26", "Parameter Export", {}, "ToolB13", "Parameter Export", "ToolBpw",
                      &MainWindow::exportTable});
    addCommand(para, {"PopDownLoad2", "Menu27", "Selected Parameter Import", QKeySequence(Qt::Key_F3), "ToolB14",
                      "Selected Parameter Import", "ToolBpsr", &MainWindow::importSelected});
    addCommand(para, {"PopUpLoad2", "Menu28", "Selected Parameter Export", QKeySequence(Qt::Key_F2), "ToolB15",
                      "Selected Parameter Export", "ToolBpsw", &MainWindow::exportSelected});
    addCommand(para, {"PopComp", "Menu2j", "Parameter Comparison", {}, "ToolB21", "Parameter Comparison", "ToolBpcp",
                      &MainWindow::compareTable});
    para->addSeparator();
    // A checkable action; refreshTableCommands sets its checked state from the model.
    addCommand(para, {"PopChgDisp2", "Menu29", "'Changed' Only", {}, nullptr, nullptr, nullptr, nullptr, true});
    addCommand(para, {"PopCVDisp2", "Menu2l", "Current/Voltage", {}, "ToolB24", "Current/Voltage", "ToolBCV", nullptr,
                      true});
    addCommand(para, {"PopQuick2", "Menu2k", "Quick", {}, "ToolB23", "Quick", "ToolBQuick", nullptr, true});
    para->addSeparator();
    addCommand(para, {"PopSlct2", "Menu2a", "Select", QKeySequence(Qt::CTRL | Qt::Key_S)});
    addCommand(para, {"PopSlctUnlock2", "Menu2b", "Select Clear", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    addCommand(para, {"PopBlind2", "Menu2c", "Blind", {}, nullptr, nullptr, nullptr, nullptr, true});
    addCommand(para, {"PopDisp2", "Menu2d", "All Parameters", {}});
    para->addSeparator();
    addCommand(para, {"PopHexDisp2", "Menu2e", "Hex.", {}});
    addCommand(para, {"PopDecDisp2", "Menu2f", "Dec.", {}});
    addCommand(para, {"PopDef2", "Menu2g", "Shipment", {}});
    para->addSeparator();
    addCommand(para, {"PopParaHelp2", "Menu2h", "Show Parameter Help", QKeySequence(Qt::Key_F10)});
    addCommand(para, {"PopFind2", "Menu2i", "Find", QKeySequence(Qt::CTRL | Qt::Key_F), "ToolB16", "Find", "ToolBfind"});

    // The key pad is a menu-bar entry of its own that runs at once. The bar
    // would show the tool button's icon in place of the caption, so the
    // entry is a text-only twin of the command.
    QAction *keypad = addCommand(nullptr, {"InvRun", "Menu3", "Key Pad", {}, "ToolB17", "Key Pad", "ToolBpanel",
                                           &MainWindow::showKeypad});
    // The bar entry triggers the real command. The changed connection copies its text and enabled
    // state, so language changes and refreshLineCommands reach the entry too.
    QAction *entry = menuBar()->addAction(keypad->text());
    entry->setObjectName(QStringLiteral("InvRunMenu"));
    connect(entry, &QAction::triggered, keypad, &QAction::trigger);
    connect(keypad, &QAction::changed, entry, [keypad, entry] {
        entry->setText(keypad->text());
        entry->setEnabled(keypad->isEnabled());
    });

    QMenu *mon = menu("Menu4", "Monitoring");
    addCommand(mon, {"MonInvInfo", "Menu41", "Inverter Info.", {}, "ToolB22", "Inverter Infomation", "ToolBInvInfo",
                     &MainWindow::showInverterInfo});
    addCommand(mon, {"MonChart", "Menu42", "Monitor", {}, "ToolB18", "Monitoring", "ToolBmon", &MainWindow::showMonitor});
    QMenu *tools = menu("Menu5", "Tools");
    addCommand(tools, {"MMItoolsSetting", "Menu51", "Environment Options", {}, "ToolB19", "Environment Options",
                       "ToolBop", &MainWindow::showOptions});
    addCommand(tools, {"MMIMt", "Menu52", "Maintenance Mode", {}, nullptr, nullptr, nullptr,
                       &MainWindow::enterMaintenance});
    QMenu *help = menu("Menu6", "Help");
    addCommand(help, {"MMItoolsHelp", "Menu61", "Contents", {}, "ToolB20", "Help", "ToolBhelp",
                      &MainWindow::showHelpContents});
    addCommand(help, {"Version", "Menu62", "About", {}, nullptr, nullptr, nullptr, &MainWindow::showAbout});
}

void MainWindow::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Commands"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(20, 20));
    // The line indicator is the bar's first widget. Each group below is preceded by a separator.
    m_lineIndicator = new QToolButton(m_toolBar);
    m_lineIndicator->setObjectName(QStringLiteral("ToolBline"));
    m_lineIndicator->setAutoRaise(true);
    m_lineIndicator->setIconSize(QSize(20, 20));
    connect(m_lineIndicator, &QToolButton::clicked, this, &MainWindow::checkLine);
    m_toolBar->addWidget(m_lineIndicator);
    const QList<QStringList> groups = {
        {"ParaMakeNew", "ParaOpen", "ParaSaveOverWrite", "ParaSaveChangeName"},
        {"PrintSetup", "Print"},
        {"RS232C1"},
        {"ParameterEditor", "PopUndo2", "PopRedo2"},
        {"DownLoad", "UpLoad", "PopDownLoad2", "PopUpLoad2", "PopComp"},
        {"PopCVDisp2", "PopQuick2", "PopFind2"},
        {"InvRun", "MonInvInfo", "MonChart"},
        {"MMItoolsSetting", "MMItoolsHelp"},
    };
    for (const QStringList &group : groups) {
        m_toolBar->addSeparator();
        for (const QString &name : group) {
            QAction *a = action(name);
            m_toolBar->addAction(a);
            // Every listed action has a "tool" property, so each button is named after it.
            if (QWidget *w = m_toolBar->widgetForAction(a))
                w->setObjectName(a->property("tool").toString());
        }
    }
}

QList<QAction *> MainWindow::tableMenuActions() const
{
    QList<QAction *> list;
    // An empty name puts a null entry in the list instead of an action.
    for (const char *name : {"PopCopy2", "", "PopDownLoad2", "PopUpLoad2", "", "PopChgDisp2", "PopCVDisp2", "PopQuick2", "",
                             "PopSlct2", "PopSlctUnlock2", "PopBlind2", "PopDisp2", "", "PopHexDisp2", "PopDecDisp2", "",
                             "PopParaHelp2", "PopFind2"})
        list << (*name ? action(QLatin1String(name)) : nullptr);
    return list;
}

void MainWindow::showLineState(Transaction::LineState s)
{
    m_lineIndicator->setIcon(lineIcon(s));
    QString tip = m_lang.text(QStringLiteral("Main"), QStringLiteral("ToolB1"), QStringLiteral("Communication Check"));
    // The reason is appended only in the Error state, and only when one was given.
    if (s == Transaction::LineState::Error && m_lineError != Frames::LineError::None)
        tip += QStringLiteral("\n") + Transaction::reasonText(m_lang, m_lineError);
    m_lineIndicator->setToolTip(tip);
    // The state is stored as an int property on the button.
    m_lineIndicator->setProperty("lineState", int(s));
}

void MainWindow::refreshTableCommands()
{
    for (const auto &[name, command] : tableCommands()) {
        QAction *a = action(QLatin1String(name));
        a->setEnabled(m_table.isEnabled(command));
        a->setVisible(m_table.isVisible(command));
        if (a->isCheckable())
            a->setChecked(m_table.isChecked(command));
    }
    // Values change only while no run holds the line.
    action(QStringLiteral("PopUndo2"))->setEnabled(m_canUndo && !m_lineBusy);
    action(QStringLiteral("PopRedo2"))->setEnabled(m_canRedo && !m_lineBusy);
    action(QStringLiteral("PopDef2"))->setEnabled(!m_lineBusy);
}

void MainWindow::refreshLineCommands()
{
    const bool idle = !m_lineBusy;
    for (const QString &name : kTransferCommands)
        action(name)->setEnabled(idle && m_transfers && m_comm.transferCommandsEnabled());
    for (const QString &name : kBusyBlocked)
        action(name)->setEnabled(idle);
    action(QStringLiteral("ParaSaveOverWrite"))->setEnabled(idle && m_files.saveEnabled());
    action(QStringLiteral("ParaSaveChangeName"))->setEnabled(idle);
    // The key pad needs an attached window as well as the comm layer's permission.
    action(QStringLiteral("InvRun"))->setEnabled(idle && m_keypad && m_comm.keypadCommandsEnabled());
    // The indicator's click runs a line check, so it is blocked while the line is busy. The
    // std::function m_makeMonitor counts as true only once a factory is set.
    m_lineIndicator->setEnabled(idle);
    // Disabled while its window is shown, and for an inverter without monitor items.
    action(QStringLiteral("MonChart"))
        ->setEnabled(idle && m_makeMonitor && m_comm.infoCommandEnabled() && m_monitorUsable
                     && !m_monitorShown);
    // The report reads the monitor items, so it needs what the monitor needs.
    action(QStringLiteral("MonInvInfo"))
        ->setEnabled(idle && m_makeMonitor && m_comm.infoCommandEnabled() && m_monitorUsable);
}

void MainWindow::refreshHelpCommand()
{
    // These checks look at the files each time they are called, from the constructor and again
    // after each load.
    action(QStringLiteral("PopParaHelp2"))->setEnabled(QFileInfo::exists(m_state.paraHelpFile));
    // Help is offered when either the help book for the chosen language or the program help file
    // exists.
    action(QStringLiteral("MMItoolsHelp"))
        ->setEnabled(HelpBook(m_state.helpDir, m_state.choice.language).exists()
                     || QFileInfo::exists(m_state.programHelpFile));
}

void MainWindow::forward(const char *name, void (ParameterTableWindow::*command)(), bool focusAfter)
{
    // The lambda is skipped while no table window is attached or the line is busy.
    connect(action(QLatin1String(name)), &QAction::triggered, this, [this, command, focusAfter] {
        if (!m_tableWindow || m_lineBusy)
            return;
        (m_tableWindow->*command)();
        // A checkable action toggles itself; the model says what holds.
        refreshTableCommands();
        // Only undo and redo pass focusAfter, and only a visible table takes the focus back.
        if (focusAfter && m_tableWindow->isVisible()) {
            m_tableWindow->activateWindow();
            m_tableWindow->setFocus();
        }
    });
}

void MainWindow::setParameterWindow(ParameterTableWindow *window)
{
    m_tableWindow = window;
    forward("PopUndo2", &ParameterTableWindow::undo, true);
    forward("PopRedo2", &ParameterTableWindow::redo, true);
    forward("PopCopy2", &ParameterTableWindow::copySelection);
    forward("PopChgDisp2", &ParameterTableWindow::toggleChangedOnly);
    forward("PopCVDisp2", &ParameterTableWindow::toggleCurrentVoltage);
    forward("PopQuick2", &ParameterTableWindow::toggleQuick);
    forward("PopSlct2", &ParameterTableWindow::toggleSelectMarks);
    forward("PopSlctUnlock2", &ParameterTableWindow::clearSelectMarks);
    forward("PopBlind2", &ParameterTableWindow::blindSelected);
    forward("PopDisp2", &ParameterTableWindow::showAllParameters);
    forward("PopHexDisp2", &ParameterTableWindow::showHex);
    forward("PopDecDisp2", &ParameterTableWindow::showDecimal);
    forward("PopDef2", &ParameterTableWindow::restoreDefaults);
    // Parameter help goes through showParameterHelp, which also requires the table to be the
    // active window.
    connect(action(QStringLiteral("PopParaHelp2")), &QAction::triggered, this, &MainWindow::showParameterHelp);
    forward("PopFind2", &ParameterTableWindow::showFind);
    const QList<QAction *> popup = tableMenuActions();
    // setPopupActions receives the same list, nulls included, as tableMenuActions builds.
    window->setPopupActions(popup);
    // Every short-cut works while the table has the focus, not only those
    // of its pop-up menu.
    for (QAction *a : std::as_const(m_actions))
        if (!a->shortcut().isEmpty() && !popup.contains(a))
            window->addAction(a);
    // Changes the window reports to its commands re-run the model-driven refresh.
    connect(window, &ParameterTableWindow::commandsChanged, this, &MainWindow::refreshTableCommands);
    connect(window, &ParameterTableWindow::undoRedoChanged, this, [this](bool canUndo, bool canRedo) {
        m_canUndo = canUndo;
        m_canRedo = canRedo;
        refreshTableCommands();
    });
    // The comm layer receives the table window's own activity flag.
    connect(window, &ParameterTableWindow::activeChanged, this, [this](bool active) { m_comm.tableActive = active; });
    // Focus moving into the table window sets m_tableActive, and focus moving into any dialog
    // clears it. Focus anywhere else, such as this bar, leaves it unchanged. So opening the
    // Parameter menu from the table still allows parameter help.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !m_tableWindow)
            return;
        if (now->window() == m_tableWindow)
            m_tableActive = true;
        else if (qobject_cast<QDialog *>(now->window()))
            m_tableActive = false;
    });
    // The Parameter Table command is off while the table is shown.
    connect(window, &ParameterTableWindow::shownChanged, this,
            [this](bool shown) { action(QStringLiteral("ParameterEditor"))->setEnabled(!shown); });
    // A file dropped on the table is ignored while the line is busy.
    connect(window, &ParameterTableWindow::fileDropped, this, [this](const QString &path) {
        if (!m_lineBusy)
            m_files.openDropped(path);
    });
    refreshTableCommands();
}

void MainWindow::setTransferCommands(TransferCommands *transfers, LineGuard *guard)
{
    m_transfers = transfers;
    // Every busy change re-runs both refreshes through setLineBusy.
    connect(guard, &LineGuard::busyChanged, this, &MainWindow::setLineBusy);
    connect(transfers, &TransferCommands::focusGrid, this, [this] {
        if (m_tableWindow && m_tableWindow->isVisible()) {
            m_tableWindow->activateWindow();
            m_tableWindow->setFocus();
        }
    });
    // The transfers read the Print action's current state through this callback.
    transfers->printEnabled = [this] { return action(QStringLiteral("Print"))->isEnabled(); };
    refreshLineCommands();
}

void MainWindow::setKeypadWindow(KeypadWindow *keypad)
{
    m_keypad = keypad;
    refreshLineCommands();
}

void MainWindow::setPrintWindows(PrintPreviewWindow *preview, PageSetupDialog *pageSetup)
{
    // Print, Page Setup and Printer Setup are turned off when the preview starts and back on when
    // it finishes.
    const auto enablePrint = [this](bool on) {
        for (const char *name : {"Print", "PrintSetup", "PrinterSetup"})
            action(QLatin1String(name))->setEnabled(on);
    };
    connect(preview, &QDialog::finished, this, [enablePrint] { enablePrint(true); });
    connect(action(QStringLiteral("Print")), &QAction::triggered, this, [preview, enablePrint] {
        enablePrint(false);
        preview->showReport();
    });
    // The dialog reloads its settings before each run.
    connect(action(QStringLiteral("PrintSetup")), &QAction::triggered, this, [pageSetup] {
        pageSetup->reload();
        pageSetup->exec();
    });
    connect(action(QStringLiteral("PrinterSetup")), &QAction::triggered, pageSetup, &PageSetupDialog::choosePrinter);
}

void MainWindow::showKeypad()
{
    // exec runs the key pad modally, so the bar waits until it closes.
    if (action(QStringLiteral("InvRun"))->isEnabled())
        m_keypad->exec();
}

void MainWindow::setMonitorFactory(std::function<MonitorWindow *()> make)
{
    m_makeMonitor = std::move(make);
    // Setting the factory can enable the monitor commands, so enabling is recomputed.
    refreshLineCommands();
}

void MainWindow::showMonitor()
{
    if (!action(QStringLiteral("MonChart"))->isEnabled())
        return;
    makeMonitor();
    // An unusable monitor is not shown; the refresh picks up m_monitorUsable, which makeMonitor
    // has set.
    if (!m_monitor->usable()) {
        refreshLineCommands();
        return;
    }
    // Set before the refresh so that Monitor turns off while the window is shown.
    m_monitorShown = true;
    m_monitor->show();
    m_monitor->raise();
    m_monitor->activateWindow();
    // The monitor refreshes after it has been raised.
    m_monitor->refreshForRun();
    refreshLineCommands();
}

void MainWindow::showInverterInfo()
{
    if (!action(QStringLiteral("MonInvInfo"))->isEnabled())
        return;
    makeMonitor();
    if (m_monitor->usable())
        m_monitor->showInverterInfo();
    refreshLineCommands();
}

void MainWindow::makeMonitor()
{
    // The monitor is created once, on first use, so its connections are made only once.
    if (!m_monitor) {
        m_monitor = m_makeMonitor();
        // A run keeps this window and the table out of the way.
        // Not setEnabled() on this window: that would disable its child
        // windows too, the monitor's Stop button among them.
        connect(m_monitor, &MonitorWindow::runningChanged, this, [this](bool running) {
            menuBar()->setEnabled(!running);
            m_toolBar->setEnabled(!running);
            if (running && m_tableWindow)
                m_tableWindow->closePopup();
        });
        // Whenever usability changes, the Monitor and Inverter Info commands are recomputed.
        connect(m_monitor, &MonitorWindow::usableChanged, this, [this](bool usable) {
            m_monitorUsable = usable;
            refreshLineCommands();
        });
        // Closing the monitor clears m_monitorShown and enables Monitor again.
        connect(m_monitor, &MonitorWindow::closed, this, [this] {
            m_monitorShown = false;
            refreshLineCommands();
        });
        // Reads the first value directly, since no usableChanged has arrived yet.
        m_monitorUsable = m_monitor->usable();
    }
}

void MainWindow::importTable()
{
    if (action(QStringLiteral("DownLoad"))->isEnabled())
        m_transfers->importTable();
}

void MainWindow::exportTable()
{
    if (action(QStringLiteral("UpLoad"))->isEnabled())
        m_transfers->exportTable();
}

void MainWindow::compareTable()
{
    if (action(QStringLiteral("PopComp"))->isEnabled())
        m_transfers->compareTable();
}

void MainWindow::importSelected()
{
    if (!action(QStringLiteral("PopDownLoad2"))->isEnabled() || !m_tableWindow)
        return;
    // Any entry in progress is dropped before the selection is read.
    m_tableWindow->editor().abandon();
    m_transfers->importSelected(m_tableWindow->selection());
}

void MainWindow::exportSelected()
{
    if (!action(QStringLiteral("PopUpLoad2"))->isEnabled() || !m_tableWindow)
        return;
    ParameterEditor &editor = m_tableWindow->editor();
    // With no edit, or an empty typed text, the selected rows are exported as usual. Otherwise
    // only the typed value is exported.
    if (!editor.editing() || editor.typedText().isEmpty()) {
        m_transfers->exportSelected(m_tableWindow->selection());
        return;
    }
    // The callback lets the transfer record an undo step with the parameter's previous value.
    const auto outcome = m_transfers->exportTypedEntry(
        editor.typedText(), editor.originalText(),
        [&editor](int index, const QString &oldValue) { editor.recordUndo(index, oldValue); });
    // Written closes the entry, Dropped abandons it, and any other outcome leaves the editor as it
    // was.
    if (outcome == SelectedTransfer::EntryOutcome::Written)
        editor.endEntry();
    else if (outcome == SelectedTransfer::EntryOutcome::Dropped)
        editor.abandon();
}

void MainWindow::showParameterTable()
{
    if (!action(QStringLiteral("ParameterEditor"))->isEnabled() || !m_tableWindow)
        return;
    m_tableWindow->show();
    m_tableWindow->raise();
    m_tableWindow->activateWindow();
}

void MainWindow::showHelpContents()
{
    if (!action(QStringLiteral("MMItoolsHelp"))->isEnabled())
        return;
    const HelpBook book(m_state.helpDir, m_state.choice.language);
    // The help book is used when it exists. Its window is created once and reused.
    if (book.exists()) {
        if (!m_helpWindow)
            m_helpWindow = new HelpWindow(this);
        m_helpWindow->setBook(book);
        m_helpWindow->showPage(QLatin1String(HelpBook::StartPage));
        m_helpWindow->show();
        m_helpWindow->raise();
        m_helpWindow->activateWindow();
        return;
    }
    // As for parameter help, the compiled help may be unpacked into a folder
    // of its name; its default topic opens in the desktop's browser.
    const QFileInfo help(m_state.programHelpFile);
    QString topic = help.absoluteFilePath();
    if (help.isDir()) {
        // In a folder, the first of these four index files that exists is opened. If none exists,
        // the folder itself is opened.
        for (const char *name : {"index.htm", "index.html", "html/index.htm", "html/index.html"})
            if (QFileInfo::exists(QDir(topic).filePath(QLatin1String(name)))) {
                topic = QDir(topic).filePath(QLatin1String(name));
                break;
            }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(topic));
}

void MainWindow::showParameterHelp()
{
    // Help also needs the table to have been the active window last and the line to be idle.
    if (!action(QStringLiteral("PopParaHelp2"))->isEnabled() || !m_tableWindow || !m_tableActive || m_lineBusy)
        return;
    m_tableWindow->showParameterHelp();
}

void MainWindow::checkLineAtStart()
{
    // No check while running, while the line is busy, or when there are no ports.
    if (m_state.running || m_lineBusy || m_comm.ports().isEmpty())
        return;
    // If the port cannot be opened, no check follows.
    if (!m_comm.openQuietly(m_comm.selectedPort(), m_comm.settings.line()))
        return;
    m_comm.checkConnection();
}

void MainWindow::resetTable()
{
    // With no table window attached, the model is reset directly.
    if (m_tableWindow)
        m_tableWindow->resetTable();
    else
        m_table.resetTable();
}

void MainWindow::setLineBusy(bool busy)
{
    // Both refreshes read this flag.
    m_lineBusy = busy;
    refreshLineCommands();
    refreshTableCommands();
}

void MainWindow::applyLanguage()
{
    const QString main = QStringLiteral("Main");
    for (QMenu *m : std::as_const(m_menus))
        m->setTitle(m_lang.text(main, m->property("langKey").toString(), m->property("langDefault").toString()));
    for (QAction *a : std::as_const(m_actions)) {
        const QString key = a->property("langKey").toString();
        // An empty key keeps the English caption, as for PrinterSetup.
        const QString text = key.isEmpty() ? a->property("langDefault").toString()
                                           : m_lang.text(main, key, a->property("langDefault").toString());
        a->setText(text);
        const QString hintKey = a->property("hintKey").toString();
        // Actions with a tool button take their hint as the tooltip; the others take their
        // caption.
        a->setToolTip(hintKey.isEmpty() ? text : m_lang.text(main, hintKey, a->property("hintDefault").toString()));
    }
    // Rebuilds the indicator's tooltip in the new language.
    showLineState(m_comm.transaction().lineState());
}

void MainWindow::setInverterCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void MainWindow::afterLoad()
{
    refreshTableCommands();
    refreshHelpCommand();
    // Emitted after commands and help are refreshed.
    Q_EMIT parameterSetLoaded();
}

void MainWindow::newParameterSet()
{
    // New is refused during a run even when the action is enabled.
    if (!action(QStringLiteral("ParaMakeNew"))->isEnabled() || m_state.running)
        return;
    // The type window opens with the language of the run; a failed load
    // leaves no parameter set to work on, so the program ends.
    if (!m_startup.selectInverterAndLoad(true)) {
        // Clearing running before exit keeps closeEvent from ignoring the close.
        m_state.running = false;
        QApplication::exit(0);
        return;
    }
    // The type window may have found the drive on other line settings.
    if (!m_optionsDialog.options().showLastInverter())
        m_comm.loadSettings();
    // State belonging to the previous inverter is cleared: the special check will run again, and
    // the comment and blind counts are reset.
    m_comm.specialCheckPending = true;
    m_comm.specialWarningShown = false;
    m_comm.clearOpenFailure();
    m_store.hasComment = false;
    m_store.comment.clear();
    m_store.blindActive = 0;
    m_store.blindCount = 0;
    m_files.resetForNew();
    // Applied before resetTable, so the table is rebuilt with the maintenance settings.
    MaintenanceAccess::applyAtNew(m_store, m_optionsDialog.options());
    resetTable();
    m_optionsDialog.refresh();
    // No channel may stay bound to the previous inverter's parameters.
    if (m_monitor)
        m_monitor->reloadForInverter();
    // Refreshes the commands and help for the new inverter and emits parameterSetLoaded.
    afterLoad();
    // The table is shown only if its command is enabled, which means it is not shown already.
    if (m_tableWindow && action(QStringLiteral("ParameterEditor"))->isEnabled())
        showParameterTable();
    // Runs last, once the new inverter's line settings are in place.
    checkLineAtStart();
}

void MainWindow::openFile()
{
    if (!action(QStringLiteral("ParaOpen"))->isEnabled())
        return;
    m_files.openFile();
}

void MainWindow::saveFile()
{
    if (!action(QStringLiteral("ParaSaveOverWrite"))->isEnabled())
        return;
    m_files.saveFile();
}

void MainWindow::saveFileAs()
{
    if (!action(QStringLiteral("ParaSaveChangeName"))->isEnabled())
        return;
    m_files.saveFileAs();
}

void MainWindow::exitProgram()
{
    if (!action(QStringLiteral("ToolsEnd"))->isEnabled())
        return;
    close();
}

void MainWindow::showCommSetup()
{
    if (!action(QStringLiteral("RS232C1"))->isEnabled() || m_state.running)
        return;
    // The open failure is cleared and the line checked again however the dialog was closed.
    m_commDialog.exec();
    m_comm.clearOpenFailure();
    m_comm.checkConnection();
}

void MainWindow::showLineDiagnostics()
{
    // With no diagnostics window attached, the command does nothing.
    if (!m_diagnostics)
        return;
    m_diagnostics->show();
    m_diagnostics->raise();
    m_diagnostics->activateWindow();
}

void MainWindow::checkLine()
{
    if (!m_lineIndicator->isEnabled() || m_state.running)
        return;
    // A good check ends here. A failed one opens the setup dialog and then checks again.
    if (m_comm.checkConnection())
        return;
    m_commDialog.exec();
    m_comm.clearOpenFailure();
    m_comm.checkConnection();
}

void MainWindow::showOptions()
{
    if (!action(QStringLiteral("MMItoolsSetting"))->isEnabled())
        return;
    m_optionsDialog.refresh();
    m_optionsDialog.exec();
}

void MainWindow::setMaintenanceDialog(MaintenanceDialog *dialog, MaintenanceAccess *access)
{
    m_maintenanceDialog = dialog;
    m_maintenance = access;
}

void MainWindow::enterMaintenance()
{
    if (!action(QStringLiteral("MMIMt"))->isEnabled() || !m_maintenanceDialog || m_state.running)
        return;
    // MaintenanceAccess keeps whether the mode was entered; takeEntered reads that flag.
    m_maintenanceDialog->exec();
    if (!m_maintenance->takeEntered())
        return;
    // Only after the mode was entered are the table and the options rebuilt.
    resetTable();
    m_optionsDialog.refresh();
}

void MainWindow::showAbout()
{
    // A new About dialog is made on the stack for each call.
    AboutDialog window(m_state, m_lang, this);
    window.exec();
}

void MainWindow::changeEvent(QEvent *event)
{
    // Coming back to the program: the line may have been unplugged meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showLineState(m_comm.transaction().lineState());
    // The base class still handles every change event.
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Never while an exchange with the drive runs.
    if (m_state.running || m_lineBusy) {
        // The close is ignored, so the window stays open.
        event->ignore();
        return;
    }
    // Directories are saved and the link closed before the window is allowed to close.
    m_startup.saveDirectories();
    m_comm.link().close();
    event->accept();
}
