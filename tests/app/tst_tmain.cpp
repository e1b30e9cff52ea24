#include "app/startup.h"
#include "app/tmain_window.h"
#include "loadenv.h"
#include "testdata.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

class TestTMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionAndBar();
    void closeRefusedWhileRunning();
};

void TestTMain::captionAndBar()
{
    TestTree tree;
    tree.writeMinimalInstall();
    tree.write(QStringLiteral("lng/English.ini"), TestTree::languageFile(110) + "Menu19=Quit\n");
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    Startup startup(env.state, env.lang, env.prompter, env.store);
    QVERIFY(startup.SelectInverterAndLoad());
    TMain w(env.state, env.lang, startup);
    w.setInverterCaption(startup.caption());
    w.ApplyLanguage();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
    QVERIFY(w.width() >= 639);
    QVERIFY(w.height() < 120); // a bar, not a window
    const QList<QAction *> files = w.menuBar()->actions().first()->menu()->actions();
    QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("Files"));
    QCOMPARE(files.last()->text(), QStringLiteral("Quit"));
    const QString shot = qEnvironmentVariable("DXK_SHOTS");
    if (!shot.isEmpty())
        w.grab().save(shot + QStringLiteral("/tmain.png"));
}

void TestTMain::closeRefusedWhileRunning()
{
    TestTree tree;
    tree.writeMinimalInstall();
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    Startup startup(env.state, env.lang, env.prompter, env.store);
    QVERIFY(startup.SelectInverterAndLoad());
    TMain w(env.state, env.lang, startup);
    w.show();
    env.state.saveDir = QStringLiteral("/srv/saved");
    env.state.running = true;
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(!env.state.settings.hasKey(QStringLiteral("File"), QStringLiteral("SavePath")));
    env.state.running = false;
    QVERIFY(w.close());
    QCOMPARE(env.state.settings.readString(QStringLiteral("File"), QStringLiteral("SavePath")), QStringLiteral("/srv/saved"));
}

QTEST_MAIN(TestTMain)
#include "tst_tmain.moc"
