#include "app/appstate.h"
#include "app/guiprompter.h"
#include "app/language.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "app/tmain_window.h"
#include "model/parameterstore.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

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
        prompter.message(language.caption(), language.Message(message), Prompter::Icon::Warning,
                         Prompter::Buttons::Ok);
    };

    state.setBaseDir(Startup::chooseBaseDir(QDir::currentPath(), QCoreApplication::applicationDirPath()));
    Startup startup(state, language, prompter, store);
    startup.ensureLanguageKeys();
    startup.SelectInverterAndLoad();
    if (state.abort)
        return 0;

    TMain main(state, language, startup);
    prompter.setParent(&main);
    main.setInverterCaption(startup.caption());
    main.ApplyLanguage();
    main.show();
    return app.exec();
}
