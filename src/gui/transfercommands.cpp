/*
 * Runs the main window's transfer commands over the shared program objects. Whole-table import,
 * export and compare go through runWholeTable: it builds a TransferRun, shows it in the single
 * ProgressWindow made at construction, then may show a ResultWindow. Selected transfers go through
 * runSelected: it builds a SelectedTransfer and passes it to the caller's work under a wait
 * cursor. Neither path starts while transfer commands are disabled or the line guard is busy.
 * Selected transfers always end by asking for grid focus; whole-table runs ask only when the table
 * was active at the start.
 */
#include "gui/transfercommands.h"

#include "base/appstate.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "transfer/selectedtransfer.h"
#include "transfer/transferrun.h"
#include "gui/resultwindow.h"
#include "gui/progresswindow.h"

#include <QApplication>

TransferCommands::TransferCommands(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                                   ValueConversion &conversion, ParameterTableModel &table, CommSetup &comm,
                                   EnvironmentOptions &options, LineGuard &guard, QWidget *mainWindow)
    : QObject(mainWindow), m_state(state), m_lang(language), m_prompter(prompter), m_store(store),
      m_conv(conversion), m_table(table), m_comm(comm), m_options(options), m_guard(guard), m_main(mainWindow),
      m_progressWindow(new ProgressWindow(comm, language, mainWindow))
{
}

TransferCommands::~TransferCommands()
{
    // The progress window was given mainWindow at construction, so it is deleted here only when
    // that pointer is null.
    if (!m_main)
        delete m_progressWindow;
}

void TransferCommands::importTable()
{
    runWholeTable(ResultReport::Import);
}

void TransferCommands::exportTable()
{
    runWholeTable(ResultReport::Export);
}

void TransferCommands::compareTable()
{
    runWholeTable(ResultReport::Compare);
}

void TransferCommands::runWholeTable(int kind)
{
    // Does nothing at all while transfer commands are disabled or the guard reports a transfer in
    // progress.
    if (!m_comm.transferCommandsEnabled() || m_guard.busy())
        return;
    // Read before the run starts, so the focus request at the end follows the mark as it was when
    // the command began.
    const bool tableActive = m_comm.tableActive;
    TransferRun run({m_state, m_lang, m_prompter, m_store, m_conv, m_options, m_comm, m_guard});
    // Only a run whose entry reports Ready is shown, refreshed and closed with end(); any other
    // entry drops the run here.
    if (run.begin(ResultReport::Kind(kind)) == TransferRun::Entry::Ready) {
        m_progressWindow->execRun(run);
        if (run.showResult()) {
            // printEnabled may be unset, and an empty callback counts as Print disabled.
            ResultWindow result(run.report(), m_state, m_lang, m_prompter, m_options, m_comm,
                                printEnabled && printEnabled(), m_main);
            result.setSaveNote(run.savedPath(), run.saveError());
            result.exec();
        }
        // The model is refilled only when the run changed the table, and listeners are told only
        // then.
        if (run.tableTouched()) {
            m_table.fillTable();
            Q_EMIT tableRefreshed();
        }
        run.end();
    }
    if (tableActive)
        Q_EMIT focusGrid();
}

void TransferCommands::runSelected(const std::function<void(SelectedTransfer &)> &work)
{
    if (m_comm.transferCommandsEnabled() && m_comm.tableActive && !m_guard.busy()) {
        // Refreshes the speciallySetUp mark, and no selected transfer runs while that mark is set.
        m_comm.checkSpecialSetup();
        if (!m_comm.speciallySetUp) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            SelectedTransfer transfer(
                {{m_state, m_lang, m_prompter, m_store, m_conv, m_options, m_comm, m_guard}, m_table});
            work(transfer);
            QApplication::restoreOverrideCursor();
        }
    }
    // Focus goes back to the grid even when the command was refused.
    Q_EMIT focusGrid();
}

void TransferCommands::importSelected(const ParameterTableModel::Range &selection)
{
    runSelected([&](SelectedTransfer &t) { t.importSelected(selection); });
}

std::optional<SelectedTransfer::EntryOutcome>
TransferCommands::exportTypedEntry(const QString &typedText, const QString &originalText,
                                  const std::function<void(int index, const QString &oldValue)> &recordUndo)
{
    // Stays nullopt when runSelected refuses to start, because work is then never called.
    std::optional<SelectedTransfer::EntryOutcome> outcome;
    runSelected([&](SelectedTransfer &t) {
        // Set before exportEntry so the undo step it records reaches the editor's list.
        t.recordUndo = recordUndo;
        outcome = t.exportEntry(typedText, originalText);
    });
    return outcome;
}

void TransferCommands::exportSelected(const ParameterTableModel::Range &selection)
{
    runSelected([&](SelectedTransfer &t) { t.exportSelected(selection); });
}
