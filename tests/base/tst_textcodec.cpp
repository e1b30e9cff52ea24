/*
 * Checks the text helpers against the code page that codePageOf picks for a language name.
 * decodeText reads UTF-8 when the bytes are valid UTF-8 and the page otherwise. encodeText writes
 * the page when it can hold every character, and otherwise writes UTF-8 behind a byte-order mark.
 * readTextLines makes that choice once for the whole file. Each encoded result is written out and
 * read back, and Language is checked to read its own file in its page.
 */
#include "base/language.h"
#include "base/textcodec.h"
#include "testdata.h"

#include <QTest>

// Files from other machines: what is not UTF-8 is read in the code page of
// the language; what is written goes into it when every character fits.
class TestTextCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void fileIsReadAsAWhole_data();
    void fileIsReadAsAWhole();
    void languageFileInItsCodePage_data();
    void languageFileInItsCodePage();
};

namespace {
// "日本語コメント" as Windows writes it in Japanese.
const QByteArray kSjisComment = QByteArray::fromHex("93fa967b8cea8352838183938367");
const QString kComment = QStringLiteral("日本語コメント");
} // namespace

// The ASCII row reads the same in any page, and UTF-8 bytes win even for English. The
// unassigned-byte row expects the byte to come through as the character of the same value, rather
// than being dropped or replaced.
void TestTextCodec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("Pump 3") << "Japanese" << "Pump 3";
    QTest::newRow("UTF-8 wins in any language") << kComment.toUtf8() << "English" << kComment;
    QTest::newRow("Shift-JIS comment") << kSjisComment << "Japanese" << kComment;
    QTest::newRow("Windows-1252 quotes and euro") << QByteArray("\x93" "5 \x80\x94") << "English"
                                                  << QString::fromUtf8("“5 €”");
    QTest::newRow("Windows-1252 letters") << QByteArray("Gr\xFC\xDF" "e") << "German" << QString::fromUtf8("Grüße");
    QTest::newRow("unassigned byte kept") << QByteArray("a\x81" "b") << "English" << QString::fromUtf8("a\u0081b");
}

void TestTextCodec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QCOMPARE(decodeText(bytes, codePageOf(language)), text);
}

// The byte-order-mark rows show the fallback: Japanese has no Windows-1252 form, an umlaut has
// none in Shift-JIS, and Greek fits neither. Each therefore becomes the mark plus UTF-8, while
// pure ASCII is written bare in any page.
void TestTextCodec::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("ASCII stays ASCII") << "0001,500,0,0\r\n" << "Japanese" << QByteArray("0001,500,0,0\r\n");
    QTest::newRow("Shift-JIS when it fits") << kComment << "Japanese" << kSjisComment;
    QTest::newRow("Windows-1252 when it fits") << QString::fromUtf8("Grüße “€”") << "German"
                                               << QByteArray("Gr\xFC\xDF" "e \x93\x80\x94");
    QTest::newRow("Japanese in a Windows-1252 language") << kComment << "English" << bom + kComment.toUtf8();
    QTest::newRow("umlaut in Shift-JIS") << QString::fromUtf8("Grüße") << "Japanese"
                                         << bom + QString::fromUtf8("Grüße").toUtf8();
    QTest::newRow("Greek fits neither") << QString::fromUtf8("Ωμέγα") << "English"
                                        << bom + QString::fromUtf8("Ωμέγα").toUtf8();
}

void TestTextCodec::encode()
{
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(QByteArray, bytes);
    const QByteArray written = encodeText(text, codePageOf(language));
    // Comparing spaced hex makes a failure print the bytes that differ.
    QCOMPARE(written.toHex(' '), bytes.toHex(' '));
    // What is written reads back as it was.
    TestTree tree;
    tree.write(QStringLiteral("t.txt"), written);
    QStringList lines;
    QVERIFY(readTextLines(tree.filePath(QStringLiteral("t.txt")), &lines, 10, 65536, codePageOf(language)));
    QCOMPARE(lines.value(0), text.split(QStringLiteral("\r\n")).value(0));
}

// Without a code page argument, readTextLines reads a file that is not UTF-8 throughout as one
// character per byte. In the first row the lone byte of the second line spoils UTF-8, so the first
// line's two bytes come out as two characters. A leading byte-order mark is dropped from the first
// line.
void TestTextCodec::fileIsReadAsAWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // "\xC3\xA9" alone is valid UTF-8, but the file around it is not.
    QTest::newRow("one line looks like UTF-8") << QByteArray("\xC3\xA9\r\n\xE9\r\n")
                                               << QStringList{QString::fromUtf8("Ã©"), QString::fromUtf8("é")};
    QTest::newRow("all UTF-8") << QByteArray("\xC3\xA9\n\xE2\x82\xAC\n")
                               << QStringList{QString::fromUtf8("é"), QString::fromUtf8("€")};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF\xC3\xA9\n")
                                     << QStringList{QString::fromUtf8("é")};
}

void TestTextCodec::fileIsReadAsAWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    TestTree tree;
    tree.write(QStringLiteral("t.txt"), bytes);
    QStringList read;
    QVERIFY(readTextLines(tree.filePath(QStringLiteral("t.txt")), &read, 10));
    QCOMPARE(read, lines);
}

// The file name sets the page: the same menu text loads from Japanese.ini in its page or in UTF-8,
// and German.ini is read as Windows-1252. Each file keeps a Message1 so the load is not refused
// for lacking messages.
void TestTextCodec::languageFileInItsCodePage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QString>("text");
    QTest::newRow("Japanese in Shift-JIS") << "Japanese.ini" << QByteArray::fromHex("837483408343838b")
                                           << QStringLiteral("ファイル");
    QTest::newRow("German in Windows-1252") << "German.ini" << QByteArray("\xDC" "bersicht")
                                            << QString::fromUtf8("Übersicht");
    QTest::newRow("Japanese in UTF-8") << "Japanese.ini" << QStringLiteral("ファイル").toUtf8()
                                       << QStringLiteral("ファイル");
}

void TestTextCodec::languageFileInItsCodePage()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, menu);
    QFETCH(QString, text);
    TestTree tree;
    // Lines end in CRLF, and the loader must not leave the carriage return in the caption.
    tree.write(QStringLiteral("lng/") + file, "[General]\r\nMessage1=OK\r\n[Main]\r\nMenu1=" + menu + "\r\n");
    Language lang;
    QVERIFY(lang.loadBufferFrom(tree.filePath(QStringLiteral("lng/") + file)));
    QCOMPARE(lang.text(QStringLiteral("Main"), QStringLiteral("Menu1"), QString()), text);
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
