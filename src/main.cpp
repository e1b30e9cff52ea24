#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/filetyperegistration.h"
#include "gui/guiprompter.h"
#include "base/language.h"
#include "base/singleinstance.h"
#include "session/startup.h"
#include "gui/optionsdialog.h"
#include "gui/mainwindow.h"
#include "base/clock.h"
#include "comm/lineguard.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "gui/commsetupdialog.h"
#include "table/parametertablemodel.h"
#include "gui/parametertablewindow.h"
#include "model/valueconversion.h"
#include "files/filecommands.h"
#include "model/parameterstore.h"
#include "gui/typedialog.h"
#include "session/typeselection.h"
#include "gui/transfercommands.h"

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QLatin1String(AppState::ProgramName));
    app.setApplicationDisplayName(QLatin1String(AppState::ProgramName));

    SingleInstance instance{QLatin1String(AppState::ProgramName)};
    if (!instance.tryLock()) {
        std::fputs("Already running.\n", stderr);
        QMessageBox::critical(nullptr, QLatin1String(AppState::ProgramName), QStringLiteral("Already running."));
        return 1;
    }

    AppState state;
    Language language;
    ParameterStore store;
    GuiPrompter prompter;
    store.onResolveError = [&](int message) {
        prompter.message(language.caption(), language.message(message), Prompter::Icon::Warning,
                         Prompter::Buttons::Ok);
    };

    // A parameter file given on the command line (a double click on a .dxk
    // file) is opened in place of the type selection; the program's own
    // folder is then the base directory.
    const QStringList arguments = QCoreApplication::arguments();
    const QString fileArgument = arguments.size() > 1 ? arguments.at(1) : QString();
    state.setBaseDir(fileArgument.isEmpty()
                         ? Startup::chooseBaseDir(QDir::currentPath(), QCoreApplication::applicationDirPath())
                         : QCoreApplication::applicationDirPath());
    // The type selection may ask the drive on the line before anything else.
    TtySerialLink link;
    SteadyClock clock;
    CommSetup comm(state, language, prompter, store, link, clock);
    Startup startup(state, language, prompter, store, &comm);
    startup.showTypeWindow = [](TypeSelection &selection) {
        TypeDialog window(selection);
        window.createOnShow();
        window.exec();
    };
    bool fileOpened = false;
    if (fileArgument.isEmpty()) {
        startup.ensureLanguageKeys();
        startup.selectInverterAndLoad();
    } else {
        startup.openOnCommandLine(fileArgument, &fileOpened);
    }
    if (state.abort)
        return 0;

    comm.loadSettings();
    comm.detectPorts();
    comm.specialCheckPending = true;
    ValueConversion conversion(store);
    conversion.decimalComma = state.choice.decimalComma;
    CommSetupDialog commDialog(comm, language, prompter);
    commDialog.setConversion(&conversion);

    EnvironmentOptions options;
    OptionsDialog optionsDialog(options, language, prompter, state, store);
    FileTypeWorker fileType;
    QObject::connect(&optionsDialog, &OptionsDialog::fileTypeRegistrationRequested, [&](bool on) { fileType.apply(on); });
    optionsDialog.reload();

    ParameterTableModel table(store, conversion, language, prompter, state);
    FileCommands files(state, language, prompter, store, table, options);
    MainWindow main(state, language, startup, comm, commDialog, optionsDialog, files, store, table);
    commDialog.setParent(&main, commDialog.windowFlags());
    optionsDialog.setParent(&main, optionsDialog.windowFlags());
    prompter.setParent(&main);

    ParameterTableWindow tableWindow(state, language, prompter, store, conversion, table, options);
    tableWindow.setParent(&main, Qt::Window);
    tableWindow.setOnlineBaseReader([&comm] { return comm.link().isOpen(); },
                                    [&comm](int index) -> std::optional<quint32> {
                                        const Transaction::Result r = comm.transaction().read(index);
                                        return r.ok() ? std::optional<quint32>(r.value) : std::nullopt;
                                    });
    main.setParameterWindow(&tableWindow);
    LineGuard guard;
    TransferCommands transfers(state, language, prompter, store, conversion, table, comm, options, guard, &main);
    main.setTransferCommands(&transfers, &guard);

    if (fileOpened)
        files.openedOnCommandLine(QDir(state.loadDir).filePath(state.loadFileName), startup.openedCaption());
    else
        main.setInverterCaption(startup.caption());
    main.applyLanguage();
    tableWindow.resetTable();
    main.show();
    tableWindow.placeBelow(&main);
    tableWindow.show();
    return app.exec();
}
