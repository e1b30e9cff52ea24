/*
 * Tests the splitting of one definition line. splitFields cuts a line into fields at commas
 * outside quotes. splitDefinitionLine then puts those fields into the named columns of a
 * ParameterStore row. It fills defaults for some empty columns and decides where the last fields
 * go on short and long lines.
 */
#include "model/definitionline.h"

#include <QTest>

class TestDefinitionLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fields_data();
    void fields();
    void columns_data();
    void columns();
};

void TestDefinitionLine::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
    // Spaces and tabs outside quotes vanish even inside a field (" a b " gives "ab"). A trailing
    // CR is dropped as well, leaving an empty last field.
    QTest::newRow("spaces outside quotes dropped") << " a b , c\t,\r" << QStringList{"ab", "c", ""};
    QTest::newRow("quoted comma and spaces") << "x,\"Max. freq, 1 \",y" << QStringList{"x", "Max. freq, 1 ", "y"};
    // A quoted part may open and close anywhere in a field. Only the quote marks are removed, and
    // the comma inside stays text.
    QTest::newRow("quote mid-field") << "ab\"c, d\"e,f" << QStringList{"abc, de", "f"};
    // In this row the field before the comma reads "a'b". Everything after that comma, up to the
    // end, is one field "c,z".
    QTest::newRow("doubled quote closes the quoted part") << "\"a\"\"b, c\",z" << QStringList{"a'b", "c,z"};
    QTest::newRow("unclosed quote runs to the end") << "a,\"b,c" << QStringList{"a", "b,c"};
    QTest::newRow("japanese") << QStringLiteral("0001,最高周波数,Hz") << QStringList{"0001", QStringLiteral("最高周波数"), "Hz"};
    // An empty line still yields one empty field.
    QTest::newRow("empty") << "" << QStringList{""};
}

void TestDefinitionLine::fields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(splitFields(line), fields);
}

void TestDefinitionLine::columns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected"); // columns 0..16
    // Columns 0 to 16 are compared, Def::Quick being the last of them.
    QTest::newRow("17 fields: last is Quick")
        << "0001,0,500,Max,F01,Hz,2,0,0,4000,0,100,#.#,10,RAM,1,1"
        << QStringList{"0001", "0", "500", "Max", "F01", "Hz", "2", "0", "0", "4000", "0", "100", "#.#", "10", "RAM", "1", "1"};
    // A missing Quick column reads "0".
    QTest::newRow("16 fields: last is Flag, Quick 0")
        << "0001,0,500,Max,F01,Hz,2,0,0,4000,0,100,#.#,10,RAM,1"
        << QStringList{"0001", "0", "500", "Max", "F01", "Hz", "2", "0", "0", "4000", "0", "100", "#.#", "10", "RAM", "1", "0"};
    // Empty columns 12, 13 and 14 become "#", "1" and "-". The other empty columns stay empty.
    QTest::newRow("empty TMul, Mul, Memory take their defaults")
        << "0001,0,5,N,T,,2,0,0,9,0,0,,,,0,1"
        << QStringList{"0001", "0", "5", "N", "T", "", "2", "0", "0", "9", "0", "0", "#", "1", "-", "0", "1"};
    // With more than 17 fields, the final field still goes to Quick and the 17th field is dropped.
    QTest::newRow("18 fields: the last one wins Quick")
        << "0001,0,5,N,T,U,2,0,0,9,0,0,#,1,-,0,1,7"
        << QStringList{"0001", "0", "5", "N", "T", "U", "2", "0", "0", "9", "0", "0", "#", "1", "-", "0", "7"};
    // With four fields, the last one lands in column 15 (Flag) rather than column 3. Quick reads
    // "0", and the other columns stay empty without the defaults of the row above.
    QTest::newRow("short line: last field lands in Flag")
        << "0001,0,5,N"
        << QStringList{"0001", "0", "5", "", "", "", "", "", "", "", "", "", "", "", "", "N", "0"};
}

void TestDefinitionLine::columns()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    const ParameterStore::ParaRow row = splitDefinitionLine(line);
    QStringList got;
    for (int c = 0; c <= Def::Quick; ++c)
        got << row[size_t(c)];
    QCOMPARE(got, expected);
    // CurrentVoltIndex is not filled by the split and stays empty.
    QVERIFY(row[Def::CurrentVoltIndex].isEmpty());
}

QTEST_GUILESS_MAIN(TestDefinitionLine)
#include "tst_definitionline.moc"
