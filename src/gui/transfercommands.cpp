#include "gui/transfercommands.h"

#include "base/appstate.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "transfer/selectedtransfer.h"
#include "transfer/transferrun.h"
#include "gui/tresultform1_window.h"
#include "gui/tworkbar_window.h"

#include <QApplication>

TransferCommands::TransferCommands(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                                   ValueConversion &conversion, ParameterTableModel &table, CommSetup &comm,
                                   EnvironmentOptions &options, LineGuard &guard, QWidget *mainWindow)
    : QObject(mainWindow), m_state(state), m_lang(language), m_prompter(prompter), m_store(store),
      m_conv(conversion), m_table(table), m_comm(comm), m_options(options), m_guard(guard), m_main(mainWindow),
      m_workBar(new TWorkBar(comm, language, mainWindow))
{
}

TransferCommands::~TransferCommands()
{
    if (!m_main)
        delete m_workBar;
}

void TransferCommands::DownLoadClick()
{
    runWholeTable(ResultReport::Import);
}

void TransferCommands::UpLoadClick()
{
    runWholeTable(ResultReport::Export);
}

void TransferCommands::PopCompClick()
{
    runWholeTable(ResultReport::Compare);
}

void TransferCommands::runWholeTable(int kind)
{
    if (!m_comm.transferCommandsEnabled() || m_guard.busy())
        return;
    const bool tableActive = m_comm.ParaTableAct;
    TransferRun run({m_state, m_lang, m_prompter, m_store, m_conv, m_options, m_comm, m_guard});
    if (run.begin(ResultReport::Kind(kind)) == TransferRun::Entry::Ready) {
        m_workBar->execRun(run);
        if (run.showResult()) {
            TResultForm1 result(run.report(), m_lang, m_prompter, m_options, m_comm, m_state.baseDir,
                                printEnabled && printEnabled(), m_main);
            result.exec();
        }
        if (run.tableTouched()) {
            m_table.FillTable();
            Q_EMIT tableRefreshed();
        }
        run.end();
    }
    if (tableActive)
        Q_EMIT focusGrid();
}

void TransferCommands::runSelected(const std::function<void(SelectedTransfer &)> &work)
{
    if (m_comm.transferCommandsEnabled() && m_comm.ParaTableAct && !m_guard.busy()) {
        m_comm.CheckSpecialSetup();
        if (!m_comm.SpDrv1) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            SelectedTransfer transfer(
                {{m_state, m_lang, m_prompter, m_store, m_conv, m_options, m_comm, m_guard}, m_table});
            work(transfer);
            QApplication::restoreOverrideCursor();
        }
    }
    Q_EMIT focusGrid();
}

void TransferCommands::PopDownLoad2Click(const ParameterTableModel::Range &selection)
{
    runSelected([&](SelectedTransfer &t) { t.ImportSelected(selection); });
}

std::optional<SelectedTransfer::EntryOutcome>
TransferCommands::PopUpLoad2Entry(const QString &typedText, const QString &originalText,
                                  const std::function<void(int index, const QString &oldValue)> &recordUndo)
{
    std::optional<SelectedTransfer::EntryOutcome> outcome;
    runSelected([&](SelectedTransfer &t) {
        t.recordUndo = recordUndo;
        outcome = t.ExportEntry(typedText, originalText);
    });
    return outcome;
}

void TransferCommands::PopUpLoad2Click(const ParameterTableModel::Range &selection)
{
    runSelected([&](SelectedTransfer &t) { t.ExportSelected(selection); });
}
