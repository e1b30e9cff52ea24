#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/filetyperegistration.h"
#include "gui/guiprompter.h"
#include "base/language.h"
#include "base/singleinstance.h"
#include "session/startup.h"
#include "gui/optionsdialog.h"
#include "gui/mainwindow.h"
#include "gui/pagesetupdialog.h"
#include "gui/printpreviewwindow.h"
#include "base/clock.h"
#include "comm/lineguard.h"
#include "comm/commsetup.h"
#include "comm/portlink.h"
#include "comm/portwatch.h"
#include "comm/tracinglink.h"
#include "comm/trafficlog.h"
#include "gui/commsetupdialog.h"
#include "gui/linediagnosticswindow.h"
#include "table/parametertablemodel.h"
#include "gui/parametertablewindow.h"
#include "model/valueconversion.h"
#include "files/filecommands.h"
#include "model/parameterstore.h"
#include "gui/monitorwindow.h"
#include "gui/scriptrunner.h"
#include "gui/keypadwindow.h"
#include "gui/startupguard.h"
#include "gui/typedialog.h"
#include "session/typeselection.h"
#include "gui/transfercommands.h"
#include "gui/maintenancedialog.h"
#include "session/maintenanceaccess.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// The desktop registration runs external tools: keep it off the GUI thread.
class FileTypeWorker
{
public:
    void apply(bool checked)
    {
        wait();
        const QString program = QCoreApplication::applicationFilePath();
        m_thread.reset(QThread::create([checked, program] { FileTypeRegistration().apply(checked, program); }));
        m_thread->start();
    }
    void wait()
    {
        if (m_thread)
            m_thread->wait();
    }
    ~FileTypeWorker() { wait(); }

private:
    std::unique_ptr<QThread> m_thread;
};

// What lives for the whole run and is not a window. Members are destroyed in
// the reverse order, so the windows (built later, on top of these) go first.
struct Core
{
    AppState state;
    Language language;
    ParameterStore store;
    GuiPrompter prompter;
    PortLink link;
    // The raw traffic, recorded while Line Diagnostics asks for it.
    TrafficLog traffic;
    TracingLink traced{link, traffic};
    SteadyClock clock;
    std::unique_ptr<CommSetup> comm;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<ValueConversion> conversion;
    EnvironmentOptions options;
    FileTypeWorker fileType;
    std::unique_ptr<ParameterTableModel> table;
    std::unique_ptr<FileCommands> files;
    LineGuard guard;
    std::unique_ptr<MaintenanceAccess> maintenance;
    std::unique_ptr<PortWatch> portWatch;
};

// The windows of the run. The main window owns every other one (dialogs,
// table, transfer windows), so one delete ends them all, in every way the
// run can end.
std::unique_ptr<MainWindow> createWindows(Core &c, bool fileOpened)
{
    c.comm->loadSettings();
    c.comm->detectPorts();
    c.comm->specialCheckPending = true;
    c.conversion = std::make_unique<ValueConversion>(c.store);
    c.conversion->decimalComma = c.state.choice.decimalComma;

    auto commDialog = std::make_unique<CommSetupDialog>(*c.comm, c.language, c.prompter);
    commDialog->setConversion(c.conversion.get());
    commDialog->setLine(&c.guard, &c.traffic);
    auto optionsDialog = std::make_unique<OptionsDialog>(c.options, c.language, c.prompter, c.state, c.store);
    QObject::connect(optionsDialog.get(), &OptionsDialog::fileTypeRegistrationRequested,
                     [&c](bool on) { c.fileType.apply(on); });
    optionsDialog->reload();

    c.table = std::make_unique<ParameterTableModel>(c.store, *c.conversion, c.language, c.prompter, c.state);
    c.files = std::make_unique<FileCommands>(c.state, c.language, c.prompter, c.store, *c.table, c.options);
    auto main = std::make_unique<MainWindow>(c.state, c.language, *c.startup, *c.comm, *commDialog, *optionsDialog,
                                             *c.files, c.store, *c.table);
    for (QDialog *dialog : {static_cast<QDialog *>(commDialog.release()), static_cast<QDialog *>(optionsDialog.release())})
        dialog->setParent(main.get(), dialog->windowFlags());
    c.prompter.setParent(main.get());

    auto *tableWindow = new ParameterTableWindow(c.state, c.language, c.prompter, c.store, *c.conversion, *c.table,
                                                 c.options);
    tableWindow->setParent(main.get(), Qt::Window);
    CommSetup &comm = *c.comm;
    tableWindow->setOnlineBaseReader([&comm] { return comm.link().isOpen(); },
                                     [&comm](int index) -> std::optional<quint32> {
                                         const Transaction::Result r = comm.transaction().read(index);
                                         return r.ok() ? std::optional<quint32>(r.value) : std::nullopt;
                                     });
    main->setParameterWindow(tableWindow);
    auto *transfers = new TransferCommands(c.state, c.language, c.prompter, c.store, *c.conversion, *c.table, comm,
                                           c.options, c.guard, main.get());
    main->setTransferCommands(transfers, &c.guard);
    c.maintenance = std::make_unique<MaintenanceAccess>(MaintenanceAccess::shippedCodes(), c.language, c.prompter,
                                                        c.store, c.options, comm);
    main->setDiagnosticsWindow(new LineDiagnosticsWindow(comm, c.traffic, c.language, c.prompter, main.get()));
    main->setMaintenanceDialog(new MaintenanceDialog(*c.maintenance, c.language, main.get()), c.maintenance.get());
    auto *keypad = new KeypadWindow(c.state, c.language, c.prompter, c.store, *c.conversion, c.options, comm, c.guard,
                                    c.clock, main.get());
    main->setKeypadWindow(keypad);
    main->setPrintWindows(
        PrintPreviewWindow::forParameters(c.state, c.language, c.prompter, c.store, *c.conversion, *c.table,
                                          main.get()),
        new PageSetupDialog(c.state, c.language, c.prompter, c.store, main.get()));
    MainWindow *mainWindow = main.get();
    main->setMonitorFactory([&c, mainWindow] {
        return new MonitorWindow(c.state, c.language, c.prompter, c.store, c.options, *c.comm, c.guard, c.clock,
                                 mainWindow);
    });

    if (fileOpened)
        c.files->openedOnCommandLine(QDir(c.state.loadDir).filePath(c.state.loadFileName), c.startup->openedCaption());
    else
        main->setInverterCaption(c.startup->caption());
    main->applyLanguage();
    tableWindow->resetTable();
    main->show();
    tableWindow->placeBelow(main.get());
    tableWindow->show();
    return main;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the application name: a display name would be appended to every
    // window title, and the titles are the program's own captions.
    app.setApplicationName(QLatin1String(AppState::ProgramName));

    // Checks of the real program drive it through a script of commands.
    std::unique_ptr<ScriptRunner> script = ScriptRunner::fromEnvironment();

    SingleInstance instance{QLatin1String(AppState::ProgramName)};
    if (!instance.tryLock()) {
        std::fputs("Already running.\n", stderr);
        QMessageBox::critical(nullptr, QLatin1String(AppState::ProgramName), QStringLiteral("Already running."));
        return 1;
    }

    Core c;
    std::unique_ptr<MainWindow> main;
    const int failed = StartupGuard::run([&] {
        c.store.onResolveError = [&c](int message) {
            c.prompter.message(c.language.caption(), c.language.message(message), Prompter::Icon::Warning,
                               Prompter::Buttons::Ok);
        };
        // A parameter file given on the command line (a double click on a
        // .dxk file) is opened in place of the type selection; the
        // program's own folder is then the base directory.
        const QStringList arguments = QCoreApplication::arguments();
        const QString fileArgument = arguments.size() > 1 ? arguments.at(1) : QString();
        c.state.setBaseDir(fileArgument.isEmpty()
                               ? Startup::chooseBaseDir(QDir::currentPath(), QCoreApplication::applicationDirPath())
                               : QCoreApplication::applicationDirPath());
        // The type selection may ask the drive on the line before anything else.
        c.comm = std::make_unique<CommSetup>(c.state, c.language, c.prompter, c.store, c.traced, c.clock);
        c.startup = std::make_unique<Startup>(c.state, c.language, c.prompter, c.store, c.comm.get());
        c.startup->showTypeWindow = [](TypeSelection &selection) {
            TypeDialog window(selection);
            window.createOnShow();
            window.exec();
        };
        bool fileOpened = false;
        if (fileArgument.isEmpty()) {
            c.startup->ensureLanguageKeys();
            c.startup->selectInverterAndLoad();
        } else {
            c.startup->openOnCommandLine(fileArgument, &fileOpened);
        }
        if (!c.state.abort)
            main = createWindows(c, fileOpened);
    });
    if (failed)
        return failed;
    if (!main)
        return 0; // the user has seen why the start-up ended
    main->checkLineAtStart();
    c.portWatch = std::make_unique<PortWatch>(*c.comm, c.guard, c.language, c.prompter);
    c.portWatch->start();
    return app.exec();
}
