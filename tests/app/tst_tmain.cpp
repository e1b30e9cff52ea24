/*
 * Drives the main window, shown as a bar, together with the startup, communication setup, RS setup
 * and options objects it commands, each test building a fresh fixture over a temporary install
 * tree. The fixture's start() must succeed before anything touches main, because it loads the
 * inverter and then creates every object in the order the later ones need the earlier ones. The
 * tests check the caption and menu texts, that closing is refused while a run is active, what a
 * click on the line indicator does with and without a usable port, and what making a new parameter
 * set leaves in the language choice and the drive-check flags.
 */
#include "app/environmentoptions.h"
#include "app/startup.h"
#include "app/tdxkoption_window.h"
#include "app/tmain_window.h"
#include "comm/clock.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "comm/trsset_window.h"
#include "loadenv.h"
#include "testdata.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {

// The main window with the objects it commands, as the program wires them.
struct MainFixture
{
    TestTree tree;
    LoadEnv env;
    std::unique_ptr<Startup> startup;
    // Declared before comm, so under C++ member order it is destroyed after the CommSetup that was
    // handed it by reference.
    TtySerialLink link;
    SteadyClock clock;
    std::unique_ptr<CommSetup> comm;
    std::unique_ptr<TRSset> rsset;
    EnvironmentOptions options;
    std::unique_ptr<TDXKOption> optionsWindow;
    std::unique_ptr<TMain> main;

    // Builds the install, loads the inverter, then creates comm, rsset, the options window and
    // main, each taking references to the ones before, so main has to come last; a failed load
    // returns false and leaves comm and the windows null. An empty language keeps the language
    // file written by the minimal install.
    bool start(const QByteArray &language = QByteArray())
    {
        tree.writeMinimalInstall();
        if (!language.isEmpty())
            tree.write(QStringLiteral("lng/English.ini"), language);
        env.state.setBaseDir(tree.path());
        startup = std::make_unique<Startup>(env.state, env.lang, env.prompter, env.store);
        if (!startup->SelectInverterAndLoad())
            return false;
        comm = std::make_unique<CommSetup>(env.state, env.lang, env.prompter, env.store, link, clock);
        comm->LoadSettings();
        rsset = std::make_unique<TRSset>(*comm, env.lang, env.prompter);
        optionsWindow = std::make_unique<TDXKOption>(options, env.lang, env.prompter, env.state, env.store);
        main = std::make_unique<TMain>(env.state, env.lang, *startup, *comm, *rsset, *optionsWindow);
        return true;
    }
};

} // namespace

class TestTMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionAndBar();
    void closeRefusedWhileRunning();
    void lineIndicatorClick();
    void newKeepsTheLanguage();
};

void TestTMain::captionAndBar()
{
    MainFixture f;
    // The extra Menu19 key renames the last Files entry, so the test proves menu texts come from
    // the language file after ApplyLanguage().
    QVERIFY(f.start(TestTree::languageFile(110) + "Menu19=Quit\n"));
    TMain &w = *f.main;
    w.setInverterCaption(f.startup->caption());
    w.ApplyLanguage();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
    QVERIFY(w.width() >= 639);
    QVERIFY(w.height() < 120); // a bar, not a window
    const QList<QAction *> files = w.menuBar()->actions().first()->menu()->actions();
    QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("Files"));
    QCOMPARE(files.last()->text(), QStringLiteral("Quit"));
    // Only when DXK_SHOTS names a folder is a screenshot written there; otherwise the test writes
    // nothing.
    const QString shot = qEnvironmentVariable("DXK_SHOTS");
    if (!shot.isEmpty())
        w.grab().save(shot + QStringLiteral("/tmain.png"));
}

void TestTMain::closeRefusedWhileRunning()
{
    MainFixture f;
    QVERIFY(f.start());
    TMain &w = *f.main;
    LoadEnv &env = f.env;
    w.show();
    // A save folder is set before the refused close so the test can see that a refused close
    // stores nothing and an accepted close stores this path.
    env.state.saveDir = QStringLiteral("/srv/saved");
    env.state.running = true;
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(!env.state.settings.hasKey(QStringLiteral("File"), QStringLiteral("SavePath")));
    env.state.running = false;
    QVERIFY(w.close());
    QCOMPARE(env.state.settings.readString(QStringLiteral("File"), QStringLiteral("SavePath")), QStringLiteral("/srv/saved"));
}

void TestTMain::lineIndicatorClick()
{
    MainFixture f;
    QVERIFY(f.start());
    f.main->show();
    auto *line = f.main->findChild<QToolButton *>(QStringLiteral("ToolBline"));
    QVERIFY(line);
    // While a monitor run holds the line, the click changes nothing.
    f.env.state.running = true;
    QTest::mouseClick(line, Qt::LeftButton);
    // No prompt and an unchanged Idle state show the click was ignored while running.
    QVERIFY(f.env.prompter.shown().isEmpty());
    QCOMPARE(line->property("lineState").toInt(), int(Transaction::LineState::Idle));
    // Without a usable port the check fails, the setup window opens (closed
    // here at once) and the indicator shows the error.
    f.env.state.running = false;
    f.comm->settings.extraPorts = {f.tree.filePath(QStringLiteral("DXK740R.ini"))}; // not a tty
    f.comm->DetectPorts();
    // Selects that file as the active port through its index in the freshly detected port list.
    f.comm->settings.commport = int(f.comm->ports().indexOf(f.tree.filePath(QStringLiteral("DXK740R.ini"))));
    bool setupShown = false;
    // The zero-delay timer fires once the event loop runs again after the click opens the setup
    // window; it records that the window is visible and rejects it so the click returns.
    QTimer::singleShot(0, f.rsset.get(), [&] {
        setupShown = f.rsset->isVisible();
        f.rsset->reject();
    });
    QTest::mouseClick(line, Qt::LeftButton);
    QVERIFY(setupShown);
    QCOMPARE(line->property("lineState").toInt(), int(Transaction::LineState::Error));
    QVERIFY(!f.comm->transferCommandsEnabled());
    QVERIFY(f.env.prompter.texts().contains(QStringLiteral("M3")));
}

void TestTMain::newKeepsTheLanguage()
{
    MainFixture f;
    QVERIFY(f.start());
    f.tree.write(QStringLiteral("lng/German.ini"), TestTree::languageFile(110));
    // Settings that ask for German, language number 2 and the language check, so the test can see
    // what New does with them.
    f.env.state.settings.writeString(QStringLiteral("Language"), QStringLiteral("German"), QStringLiteral("1"));
    f.env.state.settings.writeInteger(QStringLiteral("Default"), QStringLiteral("LangNo"), 2);
    f.env.state.settings.writeInteger(QStringLiteral("Options"), QStringLiteral("CheckLang"), 1);
    // The drive-check flags are set to the opposite of what New must leave, so both checks after
    // the trigger prove New reset them.
    f.comm->DrvChkAct = false;
    f.comm->DrvChkd = true;
    QSignalSpy loaded(f.main.get(), &TMain::parameterSetLoaded);
    f.main->findChild<QAction *>(QStringLiteral("ParaMakeNew"))->trigger();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(f.env.state.choice.language, QStringLiteral("English"));
    QCOMPARE(f.main->windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
    QVERIFY(f.comm->DrvChkAct);
    QVERIFY(!f.comm->DrvChkd);
    QCOMPARE(f.env.store.count(), 10);
}

QTEST_MAIN(TestTMain)
#include "tst_tmain.moc"
