// The drive's display block as the key pad shows it: characters of the
// panel font and the lamps of both phases.
#include "keypad/panelfont.h"

#include <QTest>

using namespace PanelFont;

class TestPanelFont : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void fontBothWays();
    void dottedDigits();
};

void TestPanelFont::decode_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("lampsA");
    QTest::addColumn<int>("lampsB");
    // D0..D9: phase A is D1 D0 D3 D2, phase B D5 D4 D7 D6, lamps D9 (A) and D8 (B).
    QTest::newRow("0123, the fourth point dropped") << QByteArray::fromHex("063fcf5b000000000000") << "0123" << "    "
                                                    << 0 << 0;
    QTest::newRow("status 0x41: RUN and PC") << QByteArray::fromHex("000000000000000000" "41") << "    " << "    "
                                             << (Run | Pc) << 0;
    QTest::newRow("lamps of each phase") << QByteArray::fromHex("0000000000000000" "1008") << "    " << "    "
                                         << int(Monitor) << int(Program);
    // "5.00" with the point on the first digit; the second phase blank blinks it.
    QTest::newRow("dotted digit") << QByteArray::fromHex("3fed3f3f000000000101") << "%000" << "    " << 1 << 1;
    QTest::newRow("fc and blanks") << QByteArray::fromHex("39710000000000000000") << "fc  " << "    " << 0 << 0;
    QTest::newRow("unlisted patterns are blank") << QByteArray::fromHex("02030a0b0c0d000e0000") << "    "
                                                 << "    " << 0 << 0;
    QTest::newRow("phase B differs") << QByteArray::fromHex("3f06cf5b6d7f7d070000") << "1023" << "8576" << 0 << 0;
    QTest::newRow("short block") << QByteArray::fromHex("063f") << "    " << "    " << 0 << 0;
}

void TestPanelFont::decode()
{
    QFETCH(QByteArray, block);
    const Display d = PanelFont::decode(block);
    QTEST(d.a.text, "a");
    QTEST(d.b.text, "b");
    QTEST(int(d.a.lamps), "lampsA");
    QTEST(int(d.b.lamps), "lampsB");
}

void TestPanelFont::fontBothWays()
{
    // Every character the font shows is drawn with the pattern it came from.
    int shown = 0;
    for (int p = 0; p < 256; ++p) {
        const QChar c = character(quint8(p));
        if (c == u' ')
            continue;
        ++shown;
        QCOMPARE(int(pattern(c)), p);
    }
    QCOMPARE(shown, 75);
    QCOMPARE(int(pattern(u' ')), 0);
    // Not in the font, but in the program's own "coMe": drawn as the font's "x".
    QCOMPARE(int(pattern(u'o')), 0x5C);
    QCOMPARE(int(pattern(u'%')), 0xED);
}

void TestPanelFont::dottedDigits()
{
    const QString plain = QStringLiteral("0123456789");
    const QString dots = QStringLiteral("=!+#$%[*()");
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(dotted(plain.at(i)), dots.at(i));
        QCOMPARE(undotted(dots.at(i)), plain.at(i));
        QVERIFY(isDotted(dots.at(i)));
        QVERIFY(!isDotted(plain.at(i)));
        // The dotted character is the digit's segments with the point lit.
        QCOMPARE(int(pattern(dots.at(i))), pattern(plain.at(i)) | Point);
    }
    QCOMPARE(dotted(u'f'), QChar(u'f'));
}

QTEST_APPLESS_MAIN(TestPanelFont)
#include "tst_panelfont.moc"
