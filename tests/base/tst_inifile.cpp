/*
 * Qt Test cases for IniFile and the Settings wrapper around it. Each case loads bytes through
 * loadFromBytes, or from a file in a TestTree scratch directory, then reads, writes or deletes
 * entries and compares the result, the toBytes output or the file on disk. Each _data method adds
 * typed columns and rows, and its matching test method fetches them with QFETCH under the same
 * names and types; QTest runs that method once per row. Together the cases require that untouched
 * bytes come back exactly, that lookups ignore case and take the first match, and that a write
 * changes only the line or section it targets.
 */
#include "base/inifile.h"
#include "base/settings.h"
#include "testdata.h"

#include <QFile>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripUnchanged_data();
    void roundTripUnchanged();
    void lookups_data();
    void lookups();
    void keysInFileOrder();
    void numbersAndBooleans_data();
    void numbersAndBooleans();
    void writeKeepsTheRest_data();
    void writeKeepsTheRest();
    void writtenValueReadsBack_data();
    void writtenValueReadsBack();
    void eraseAndDelete();
    void latin1Lines();
    void tooLargeFileIsNeverWritten();
    void saveReplacesWholeFile();
    void settingsWriteThrough();
};

// The rows cover LF, CRLF and mixed line ends, a missing final newline, a leading byte-order mark,
// non-ASCII bytes, embedded NUL bytes and an empty file, and each must come back byte for byte.
void TestIniFile::roundTripUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lf") << QByteArray("[A]\nk=v\n; note\n\n[B]\nx = 1\n");
    QTest::newRow("crlf") << QByteArray("[A]\r\nk=v\r\n");
    QTest::newRow("mixed ends") << QByteArray("[A]\r\nk=v\nz=1\r");
    QTest::newRow("no final newline") << QByteArray("[A]\nk=v");
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF[A]\nk=v\n");
    QTest::newRow("latin1") << QByteArray("[A]\nk=Gr\xF6\xDF" "e\n");
    // The explicit length is needed because the literal holds NUL bytes, and without it QByteArray
    // would stop at the first one. The count 11 is the ten written bytes plus the literal's
    // terminating zero.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF[\n=\n\x00=\x00", 11);
    QTest::newRow("empty") << QByteArray();
}

void TestIniFile::roundTripUnchanged()
{
    QFETCH(QByteArray, bytes);
    TestTree tree;
    tree.write(QStringLiteral("a.ini"), bytes);
    IniFile ini(tree.filePath(QStringLiteral("a.ini")));
    // toBytes must return the loaded bytes before any save, and save must then put those same
    // bytes on disk.
    QCOMPARE(ini.toBytes(), bytes);
    QVERIFY(ini.save());
    QCOMPARE(tree.read(QStringLiteral("a.ini")), bytes);
    // A write of the value a key already has changes nothing either.
    ini.loadFromBytes(bytes);
    // Rows without a key k under section A, such as the empty one, skip this check.
    if (ini.hasKey(QStringLiteral("A"), QStringLiteral("k"))) {
        ini.writeString(QStringLiteral("A"), QStringLiteral("k"), ini.readString(QStringLiteral("A"), QStringLiteral("k")));
        QCOMPARE(ini.toBytes(), bytes);
    }
}

void TestIniFile::lookups_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // One text holds a key before any section, a key repeated in other case, quoted, half-quoted
    // and empty values, a comment, a line without '=', one with an empty key, and a second block
    // of the same section spelled with spaces and other case.
    const QByteArray text = "k0=before any section\n"
                            "[Setup]\n"
                            "Disp = F0 \n"
                            "disp=second\n"
                            "Quoted=\"  padded  \"\n"
                            "Half=\"open\n"
                            "Empty=\n"
                            ";Commented=1\n"
                            "no equals sign\n"
                            "=novalue\n"
                            "[ setup ]\n"
                            "Later=from the second block\n"
                            "Disp=third\n"
                            "[Type_Ident_12]\n"
                            "Typ_3=QRC5E\n";
    // "Disp = F0 " must read as F0. Section and key match without regard to case, and spaces
    // around the key and value are trimmed.
    QTest::newRow("case-insensitive, trimmed") << text << "SETUP" << "disp" << "F0";
    // The later "disp=second" and "Disp=third" lines are both ignored.
    QTest::newRow("first occurrence wins") << text << "Setup" << "Disp" << "F0";
    QTest::newRow("quotes keep spaces") << text << "Setup" << "Quoted" << "  padded  ";
    // Only a matching pair of quotes is stripped, so a lone opening quote stays in the value.
    QTest::newRow("one quote stays") << text << "Setup" << "Half" << "\"open";
    // An empty value still counts as present, so the default "<def>" is not returned.
    QTest::newRow("empty value is not the default") << text << "Setup" << "Empty" << "";
    QTest::newRow("comment is no key") << text << "Setup" << ";Commented" << "<def>";
    // "[ setup ]" is treated as the same section as [Setup], so keys from both blocks are visible.
    QTest::newRow("key of a repeated section") << text << "Setup" << "Later" << "from the second block";
    QTest::newRow("missing key") << text << "Setup" << "Nope" << "<def>";
    QTest::newRow("missing section") << text << "Nope" << "Disp" << "<def>";
    QTest::newRow("names with underscores") << text << "type_ident_12" << "TYP_3" << "QRC5E";
}

void TestIniFile::lookups()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    IniFile ini;
    ini.loadFromBytes(bytes);
    QCOMPARE(ini.readString(section, key, QStringLiteral("<def>")), expected);
}

void TestIniFile::keysInFileOrder()
{
    IniFile ini;
    // Expected: keys are listed in file order across both General blocks, and the later message2
    // is dropped as a duplicate. sections lists each name once in its first spelling, and the
    // empty X section still exists.
    ini.loadFromBytes("[General]\nMessage2=b\nMessage1=a\nmessage2=dup\n[X]\n[general]\nMessage3=c\n");
    QCOMPARE(ini.keys(QStringLiteral("GENERAL")),
             QStringList({QStringLiteral("Message2"), QStringLiteral("Message1"), QStringLiteral("Message3")}));
    QCOMPARE(ini.sections(), QStringList({QStringLiteral("General"), QStringLiteral("X")}));
    QVERIFY(ini.hasSection(QStringLiteral("x")));
    QVERIFY(ini.keys(QStringLiteral("X")).isEmpty());
}

// readInteger is called with default 999 and readBool with default true. For "abc" and the empty
// value the expected true equals the default, so those rows only show that no false comes back.
void TestIniFile::numbersAndBooleans_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::newRow("decimal") << "12" << 12 << true;
    QTest::newRow("negative") << "-3" << -3 << true;
    QTest::newRow("zero") << "0" << 0 << false;
    // The 0x prefix is parsed as hexadecimal, so 0x1F reads as 31.
    QTest::newRow("hex") << "0x1F" << 31 << true;
    QTest::newRow("true") << "true" << 999 << true;
    QTest::newRow("False") << "False" << 999 << false;
    QTest::newRow("text") << "abc" << 999 << true;
    // Unlike readString, readInteger returns the default for an empty value.
    QTest::newRow("empty") << "" << 999 << true;
}

void TestIniFile::numbersAndBooleans()
{
    QFETCH(QString, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    IniFile ini;
    ini.loadFromBytes(("[S]\nk=" + value + "\n").toUtf8());
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 999), integer);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("k"), true), boolean);
}

void TestIniFile::writeKeepsTheRest_data()
{
    // Each row gives the file before one writeString and the exact bytes expected after it.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // The line is rewritten in place and keeps the file's spelling "Baudrate". Both comment lines
    // stay.
    QTest::newRow("in place, other spelling")
        << QByteArray("; top\n[Comms]\nBaudrate=3\n; keep\nParity=1\n") << "COMMS" << "baudrate" << "4"
        << QByteArray("; top\n[Comms]\nBaudrate=4\n; keep\nParity=1\n");
    QTest::newRow("in place keeps crlf") << QByteArray("[A]\r\nk=1\r\nz=2\r\n") << "A" << "k" << "22"
                                          << QByteArray("[A]\r\nk=22\r\nz=2\r\n");
    // The new key goes right after k=1, ahead of the blank line that separates the sections.
    QTest::newRow("new key after the last key of its section")
        << QByteArray("[A]\nk=1\n\n[B]\nx=1\n") << "A" << "n" << "v" << QByteArray("[A]\nk=1\nn=v\n\n[B]\nx=1\n");
    QTest::newRow("new key in an empty section") << QByteArray("[A]\n[B]\n") << "A" << "n" << "v"
                                                  << QByteArray("[A]\nn=v\n[B]\n");
    // The file ends without a newline, so a line break is added first. The new lines use the
    // file's CRLF endings.
    QTest::newRow("new section at the end, file without final newline")
        << QByteArray("[A]\r\nk=1") << "File" << "SavePath" << "/home/u/x"
        << QByteArray("[A]\r\nk=1\r\n[File]\r\nSavePath=/home/u/x\r\n");
    // An empty file gets LF endings.
    QTest::newRow("new file") << QByteArray() << "Language" << "Japanese" << "0"
                              << QByteArray("[Language]\nJapanese=0\n");
    // Surrounding spaces are quoted, so a later read, which trims unquoted values, returns them
    // intact.
    QTest::newRow("padded value is quoted") << QByteArray("[A]\nk=1\n") << "A" << "k" << "  two  "
                                             << QByteArray("[A]\nk=\"  two  \"\n");
    // A newline in the value becomes a space, so the entry stays on one line.
    QTest::newRow("line break cannot split the line") << QByteArray("[A]\nk=1\n") << "A" << "k" << "a\nb"
                                                       << QByteArray("[A]\nk=a b\n");
}

void TestIniFile::writeKeepsTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    IniFile ini;
    ini.loadFromBytes(before);
    QVERIFY(ini.writeString(section, key, value));
    QCOMPARE(ini.toBytes(), after);
}

void TestIniFile::writtenValueReadsBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "abc";
    QTest::newRow("japanese") << QStringLiteral("日本語");
    QTest::newRow("leading spaces") << "  Please do not check";
    QTest::newRow("quoted") << "\"q\"";
    QTest::newRow("equals and semicolon") << "a=b;c";
    QTest::newRow("empty") << "";
}

void TestIniFile::writtenValueReadsBack()
{
    QFETCH(QString, value);
    TestTree tree;
    const QString path = tree.filePath(QStringLiteral("s.ini"));
    // The file does not exist yet, but writes and save must still succeed and create it.
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("S"), QStringLiteral("k"), value));
    QVERIFY(ini.save());
    // A second instance reads from disk, so the check covers what was saved, not just memory.
    IniFile again(path);
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("<def>")), value);
}

void TestIniFile::eraseAndDelete()
{
    IniFile ini;
    // deleteKey matches "A" to "a", and eraseSection removes both monitor blocks, including the
    // comment inside them. After that only the "[Other]" header remains.
    ini.loadFromBytes("[Monitor]\nMonPath=/x\nCh1=1\n; note\n[Other]\na=1\n[monitor]\nCh2=2\n");
    QVERIFY(ini.deleteKey(QStringLiteral("Other"), QStringLiteral("A")));
    QVERIFY(ini.eraseSection(QStringLiteral("MONITOR")));
    QCOMPARE(ini.toBytes(), QByteArray("[Other]\n"));
    QVERIFY(!ini.hasKey(QStringLiteral("Monitor"), QStringLiteral("Ch2")));
}

void TestIniFile::latin1Lines()
{
    IniFile ini;
    // The de line is expected to decode as Latin-1 and the ja line as UTF-8, so the encoding is
    // chosen line by line.
    ini.loadFromBytes("[A]\nde=Gr\xF6\xDF" "e\nja=\xE6\x97\xA5\xE6\x9C\xAC\n");
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("de")), QStringLiteral("Größe"));
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("ja")), QStringLiteral("日本"));
}

void TestIniFile::tooLargeFileIsNeverWritten()
{
    TestTree tree;
    QByteArray big("[A]\nk=1\n");
    // The 8-byte header makes big exactly 8 bytes larger than MaxFileSize.
    big += QByteArray(IniFile::MaxFileSize, 'x');
    tree.write(QStringLiteral("big.ini"), big);
    IniFile ini;
    // After the failed load, reads return the default, writeString and save refuse, and the file
    // size stays unchanged.
    QVERIFY(!ini.load(tree.filePath(QStringLiteral("big.ini"))));
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    QVERIFY(!ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
    QVERIFY(!ini.save());
    QCOMPARE(QFileInfo(tree.filePath(QStringLiteral("big.ini"))).size(), big.size());
}

void TestIniFile::saveReplacesWholeFile()
{
    TestTree tree;
    tree.write(QStringLiteral("s.ini"), "[A]\nk=1\n");
    IniFile ini(tree.filePath(QStringLiteral("s.ini")));
    // writeString changes only memory, and the file on disk stays as it was until a save succeeds.
    ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    QString error;
    // saveAs into a directory that does not exist must fail, fill in error and leave the original
    // file untouched.
    QVERIFY(!ini.saveAs(tree.filePath(QStringLiteral("missing/dir/s.ini")), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(tree.read(QStringLiteral("s.ini")), QByteArray("[A]\nk=1\n"));
    QVERIFY(ini.save(&error));
    QCOMPARE(tree.read(QStringLiteral("s.ini")), QByteArray("[A]\nk=2\n"));
}

void TestIniFile::settingsWriteThrough()
{
    TestTree tree;
    tree.write(QStringLiteral("DXK740R.ini"), "; user notes\n[Default]\nLangNo=1\n");
    // Settings writes each change straight to its file. A new section is appended after the
    // existing ones, and the leading comment is kept.
    Settings s(tree.filePath(QStringLiteral("DXK740R.ini")));
    QVERIFY(s.writeString(QStringLiteral("File"), QStringLiteral("SavePath"), QStringLiteral("/data")));
    QVERIFY(s.writeInteger(QStringLiteral("Default"), QStringLiteral("LangNo"), 2));
    QCOMPARE(tree.read(QStringLiteral("DXK740R.ini")),
             QByteArray("; user notes\n[Default]\nLangNo=2\n[File]\nSavePath=/data\n"));
    QVERIFY(s.eraseSection(QStringLiteral("File")));
    QCOMPARE(tree.read(QStringLiteral("DXK740R.ini")), QByteArray("; user notes\n[Default]\nLangNo=2\n"));
    QVERIFY(s.lastError().isEmpty());
    {
        // A batch writes the file once, when it ends.
        Settings::Batch batch(s);
        s.writeInteger(QStringLiteral("Default"), QStringLiteral("LangNo"), 3);
        QCOMPARE(tree.read(QStringLiteral("DXK740R.ini")), QByteArray("; user notes\n[Default]\nLangNo=2\n"));
    }
    QCOMPARE(tree.read(QStringLiteral("DXK740R.ini")), QByteArray("; user notes\n[Default]\nLangNo=3\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
