/*
 * Checks the CSV export of the parameter table. Each test builds a three-parameter store from text
 * lines, wraps it in a value conversion and a table model, and compares the output of
 * CsvFile::toBytes or CsvFile::write byte for byte. QtTest calls init before every test, so each
 * test starts from a fresh temporary tree, language buffer, store and model. After any store
 * change the table must be filled again before the export shows it. The cases cover the decimal
 * separator, quoting of fields that hold the separator or quotes, keeping only the changed rows,
 * and writing to disk, including a path that fails.
 */
#include "base/appstate.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "table/parametertablemodel.h"
#include "model/valueconversion.h"
#include "files/csvfile.h"
#include "storefill.h"
#include "testdata.h"

#include <QTest>

class TestCsvFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void pictureOfTheTable_data();
    void pictureOfTheTable();
    void onlyTheRowsShown();
    void writesWhole();

private:
    std::unique_ptr<TestTree> m_tree;
    ParameterStore m_store;
    std::unique_ptr<ValueConversion> m_conv;
    Language m_lang;
    ScriptedPrompter m_prompter;
    AppState m_state;
    std::unique_ptr<ParameterTableModel> m_model;
};

void TestCsvFile::init()
{
    m_tree = std::make_unique<TestTree>();
    // The language file goes into the tree first because loadBufferFrom reads it back from disk.
    m_tree->write(QStringLiteral("English.ini"), TestTree::languageFile(110));
    m_lang.loadBufferFrom(m_tree->filePath(QStringLiteral("English.ini")));
    // The first title is quoted because it holds a comma. The export quotes it again only when the
    // comma is also the field separator, as the two expected tables show.
    fillStore(m_store, {QStringLiteral("0001,0,500,\"Max, freq\",F01,Hz,2,0,0,4000,0,100,#.#,10,,0,1"),
                        QStringLiteral("0002,0,255,Mask,F02,,2,0,0,65535,0,0,#,1,,0,0"),
                        QStringLiteral("0003,0,7,Count,F03,,2,0,0,99,0,0,#,1,,0,0")});
    // Row 1's title holds double quotes. In both separator modes the export wraps it in quotes and
    // doubles the inner ones.
    m_store.setDef(1, Def::FTitle, QStringLiteral("Say \"hi\""));
    m_conv = std::make_unique<ValueConversion>(m_store);
    m_model = std::make_unique<ParameterTableModel>(m_store, *m_conv, m_lang, m_prompter, m_state);
    // resetTable comes before any fillTable call, so every test starts from a built table.
    m_model->resetTable();
}

void TestCsvFile::pictureOfTheTable_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QByteArray>("expected");
    // Every line ends in CR LF, and every row closes with a trailing separator and padding.
    // Numbers are right-aligned to eight characters, so the stored 500 of 0001 appears as "
    // 50.0".
    QTest::newRow("decimal point")
        << false
        << QByteArray("M22,M23,M24,M26,M27,M28,M29,\r\n"
                      "F01,0001,\"Max, freq\",    50.0,    10.0,   400.0,Hz,      \r\n"
                      "\"Say \"\"hi\"\"\",0002,Mask,hFF,       0,   65535,,      \r\n"
                      "F03,0003,Count,       7,       0,      99,,      \r\n");
    // With the decimal comma, fields are split on ';', so "Max, freq" needs no quotes and 50.0
    // becomes 50,0.
    QTest::newRow("decimal comma")
        << true
        << QByteArray("M22;M23;M24;M26;M27;M28;M29;\r\n"
                      "F01;0001;Max, freq;    50,0;    10,0;   400,0;Hz;      \r\n"
                      "\"Say \"\"hi\"\"\";0002;Mask;hFF;       0;   65535;;      \r\n"
                      "F03;0003;Count;       7;       0;      99;;      \r\n");
}

void TestCsvFile::pictureOfTheTable()
{
    QFETCH(bool, comma);
    QFETCH(QByteArray, expected);
    m_conv->decimalComma = comma;
    // HexIndex 1 on row 1 makes its 255 appear as hFF. fillTable must follow, or the export still
    // shows the old text.
    m_store.setVal(1, Val::HexIndex, QStringLiteral("1"));
    m_model->fillTable();
    // The same comma flag drives both the conversion, which writes the numbers, and toBytes, which
    // picks the separator, so the two agree.
    QCOMPARE(CsvFile::toBytes(*m_model, comma, CodePage::Windows1252), expected);
}

void TestCsvFile::onlyTheRowsShown()
{
    // After this change only 0003 differs from its default of 7, so the changed-only view keeps
    // one data row.
    m_store.setVal(2, Val::Value, QStringLiteral("8"));
    m_model->fillTable();
    // The filter is switched on after the fill, so it works on the refreshed rows.
    m_model->toggleChangedOnly();
    const QList<QByteArray> lines = CsvFile::toBytes(*m_model, false, CodePage::Windows1252).split('\n');
    QCOMPARE(lines.size(), 3); // header, the changed row, and the empty rest after the last CR LF
    QVERIFY(lines.at(1).startsWith("F03,0003,Count,       8,"));
    // The changed row ends in M31, while unchanged rows end in blank padding.
    QVERIFY(lines.at(1).endsWith(",M31\r"));
}

void TestCsvFile::writesWhole()
{
    const QString path = m_tree->filePath(QStringLiteral("table.csv"));
    // write must put on disk exactly the bytes that toBytes builds.
    QVERIFY(CsvFile::write(*m_model, path, false, CodePage::Windows1252));
    QCOMPARE(m_tree->read(QStringLiteral("table.csv")), CsvFile::toBytes(*m_model, false, CodePage::Windows1252));
    QString error;
    // A file under a directory that does not exist cannot be created. write then returns false and
    // fills the error text.
    QVERIFY(!CsvFile::write(*m_model, m_tree->filePath(QStringLiteral("no/such/dir.csv")), false,
                            CodePage::Windows1252, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestCsvFile)
#include "tst_csvfile.moc"
