/*
 * Builds the main bar window. Every menu and tool entry is a named QAction made from a CommandDef
 * row and kept in m_actions by object name. Handlers either act here or pass the work on to
 * FileCommands, TransferCommands or the parameter table window; those last two are attached later
 * through setTransferCommands and setParameterWindow. Enabled states are worked out afresh each
 * time rather than toggled: refreshLineCommands and refreshTableCommands derive them from the
 * line-busy flag, the comm setup, the file commands and the table model whenever one of these
 * signals a change. Each click handler first checks its own action's enabled state, so short-cuts
 * and script triggers follow the same rules as the menus.
 */
#include "gui/tmain_window.h"

#include "base/appstate.h"
#include "gui/commandicons.h"
#include "comm/commsetup.h"
#include "gui/trsset_window.h"
#include "table/parametertablemodel.h"
#include "gui/tparameter_window.h"
#include "model/environmentoptions.h"
#include "files/filecommands.h"
#include "base/language.h"
#include "model/parameterstore.h"
#include "session/startup.h"
#include "gui/tdxkoption_window.h"
#include "gui/tversion_window.h"
#include "comm/lineguard.h"
#include "gui/transfercommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// One row of the command table; the members after shortcut have defaults, so a row may end early
// and get no tool button, no handler and no check mark.
struct TMain::CommandDef
{
    const char *name;
    const char *key;     // language key of the menu caption, section "Main"
    const char *caption; // its default
    QKeySequence shortcut;
    const char *hintKey = nullptr; // tool button hint, section "Main"
    const char *hint = nullptr;
    const char *tool = nullptr;    // tool button name
    // When null, nothing is connected here; the table commands are connected later by forward().
    void (TMain::*handler)() = nullptr;
    bool checkable = false;
};

namespace {

// The line indicator: red for an error, grey when idle, amber while busy.
QIcon lineIcon(Transaction::LineState s)
{
    QPixmap p(20, 20);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Error and Busy each get their own colour; every other state is drawn in the third colour.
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
    // Built on first use and kept for the life of the program.
    static const QList<QPair<const char *, ParameterTableModel::Command>> list = {
        {"PopChgDisp2", ParameterTableModel::ChgDisp}, {"PopCVDisp2", ParameterTableModel::CVDisp},
        {"PopQuick2", ParameterTableModel::Quick},     {"PopSlct2", ParameterTableModel::Slct},
        {"PopSlctUnlock2", ParameterTableModel::SlctUnlock}, {"PopBlind2", ParameterTableModel::Blind},
        {"PopDisp2", ParameterTableModel::Disp},       {"PopHexDisp2", ParameterTableModel::HexDisp},
        {"PopDecDisp2", ParameterTableModel::DecDisp}, {"PopFind2", ParameterTableModel::Find},
    };
    return list;
}

// The commands that use the line, and those a run must not interrupt.
const QStringList kTransferCommands = {"DownLoad", "UpLoad", "PopDownLoad2", "PopUpLoad2", "PopComp"};
// These need only the line to be idle.
const QStringList kBusyBlocked = {"ParaMakeNew", "ParaOpen", "RS232C1", "ToolsEnd", "MMItoolsSetting"};
// Commands whose windows do not exist yet stay disabled.
const QStringList kNotYet = {"PrinterSetup", "PrintSetup", "Print", "InvRun", "MonInvInfo", "MonChart", "MMIMt"};

} // namespace

TMain::TMain(AppState &state, Language &language, Startup &startup, CommSetup &comm, TRSset &rsset,
             TDXKOption &options, FileCommands &files, ParameterStore &store, ParameterTableModel &table,
             QWidget *parent)
    : QMainWindow(parent), m_state(state), m_lang(language), m_startup(startup), m_comm(comm), m_rsset(rsset),
      m_options(options), m_files(files), m_store(store), m_table(table)
{
    setObjectName(QStringLiteral("TMain"));
    buildMenus();
    buildToolBar();

    // Each change of line state redraws the indicator and its tip.
    connect(&m_comm.transaction(), &Transaction::lineStateChanged, this, [this](Transaction::LineState s) {
        showLineState(s);
        // Busy must be seen at once, even inside a long run.
        m_toolBline->repaint();
    });
    connect(&m_comm, &CommSetup::commandsChanged, this, &TMain::refreshLineCommands);
    connect(&m_table, &ParameterTableModel::commandsChanged, this, &TMain::refreshTableCommands);
    connect(&m_files, &FileCommands::captionChanged, this, &TMain::setInverterCaption);
    connect(&m_files, &FileCommands::saveEnabledChanged, this, &TMain::refreshLineCommands);
    connect(&m_files, &FileCommands::parametersOpened, this, &TMain::parameterSetLoaded);
    // Shows the current state at once, since the signal fires only on later changes.
    showLineState(m_comm.transaction().lineState());
    for (const QString &name : kNotYet)
        action(name)->setEnabled(false);
    action(QStringLiteral("ParaSaveOverWrite"))->setEnabled(m_files.saveEnabled());
    refreshLineCommands();
    refreshTableCommands();
    refreshHelpCommand();

    // A narrow bar: no maximising, fixed height, the other windows open below it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumWidth(639);
    // Width is at least 639 pixels; the height of 0 is replaced by the size hint, which then fixes
    // the height for good.
    resize(qMax(639, sizeHint().width()), 0);
    move(0, 0);
    setFixedHeight(sizeHint().height());
}

QAction *TMain::addCommand(QMenu *menu, const CommandDef &s)
{
    // The English caption is used until ApplyLanguage replaces it.
    auto *a = new QAction(QString::fromUtf8(s.caption), this);
    a->setObjectName(QLatin1String(s.name));
    // The key and default are stored on the action so ApplyLanguage can translate it again later.
    a->setProperty("langKey", QLatin1String(s.key));
    a->setProperty("langDefault", QString::fromUtf8(s.caption));
    if (s.hintKey) {
        a->setProperty("hintKey", QLatin1String(s.hintKey));
        a->setProperty("hintDefault", QString::fromUtf8(s.hint));
        a->setProperty("tool", QLatin1String(s.tool));
        // Only commands with a tool button get an icon, and it is kept out of the menus.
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
    addAction(a); // short-cuts of hidden entries still work
    m_actions.insert(QLatin1String(s.name), a);
    return a;
}

void TMain::buildMenus()
{
    auto menu = [this](const char *key, const char *caption) {
        QMenu *m = menuBar()->addMenu(QString::fromUtf8(caption));
        m->setProperty("langKey", QLatin1String(key));
        m->setProperty("langDefault", QString::fromUtf8(caption));
        m_menus << m;
        return m;
    };
    QMenu *files = menu("Menu1", "Files");
    addCommand(files, {"ParaMakeNew", "Menu11", "New", QKeySequence(Qt::CTRL | Qt::Key_N), "ToolB2", "New", "ToolBnew",
                       &TMain::ParaMakeNewClick});
    addCommand(files, {"ParaOpen", "Menu12", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), "ToolB3", "Open",
                       "ToolBopen", &TMain::ParaOpenClick});
    addCommand(files, {"ParaSaveOverWrite", "Menu13", "Save", {}, "ToolB4", "Save", "ToolBsav",
                       &TMain::ParaSaveOverWriteClick});
    addCommand(files, {"ParaSaveChangeName", "Menu14", "Save As", {}, "ToolB5", "Save As", "ToolBsavas",
                       &TMain::ParaSaveChangeNameClick});
    files->addSeparator();
    // Has no menu entry and an empty key, so ApplyLanguage keeps its default caption.
    addCommand(nullptr, {"PrinterSetup", "", "Printer Setup", {}});
    addCommand(files, {"PrintSetup", "Menu16", "Page Setup", {}, "ToolB6", "Page Setup", "ToolBprinter"});
    addCommand(files, {"Print", "Menu17", "Print", {}, "ToolB7", "Preview and Print", "ToolBprint"});
    files->addSeparator();
    addCommand(files, {"RS232C1", "Menu18", "RS-232C Setup", {}, "ToolB8", "RS-232C Setup", "ToolBrs",
                       &TMain::RS232C1Click});
    files->addSeparator();
    addCommand(files, {"ToolsEnd", "Menu19", "Exit", {}, nullptr, nullptr, nullptr, &TMain::ToolsEndClick});

    QMenu *para = menu("Menu2", "Parameter");
    addCommand(para, {"ParameterEditor", "Menu21", "Parameter Table", {}, "ToolB9", "Parameter Table", "ToolBTable",
                      &TMain::ParameterEditorClick});
    para->addSeparator();
    addCommand(para, {"PopUndo2", "Menu22", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "ToolB10", "Undo", "ToolBundo"});
    addCommand(para, {"PopRedo2", "Menu23", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "ToolB11", "Redo",
                      "ToolBredo"});
    addCommand(para, {"PopCopy2", "Menu24", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)});
    para->addSeparator();
    addCommand(para, {"DownLoad", "Menu25", "Parameter Import", {}, "ToolB12", "Parameter Import", "ToolBpr",
                      &TMain::DownLoadClick});
    addCommand(para, {"UpLoad", "Menu26", "Parameter Export", {}, "ToolB13", "Parameter Export", "ToolBpw",
                      &TMain::UpLoadClick});
    addCommand(para, {"PopDownLoad2", "Menu27", "Selected Parameter Import", QKeySequence(Qt::Key_F3), "ToolB14",
                      "Selected Parameter Import", "ToolBpsr", &TMain::PopDownLoad2Click});
    addCommand(para, {"PopUpLoad2", "Menu28", "Selected Parameter Export", QKeySequence(Qt::Key_F2), "ToolB15",
                      "Selected Parameter Export", "ToolBpsw", &TMain::PopUpLoad2Click});
    addCommand(para, {"PopComp", "Menu2j", "Parameter Comparison", {}, "ToolB21", "Parameter Comparison", "ToolBpcp",
                      &TMain::PopCompClick});
    para->addSeparator();
    // Checkable: the model decides the check mark, through refreshTableCommands.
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
    QAction *keypad = addCommand(nullptr, {"InvRun", "Menu3", "Key Pad", {}, "ToolB17", "Key Pad", "ToolBpanel"});
    // The menu-bar entry copies the caption and passes its clicks on to the real command.
    QAction *entry = menuBar()->addAction(keypad->text());
    entry->setObjectName(QStringLiteral("InvRunMenu"));
    connect(entry, &QAction::triggered, keypad, &QAction::trigger);
    // Keeps the twin's caption and enabled state in step with the command after translation or
    // refresh.
    connect(keypad, &QAction::changed, entry, [keypad, entry] {
        entry->setText(keypad->text());
        entry->setEnabled(keypad->isEnabled());
    });

    QMenu *mon = menu("Menu4", "Monitoring");
    addCommand(mon, {"MonInvInfo", "Menu41", "Inverter Info.", {}, "ToolB22", "Inverter Infomation", "ToolBInvInfo"});
    addCommand(mon, {"MonChart", "Menu42", "Monitor", {}, "ToolB18", "Monitoring", "ToolBmon"});
    QMenu *tools = menu("Menu5", "Tools");
    addCommand(tools, {"MMItoolsSetting", "Menu51", "Environment Options", {}, "ToolB19", "Environment Options",
                       "ToolBop", &TMain::MMItoolsSettingClick});
    addCommand(tools, {"MMIMt", "Menu52", "Maintenance Mode", {}});
    QMenu *help = menu("Menu6", "Help");
    addCommand(help, {"MMItoolsHelp", "Menu61", "Contents", {}, "ToolB20", "Help", "ToolBhelp",
                      &TMain::MMItoolsHelpClick});
    addCommand(help, {"Version", "Menu62", "About", {}, nullptr, nullptr, nullptr, &TMain::VersionClick});
}

void TMain::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Commands"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(20, 20));
    // The line indicator is a plain tool button, not a command, so its enabled state is set
    // directly in refreshLineCommands.
    m_toolBline = new QToolButton(m_toolBar);
    m_toolBline->setObjectName(QStringLiteral("ToolBline"));
    m_toolBline->setAutoRaise(true);
    m_toolBline->setIconSize(QSize(20, 20));
    connect(m_toolBline, &QToolButton::clicked, this, &TMain::ToolBlineClick);
    m_toolBar->addWidget(m_toolBline);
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
        // A separator goes before every group, the first one included, which sets the groups apart
        // from the line indicator.
        m_toolBar->addSeparator();
        for (const QString &name : group) {
            QAction *a = action(name);
            m_toolBar->addAction(a);
            // Each tool button takes the command's tool name as its object name, so it can be
            // found by that name.
            if (QWidget *w = m_toolBar->widgetForAction(a))
                w->setObjectName(a->property("tool").toString());
        }
    }
}

QList<QAction *> TMain::tableMenuActions() const
{
    QList<QAction *> list;
    // Empty names stand for separators and enter the list as null.
    for (const char *name : {"PopCopy2", "", "PopDownLoad2", "PopUpLoad2", "", "PopChgDisp2", "PopCVDisp2", "PopQuick2", "",
                             "PopSlct2", "PopSlctUnlock2", "PopBlind2", "PopDisp2", "", "PopHexDisp2", "PopDecDisp2", "",
                             "PopParaHelp2", "PopFind2"})
        list << (*name ? action(QLatin1String(name)) : nullptr);
    return list;
}

void TMain::showLineState(Transaction::LineState s)
{
    m_toolBline->setIcon(lineIcon(s));
    QString tip = m_lang.LangText(QStringLiteral("Main"), QStringLiteral("ToolB1"), QStringLiteral("Communication Check"));
    // The error text is appended only in the Error state and only when a line error has been
    // recorded.
    if (s == Transaction::LineState::Error && m_comm.transaction().lastError != Frames::LineError::None)
        tip += QStringLiteral("\n") + Frames::lineErrorText(m_comm.transaction().lastError);
    m_toolBline->setToolTip(tip);
    // The state is also kept as a dynamic property of the button.
    m_toolBline->setProperty("lineState", int(s));
}

void TMain::refreshTableCommands()
{
    for (const auto &[name, command] : tableCommands()) {
        QAction *a = action(QLatin1String(name));
        a->setEnabled(m_table.isEnabled(command));
        a->setVisible(m_table.isVisible(command));
        // The check mark comes from the model, not from the click that toggled the action.
        if (a->isCheckable())
            a->setChecked(m_table.isChecked(command));
    }
    // Values change only while no run holds the line.
    action(QStringLiteral("PopUndo2"))->setEnabled(m_canUndo && !m_lineBusy);
    action(QStringLiteral("PopRedo2"))->setEnabled(m_canRedo && !m_lineBusy);
    action(QStringLiteral("PopDef2"))->setEnabled(!m_lineBusy);
}

void TMain::refreshLineCommands()
{
    const bool idle = !m_lineBusy;
    for (const QString &name : kTransferCommands)
        action(name)->setEnabled(idle && m_transfers && m_comm.transferCommandsEnabled());
    for (const QString &name : kBusyBlocked)
        action(name)->setEnabled(idle);
    action(QStringLiteral("ParaSaveOverWrite"))->setEnabled(idle && m_files.saveEnabled());
    action(QStringLiteral("ParaSaveChangeName"))->setEnabled(idle);
    // The line check is blocked during a run like the other commands.
    m_toolBline->setEnabled(idle);
}

void TMain::refreshHelpCommand()
{
    // Each command is enabled only while its help file exists; this runs at start-up and after
    // every load.
    action(QStringLiteral("PopParaHelp2"))->setEnabled(QFileInfo::exists(m_state.paraHelpFile));
    action(QStringLiteral("MMItoolsHelp"))->setEnabled(QFileInfo::exists(m_state.programHelpFile));
}

void TMain::forward(const char *name, void (TParameter::*command)(), bool focusAfter)
{
    // Adds a second handler to the action; the click is ignored until a table window exists and
    // while the line is busy.
    connect(action(QLatin1String(name)), &QAction::triggered, this, [this, command, focusAfter] {
        if (!m_tableWindow || m_lineBusy)
            return;
        (m_tableWindow->*command)();
        // A checkable action toggles itself; the model says what holds.
        refreshTableCommands();
        // Undo and Redo hand the focus back to the table, so typing can go on there.
        if (focusAfter && m_tableWindow->isVisible()) {
            m_tableWindow->activateWindow();
            m_tableWindow->setFocus();
        }
    });
}

void TMain::setParameterWindow(TParameter *window)
{
    m_tableWindow = window;
    forward("PopUndo2", &TParameter::PopUndoClick, true);
    forward("PopRedo2", &TParameter::PopRedoClick, true);
    forward("PopCopy2", &TParameter::PopCopyClick);
    forward("PopChgDisp2", &TParameter::PopChgDispClick);
    forward("PopCVDisp2", &TParameter::PopCVDispClick);
    forward("PopQuick2", &TParameter::PopQuickClick);
    forward("PopSlct2", &TParameter::PopSlctClick);
    forward("PopSlctUnlock2", &TParameter::PopSlctUnlockClick);
    forward("PopBlind2", &TParameter::PopBlindClick);
    forward("PopDisp2", &TParameter::PopDispClick);
    forward("PopHexDisp2", &TParameter::PopHexDispClick);
    forward("PopDecDisp2", &TParameter::PopDecDispClick);
    forward("PopDef2", &TParameter::PopDefClick);
    forward("PopParaHelp2", &TParameter::PopParaHelpClick);
    forward("PopFind2", &TParameter::PopFindClick);
    // The pop-up gets the commands in the order of tableMenuActions, with null entries for
    // separators.
    const QList<QAction *> popup = tableMenuActions();
    window->setPopupActions(popup);
    // Every short-cut works while the table has the focus, not only those
    // of its pop-up menu.
    for (QAction *a : std::as_const(m_actions))
        if (!a->shortcut().isEmpty() && !popup.contains(a))
            window->addAction(a);
    connect(window, &TParameter::commandsChanged, this, &TMain::refreshTableCommands);
    connect(window, &TParameter::undoRedoChanged, this, [this](bool canUndo, bool canRedo) {
        m_canUndo = canUndo;
        m_canRedo = canRedo;
        refreshTableCommands();
    });
    // The table's active state is copied into the comm setup as the table reports it.
    connect(window, &TParameter::activeChanged, this, [this](bool active) { m_comm.ParaTableAct = active; });
    connect(window, &TParameter::shownChanged, this,
            [this](bool shown) { action(QStringLiteral("ParameterEditor"))->setEnabled(!shown); });
    connect(window, &TParameter::fileDropped, this, [this](const QString &path) {
        // A file dropped on the table is ignored during a run.
        if (!m_lineBusy)
            m_files.openDropped(path);
    });
    refreshTableCommands();
}

void TMain::setTransferCommands(TransferCommands *transfers, LineGuard *guard)
{
    m_transfers = transfers;
    connect(guard, &LineGuard::busyChanged, this, &TMain::setLineBusy);
    connect(transfers, &TransferCommands::focusGrid, this, [this] {
        if (m_tableWindow && m_tableWindow->isVisible()) {
            m_tableWindow->activateWindow();
            m_tableWindow->setFocus();
        }
    });
    // The Print state is read when the callback is called, not when it is set.
    transfers->printEnabled = [this] { return action(QStringLiteral("Print"))->isEnabled(); };
    refreshLineCommands();
}

void TMain::DownLoadClick()
{
    // The enabled check keeps short-cuts and script triggers from running a blocked transfer.
    if (action(QStringLiteral("DownLoad"))->isEnabled())
        m_transfers->DownLoadClick();
}

void TMain::UpLoadClick()
{
    if (action(QStringLiteral("UpLoad"))->isEnabled())
        m_transfers->UpLoadClick();
}

void TMain::PopCompClick()
{
    if (action(QStringLiteral("PopComp"))->isEnabled())
        m_transfers->PopCompClick();
}

void TMain::PopDownLoad2Click()
{
    if (!action(QStringLiteral("PopDownLoad2"))->isEnabled() || !m_tableWindow)
        return;
    // Any entry in progress in the table editor is dropped before the import.
    m_tableWindow->editor().abandon();
    m_transfers->PopDownLoad2Click(m_tableWindow->selection());
}

void TMain::PopUpLoad2Click()
{
    if (!action(QStringLiteral("PopUpLoad2"))->isEnabled() || !m_tableWindow)
        return;
    ParameterEditor &editor = m_tableWindow->editor();
    // With no entry in progress, or an empty one, the selected rows are exported as they stand.
    if (!editor.Editing() || editor.TypedText().isEmpty()) {
        m_transfers->PopUpLoad2Click(m_tableWindow->selection());
        return;
    }
    // Otherwise the typed value is exported, and the callback records the cell's old value for
    // Undo.
    const auto outcome = m_transfers->PopUpLoad2Entry(
        editor.TypedText(), editor.OriginalText(),
        [&editor](int index, const QString &oldValue) { editor.RecordUndo(index, oldValue); });
    // A written entry is ended, a dropped one abandoned; any other outcome leaves the entry open
    // for more typing.
    if (outcome == SelectedTransfer::EntryOutcome::Written)
        editor.endEntry();
    else if (outcome == SelectedTransfer::EntryOutcome::Dropped)
        editor.abandon();
}

void TMain::ParameterEditorClick()
{
    if (!action(QStringLiteral("ParameterEditor"))->isEnabled() || !m_tableWindow)
        return;
    m_tableWindow->show();
    m_tableWindow->raise();
    m_tableWindow->activateWindow();
}

void TMain::MMItoolsHelpClick()
{
    if (!action(QStringLiteral("MMItoolsHelp"))->isEnabled())
        return;
    // As for parameter help, the compiled help may be unpacked into a folder
    // of its name; its default topic opens in the desktop's browser.
    const QFileInfo help(m_state.programHelpFile);
    QString topic = help.absoluteFilePath();
    // A folder holding "index.htm" opens that page; the names are tried in this order and the
    // first one found wins; with none found, the folder itself is opened.
    if (help.isDir()) {
        for (const char *name : {"index.htm", "index.html", "html/index.htm", "html/index.html"})
            if (QFileInfo::exists(QDir(topic).filePath(QLatin1String(name)))) {
                topic = QDir(topic).filePath(QLatin1String(name));
                break;
            }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(topic));
}

void TMain::resetTable()
{
    // Resets the window when there is one, otherwise the model alone.
    if (m_tableWindow)
        m_tableWindow->ResetTable();
    else
        m_table.ResetTable();
}

void TMain::setLineBusy(bool busy)
{
    m_lineBusy = busy;
    // Both refreshes run, since the busy flag enters the line commands and the table commands
    // alike.
    refreshLineCommands();
    refreshTableCommands();
}

void TMain::ApplyLanguage()
{
    const QString main = QStringLiteral("Main");
    for (QMenu *m : std::as_const(m_menus))
        m->setTitle(m_lang.LangText(main, m->property("langKey").toString(), m->property("langDefault").toString()));
    for (QAction *a : std::as_const(m_actions)) {
        const QString key = a->property("langKey").toString();
        // An empty key keeps the stored default, as for Printer Setup.
        const QString text = key.isEmpty() ? a->property("langDefault").toString()
                                           : m_lang.LangText(main, key, a->property("langDefault").toString());
        a->setText(text);
        const QString hintKey = a->property("hintKey").toString();
        // Commands with a hint show it as the tip; the others show their caption.
        a->setToolTip(hintKey.isEmpty() ? text : m_lang.LangText(main, hintKey, a->property("hintDefault").toString()));
    }
    // The line tip is translated again as well.
    showLineState(m_comm.transaction().lineState());
}

void TMain::setInverterCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TMain::afterLoad()
{
    refreshTableCommands();
    refreshHelpCommand();
    // Announces the new set only after the commands have been refreshed for it.
    Q_EMIT parameterSetLoaded();
}

void TMain::ParaMakeNewClick()
{
    // Ignored while the state reports a run in progress.
    if (!action(QStringLiteral("ParaMakeNew"))->isEnabled() || m_state.running)
        return;
    // The type window opens with the language of the run; a failed load
    // leaves no parameter set to work on, so the program ends.
    if (!m_startup.SelectInverterAndLoad(true)) {
        m_state.running = false;
        // QApplication::exit ends the event loop; the return stops any further reset here.
        QApplication::exit(0);
        return;
    }
    // The type window may have found the drive on other line settings.
    if (!m_options.options().StartInv())
        m_comm.LoadSettings();
    // Resets the comm and store flags that a new set starts from, before the table and the option
    // window are refreshed.
    m_comm.DrvChkAct = true;
    m_comm.DrvChkd = false;
    m_comm.clearOpenFailure();
    m_store.hasComment = false;
    m_store.comment.clear();
    m_store.BlindActive = 0;
    m_store.BlindCount = 0;
    m_files.resetForNew();
    resetTable();
    m_options.refresh();
    afterLoad();
    if (m_tableWindow && action(QStringLiteral("ParameterEditor"))->isEnabled())
        ParameterEditorClick();
}

void TMain::ParaOpenClick()
{
    if (!action(QStringLiteral("ParaOpen"))->isEnabled())
        return;
    m_files.ParaOpenClick();
}

void TMain::ParaSaveOverWriteClick()
{
    if (!action(QStringLiteral("ParaSaveOverWrite"))->isEnabled())
        return;
    m_files.ParaSaveOverWriteClick();
}

void TMain::ParaSaveChangeNameClick()
{
    if (!action(QStringLiteral("ParaSaveChangeName"))->isEnabled())
        return;
    m_files.ParaSaveChangeNameClick();
}

void TMain::ToolsEndClick()
{
    if (!action(QStringLiteral("ToolsEnd"))->isEnabled())
        return;
    close();
}

void TMain::RS232C1Click()
{
    if (!action(QStringLiteral("RS232C1"))->isEnabled() || m_state.running)
        return;
    m_rsset.exec();
    // After the setup dialog, any earlier open failure is forgotten and the line is checked again.
    m_comm.clearOpenFailure();
    m_comm.CheckConnection();
}

void TMain::ToolBlineClick()
{
    if (!m_toolBline->isEnabled() || m_state.running)
        return;
    // A passing check is enough; otherwise the setup dialog opens and the line is checked once
    // more.
    if (m_comm.CheckConnection())
        return;
    m_rsset.exec();
    m_comm.clearOpenFailure();
    m_comm.CheckConnection();
}

void TMain::MMItoolsSettingClick()
{
    if (!action(QStringLiteral("MMItoolsSetting"))->isEnabled())
        return;
    // The window is refreshed before it opens, so it shows the current options.
    m_options.refresh();
    m_options.exec();
}

void TMain::VersionClick()
{
    // A new About window is made for each request and deleted when it closes.
    TVersion window(m_state, m_lang, this);
    window.exec();
}

void TMain::changeEvent(QEvent *event)
{
    // Coming back to the program: the line may have been unplugged meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showLineState(m_comm.transaction().lineState());
    QMainWindow::changeEvent(event);
}

void TMain::closeEvent(QCloseEvent *event)
{
    // Never while an exchange with the drive runs.
    if (m_state.running || m_lineBusy) {
        event->ignore();
        return;
    }
    // Folders are saved and the link closed before the window accepts the close.
    m_startup.saveDirectories();
    m_comm.link().close();
    event->accept();
}
