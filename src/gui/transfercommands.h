#pragma once

#include "table/parametertablemodel.h"
#include "transfer/selectedtransfer.h"

#include <QObject>

#include <functional>
#include <optional>

class AppState;
class CommSetup;
class EnvironmentOptions;
class Language;
class LineGuard;
class ParameterStore;
class Prompter;
class ProgressWindow;
class ValueConversion;

// The main window's transfer commands: the three whole-table runs with
// their progress and result windows, and the selected transfers. The main
// window wires its actions and tool buttons to these handlers and follows
// the guard's busyChanged() to disable every command that touches the line.
class TransferCommands : public QObject
{
    Q_OBJECT
public:
    // Built from the program's existing objects, all of which must outlive
    // this one: the state of the run, the language texts, the prompter for
    // every message box and dialog, the parameter store with its value
    // conversion and table model, the communication setup (port, transaction
    // and the marks tableActive, speciallySetUp), the live environment options and
    // the one line guard. mainWindow parents the progress and result windows
    // and places them; it may be null in tests.
    TransferCommands(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                     ValueConversion &conversion, ParameterTableModel &table, CommSetup &comm,
                     EnvironmentOptions &options, LineGuard &guard, QWidget *mainWindow = nullptr);
    ~TransferCommands() override;

    // Whether the main window's Print command is enabled (the result
    // window's Print button follows it); default: never.
    std::function<bool()> printEnabled;

    void importTable();
    void exportTable();
    void compareTable();
    void importSelected(const ParameterTableModel::Range &selection);
    void exportSelected(const ParameterTableModel::Range &selection);
    // Selected Parameter Export while a value is being typed in the current
    // row: that value alone. recordUndo records the step where the editor
    // keeps its undo list. nullopt when the command could not start.
    std::optional<SelectedTransfer::EntryOutcome>
    exportTypedEntry(const QString &typedText, const QString &originalText,
                    const std::function<void(int index, const QString &oldValue)> &recordUndo);

    ProgressWindow *progressWindow() const { return m_progressWindow; }

Q_SIGNALS:
    // An import or export ran: the table was refreshed.
    void tableRefreshed();
    // The table window should give its grid the focus when it is the active view.
    void focusGrid();

private:
    void runWholeTable(int kind);
    // The entry checks of the selected transfers, then work.
    void runSelected(const std::function<void(SelectedTransfer &)> &work);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    ValueConversion &m_conv;
    ParameterTableModel &m_table;
    CommSetup &m_comm;
    EnvironmentOptions &m_options;
    LineGuard &m_guard;
    QWidget *m_main;
    ProgressWindow *m_progressWindow;
};
