/*
 * Runs the report command of the command-line tool on a saved file with one entry, then checks the
 * PDF it writes, read back with pdftotext. The checks cover the type in the header, whether the
 * caption line holds Default, and which comm. nos. are printed. initTestCase writes the file once
 * into a shared TestTree, and each data row prints into the same r.pdf with different options. A
 * bad value for --default-column must fail with status 3 and write no PDF.
 */
#include "testdata.h"

#include <QRegularExpression>
#include <QTest>

// The report command of dxk740r-cli, run as a script would run it, its PDF
// read back with pdftotext.
class TestReportCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void report_data();
    void report();
    void badDefaultColumn();

private:
    TestTree m_tree;
};

namespace {

QStringList typeArgs()
{
    // The options before the report command choose the data directory, the language and the
    // drive's type, cpu and form; the saved file, -o and the report options follow.
    return {QStringLiteral("--base"), builtDataDir(), QStringLiteral("--lang"), QStringLiteral("English"),
            QStringLiteral("--type"), QStringLiteral("QRC5E"), QStringLiteral("--cpu"), QStringLiteral("V120"),
            QStringLiteral("--form"), QStringLiteral("-4037"), QStringLiteral("report")};
}

// Communication numbers of the printed rows, in print order.
QStringList printedRows(const QString &text)
{
    // A printed row starts with a token, at least two spaces, a four-character comm. no. of digits
    // or capitals, and at least two more spaces. Requiring two spaces keeps the words inside a
    // name from matching.
    static const QRegularExpression row(QStringLiteral(R"(^\s*\S+\s{2,}([0-9A-Z]{4})\s{2,})"),
                                        QRegularExpression::MultilineOption);
    QStringList out;
    for (auto m = row.globalMatch(text); m.hasNext();)
        out << m.next().captured(1);
    return out;
}

} // namespace

void TestReportCli::initTestCase()
{
    // Skipping in initTestCase skips every test of the class, badDefaultColumn included.
    if (!hasPdfText())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps installs it");
    // Header lines, then one entry for 0001. The changed-only row expects 0001 alone, so this
    // entry is what marks it as changed.
    const QStringList lines = {"###", "QRC5E", "-4037", "V120", "English", "No Comments.", "0", "0",
                               "0001,321,0,0"};
    // Lines are joined with CR LF, and the last one ends with CR LF too.
    m_tree.write(QStringLiteral("t.dxk"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void TestReportCli::report_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("changedOnly");
    QTest::addColumn<bool>("defaultColumn");
    QTest::newRow("page set-up of the settings") << QStringList() << false << false;
    QTest::newRow("changed only") << QStringList{"--changed-only"} << true << false;
    QTest::newRow("default column on") << QStringList{"--default-column", "on"} << false << true;
    QTest::newRow("default column off") << QStringList{"--default-column", "off"} << false << false;
}

void TestReportCli::report()
{
    QFETCH(QStringList, options);
    QFETCH(bool, changedOnly);
    QFETCH(bool, defaultColumn);
    const QString pdf = m_tree.filePath(QStringLiteral("r.pdf"));
    // Removed first, so a PDF left by an earlier data row cannot pass this one.
    QFile::remove(pdf);
    const CliOutcome o = runCli(typeArgs() + QStringList{m_tree.filePath(QStringLiteral("t.dxk")),
                                                         QStringLiteral("-o"), pdf} + options);
    QVERIFY2(o.status == 0, qPrintable(o.err));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("QRC5E")), qPrintable(text.left(400)));
    // The first line holding Comm. No. is the caption line.
    static const QRegularExpression captions(QStringLiteral("^.*Comm\\. No\\..*$"), QRegularExpression::MultilineOption);
    QCOMPARE(captions.match(text).captured().contains(QLatin1String("Default")), defaultColumn);
    const QStringList rows = printedRows(text);
    if (changedOnly) {
        QCOMPARE(rows, QStringList{QStringLiteral("0001")});
    } else {
        // The whole set prints over 100 rows and each comm. no. only once, so no row repeats
        // across pages.
        QVERIFY2(rows.size() > 100, qPrintable(QString::number(rows.size())));
        QCOMPARE(rows.count(QStringLiteral("0001")), 1);
        QCOMPARE(rows.count(QStringLiteral("0002")), 1);
    }
}

void TestReportCli::badDefaultColumn()
{
    const CliOutcome o = runCli(typeArgs() + QStringList{m_tree.filePath(QStringLiteral("t.dxk")), QStringLiteral("-o"),
                                                         m_tree.filePath(QStringLiteral("x.pdf")),
                                                         QStringLiteral("--default-column"), QStringLiteral("yes")});
    // Only on and off are accepted. With yes the tool exits with status 3, names the option in its
    // error and leaves no output file.
    QCOMPARE(o.status, 3);
    QVERIFY(o.err.contains(QLatin1String("--default-column")));
    QVERIFY(!QFile::exists(m_tree.filePath(QStringLiteral("x.pdf"))));
}

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_reportcli.moc"
