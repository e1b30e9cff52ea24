/*
 * Checks Language, which turns a language .ini file into numbered messages and section captions
 * and falls back on built-in English text where the file gives nothing. Each test writes its file
 * into a TestTree scratch directory. It then loads the file either directly, with loadBufferFrom
 * or setFile, or through loadBuffer. loadBuffer takes an AppState naming the file and a
 * ScriptedPrompter that records every prompt and answers file requests from what was queued.
 * Failed loads are judged by the prompts shown and by state.abort, and the shipped files in the
 * build's data directory are checked for gapless messages and captions matching English.
 */
#include "base/appstate.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "testdata.h"

#include <QFile>
#include <QTest>

class TestLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bufferByPosition_data();
    void bufferByPosition();
    void captionsFallBackOnDefaults();
    void builtinMessages_data();
    void builtinMessages();
    void missingFile_data();
    void missingFile();
    void fileWithoutMessagesAborts();
    void shippedLanguagesAreComplete();
    void damagedLanguageFiles_data();
    void damagedLanguageFiles();
};

// Messages are numbered by their position among the General keys, not by the digit in each key. In
// the shifted file Message2 comes first, so number 1 gives "second" and number 2 gives "third".
// Numbers 0 and 71 fall outside the 70 messages of the normal file and give empty text, and a key
// that is present with no value stays empty.
void TestLanguage::bufferByPosition_data()
{
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    const QByteArray normal = TestTree::languageFile(70, {{1, "Caption"}, {68, "Not a number."}});
    QTest::newRow("first") << normal << 1 << "Caption";
    QTest::newRow("68") << normal << 68 << "Not a number.";
    QTest::newRow("beyond the last") << normal << 71 << "";
    QTest::newRow("zero") << normal << 0 << "";
    const QByteArray shifted = "[General]\nMessage2=second\nMessage3=third\n";
    QTest::newRow("shift when Message1 is missing") << shifted << 1 << "second";
    QTest::newRow("shift, next") << shifted << 2 << "third";
    QTest::newRow("empty value stays empty, default only for absent") << QByteArray("[General]\nMessage1=\n") << 1 << "";
}

// Every row also checks that caption() and conversionError() are just messages 1 and 68, so they
// follow the same positional numbering, shift included.
void TestLanguage::bufferByPosition()
{
    QFETCH(QByteArray, general);
    QFETCH(int, number);
    QFETCH(QString, text);
    TestTree tree;
    tree.write(QStringLiteral("lng/English.ini"), general);
    Language lang;
    QVERIFY(lang.loadBufferFrom(tree.filePath(QStringLiteral("lng/English.ini"))));
    QCOMPARE(lang.message(number), text);
    QCOMPARE(lang.caption(), lang.message(1));
    QCOMPARE(lang.conversionError(), lang.message(68));
}

// text() returns the caller's default when the key is absent, as Menu19 is, and when the file set
// last cannot be read. Pointing setFile at a missing path drops the captions of the earlier file
// instead of keeping them.
void TestLanguage::captionsFallBackOnDefaults()
{
    TestTree tree;
    tree.write(QStringLiteral("lng/English.ini"), "[Main]\nMenu1=Datei\n");
    Language lang;
    lang.setFile(tree.filePath(QStringLiteral("lng/English.ini")));
    QCOMPARE(lang.text(QStringLiteral("Main"), QStringLiteral("Menu1"), QStringLiteral("Files")), QStringLiteral("Datei"));
    QCOMPARE(lang.text(QStringLiteral("Main"), QStringLiteral("Menu19"), QStringLiteral("Exit")), QStringLiteral("Exit"));
    lang.setFile(tree.filePath(QStringLiteral("lng/Missing.ini")));
    QCOMPARE(lang.text(QStringLiteral("Main"), QStringLiteral("Menu1"), QStringLiteral("Files")), QStringLiteral("Files"));
}

// The German file holds only Message94. Row 94 expects that key's text, while 1, 3, 86 and 93,
// absent from the file, give the built-in English text.
void TestLanguage::builtinMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "Confirmation";
    QTest::newRow("3") << 3 << "Usable serial port is not found.";
    QTest::newRow("86") << 86 << "DXK740R is closed.";
    QTest::newRow("93") << 93 << "Not found the Last Inverter data file.";
    QTest::newRow("94 from the file") << 94 << "Keine Daten.";
}

void TestLanguage::builtinMessages()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    TestTree tree;
    tree.write(QStringLiteral("lng/German.ini"), "[General]\nMessage94=Keine Daten.\n");
    Language lang;
    lang.setFile(tree.filePath(QStringLiteral("lng/German.ini")));
    QCOMPARE(lang.builtinMessage(number), text);
}

void TestLanguage::missingFile_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("cancel") << false;
    QTest::newRow("another file") << true;
}

void TestLanguage::missingFile()
{
    QFETCH(bool, pick);
    TestTree tree;
    tree.write(QStringLiteral("other/Mine.ini"), TestTree::languageFile(3));
    AppState state;
    state.setBaseDir(tree.path());
    state.langFile = tree.filePath(QStringLiteral("lng/English.ini"));
    ScriptedPrompter prompter;
    if (pick)
        prompter.queueFile(tree.filePath(QStringLiteral("other/Mine.ini")));
    Language lang;
    QCOMPARE(lang.loadBuffer(state, prompter), pick);
    QCOMPARE(prompter.shown().first().text, QStringLiteral("Not found Language data file."));
    QCOMPARE(prompter.shown().first().caption, QStringLiteral("Confirmation"));
    QCOMPARE(prompter.fileRequests().first().directory, tree.filePath(QStringLiteral("lng")));
    QCOMPARE(prompter.fileRequests().first().filter, QStringLiteral("Language Data (*.ini)|*.ini|All Files (*.*)|*.*"));
    QCOMPARE(state.abort, !pick);
    if (pick) {
        QCOMPARE(state.langDir, tree.filePath(QStringLiteral("other")));
        QCOMPARE(lang.message(3), QStringLiteral("M3"));
        QCOMPARE(prompter.shown().size(), 1);
    } else {
        QCOMPARE(prompter.shown().last().text, QStringLiteral("DXK740R is closed."));
    }
}

// A file that opens and has a General section with no message in it is refused: a single prompt
// joins the not-valid text and the closing message, and state.abort is set.
void TestLanguage::fileWithoutMessagesAborts()
{
    TestTree tree;
    tree.write(QStringLiteral("lng/English.ini"), "[Main]\nMenu1=Files\n[General]\n");
    AppState state;
    state.setBaseDir(tree.path());
    state.langFile = tree.filePath(QStringLiteral("lng/English.ini"));
    ScriptedPrompter prompter;
    Language lang;
    QVERIFY(!lang.loadBuffer(state, prompter));
    QVERIFY(state.abort);
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("Selected Language data file is not valid.\nDXK740R is closed.")});
}

void TestLanguage::shippedLanguagesAreComplete()
{
    // Every shipped language has the messages in order, without gaps, and
    // the same captions as English.
    IniFile english(builtDataDir() + QStringLiteral("/lng/English.ini"));
    for (const QString &name : {QStringLiteral("English"), QStringLiteral("Japanese"), QStringLiteral("German")}) {
        IniFile ini(builtDataDir() + QStringLiteral("/lng/") + name + QStringLiteral(".ini"));
        const QStringList keys = ini.keys(QStringLiteral("General"));
        // 106 is only a lower bound. The loop below still demands Message1, Message2 and so on
        // with no gap and nothing out of order, so a language may hold more messages but never
        // skip one.
        QVERIFY2(keys.size() >= 106, qPrintable(name));
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(keys.at(i), QStringLiteral("Message%1").arg(i + 1));
        for (const QString &section : english.sections()) {
            if (section == QLatin1String("InverterInfo"))
                continue; // its keys are the labels themselves
            // The key lists are compared as ordered lists, so every other section must hold the
            // same keys as English in the same order, not merely the same set.
            QCOMPARE(ini.keys(section), english.keys(section));
        }
    }
}

// Rows with messages > 0 must load that many entries without any prompt. Rows with -1 must be
// refused, with a first prompt that starts with notValidText(). The binary row's bytes come from
// arithmetic, so every run sees the same content, and the cut row keeps only its one complete
// line.
void TestLanguage::damagedLanguageFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("sparseSize"); // > 0: a file of this many zero bytes
    QTest::addColumn<int>("messages");      // -1: refused as not valid
    QByteArray binary;
    for (int i = 0; i < 50000; ++i)
        binary += char((i * 131) & 0xFF);
    QTest::newRow("binary") << binary << qint64(0) << -1;
    QTest::newRow("truncated mid-key") << QByteArray("[General]\nMessage1=Confirmation\nMessa") << qint64(0) << 1;
    QTest::newRow("10,000-character lines")
        << QByteArray("[General]\nMessage1=" + QByteArray(10000, 'x') + "\nMessage2=" + QByteArray(10000, 'y') + "\n")
        << qint64(0) << 2;
    // This row writes no bytes; the file is grown to 100 * 1024 * 1024 = 104,857,600 bytes with
    // resize rather than held in memory.
    QTest::newRow("100 MB") << QByteArray() << qint64(100) * 1024 * 1024 << -1;
}

void TestLanguage::damagedLanguageFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, sparseSize);
    QFETCH(int, messages);
    TestTree tree;
    tree.write(QStringLiteral("lng/English.ini"), bytes);
    // Growing the file after write leaves nothing in it but zero bytes.
    if (sparseSize > 0) {
        QFile f(tree.filePath(QStringLiteral("lng/English.ini")));
        QVERIFY(f.resize(sparseSize));
    }
    AppState state;
    state.setBaseDir(tree.path());
    state.langFile = tree.filePath(QStringLiteral("lng/English.ini"));
    ScriptedPrompter prompter;
    Language lang;
    QCOMPARE(lang.loadBuffer(state, prompter), messages > 0);
    if (messages > 0) {
        QCOMPARE(lang.messageList().size(), messages);
        QVERIFY(prompter.shown().isEmpty());
    } else {
        QVERIFY(state.abort);
        QVERIFY(prompter.texts().first().startsWith(Language::notValidText()));
    }
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
