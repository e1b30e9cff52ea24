/*
 * Checks ValueConversion against a ParameterStore that is refilled from ten definition lines
 * before every test function and data row. The areas covered are decimal formatting by each TMul
 * pattern, hex to and from raw values, clamping typed entries to fixed or referenced limits,
 * reading 16- and 32-bit drive words, display text with ampere and volt units, and rated current
 * and base voltage taken from the store or from a drive. Each data-driven test changes one or two
 * store fields and builds a fresh ValueConversion on the store. It then compares the result with
 * the expected text or number, often once with a decimal point and once with a decimal comma.
 */
#include "model/valueconversion.h"
#include "model/definitionline.h"
#include "model/parameterstore.h"
#include "storefill.h"

#include <QTest>

namespace {

// Ten definition lines, at indexes 0 to 9 in the order shown, as the trailing comments mark; tests
// address them by that index, so inserting a line shifts every index after it.
const QStringList kLines = {
    QStringLiteral("0001,0,1234,Freq,F01,Hz,2,0,0,60000,0,0,#.##,100,,0,0"),   // 0
    QStringLiteral("0002,0,5,Count,F02,,2,0,0,9999,0,0,,,,0,0"),               // 1 empty TMul/Mul
    QStringLiteral("0003,0,500,Limit,F03,,2,0,0,1000,0,100,#.#,10,,0,0"),      // 2
    QStringLiteral("0004,0,0,Offset,F04,,4,1,0,100000,0,-100000,#.#,10,,0,0"), // 3 signed 32
    QStringLiteral("0005,0,0,Trim,F05,,2,1,0,100,0,-100,#,1,,0,0"),            // 4 signed 16
    QStringLiteral("0006,0,0,Pattern,F06,,4,0,0,4294967295,0,0,#,1,,0,0"),     // 5 unsigned 32
    QStringLiteral("0007,0,50,Ref,F07,,2,0,1,0003,-1,0003,#.#,10,,0,0"),       // 6 limits from 0003
    QStringLiteral("0008,0,0,Motor I,F08,%,2,0,0,20000,0,0,#.##,100,,0,0"),    // 7 current
    QStringLiteral("0009,0,0,Motor V,F09,%,2,0,0,2000,0,0,#.#,10,,0,0"),       // 8 voltage
    QStringLiteral("0010,0,0,Dangling,F10,,2,0,1,0FFF,1,0FFE,#,1,,0,0"),       // 9 missing references
};

} // namespace

class TestValueConversion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void formatDecimal_data();
    void formatDecimal();
    void valueToHex_data();
    void valueToHex();
    void hexToValue_data();
    void hexToValue();
    void clamp_data();
    void clamp();
    void clampRefusesText();
    void rawFromDrive_data();
    void rawFromDrive();
    void displayText_data();
    void displayText();
    void percentFromEntry_data();
    void percentFromEntry();
    void valueOfComNo();
    void bases_data();
    void bases();
    void basesOnline_data();
    void basesOnline();

private:
    // Shared by every test; init refills it before each function and data row, and bases and
    // basesOnline refill it again with extra lines.
    ParameterStore m_store;
};

void TestValueConversion::init()
{
    // Restores every definition and value that an earlier row changed with setDef or setVal.
    fillStore(m_store, kLines);
}

void TestValueConversion::formatDecimal_data()
{
    // The field is eight characters wide and right-aligned, so 12.34 becomes three spaces and
    // 12.34; a longer result is not cut, as the last row shows.
    QTest::addColumn<QString>("tmul");
    QTest::addColumn<double>("scaled");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");
    QTest::newRow("#.##") << "#.##" << 12.34 << "   12.34" << "   12,34";
    QTest::newRow("empty") << "" << 5.0 << "       5" << "       5";
    QTest::newRow("#") << "#" << 5.4 << "       5" << "       5";
    QTest::newRow("#.#") << "#.#" << -0.25 << "    -0.2" << "    -0,2";
    QTest::newRow("#.###") << "#.###" << 1.0 << "   1.000" << "   1,000";
    // An x place is always shown, so 60 with #.x becomes 60.0 and 0.5 with #.xx becomes 0.50.
    QTest::newRow("#.x") << "#.x" << 60.0 << "    60.0" << "    60,0";
    QTest::newRow("#.xx") << "#.xx" << 0.5 << "    0.50" << "    0,50";
    QTest::newRow("#.xxx") << "#.xxx" << 2.5 << "   2.500" << "   2,500";
    QTest::newRow("#.#x shows two") << "#.#x" << 3.14159 << "    3.14" << "    3,14";
    QTest::newRow("#.#xx") << "#.#xx" << 3.14159 << "   3.142" << "   3,142";
    QTest::newRow("#.##x") << "#.##x" << 3.14159 << "   3.142" << "   3,142";
    // A pattern the conversion does not know falls back to a whole number, so 3.6 rounds to 4;
    // matching is case-sensitive, so #.X also counts as unknown.
    QTest::newRow("unknown pattern") << "#.####" << 3.6 << "       4" << "       4";
    QTest::newRow("lower-case is another pattern") << "#.X" << 3.6 << "       4" << "       4";
    QTest::newRow("wider than the field") << "#.##" << 1234567.891 << "1234567.89" << "1234567,89";
}

void TestValueConversion::formatDecimal()
{
    QFETCH(QString, tmul);
    QFETCH(double, scaled);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    // Only row 0's TMul changes; formatDecimal takes the pattern from the index it is given.
    m_store.setDef(0, Def::TMul, tmul);
    ValueConversion conv(m_store);
    QCOMPARE(conv.formatDecimal(0, scaled), point);
    // The same conversion object is used, so only the separator differs between the two
    // comparisons.
    conv.decimalComma = true;
    QCOMPARE(conv.formatDecimal(0, scaled), comma);
}

void TestValueConversion::valueToHex_data()
{
    QTest::addColumn<double>("raw");
    QTest::addColumn<QString>("hex");
    // Raw values become upper-case hex digits with no leading zeros. A negative value takes its
    // 32-bit two's complement, so -1 and 4294967295 give the same text. 2^32 does not fit and
    // yields an empty string.
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("255") << 255.0 << "FF";
    QTest::newRow("4096") << 4096.0 << "1000";
    QTest::newRow("-1") << -1.0 << "FFFFFFFF";
    QTest::newRow("min 32") << -2147483648.0 << "80000000";
    QTest::newRow("max unsigned 32") << 4294967295.0 << "FFFFFFFF";
    QTest::newRow("fraction rounds to nearest") << 254.6 << "FF";
    QTest::newRow("too large") << 4294967296.0 << "";
}

void TestValueConversion::valueToHex()
{
    QFETCH(double, raw);
    QFETCH(QString, hex);
    bool ok = false;
    QCOMPARE(ValueConversion::valueToHex(raw, &ok), hex);
    // ok must be true exactly when text came back, which ties the empty result to the failure
    // flag.
    QCOMPARE(ok, !hex.isEmpty());
}

void TestValueConversion::hexToValue_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("ok");
    // The index decides the sign: signed 32-bit row 3 reads FFFFFFFF as -1 and unsigned row 5 as
    // 4294967295, while signed 16-bit row 4 keeps FFFF at 65535. Nine digits, a non-hex digit and
    // an empty string each fail with 0.
    QTest::newRow("FF unsigned") << "FF" << 0 << qint64(255) << true;
    QTest::newRow("FF signed") << "FF" << 4 << qint64(255) << true;
    QTest::newRow("FFFF signed 16 stays positive") << "FFFF" << 4 << qint64(65535) << true;
    QTest::newRow("8 F signed") << "FFFFFFFF" << 3 << qint64(-1) << true;
    QTest::newRow("8 F unsigned") << "FFFFFFFF" << 5 << qint64(4294967295LL) << true;
    QTest::newRow("lower case") << "ff" << 0 << qint64(255) << true;
    QTest::newRow("nine digits") << "100000000" << 5 << qint64(0) << false;
    QTest::newRow("not hex") << "FG" << 0 << qint64(0) << false;
    QTest::newRow("empty") << "" << 0 << qint64(0) << false;
}

void TestValueConversion::hexToValue()
{
    QFETCH(QString, digits);
    QFETCH(int, index);
    QFETCH(qint64, value);
    QFETCH(bool, ok);
    ValueConversion conv(m_store);
    // parsed starts at the opposite of the expected flag, which proves hexToValue writes it in
    // every case.
    bool parsed = !ok;
    QCOMPARE(conv.hexToValue(digits, index, &parsed), value);
    QCOMPARE(parsed, ok);
}

void TestValueConversion::clamp_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("refValue"); // Value of 0003, the reference of 0007
    QTest::addColumn<double>("result");
    QTest::addColumn<bool>("out");
    // Row 2 has fixed limits of 100 to 1000, and row 4 is signed with -100 to 100. Row 6's upper
    // limit is 0003's current value and its lower limit is that value negated. Row 9 refers to
    // numbers that are not in the store. The out column says whether the entry was moved.
    QTest::newRow("literal, inside") << 2 << "500" << "500" << 500.0 << false;
    QTest::newRow("literal, at the upper limit") << 2 << "1000" << "500" << 1000.0 << false;
    QTest::newRow("literal, at the lower limit") << 2 << "100" << "500" << 100.0 << false;
    QTest::newRow("literal, above") << 2 << "1000.5" << "500" << 1000.0 << true;
    QTest::newRow("literal, below") << 2 << "99" << "500" << 100.0 << true;
    QTest::newRow("signed, below") << 4 << "-101" << "500" << -100.0 << true;
    QTest::newRow("referenced, at the limit") << 6 << "300" << "300" << 300.0 << false;
    QTest::newRow("referenced, above") << 6 << "301" << "300" << 300.0 << true;
    QTest::newRow("referenced and negated, below") << 6 << "-301" << "300" << -300.0 << true;
    // With 0003 raised to 700, row 6's limits become -700 to 700, so 301 passes unchanged.
    QTest::newRow("referenced, follows the current value") << 6 << "301" << "700" << 301.0 << false;
    QTest::newRow("missing reference keeps the loaded limit") << 9 << "10" << "500" << 10.0 << false;
}

void TestValueConversion::clamp()
{
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(QString, refValue);
    QFETCH(double, result);
    QFETCH(bool, out);
    // 0003's value feeds row 6's limits, so it is set before the conversion is built on the store.
    m_store.setVal(2, Val::Value, refValue);
    // These are the limits for row 9, whose references cannot be found; the clamp must fall back
    // to 0 to 20.
    m_store.setVal(9, Val::HValue, QStringLiteral("20"));
    m_store.setVal(9, Val::LValue, QStringLiteral("0"));
    ValueConversion conv(m_store);
    QCOMPARE(conv.clampToLimits(entry, index), result);
    QCOMPARE(conv.clamped, out);
}

void TestValueConversion::clampRefusesText()
{
    ValueConversion conv(m_store);
    QList<int> shown;
    // Collects each message number the conversion reports through its callback.
    conv.onMessage = [&](int m) { shown << m; };
    // Text that is not a number is refused: the result is row 2's stored value of 500, one message
    // 43 is reported, and clamped stays false.
    QCOMPARE(conv.clampToLimits(QStringLiteral("12a"), 2), 500.0);
    QCOMPARE(shown, QList<int>{43});
    QVERIFY(!conv.clamped);
}

void TestValueConversion::rawFromDrive_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("raw");
    // A 16-bit row uses only the low word of the 32-bit reading, so 0x12340005 gives 5 and, on
    // signed row 4, 0xFF9C gives -100. A 32-bit row reads the whole word, as signed or unsigned by
    // its definition.
    QTest::newRow("16 unsigned") << 0 << quint32(65535) << "65535";
    QTest::newRow("16 signed") << 4 << quint32(65535) << "-1";
    QTest::newRow("16 signed positive") << 4 << quint32(100) << "100";
    QTest::newRow("16 ignores the high word") << 0 << quint32(0x12340005) << "5";
    QTest::newRow("16 signed ignores the high word") << 4 << quint32(0x0000FF9C) << "-100";
    QTest::newRow("32 unsigned") << 5 << quint32(0xFFFFFFFF) << "4294967295";
    QTest::newRow("32 signed") << 3 << quint32(0xFFFFFFFF) << "-1";
    QTest::newRow("32 signed min") << 3 << quint32(0x80000000) << "-2147483648";
}

void TestValueConversion::rawFromDrive()
{
    QFETCH(int, index);
    QFETCH(quint32, word);
    QFETCH(QString, raw);
    QCOMPARE(ValueConversion(m_store).rawFromDrive(word, index), raw);
}

void TestValueConversion::displayText_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<double>("rated");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");
    // Row 0 at Mul 100 turns raw 1234 into 12.34. With HexIndex set, the text is h followed by hex
    // digits, and -1 shows eight F even on the 16-bit row 4.
    QTest::newRow("decimal") << 0 << "1234" << false << 0.0 << "   12.34" << "   12,34";
    QTest::newRow("hex") << 0 << "255" << true << 0.0 << "hFF" << "hFF";
    QTest::newRow("hex of -1") << 4 << "-1" << true << 0.0 << "hFFFFFFFF" << "hFFFFFFFF";
    // Row 7 is a current in percent: 5500 at Mul 100 is 55.00 %, which is 550.00A at a rated 1000
    // A and 5.445, shown as 5.4A, at 9.9 A. Row 8 is a voltage: 1000 at Mul 10 is 100.0 % of the
    // 200 V base, so 200.00V.
    QTest::newRow("current, step exactly 0.1: two decimals") << 7 << "5500" << false << 1000.0 << "550.00A" << "550,00A";
    QTest::newRow("current, step below 0.1: one decimal") << 7 << "5500" << false << 9.9 << "5.4A" << "5,4A";
    QTest::newRow("voltage") << 8 << "1000" << false << 0.0 << "200.00V" << "200,00V";
    // Text that is not a number comes back unchanged.
    QTest::newRow("unreadable stays as it is") << 0 << "Error." << false << 0.0 << "Error." << "Error.";
}

void TestValueConversion::displayText()
{
    QFETCH(int, index);
    QFETCH(QString, raw);
    QFETCH(bool, hex);
    QFETCH(double, rated);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    // Marks rows 7 and 8 as current and voltage; other rows format as plain numbers.
    m_store.setDef(7, Def::CurrentVoltIndex, QStringLiteral("C"));
    m_store.setDef(8, Def::CurrentVoltIndex, QStringLiteral("V"));
    // Only the tested row's HexIndex is set; every other row keeps what init loaded.
    m_store.setVal(index, Val::HexIndex, hex ? QStringLiteral("1") : QStringLiteral("0"));
    ValueConversion conv(m_store);
    conv.ratedCurrent = rated;
    conv.baseVoltage = 200.0;
    QCOMPARE(conv.displayText(raw, index), point);
    conv.decimalComma = true;
    QCOMPARE(conv.displayText(raw, index), comma);
}

void TestValueConversion::percentFromEntry_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("percent");
    // A typed current or voltage becomes a percentage of the rated current or base voltage, with
    // the decimals of the row's pattern: 5.5 of 10 A is 55.00 and 100 of 200 V is 50.0. The unit
    // letter is optional, and a comma is read when decimalComma is set. Row 0 is neither current
    // nor voltage, so its entry returns as typed.
    QTest::newRow("ampere with A") << 7 << "5.5A" << false << "55.00";
    QTest::newRow("ampere without A") << 7 << "5.5" << false << "55.00";
    QTest::newRow("ampere, decimal comma") << 7 << "5,5A" << true << "55.00";
    QTest::newRow("volt with V") << 8 << "100V" << false << "50.0";
    QTest::newRow("A on a voltage parameter is taken as volt") << 8 << "100" << false << "50.0";
    QTest::newRow("neither: unchanged") << 0 << "5.5A" << false << "5.5A";
}

void TestValueConversion::percentFromEntry()
{
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(bool, comma);
    QFETCH(QString, percent);
    m_store.setDef(7, Def::CurrentVoltIndex, QStringLiteral("C"));
    m_store.setDef(8, Def::CurrentVoltIndex, QStringLiteral("V"));
    ValueConversion conv(m_store);
    conv.ratedCurrent = 10.0;
    conv.baseVoltage = 200.0;
    conv.decimalComma = comma;
    QCOMPARE(conv.percentFromEntry(entry, index), percent);
}

void TestValueConversion::valueOfComNo()
{
    ValueConversion conv(m_store);
    // Numbers are matched by value, so 2 finds 0002, and the stored Value is returned; an empty or
    // unknown number gives -1.
    QCOMPARE(conv.valueOfComNo(QStringLiteral("0001")), qint64(1234));
    QCOMPARE(conv.valueOfComNo(QStringLiteral("2")), qint64(5));
    QCOMPARE(conv.valueOfComNo(QString()), qint64(-1));
    QCOMPARE(conv.valueOfComNo(QStringLiteral("0ABC")), qint64(-1));
}

void TestValueConversion::bases_data()
{
    // extra adds FE70, FE71 or FB58 lines after the shared ones. FE70 of 1250 at Mul 100 gives
    // 12.5 A, FE71 of 4000 at Mul 10 gives 400 V, and FB58 of 37 at Mul 10 gives 3.7 A. Without
    // such lines the current stays 0 and the voltage comes from the form text alone; a form with
    // no digit gives 0 for both.
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("form");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("voltage");
    QTest::newRow("from FE70 and FE71")
        << QStringList{"FE70,0,1250,I,Fe70,A,4,0,0,99999,0,0,#.##,100,,0,0", "FE71,0,4000,U,Fe71,V,2,0,0,9999,0,0,#.#,10,,0,0"}
        << "-2004" << 12.5 << 400.0;
    QTest::newRow("FB58 and the form's voltage class")
        << QStringList{"FB58,0,37,I,Fb58,A,2,0,0,9999,0,0,#.#,10,,0,0"} << "-4015" << 3.7 << 400.0;
    QTest::newRow("form starting with S") << QStringList{} << "S-2022" << 0.0 << 200.0;
    QTest::newRow("no digit") << QStringList{} << "-X" << 0.0 << 0.0;
}

void TestValueConversion::bases()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, form);
    QFETCH(double, current);
    QFETCH(double, voltage);
    // The extra lines follow the ten shared ones, so indexes 0 to 9 stay as in kLines.
    fillStore(m_store, kLines + extra);
    ValueConversion conv(m_store);
    conv.computeBases(form);
    QCOMPARE(conv.ratedCurrent, current);
    QCOMPARE(conv.baseVoltage, voltage);
}

void TestValueConversion::basesOnline_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("voltage");
    QTest::newRow("the drive answers") << true << 20.0 << 230.0;
    // When the drive is silent, the current falls back to the stored FE70, 1250 at Mul 100 = 12.5,
    // and the voltage is 400 rather than the 200 that the stored FE71 would give.
    QTest::newRow("the drive is silent") << false << 12.5 << 400.0;
}

void TestValueConversion::basesOnline()
{
    QFETCH(bool, answers);
    QFETCH(double, current);
    QFETCH(double, voltage);
    fillStore(m_store, kLines + QStringList{"FE70,0,1250,I,Fe70,A,4,0,0,99999,0,0,#.##,100,,0,0",
                                            "FE71,0,2000,U,Fe71,V,2,0,0,9999,0,0,#.#,10,,0,0"});
    ValueConversion conv(m_store);
    QStringList asked;
    // The callback performs the drive read: it records the number asked for and returns a word, or
    // nothing when the drive is silent.
    conv.computeBasesOnline(QStringLiteral("-4015"), [&](int index) -> std::optional<quint32> {
        asked << m_store.def(index, Def::ComNo);
        if (!answers)
            return std::nullopt;
        // FE70 answers 2000 and any other number 2300; at Mul 100 and Mul 10 these give 20 A and
        // 230 V.
        return index == m_store.indexOfComNo(QStringLiteral("FE70")) ? 2000u : 2300u;
    });
    // The voltage number is asked for before the current number.
    QCOMPARE(asked, QStringList({"FE71", "FE70"}));
    QCOMPARE(conv.ratedCurrent, current);
    QCOMPARE(conv.baseVoltage, voltage);
}

QTEST_GUILESS_MAIN(TestValueConversion)
#include "tst_valueconversion.moc"
