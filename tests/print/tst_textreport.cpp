/*
 * Tests the plain-text report. TextReport::wrapped breaks lines at a column count, and print lays
 * a title and the lines out over numbered PDF pages. The PDF is read back with pdftotext and
 * compared with all whitespace removed.
 */
#include "print/textreport.h"
#include "testdata.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>

// A plain-text report on paper: lines kept whole, wrapped, paged.
class TestTextReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrapped_data();
    void wrapped();
    void pdfOverSeveralPages();
};

void TestTextReport::wrapped_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");
    // Empty lines stay as empty lines.
    QTest::newRow("short lines stay") << QStringList{"ab", "", "cd"} << 4 << QStringList{"ab", "", "cd"};
    QTest::newRow("exactly as wide") << QStringList{"abcd"} << 4 << QStringList{"abcd"};
    QTest::newRow("wider goes on below") << QStringList{"abcdefghij"} << 4 << QStringList{"abcd", "efgh", "ij"};
    // With no columns at all, each character gets a line of its own, so nothing is lost.
    QTest::newRow("no room still prints") << QStringList{"abc"} << 0 << QStringList{"a", "b", "c"};
}

void TestTextReport::wrapped()
{
    QFETCH(QStringList, lines);
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    QCOMPARE(TextReport::wrapped(lines, columns), expected);
}

void TestTextReport::pdfOverSeveralPages()
{
    if (!hasPdfText())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps installs it");
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("F%1: line %2 of the result").arg(i, 3, 10, QChar(u'0')).arg(i);
    // A 303-character line, far wider than a printed line, which has to be wrapped.
    lines << QString(300, u'x') + QStringLiteral("END");
    TextReport report(QStringLiteral("DXK740R  Comparison Result"), lines, PageSetup());
    TestTree dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageLayout(report.pageLayout());
        QVERIFY(report.print(writer));
    }
    // pdftotext keeps the order of the text, not always its spaces.
    QStringList pages = pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    // All whitespace is removed and pages left empty are dropped, so only pages with text are
    // counted.
    for (QString &p : pages)
        p.remove(QRegularExpression(QStringLiteral("\\s")));
    pages.removeAll(QString());
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    for (int n = 0; n < pages.size(); ++n) {
        // Each page opens with the title, then its number out of the total.
        QVERIFY(pages[n].startsWith(QStringLiteral("DXK740RComparisonResult%1/%2").arg(n + 1).arg(pages.size())));
    }
    // Every line once, in order; the long one wrapped but complete.
    const QString all = pages.join(QString());
    // Each line must be found after the one before it, and only once; at starts at -1, so the
    // first line may sit anywhere.
    qsizetype at = -1;
    for (int i = 1; i <= 150; ++i) {
        const QString line = QStringLiteral("F%1:line%2oftheresult").arg(i, 3, 10, QChar(u'0')).arg(i);
        const qsizetype next = all.indexOf(line);
        QVERIFY2(next > at && all.indexOf(line, next + 1) < 0, qPrintable(line));
        at = next;
    }
    // The long line ends the text complete, because whitespace between its wrapped pieces was
    // removed.
    QVERIFY(all.endsWith(QString(300, u'x') + QStringLiteral("END")));
}

QTEST_MAIN(TestTextReport)
#include "tst_textreport.moc"
