#pragma once

#include "comm/transaction.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class AppState;
class CommSetup;
class FileCommands;
class Language;
class ParameterStore;
class ParameterTableModel;
class Startup;
class OptionsDialog;
class LineGuard;
class MaintenanceAccess;
class MaintenanceDialog;
class ParameterTableWindow;
class TransferCommands;
class CommSetupDialog;
class KeypadWindow;
class PrintPreviewWindow;
class PageSetupDialog;
class MonitorWindow;
class HelpWindow;
class LineDiagnosticsWindow;
class QAction;
class QToolBar;
class QToolButton;

// The main window: a narrow bar at the top of the screen with the menu and
// the tool bar. Each command is one QAction shared by the menu, its tool
// button and the table's pop-up menu, so their enabled and checked states
// can never disagree. Work is done by the core objects and other windows;
// commands whose window belongs to another part are wired from outside
// through action().
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(AppState &state, Language &language, Startup &startup, CommSetup &comm, CommSetupDialog &commDialog,
          OptionsDialog &options, FileCommands &files, ParameterStore &store, ParameterTableModel &table,
          QWidget *parent = nullptr);

    // Captions, menu entries and hints from the language file.
    void applyLanguage();
    void setInverterCaption(const QString &caption);

    // A command by its component name ("PopUndo2", "DownLoad", ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }
    // The commands of the table's pop-up menu, in menu order; nullptr is a separator.
    QList<QAction *> tableMenuActions() const;

    // The Parameter Table window: the Parameter menu forwards to it, its
    // pop-up menu shares this window's actions.
    void setParameterWindow(ParameterTableWindow *window);
    // The import, export and comparison commands, and the guard their runs
    // hold: while it is held, nothing else may touch the line.
    void setTransferCommands(TransferCommands *transfers, LineGuard *guard);
    // The password window of "Maintenance Mode" and the access it asks.
    void setMaintenanceDialog(MaintenanceDialog *dialog, MaintenanceAccess *access);

    // The key pad, shown modally by its command while the drive answers.
    void setKeypadWindow(KeypadWindow *keypad);

    // "Preview and Print", "Page Setup" and "Printer Setup" (which the page
    // set-up window also offers); the print commands rest while the
    // preview is open.
    void setPrintWindows(PrintPreviewWindow *preview, PageSetupDialog *pageSetup);

    // "Line Diagnostics": the line's counters and raw traffic.
    void setDiagnosticsWindow(LineDiagnosticsWindow *window) { m_diagnostics = window; }

    // The monitor window is built the first time it is asked for.
    void setMonitorFactory(std::function<MonitorWindow *()> make);
    MonitorWindow *monitorWindow() const { return m_monitor; }

    // Whether a run holds the line: every command that would touch it, or
    // load another parameter set, waits until the run ends.
    void setLineBusy(bool busy);
    bool lineBusy() const { return m_lineBusy; }

    // Commands done here.
    void newParameterSet();
    void openFile();
    void saveFile();
    void saveFileAs();
    void exitProgram();
    void showCommSetup();
    void showLineDiagnostics();
    void checkLine();
    void showOptions();
    void showAbout();
    // The password window; a code that opened the mode rebuilds the table
    // with the maintenance parameters at its end.
    void enterMaintenance();
    void importTable();
    void exportTable();
    void importSelected();
    void exportSelected();
    void compareTable();
    void showKeypad();
    void showParameterTable();
    void showMonitor();
    void showInverterInfo();
    void showHelpContents();
    void showParameterHelp();
    // The drive check of a fresh start or New: when the selected port opens,
    // the connection check runs, so a drive found on the line enables the
    // transfer commands at once. A port that does not open stays quiet.
    void checkLineAtStart();

Q_SIGNALS:
    // A new parameter set was loaded (New) or opened: views over the store refill.
    void parameterSetLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void makeMonitor();
    struct CommandDef;
    QAction *addCommand(QMenu *menu, const CommandDef &command);
    void buildMenus();
    void buildToolBar();
    void showLineState(Transaction::LineState state);
    void refreshTableCommands();
    void refreshLineCommands();
    void refreshHelpCommand();
    void afterLoad();
    void resetTable();
    void forward(const char *name, void (ParameterTableWindow::*command)(), bool focusAfter = false);

    AppState &m_state;
    Language &m_lang;
    Startup &m_startup;
    CommSetup &m_comm;
    CommSetupDialog &m_commDialog;
    OptionsDialog &m_optionsDialog;
    FileCommands &m_files;
    ParameterStore &m_store;
    ParameterTableModel &m_table;
    QHash<QString, QAction *> m_actions;
    QList<QMenu *> m_menus;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_lineIndicator = nullptr;
    ParameterTableWindow *m_tableWindow = nullptr;
    TransferCommands *m_transfers = nullptr;
    MaintenanceDialog *m_maintenanceDialog = nullptr;
    MaintenanceAccess *m_maintenance = nullptr;
    KeypadWindow *m_keypad = nullptr;
    std::function<MonitorWindow *()> m_makeMonitor;
    MonitorWindow *m_monitor = nullptr;
    bool m_monitorUsable = true;
    bool m_monitorShown = false;
    HelpWindow *m_helpWindow = nullptr;
    LineDiagnosticsWindow *m_diagnostics = nullptr;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_lineBusy = false;
    // "Parameter Table Active": ticked while the table has the focus, kept
    // while the user goes to this window's menu, cleared by a dialog.
    bool m_tableActive = false;
    // Why the line failed, as the transaction last reported it.
    Frames::LineError m_lineError = Frames::LineError::None;
};
