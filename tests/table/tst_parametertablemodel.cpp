/*
 * Unit tests check ParameterTableModel over seven parameters filled from kLines: cell texts, the
 * rows each display mode shows, which commands each mode enables, refusals, hexadecimal and
 * decimal switching, current and voltage display, colour and font roles, referenced limits and
 * reset. init refills the store and builds a new conversion and model before each test. change
 * writes only a raw store value, so tests then call fillTable or refreshLimits for the model to
 * show it. With the display limits set to 5, parameter FA00 at index 6 stays out of the normal
 * view until a test raises shownLimit.
 */
#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "table/parametertablemodel.h"
#include "model/valueconversion.h"
#include "storefill.h"
#include "testdata.h"

#include <QTest>

using M = ParameterTableModel;

namespace {

// Title, number, name; Default; limits; TMul/Mul; Flag; Quick.
const QStringList kLines = {
    QStringLiteral("0000,0,0,Status,F00,,2,0,0,65535,0,0,#,1,,0,0"),            // 0
    QStringLiteral("0001,0,500,\"Max freq\",F01,Hz,2,0,0,4000,0,100,#.#,10,,0,1"),   // 1 quick
    QStringLiteral("0002,0,300,\"Base freq\",F02,Hz,2,0,1,0001,0,0,#.#,10,,0,1"),    // 2 quick, high from 0001
    QStringLiteral("0003,0,5000,\"Motor I\",F03,%,2,0,0,20000,0,0,#.##,100,,0,0"),   // 3 current
    QStringLiteral("0004,0,0,Trim,F04,,2,1,0,100,0,-100,#,1,,1,0"),              // 4 never exported
    QStringLiteral("0005,0,2000,\"Motor V\",F05,%,2,0,0,2000,0,0,#.#,10,,2,0"),      // 5 voltage, failed before
    QStringLiteral("FA00,0,7,Service,Fb1,,2,0,0,9,0,0,#,1,,0,0"),                // 6 beyond the display limit
};

} // namespace

// Each private slot is one QtTest case; a slot with a _data partner runs once for each row of its
// table.
class TestParameterTableModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void rowTexts();
    void rowsPerMode_data();
    void rowsPerMode();
    void modeExclusions_data();
    void modeExclusions();
    void refusals_data();
    void refusals();
    void selectNeedsTheSetValueColumn_data();
    void selectNeedsTheSetValueColumn();
    void hexAndDec();
    void currentVoltageMode();
    void cellStyles();
    void coloursFromOptions();
    void limitsFollowReferencedValues();
    void resetKeepsBlindRows();
    void gridRowOfIndex();

private:
    // The ComNo column of every shown row, from top to bottom, which is how the tests compare
    // which rows are shown.
    QStringList shownComNos() const;
    // Changes only the store; the model shows the new value only after it refills.
    void change(int index, const QString &value);

    std::unique_ptr<TestTree> m_tree;
    ParameterStore m_store;
    std::unique_ptr<ValueConversion> m_conv;
    Language m_lang;
    ScriptedPrompter m_prompter;
    AppState m_state;
    std::unique_ptr<ParameterTableModel> m_model;
};

void TestParameterTableModel::init()
{
    m_tree = std::make_unique<TestTree>();
    // The tests expect captions and messages in the form M<number>, such as M22 or M43, with this
    // language file.
    m_tree->write(QStringLiteral("English.ini"), TestTree::languageFile(110));
    m_lang.loadBufferFrom(m_tree->filePath(QStringLiteral("English.ini")));
    fillStore(m_store, kLines);
    // Index 5 is the last shown index, so FA00 is hidden until a test raises shownLimit. The quick
    // count matches the two rows with the Quick flag.
    m_store.displayLimit = 5;
    m_store.shownLimit = 5;
    m_store.quickCount = 2;
    m_store.blindActive = 0;
    m_store.blindCount = 0;
    m_state.choice.typeName = QStringLiteral("QRA1");
    m_state.choice.formName = QStringLiteral("-2004");
    m_state.choice.cpuCode = QStringLiteral("V030");
    m_prompter.clear();
    m_conv = std::make_unique<ValueConversion>(m_store);
    // With 10 A, row 3's 5000 (50.00 %) shows as 5.0A; with 200 V, row 5's 2000 (200.0 %) shows as
    // 400.00V.
    m_conv->ratedCurrent = 10.0;
    m_conv->baseVoltage = 200.0;
    // Marks row 3 as a current and row 5 as a voltage parameter for the current/voltage mode.
    m_store.setDef(3, Def::CurrentVoltIndex, QStringLiteral("C"));
    m_store.setDef(5, Def::CurrentVoltIndex, QStringLiteral("V"));
    m_model = std::make_unique<ParameterTableModel>(m_store, *m_conv, m_lang, m_prompter, m_state);
    m_model->setCurrentVoltageAvailable(true);
    m_model->resetTable();
}

QStringList TestParameterTableModel::shownComNos() const
{
    QStringList out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        out << m_model->text(r, M::ComNo);
    return out;
}

void TestParameterTableModel::change(int index, const QString &value)
{
    m_store.setVal(index, Val::Value, value);
}

void TestParameterTableModel::rowTexts()
{
    QCOMPARE(m_model->caption(), QStringLiteral("M21 QRA1-2004 (CPU Ver.V030)"));
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("M22"));
    QCOMPARE(m_model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("M26"));
    QCOMPARE(m_model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("M29"));
    QCOMPARE(m_model->headerData(7, Qt::Horizontal).toString(), QString());
    // 600 with Mul 10 shows 60.0; the limits 100 and 4000 show 10.0 and 400.0; the Changed mark is
    // M31.
    change(1, QStringLiteral("600"));
    m_model->fillTable();
    const QStringList row1 = {"F01", "0001", "Max freq", "    60.0", "    10.0", "   400.0", "Hz", "M31"};
    for (int c = 0; c < M::ColumnCount; ++c)
        QCOMPARE(m_model->text(1, c), row1.at(c));
    QCOMPARE(m_model->text(0, M::Changed), QStringLiteral("      "));
    QCOMPARE(m_store.val(1, Val::ChangeIndex), QStringLiteral("1"));
    // A row's search text is its number and name, joined by a comma.
    QCOMPARE(m_model->searchList().value(1), QStringLiteral("0001,Max freq"));
    QCOMPARE(m_model->data(m_model->index(1, M::Function), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(m_model->data(m_model->index(1, M::LowLimit), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestParameterTableModel::rowsPerMode_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("shown");
    // Steps are separated by spaces. Parameters 0001 and 0004 are changed beforehand, which is
    // what "chg" shows.
    QTest::newRow("normal, up to the shown limit") << "" << QStringList{"0000", "0001", "0002", "0003", "0004", "0005"};
    QTest::newRow("maintenance shows all") << "mainte" << QStringList{"0000", "0001", "0002", "0003", "0004", "0005", "FA00"};
    QTest::newRow("changed only") << "chg" << QStringList{"0001", "0004"};
    QTest::newRow("changed only, off again") << "chg chg" << QStringList{"0000", "0001", "0002", "0003", "0004", "0005"};
    QTest::newRow("quick") << "quick" << QStringList{"0001", "0002"};
    QTest::newRow("blind") << "sel0 sel2 blind" << QStringList{"0001", "0003", "0004", "0005"};
    // The second Blind adds 0003 to the hidden 0000 instead of replacing it.
    QTest::newRow("blind accumulates") << "sel0 blind sel3 blind" << QStringList{"0001", "0002", "0004", "0005"};
    QTest::newRow("all parameters after blind") << "sel0 blind all" << QStringList{"0000", "0001", "0002", "0003", "0004", "0005"};
}

void TestParameterTableModel::rowsPerMode()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, shown);
    change(1, QStringLiteral("600"));
    change(4, QStringLiteral("-5"));
    m_model->fillTable();
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("mainte")) {
            // Raising shownLimit to the last index lets FA00 appear after the refill.
            m_store.shownLimit = m_store.lastIndex();
            m_model->fillTable();
        } else if (step == QLatin1String("chg")) {
            m_model->toggleChangedOnly();
        } else if (step == QLatin1String("quick")) {
            m_model->toggleQuick();
        } else if (step == QLatin1String("blind")) {
            m_model->blindSelected();
            m_model->clearSelectMarks();
        } else if (step == QLatin1String("all")) {
            m_model->showAllParameters();
        } else if (step.startsWith(QLatin1String("sel"))) {
            // sel takes a parameter index; rowShowing turns it into the current row, so "sel3"
            // after hiding 0000 selects row 2.
            const int row = m_model->rowShowing(step.mid(3).toInt());
            m_model->toggleSelectMarks({row, row, M::SetValue, M::SetValue});
        }
    }
    QCOMPARE(shownComNos(), shown);
    // The search list follows the shown rows, one entry per row.
    QCOMPARE(m_model->searchList().size(), shown.size());
    QVERIFY(m_prompter.shown().isEmpty());
}

void TestParameterTableModel::modeExclusions_data()
{
    QTest::addColumn<QString>("mode");
    // Enabled state of: ChangedOnly CurrentVoltage Quick Select SelectClear Blind Disp Hex Decimal Find
    QTest::addColumn<QString>("enabled");
    // One character per command, in the order of the comment above. In quick mode, Changed only,
    // the select commands, Blind, Disp and Find are all disabled.
    QTest::newRow("none") << "" << "1111110111";
    QTest::newRow("changed only") << "chg" << "1101101110";
    QTest::newRow("quick") << "quick" << "0110000110";
    QTest::newRow("blind") << "blind" << "0101111111";
    QTest::newRow("current/voltage") << "cv" << "1111110001";
}

void TestParameterTableModel::modeExclusions()
{
    QFETCH(QString, mode);
    QFETCH(QString, enabled);
    change(1, QStringLiteral("600"));
    m_model->fillTable();
    if (mode == QLatin1String("chg"))
        m_model->toggleChangedOnly();
    else if (mode == QLatin1String("quick"))
        m_model->toggleQuick();
    else if (mode == QLatin1String("cv"))
        m_model->toggleCurrentVoltage();
    else if (mode == QLatin1String("blind")) {
        // Selects row 0 over all columns, which include SetValue, so Blind hides 0000.
        m_model->toggleSelectMarks({0, 0, 0, 7});
        m_model->blindSelected();
    }
    QString got;
    for (int c = 0; c < M::CommandCount; ++c)
        got += m_model->isEnabled(M::Command(c)) ? u'1' : u'0';
    QCOMPARE(got, enabled);
    // A disabled command is inert.
    const QStringList before = shownComNos();
    // Disabled commands are called directly; the shown rows must not change.
    if (!m_model->isEnabled(M::Quick))
        m_model->toggleQuick();
    if (!m_model->isEnabled(M::ChangedOnly))
        m_model->toggleChangedOnly();
    QCOMPARE(shownComNos(), before);
}

void TestParameterTableModel::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    // Nothing changed gives M44, nothing selected gives M45, and selecting all six rows gives M48.
    // Each refusal leaves the rows, the checked states and the blind marks as they were.
    QTest::newRow("changed only with nothing changed") << "chg" << "M44";
    QTest::newRow("blind with nothing selected") << "blind" << "M45";
    QTest::newRow("blind with everything selected") << "blindall" << "M48";
}

void TestParameterTableModel::refusals()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    if (command == QLatin1String("chg")) {
        m_model->toggleChangedOnly();
    } else {
        if (command == QLatin1String("blindall"))
            m_model->toggleSelectMarks({0, m_model->rowCount() - 1, M::SetValue, M::SetValue});
        m_model->blindSelected();
    }
    QCOMPARE(m_prompter.texts(), QStringList{message});
    QCOMPARE(m_model->rowCount(), 6);
    QVERIFY(!m_model->isChecked(M::ChangedOnly));
    QVERIFY(!m_model->isChecked(M::Blind));
    QCOMPARE(m_store.blindActive, 0);
    for (int i = 0; i < m_store.count(); ++i)
        QCOMPARE(m_store.val(i, Val::BlindIndex), QStringLiteral("0"));
}

void TestParameterTableModel::selectNeedsTheSetValueColumn_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("selects");
    // A row is selected only when the range includes column 3, the SetValue column; rows outside
    // the range keep their marks.
    QTest::newRow("only column 3") << 3 << 3 << true;
    QTest::newRow("across column 3") << 1 << 6 << true;
    QTest::newRow("left of it") << 0 << 2 << false;
    QTest::newRow("right of it") << 4 << 7 << false;
}

void TestParameterTableModel::selectNeedsTheSetValueColumn()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, selects);
    m_model->toggleSelectMarks({1, 2, left, right});
    QCOMPARE(m_store.val(1, Val::SelectIndex), selects ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(m_store.val(2, Val::SelectIndex), selects ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(m_store.val(0, Val::SelectIndex), QStringLiteral("0"));
    // Toggling the same row again clears its mark.
    m_model->toggleSelectMarks({1, 1, left, right}); // flips back
    QCOMPARE(m_store.val(1, Val::SelectIndex), QStringLiteral("0"));
}

void TestParameterTableModel::hexAndDec()
{
    change(4, QStringLiteral("-1"));
    m_model->fillTable();
    // showHex converts the current row together with the range, so 500 on row 1 becomes h1F4 and
    // -1 on row 4 becomes hFFFFFFFF.
    m_model->currentRow = 4;
    m_model->showHex({1, 1, 3, 3});
    QCOMPARE(m_model->text(1, M::SetValue), QStringLiteral("h1F4"));
    QCOMPARE(m_model->text(4, M::SetValue), QStringLiteral("hFFFFFFFF"));
    QCOMPARE(m_store.val(1, Val::HexIndex), QStringLiteral("1"));
    m_model->showHex({1, 1, 3, 3}); // already hexadecimal: unchanged
    QCOMPARE(m_model->text(1, M::SetValue), QStringLiteral("h1F4"));
    m_model->currentRow = 0;
    // Only row 4 and row 0 are converted back; row 1 keeps hFFFFFFFF's sibling text h1F4. Every
    // single-select mark ends up cleared.
    m_model->showDecimal({4, 4, 3, 3});
    QCOMPARE(m_model->text(4, M::SetValue), QStringLiteral("      -1"));
    QCOMPARE(m_model->text(1, M::SetValue), QStringLiteral("h1F4"));
    for (int i = 0; i < m_store.count(); ++i)
        QCOMPARE(m_store.val(i, Val::OneSelectIndex), QStringLiteral("0"));
    // A shown text that is no number is refused.
    m_model->setText(2, M::SetValue, QStringLiteral("abc"));
    m_model->showHex({2, 2, 3, 3});
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("M43")});
    QCOMPARE(m_store.val(2, Val::HexIndex), QStringLiteral("0"));
}

void TestParameterTableModel::currentVoltageMode()
{
    m_model->toggleCurrentVoltage();
    QVERIFY(m_model->isChecked(M::CurrentVoltage));
    QCOMPARE(m_model->text(3, M::SetValue), QStringLiteral("5.0A"));
    // Row 3 with Mul 100 on 10 A steps by 0.01 %, which is 0.001 A, and that is shown as 0.1. Row
    // 5 with Mul 10 on 200 V steps by 0.1 %, which is 0.2 V. Rows that are not C or V keep their
    // unit.
    QCOMPARE(m_model->text(3, M::Unit), QStringLiteral("0.1A")); // step 0.001 A
    QCOMPARE(m_model->text(5, M::SetValue), QStringLiteral("400.00V"));
    QCOMPARE(m_model->text(5, M::Unit), QStringLiteral("0.20V"));
    QCOMPARE(m_model->text(5, M::HighLimit), QStringLiteral("400.00V"));
    QCOMPARE(m_model->text(1, M::Unit), QStringLiteral("Hz"));
    // Step rule: 0.05 A shows 0.1, 0.25 A shows 0.25.
    m_store.setDef(3, Def::Mul, QStringLiteral("2"));
    m_model->fillTable();
    QCOMPARE(m_model->text(3, M::Unit), QStringLiteral("0.1A"));
    m_conv->ratedCurrent = 50.0;
    m_model->fillTable();
    QCOMPARE(m_model->text(3, M::Unit), QStringLiteral("0.25A"));
    // Toggling the mode off returns to percent units.
    m_model->toggleCurrentVoltage();
    QCOMPARE(m_model->text(3, M::Unit), QStringLiteral("%"));
}

void TestParameterTableModel::cellStyles()
{
    M::Colours colours;
    colours.settingCell = 0x111111;
    colours.otherCell = 0x222222;
    colours.settingText = 0x333333;
    colours.otherText = 0x444444;
    colours.cvCellOn = true;
    colours.cvCell = 0x555555;
    m_model->setColours(colours);
    m_store.setVal(0, Val::SelectIndex, QStringLiteral("1"));
    m_store.setVal(1, Val::WriteIndex, QStringLiteral("1"));
    m_store.setVal(2, Val::CommErrIndex, QStringLiteral("1"));
    // Both lambdas read the raw 0xRRGGBB colour roles of one cell.
    auto bg = [&](int r, int c) { return m_model->data(m_model->index(r, c), M::BackgroundRgbRole); };
    auto fg = [&](int r, int c) { return m_model->data(m_model->index(r, c), M::TextRgbRole); };
    // The Title column has no background colour.
    QVERIFY(!bg(1, M::Title).isValid());
    QCOMPARE(bg(1, M::SetValue).toUInt(), 0x111111u);
    QCOMPARE(bg(1, M::Function).toUInt(), 0x222222u);
    // A selected row's SetValue cell is blue with white text, whatever the colours are.
    QCOMPARE(bg(0, M::SetValue).toUInt(), M::SelectBlue);
    QCOMPARE(fg(0, M::SetValue).toUInt(), 0xFFFFFFu);
    QCOMPARE(fg(1, M::SetValue).toUInt(), 0x333333u);
    QCOMPARE(fg(1, M::Unit).toUInt(), 0x444444u);
    // Row 4 has Flag 1, which turns its ComNo red. Row 5 has Flag 2, and row 2 has a communication
    // error mark; each greys only the cell checked.
    QCOMPARE(fg(4, M::ComNo).toUInt(), M::FlagRed);
    QCOMPARE(fg(5, M::Unit).toUInt(), M::Silver);
    QCOMPARE(fg(2, M::SetValue).toUInt(), M::Silver);
    QCOMPARE(fg(2, M::Function).toUInt(), 0x444444u);
    // The write mark on row 1 makes only its SetValue cell bold.
    QVERIFY(m_model->data(m_model->index(1, M::SetValue), M::BoldRole).toBool());
    QVERIFY(!m_model->data(m_model->index(1, M::Function), M::BoldRole).toBool());
    QCOMPARE(bg(3, M::Unit).toUInt(), 0x222222u);
    m_model->toggleCurrentVoltage();
    // Once the mode is on and cvCellOn is set, only C/V rows get the cvCell background in the Unit
    // column.
    QCOMPARE(bg(3, M::Unit).toUInt(), 0x555555u);
    QCOMPARE(bg(1, M::Unit).toUInt(), 0x222222u);
}

void TestParameterTableModel::coloursFromOptions()
{
    EnvironmentOptions options;
    // Defaults: white setting cells, light yellow other cells (stored as 0x00BBGGRR).
    M::Colours c = M::coloursOf(options);
    // coloursOf swaps the options' 0x00BBGGRR into 0xRRGGBB, so light yellow stored as 0xE0FFFF
    // would read 0xFFFFE0.
    QCOMPARE(c.settingCell, 0xFFFFFFu);
    QCOMPARE(c.otherCell, 0xFFFFE0u);
    QCOMPARE(c.cvCell, 0xFFFF00u);
    QVERIFY(!c.cvCellOn);
    options.setOtherCellColour(0x0000FFu); // red, as the settings file writes it
    options.setColourCurrentVoltageCells(true);
    c = M::coloursOf(options);
    // 0x0000FF in BGR order is red, which becomes 0xFF0000.
    QCOMPARE(c.otherCell, 0xFF0000u);
    QVERIFY(c.cvCellOn);
    m_model->setColours(c);
    QCOMPARE(m_model->data(m_model->index(0, M::Function), M::BackgroundRgbRole).toUInt(), 0xFF0000u);
}

void TestParameterTableModel::limitsFollowReferencedValues()
{
    // 0002's upper limit refers to 0001, whose value 500 shows as 50.0; after 0001 changes to 700
    // and refreshLimits runs, the limit reads 70.0 and HValue holds 700.
    QCOMPARE(m_model->text(2, M::HighLimit), QStringLiteral("    50.0"));
    change(1, QStringLiteral("700"));
    m_model->refreshLimits();
    QCOMPARE(m_model->text(2, M::HighLimit), QStringLiteral("    70.0"));
    QCOMPARE(m_store.val(2, Val::HValue), QStringLiteral("700"));
}

void TestParameterTableModel::resetKeepsBlindRows()
{
    // Hides 0000 and then plants a write mark and an undo entry for the reset to clear.
    m_model->toggleSelectMarks({0, 0, 3, 3});
    m_model->blindSelected();
    m_store.setVal(2, Val::WriteIndex, QStringLiteral("1"));
    m_store.undoComNos << QStringLiteral("0002");
    m_model->resetTable();
    // With Blind in force, the reset keeps 0000 hidden, keeps the mode checked and All parameters
    // enabled, but clears the write marks and the undo list.
    QCOMPARE(shownComNos().first(), QStringLiteral("0001"));
    QVERIFY(m_model->isChecked(M::Blind));
    QVERIFY(m_model->isEnabled(M::AllParameters));
    QCOMPARE(m_store.blindCount, 1);
    QCOMPARE(m_store.val(2, Val::WriteIndex), QStringLiteral("0"));
    QVERIFY(m_store.undoComNos.isEmpty());
    // Without Blind in force a reset clears the hidden and selected marks too.
    m_model->showAllParameters();
    m_store.setVal(3, Val::SelectIndex, QStringLiteral("1"));
    m_store.setVal(3, Val::HexIndex, QStringLiteral("1"));
    m_model->resetTable();
    QCOMPARE(m_store.val(3, Val::SelectIndex), QStringLiteral("0"));
    QCOMPARE(m_store.val(3, Val::HexIndex), QStringLiteral("0"));
}

void TestParameterTableModel::gridRowOfIndex()
{
    // Quick mode shows 0001 and 0002 on rows 0 and 1.
    m_model->toggleQuick();
    QCOMPARE(m_model->rowShowing(1), 0);
    QCOMPARE(m_model->rowShowing(2), 1);
    // For an index that is not shown, the index itself is returned, which here happens to equal
    // row 0.
    QCOMPARE(m_model->rowShowing(0), 0); // not shown: the index itself
    m_model->toggleQuick();
    // With no mode on, every index up to the shown limit is its own row.
    QCOMPARE(m_model->rowShowing(4), 4);
}

QTEST_GUILESS_MAIN(TestParameterTableModel)
#include "tst_parametertablemodel.moc"
