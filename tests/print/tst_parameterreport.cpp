/*
 * Tests the parameter list report: which parameters a print selects, the text of each cell, the
 * column edges with and without a Default column, the page set-up saved to and loaded from
 * settings, and real PDFs read back with pdftotext. Before every test, init() refills a shared
 * ParameterStore from five definition lines and marks some values as changed, hexadecimal or
 * blind. A ParameterReport is built over that store, a ValueConversion, a Language and a
 * PageSetup. setRows then picks the parameters, and print writes them to a QPdfWriter set to the
 * page layout.
 */
#include "base/language.h"
#include "base/settings.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"
#include "print/pagesetup.h"
#include "print/parameterreport.h"
#include "storefill.h"
#include "testdata.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTest>

namespace {

// ComNo, DIndex, Default, FName, FTitle, Unit, Byte, Sign, HIndex, High, LIndex, Low, TMul, Mul, ...
const QStringList kLines = {
    QStringLiteral("0001,0,1234,Base frequency,F01,Hz,2,0,0,60000,0,0,#.##,100,,0,1"),
    QStringLiteral("0002,0,5,Acceleration,F02,s,2,0,0,9999,0,0,,,,0,0"),
    QStringLiteral("0003,0,500,Torque limit,F03,%,2,0,0,1000,0,100,#.#,10,,0,1"),
    QStringLiteral("0004,0,255,Bit pattern,F04,,2,0,0,65535,0,0,,,,0,0"),
    QStringLiteral("0005,0,7,Hidden one,F05,,2,0,0,100,0,0,,,,0,1"),
};

// pdftotext keeps the line order but not always the spaces within a line.
QString compact(const QString &text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

} // namespace

class TestParameterReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void selection_data();
    void selection();
    void cellTexts();
    void defaultColumn_data();
    void defaultColumn();
    void pageSetupRoundTrip();
    void pdfColumnsAndHeader_data();
    void pdfColumnsAndHeader();
    void pdfOverSeveralPages();

private:
    ParameterStore m_store;
    Language m_lang;
};

void TestParameterReport::init()
{
    // QtTest runs init before each test function, so every test starts from these lines and the
    // marks below, whatever an earlier test changed.
    fillStore(m_store, kLines);
    // 5000 with multiplier 100 and #.## prints as 50.00. ChangeIndex 1 marks a parameter as
    // changed, here parameters 0, 3 and 4.
    m_store.setVal(0, Val::Value, QStringLiteral("5000"));
    m_store.setVal(0, Val::ChangeIndex, QStringLiteral("1"));
    m_store.setVal(3, Val::Value, QStringLiteral("4096"));
    m_store.setVal(3, Val::HexIndex, QStringLiteral("1")); // the table shows h1000
    m_store.setVal(3, Val::ChangeIndex, QStringLiteral("1"));
    m_store.setVal(4, Val::ChangeIndex, QStringLiteral("1"));
    // Parameters 1 and 4 are blind, and the blind option leaves them out.
    m_store.setVal(1, Val::BlindIndex, QStringLiteral("1"));
    m_store.setVal(4, Val::BlindIndex, QStringLiteral("1"));
    m_store.shownLimit = 3; // the fifth parameter is past the shown limit
}

void TestParameterReport::selection_data()
{
    QTest::addColumn<bool>("changedOnly");
    QTest::addColumn<bool>("blind");
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QList<int>>("expected");
    // A shownLimit of 3 keeps indices 0 to 3, so parameter 4 never appears, although it is marked
    // changed.
    QTest::newRow("all up to the shown limit") << false << false << false << QList<int>{0, 1, 2, 3};
    QTest::newRow("changed only") << true << false << false << QList<int>{0, 3};
    QTest::newRow("blind") << false << true << false << QList<int>{0, 2, 3};
    QTest::newRow("quick") << false << false << true << QList<int>{0, 2};
    // The options combine: changed gives {0, 3}, blind gives {0, 2, 3} and quick gives {0, 2}, and
    // only 0 is common to all three.
    QTest::newRow("changed, blind and quick") << true << true << true << QList<int>{0};
}

void TestParameterReport::selection()
{
    QFETCH(bool, changedOnly);
    QFETCH(bool, blind);
    QFETCH(bool, quick);
    QFETCH(QList<int>, expected);
    // Options in order: changed only, blind, quick.
    const auto got = ParameterReport::selectedParameters(m_store, {changedOnly, blind, quick});
    QCOMPARE(QList<int>(got.begin(), got.end()), expected);
}

void TestParameterReport::cellTexts()
{
    TestTree dir;
    // A language file whose message 31 is Changed supplies the Notes text for a changed parameter.
    dir.write(QStringLiteral("lang.ini"), TestTree::languageFile(40, {{31, QStringLiteral("Changed")}}));
    Language lang;
    QVERIFY(lang.loadBufferFrom(dir.filePath(QStringLiteral("lang.ini"))));
    ValueConversion conv(m_store);
    ParameterReport report(m_store, conv, lang, PageSetup());
    report.setRows({0, 3});
    QCOMPARE(report.rows().size(), size_t(2));
    const auto &r0 = report.rows()[0];
    // The title F01 prints in lower case.
    QCOMPARE(r0[ParameterReport::Title], QStringLiteral("f01"));
    QCOMPARE(r0[ParameterReport::SetValue], QStringLiteral("50.00"));
    // The default 1234 goes through the same #.## and multiplier 100 as the value and prints as
    // 12.34; the high limit 60000 prints as 600.00.
    QCOMPARE(r0[ParameterReport::Default], QStringLiteral("12.34"));
    QCOMPARE(r0[ParameterReport::HighLimit], QStringLiteral("600.00"));
    QCOMPARE(r0[ParameterReport::Notes], QStringLiteral("Changed"));
    // Hexadecimal on the screen, a decimal on paper.
    QCOMPARE(report.rows()[1][ParameterReport::SetValue], QStringLiteral("4096"));
}

void TestParameterReport::defaultColumn_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QList<int>>("edges"); // of a 190 mm band
    // When Default is on, the column that otherwise runs from 29 to 111 ends at 94, and Default
    // takes 94 to 111; every other edge stays the same.
    QTest::newRow("on") << true << QList<int>{0, 14, 29, 94, 111, 128, 145, 161, 176, 190};
    QTest::newRow("off") << false << QList<int>{0, 14, 29, 111, 128, 145, 161, 176, 190};
}

void TestParameterReport::defaultColumn()
{
    QFETCH(bool, on);
    QFETCH(QList<int>, edges);
    ValueConversion conv(m_store);
    PageSetup setup;
    setup.defaultColumn = on;
    ParameterReport report(m_store, conv, m_lang, setup);
    const auto got = report.columnEdges(190);
    QCOMPARE(QList<int>(got.begin(), got.end()), edges);
    // One caption per column, one fewer than the edges: 9 with Default, 8 without.
    QCOMPARE(report.captions().size(), edges.size() - 1);
    QCOMPARE(report.captions().contains(QStringLiteral("Default")), on);
}

void TestParameterReport::pageSetupRoundTrip()
{
    TestTree dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    // A settings file with nothing saved in it gives the defaults.
    const PageSetup fresh = PageSetup::load(settings);
    QCOMPARE(fresh.paperCode(), 9);
    QCOMPARE(fresh.fontSize(), 8);
    QCOMPARE(fresh.fontIndex, PageSetup::NoFont);
    PageSetup p;
    p.defaultColumn = true;
    p.portrait = false;
    p.paperIndex = 4;
    p.leftMargin = 25;
    p.rowHeight = 20;
    p.fontSizeIndex = 8;
    p.valueColour = 0x0000FF; // red, red in the low byte
    p.save(settings);
    // The values are read back through a new Settings on the same file.
    const PageSetup back = PageSetup::load(Settings(dir.filePath(QStringLiteral("settings.ini"))));
    QVERIFY(back.defaultColumn);
    QVERIFY(!back.portrait);
    // Paper index 4 gives paper code 13, and font size index 8 gives size 14; the fresh set-up had
    // code 9 and size 8.
    QCOMPARE(back.paperCode(), 13);
    QCOMPARE(back.leftMargin, 25.0);
    QCOMPARE(back.rowHeight, 20);
    QCOMPARE(back.fontSize(), 14);
    // The colour comes back with its bytes swapped: 0x0000FF is stored, and valueRgb returns
    // 0xFF0000.
    QCOMPARE(back.valueRgb(), 0xFF0000u);
    QCOMPARE(back.pageLayout().orientation(), QPageLayout::Landscape);
}

void TestParameterReport::pdfColumnsAndHeader_data()
{
    // Reuses defaultColumn's rows; only on is fetched here, and the edges column goes unused.
    defaultColumn_data();
}

void TestParameterReport::pdfColumnsAndHeader()
{
    QFETCH(bool, on);
    if (!hasPdfText())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps installs it");
    TestTree dir;
    ValueConversion conv(m_store);
    PageSetup setup;
    setup.defaultColumn = on;
    setup.printTime = true;
    ParameterReport report(m_store, conv, m_lang, setup);
    // Empty options select every parameter up to the shown limit, indices 0 to 3.
    report.setRows(ParameterReport::selectedParameters(m_store, {}));
    // The space in the type vanishes in the compacted text, so QRT1-2004 is searched for; 1/1 is
    // the page number out of the total.
    report.setHeader({QStringLiteral("QRT1 -2004"), QString(), QDateTime(QDate(2026, 3, 4), QTime(5, 6))});
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageLayout(setup.pageLayout());
        QVERIFY(report.print(writer));
    }
    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    for (const char *item : {"QRT1-2004", "1/1", "2026/03/04", "05:06"})
        QVERIFY2(compact(text).contains(QLatin1String(item)), item);
    const QStringList lines = text.split(u'\n');
    const auto lineWith = [&](const QString &s) {
        for (const QString &l : lines)
            if (l.contains(s))
                return compact(l);
        return QString();
    };
    QCOMPARE(lineWith(QStringLiteral("Comm. No.")).contains(QStringLiteral("Default")), on);
    // Cells in print order: title, comm. no., name, default when the column is on, set value, low,
    // high and unit. Example: 5000 and 1234 with multiplier 100 print as 50.00 and 12.34.
    QCOMPARE(lineWith(QStringLiteral("0001")),
             on ? QStringLiteral("f010001Basefrequency12.3450.000.00600.00Hz")
                : QStringLiteral("f010001Basefrequency50.000.00600.00Hz"));
    // Bit pattern, marked hexadecimal in init, still prints 4096, and it has no unit.
    QCOMPARE(lineWith(QStringLiteral("0004")), on ? QStringLiteral("f040004Bitpattern2554096065535")
                                                  : QStringLiteral("f040004Bitpattern4096065535"));
    // Parameter 0005 lies past the shown limit, so no line of the PDF holds it.
    QVERIFY(lineWith(QStringLiteral("0005")).isEmpty());
}

void TestParameterReport::pdfOverSeveralPages()
{
    if (!hasPdfText())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps installs it");
    QStringList lines;
    // 130 parameters with comm. nos. 0001 to 0130, no unit and no format.
    for (int i = 0; i < 130; ++i)
        lines << QStringLiteral("%1,0,%2,Item %3,P%3,,2,0,0,9999,0,0,,,,0,0").arg(i + 1, 4, 10, QChar(u'0')).arg(i).arg(i);
    fillStore(m_store, lines);
    TestTree dir;
    ValueConversion conv(m_store);
    PageSetup setup; // A4 portrait, 10 mm margins, 15 pt rows: 50 rows a page
    ParameterReport report(m_store, conv, m_lang, setup);
    report.setRows(ParameterReport::selectedParameters(m_store, {}));
    // 50 rows fit the 277 mm band, so 130 rows fill pages of 50, 50 and 30.
    QCOMPARE(report.rowsPerPage(277), 50);
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageLayout(setup.pageLayout());
        QVERIFY(report.print(writer));
    }
    // Splits at the form feed that pdftotext puts after each page.
    const QStringList pages = compact(pdfText(pdf)).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    for (int n = 0; n < 3; ++n) {
        QVERIFY2(pages[n].contains(QStringLiteral("%1/3").arg(n + 1)), qPrintable(pages[n].left(300)));
        QVERIFY(pages[n].contains(QStringLiteral("Comm.No.")));
        // Each page starts where the one before ended.
        const auto comNo = [](int i) { return QStringLiteral("%1").arg(i + 1, 4, 10, QChar(u'0')); };
        // comNo pads i + 1 to four digits, so page n holds n * 50 + 1 but not n * 50 + 51.
        // Example: the second page holds 0051 and not 0101.
        QVERIFY2(pages[n].contains(comNo(n * 50)), qPrintable(QString::number(n)));
        QVERIFY(!pages[n].contains(comNo(n * 50 + 50)));
    }
    // The last page reaches the last parameter.
    QVERIFY(pages[2].contains(QStringLiteral("0130")));
}

QTEST_MAIN(TestParameterReport)
#include "tst_parameterreport.moc"
