/*
 * Tests the start-up path against small install trees that TestTree writes to disk. The tests
 * cover where the base folder is found, where the settings go when that folder is read-only, which
 * language and inverter are chosen, and how a parameter file named on the command line is opened.
 * Each test builds a tree and points a fresh LoadEnv's state at it with setBaseDir before any
 * Startup is built, so the paths that state holds lead into the tree. A Startup is then made from
 * the env's state, lang, prompter and store, and the test checks the state, the store and the
 * texts the prompter recorded. main also serves as a helper process: with --hold-lock it takes the
 * single-instance lock and sleeps, so another process can hold the lock during the lock test.
 */
#include "base/singleinstance.h"
#include "session/startup.h"
#include "loadenv.h"
#include "testdata.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void baseDirectory();
    void readOnlyBaseMovesTheSettings();
    void languageKeysAdded_data();
    void languageKeysAdded();
    void loadsTheChosenInverter();
    void lastChoice_data();
    void lastChoice();
    void languageChoice_data();
    void languageChoice();
    void noInverterFolderAborts();
    void missingLanguageAbortsBeforeLoading();
    void directoriesComeBack();
    void singleInstanceAcrossProcesses();
    void commandLine_data();
    void commandLine();
    void commandLineReadsEveryParameter();
};

// chooseBaseDir takes a candidate folder and a program folder. A candidate holding data (here just
// lng/English.ini) wins. Otherwise the program folder is used as it is, or, if it is a bin folder
// beside share/dxk740r, that share folder.
void TestStartup::baseDirectory()
{
    TestTree withData;
    withData.write(QStringLiteral("lng/English.ini"), "[General]\nMessage1=x\n");
    TestTree empty;
    empty.write(QStringLiteral("nothing.txt"), "");
    QCOMPARE(Startup::chooseBaseDir(withData.path(), QStringLiteral("/opt/x")), withData.path());
    // "/opt/x" need not exist: with an empty candidate it comes back untouched.
    QCOMPARE(Startup::chooseBaseDir(empty.path(), QStringLiteral("/opt/x")), QStringLiteral("/opt/x"));

    // An installed program: bin/ holds only programs, the data is in share/dxk740r.
    TestTree prefix;
    // Only the two files matter: a bin folder, and a data file under share/dxk740r beside it.
    prefix.write(QStringLiteral("bin/dxk740r"), "");
    prefix.write(QStringLiteral("share/dxk740r/dat/Inverter.ini"), "");
    QCOMPARE(Startup::chooseBaseDir(empty.path(), prefix.path() + QStringLiteral("/bin")),
             prefix.path() + QStringLiteral("/share/dxk740r"));
    // A candidate with data still wins over the installed layout.
    QCOMPARE(Startup::chooseBaseDir(withData.path(), prefix.path() + QStringLiteral("/bin")), withData.path());
}

// With an unwritable base, setBaseDir keeps the languages in the base but puts the settings file
// under XDG_CONFIG_HOME/DXK740R and the user folder under XDG_DATA_HOME/DXK740R, and it creates
// that user folder.
void TestStartup::readOnlyBaseMovesTheSettings()
{
    TestTree base;
    base.write(QStringLiteral("DXK740R.ini"), "[Language]\nEnglish=0\n");
    TestTree home;
    // The old values are kept so the scope guard can put them back after the test.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME"), data = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::ExeOwner);
    // The guard is declared after base and home, so it runs before their destructors and gives
    // write permission back before the base folder is removed.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", data);
    });
    // A process that can write the folder anyway would defeat the test. QSKIP returns, and the
    // guard still restores permissions and the environment.
    if (QFileInfo(base.path()).isWritable())
        QSKIP("this user can write a read-only folder (root)");
    AppState state;
    state.setBaseDir(base.path());
    QCOMPARE(state.langDir, base.filePath(QStringLiteral("lng")));
    QCOMPARE(state.settingsFile, home.filePath(QStringLiteral("config/DXK740R/DXK740R.ini")));
    QCOMPARE(state.userDir, home.filePath(QStringLiteral("data/DXK740R")));
    QVERIFY(QFileInfo(state.userDir).isDir());
    // The shipped settings are the start; the user's choices go to the copy.
    QCOMPARE(state.languageList(), QStringList{QStringLiteral("English")});
    // The write lands in the copy under the config folder, while the shipped file keeps its exact
    // bytes.
    QVERIFY(state.settings.writeInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), 2));
    QVERIFY(home.read(QStringLiteral("config/DXK740R/DXK740R.ini")).contains("Commport=2"));
    QCOMPARE(base.read(QStringLiteral("DXK740R.ini")), QByteArray("[Language]\nEnglish=0\n"));
}

void TestStartup::languageKeysAdded_data()
{
    // Rows show that missing keys are appended after what is already there, Japanese before
    // English, and that a file holding both keys is left byte for byte, in its own order.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file") << QByteArray() << QByteArray("[Language]\nJapanese=0\nEnglish=0\n");
    QTest::newRow("no Japanese") << QByteArray("[Language]\nGerman=1\n")
                                 << QByteArray("[Language]\nGerman=1\nJapanese=0\nEnglish=0\n");
    QTest::newRow("already there") << QByteArray("[Language]\nEnglish=0\nJapanese=0\n")
                                   << QByteArray("[Language]\nEnglish=0\nJapanese=0\n");
}

void TestStartup::languageKeysAdded()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestTree tree;
    // An empty "before" writes no file at all, so the "no file" row checks that ensureLanguageKeys
    // creates the file.
    if (!before.isEmpty())
        tree.write(QStringLiteral("DXK740R.ini"), before);
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    Startup(env.state, env.lang, env.prompter, env.store).ensureLanguageKeys();
    QCOMPARE(tree.read(QStringLiteral("DXK740R.ini")), after);
}

// The minimal install offers the QRT1 type, form -2004 and CPU V010. With no settings file these
// are taken without any prompt. The caption joins type, form and CPU, and the data folder is named
// type(CPU) inside dat. The choice is also written back to the [Default] section, with 0 as the
// form index.
void TestStartup::loadsTheChosenInverter()
{
    TestTree tree;
    tree.writeMinimalInstall();
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    Startup startup(env.state, env.lang, env.prompter, env.store);
    QVERIFY(startup.selectInverterAndLoad());
    QVERIFY(!env.state.abort);
    QCOMPARE(startup.caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
    // The minimal definitions give ten parameters, and nothing is hidden at load, so the shown
    // limit equals the display limit.
    QCOMPARE(env.store.count(), 10);
    QCOMPARE(env.store.shownLimit, env.store.displayLimit);
    QCOMPARE(env.state.dataDir, tree.filePath(QStringLiteral("dat/QRT1(V010)")));
    QCOMPARE(env.state.paraHelpFile, tree.filePath(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).chm")));
    QCOMPARE(env.state.choice.typeCode, 7);
    QCOMPARE(env.state.choice.formCode, 1);
    QCOMPARE(env.state.choice.cpuNumber, 10);
    const Settings &s = env.state.settings;
    QCOMPARE(s.readString(QStringLiteral("Default"), QStringLiteral("InvType")), QStringLiteral("QRT1"));
    QCOMPARE(s.readString(QStringLiteral("Default"), QStringLiteral("InvForm")), QStringLiteral("-2004"));
    QCOMPARE(s.readString(QStringLiteral("Default"), QStringLiteral("InvCpu")), QStringLiteral("V010"));
    QCOMPARE(s.readInteger(QStringLiteral("Default"), QStringLiteral("InvFormNo"), -1), 0);
    QVERIFY(env.prompter.shown().isEmpty());
}

void TestStartup::lastChoice_data()
{
    // CheckInv=1 asks to keep the last choice stored in [Default]. The test language file gives
    // each message as its own key, so a message reads as "M93" followed by the type(CPU)form that
    // could not be found.
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("message");
    const QString stored = QStringLiteral("InvTypeNo=0\nInvCpuNo=0\nInvFormNo=1\nInvType=QRT1\nInvCpu=V010\n");
    QTest::newRow("still on disk") << stored + "InvForm=-4015\n[Options]\nCheckInv=1\n" << "-4015" << "";
    QTest::newRow("vanished") << stored + "InvForm=-9999\n[Options]\nCheckInv=1\n" << "-2004"
                              << "M93\nQRT1(V010)-9999";
    // Not asked to keep the last choice: the drive is asked (none here), the
    // first entries stand.
    QTest::newRow("drive identification") << stored + "InvForm=-4015\n" << "-2004" << "";
    // An out-of-range type index alone falls back to the first entries with no message.
    QTest::newRow("first start, 999") << QStringLiteral("InvTypeNo=999\n[Options]\nCheckInv=1\n") << "-2004" << "";
}

void TestStartup::lastChoice()
{
    QFETCH(QString, settings);
    QFETCH(QString, form);
    QFETCH(QString, message);
    TestTree tree;
    tree.writeMinimalInstall();
    // The row's text continues a [Default] section, and some rows open an [Options] section after
    // it.
    tree.write(QStringLiteral("DXK740R.ini"), ("[Language]\nEnglish=0\nJapanese=0\n[Default]\n" + settings).toUtf8());
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    QVERIFY(Startup(env.state, env.lang, env.prompter, env.store).selectInverterAndLoad());
    QCOMPARE(env.state.choice.formName, form);
    QCOMPARE(env.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestStartup::languageChoice_data()
{
    // Only CheckLang=1 honours LangNo. A missing CheckLang, CheckLang=0 or a negative LangNo all
    // give the first listed language. Here German, the second entry, comes with a decimal comma
    // and English without one.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("comma");
    QTest::newRow("CheckLang 999 takes the first") << QByteArray("[Default]\nLangNo=1\n") << "English" << false;
    QTest::newRow("LangNo honoured") << QByteArray("[Default]\nLangNo=1\n[Options]\nCheckLang=1\n") << "German" << true;
    // The options window stores the option unticked as 0.
    QTest::newRow("CheckLang 0 takes the first") << QByteArray("[Default]\nLangNo=1\n[Options]\nCheckLang=0\n")
                                                  << "English" << false;
    QTest::newRow("negative LangNo") << QByteArray("[Default]\nLangNo=-1\n[Options]\nCheckLang=1\n") << "English" << false;
}

void TestStartup::languageChoice()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, language);
    QFETCH(bool, comma);
    TestTree tree;
    tree.writeMinimalInstall();
    // German sits at index 1 of [Language]. Its language file and a (Ger) definitions file are
    // added so that loading succeeds when it is chosen.
    tree.write(QStringLiteral("DXK740R.ini"), "[Language]\nEnglish=0\nGerman=1\nJapanese=0\n" + settings);
    tree.write(QStringLiteral("lng/German.ini"), TestTree::languageFile(110));
    tree.write(QStringLiteral("dat/QRT1(V010)/QRT1(Ger).inv"), TestTree::minimalDefinitions().join(u'\n').toUtf8());
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    QVERIFY(Startup(env.state, env.lang, env.prompter, env.store).selectInverterAndLoad());
    QCOMPARE(env.state.choice.language, language);
    QCOMPARE(env.state.choice.decimalComma, comma);
    // The language file path is always lng/<language>.ini under the base.
    QCOMPARE(env.state.langFile, tree.filePath(QStringLiteral("lng/") + language + QStringLiteral(".ini")));
}

// The only type folder is removed, and a folder whose name does not match an offered type is not
// accepted in its place. Nothing is left to choose, so loading fails, abort is set, and one
// message joins two keys with a newline.
void TestStartup::noInverterFolderAborts()
{
    TestTree tree;
    tree.writeMinimalInstall();
    QDir(tree.filePath(QStringLiteral("dat/QRT1(V010)"))).removeRecursively();
    tree.write(QStringLiteral("dat/XRT1(V010)/Info.ini"), "[Info]\n"); // not a type folder
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    QVERIFY(!Startup(env.state, env.lang, env.prompter, env.store).selectInverterAndLoad());
    QVERIFY(env.state.abort);
    // Read by key from the language file: the test file holds "M94", "M86".
    QCOMPARE(env.prompter.texts(), QStringList{QStringLiteral("M94\nM86")});
}

// Without the language file the two texts are fixed English. Both are shown and the run aborts
// before any definition reaches the store.
void TestStartup::missingLanguageAbortsBeforeLoading()
{
    TestTree tree;
    tree.writeMinimalInstall();
    tree.remove(QStringLiteral("lng/English.ini"));
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    QVERIFY(!Startup(env.state, env.lang, env.prompter, env.store).selectInverterAndLoad());
    QVERIFY(env.state.abort);
    QCOMPARE(env.prompter.texts(),
             QStringList({QStringLiteral("Not found Language data file."), QStringLiteral("DXK740R is closed.")}));
    QCOMPARE(env.store.count(), 0);
}

// The inner block ends the first env and Startup before the second run starts from the same tree.
// Only saveDirectories links the two runs, through the settings file.
void TestStartup::directoriesComeBack()
{
    TestTree tree;
    tree.writeMinimalInstall();
    {
        LoadEnv env;
        env.state.setBaseDir(tree.path());
        Startup startup(env.state, env.lang, env.prompter, env.store);
        QVERIFY(startup.selectInverterAndLoad());
        // Before any choice is saved, saveDir defaults to the base folder.
        QCOMPARE(env.state.saveDir, tree.path());
        env.state.saveDir = QStringLiteral("/srv/params");
        env.state.loadDir = QStringLiteral("/srv/in");
        env.state.monDir = QStringLiteral("/srv/mon");
        startup.saveDirectories();
    }
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    QVERIFY(Startup(env.state, env.lang, env.prompter, env.store).selectInverterAndLoad());
    QCOMPARE(env.state.saveDir, QStringLiteral("/srv/params"));
    QCOMPARE(env.state.loadDir, QStringLiteral("/srv/in"));
    QCOMPARE(env.state.monDir, QStringLiteral("/srv/mon"));
}

// DXK740R_LOCK_DIR points the lock file into the tree. The holder is this same test program,
// started with --hold-lock. Waiting for its "locked" line makes sure the lock is held before the
// second instance tries.
void TestStartup::singleInstanceAcrossProcesses()
{
    TestTree tree;
    qputenv("DXK740R_LOCK_DIR", tree.path().toUtf8());
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock")});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    SingleInstance second(QStringLiteral("DXK740R"));
    QVERIFY(!second.tryLock());

    // A run that dies without cleaning up does not keep the lock.
    ::kill(pid_t(holder.processId()), SIGKILL);
    // After SIGKILL the lock file is still on disk, yet the lock can be taken, so the lock does
    // not rest on the file's existence alone.
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFile::exists(second.lockPath()));
    QVERIFY(second.tryLock());
    SingleInstance third(QStringLiteral("DXK740R"));
    QVERIFY(!third.tryLock());
}

void TestStartup::commandLine_data()
{
    // The good file has a marker line, then type, form, CPU, language and comment, two further
    // lines, and one parameter line per value. The "unknown number stops" row appends a line with
    // a number that is not defined.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("refusal"); // caption of "Data is incorrect.", or empty
    QTest::addColumn<bool>("opened");
    const QStringList good = {"###", "QRT1", "-4015", "V010", "English", "Line 2", "0", "0", "0001,450,1,0"};
    QTest::newRow("opened") << "pump.dxk" << good << QString() << true;
    // The extension check ignores case.
    QTest::newRow("extension in capitals") << "PUMP.DXK" << good << QString() << true;
    QTest::newRow("other extension") << "pump.txt" << good << "Confirmation (File-type error)" << false;
    QTest::newRow("older layout") << "pump.dxk" << QStringList{"##", "QRT1", "-4015", "x", "0", "0", "0001,450,1,0"}
                                  << "Confirmation (Data error)" << false;
    QStringList klingon = good;
    klingon[4] = QStringLiteral("Klingon");
    QTest::newRow("language not listed") << "pump.dxk" << klingon << "Confirmation (Language error)" << false;
    QTest::newRow("unknown number stops") << "pump.dxk" << good + QStringList{"0ABC,1,0,0"} << QString() << false;
}

void TestStartup::commandLine()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QFETCH(QString, refusal);
    QFETCH(bool, opened);
    TestTree tree;
    tree.writeMinimalInstall();
    // Lines end in CRLF, and the last line is terminated too.
    tree.write(name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    LoadEnv env;
    env.state.setBaseDir(tree.path());
    Startup startup(env.state, env.lang, env.prompter, env.store);
    bool done = false;
    // A refusal makes openOnCommandLine return false and sets abort. done tells whether the values
    // were taken, which can be false even when the call succeeds.
    const bool ok = startup.openOnCommandLine(tree.filePath(name), &done);
    QCOMPARE(ok, refusal.isEmpty());
    QCOMPARE(env.state.abort, !refusal.isEmpty());
    QCOMPARE(done, opened);
    if (!refusal.isEmpty()) {
        // A refusal shows exactly one message: the row's caption with a fixed text.
        QCOMPARE(env.prompter.shown().size(), 1);
        QCOMPARE(env.prompter.shown().first().caption, refusal);
        QCOMPARE(env.prompter.shown().first().text, QStringLiteral("Data is incorrect."));
        return;
    }
    // The file's inverter is the choice, without a comparison.
    QCOMPARE(env.state.choice.formName, QStringLiteral("-4015"));
    // The file's form -4015 yields formCode 2, against 1 for the default -2004 in
    // loadsTheChosenInverter.
    QCOMPARE(env.state.choice.formCode, 2);
    QCOMPARE(env.store.val(3, Val::Value), QStringLiteral("41")); // the -4015 capacity default
    // All or nothing: a file that stops at an unknown number leaves the defaults.
    QCOMPARE(env.store.val(1, Val::Value), opened ? QStringLiteral("450") : QStringLiteral("500"));
    // The comment line is taken in both cases, even when the values are not.
    QCOMPARE(env.store.comment, QStringLiteral("Line 2"));
    // The opened caption is the inverter caption, the M2 text, the file name, and the type and
    // form in brackets.
    if (opened)
        QCOMPARE(startup.openedCaption(), QStringLiteral("DXK740R QRT1-4015 (CPU Ver.V010) M2") + name + QStringLiteral(" (QRT1-4015)"));
    else
        QCOMPARE(env.prompter.texts(), QStringList{QStringLiteral("M68")});
}

void TestStartup::commandLineReadsEveryParameter()
{
    // The reading limit counts parameters, not lines of the file.
    TestTree tree;
    // The full install holds 2000 definitions, so the file's parameter lines run past any limit
    // that counts lines rather than parameters.
    tree.writeFullInstall();
    LoadEnv defs;
    // A separate env loads the definitions first, only to learn every parameter number for the
    // file.
    defs.chooseMinimal(tree.path());
    QCOMPARE(defs.loader().loadDefinitions(), ParameterLoader::Result::Ok);
    QStringList lines = {"###", "QRT1", "-2004", "V010", "English", "Full", "0", "0"};
    for (int i = 0; i < defs.store.count(); ++i)
        lines << defs.store.def(i, Def::ComNo) + QStringLiteral(",%1,0,0").arg(3000 + i);
    tree.write(QStringLiteral("full.dxk"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());

    LoadEnv env;
    env.state.setBaseDir(tree.path());
    Startup startup(env.state, env.lang, env.prompter, env.store);
    bool opened = false;
    QVERIFY(startup.openOnCommandLine(tree.filePath(QStringLiteral("full.dxk")), &opened));
    QVERIFY(opened);
    QCOMPARE(env.store.count(), 2000);
    for (int i = 0; i < env.store.count(); ++i)
        QCOMPARE(env.store.val(i, Val::Value), QString::number(3000 + i));
}

int main(int argc, char **argv)
{
    // Helper mode for singleInstanceAcrossProcesses. It exits with 3 if the lock is already held.
    // stdout is flushed because the parent waits for the line through a pipe. The 60-second sleep
    // only keeps the lock until the parent kills the process.
    if (argc > 1 && std::strcmp(argv[1], "--hold-lock") == 0) {
        SingleInstance lock(QStringLiteral("DXK740R"));
        if (!lock.tryLock())
            return 3;
        std::puts("locked");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    // Without the helper argument the program runs the tests normally.
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
