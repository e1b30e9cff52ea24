/*
 * Tests ParameterLoader and the ParameterStore it fills. Each test builds a temporary install with
 * TestTree and selects an inverter through LoadEnv. It then runs loadAll or loadDefinitions and
 * checks the store's tables and the texts recorded by the environment's prompter. init recreates
 * the tree and environment, and setUp must run before loading because it writes the install and
 * makes the choice. The last test walks the data built with the program instead of a temporary
 * tree.
 */
#include "defgen.h"
#include "loadenv.h"
#include "model/catalogue.h"
#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Result = ParameterLoader::Result;

// QTest runs each private slot as a test case in declaration order, and each name_data slot
// supplies rows to the slot of the same name.
class TestParameterLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadsTheTables();
    void resolvesLimitsAndDefaults();
    void displayLimit_data();
    void displayLimit();
    void definitionsEndAtShortLineOr2000();
    void missingDefinitionFile_data();
    void missingDefinitionFile();
    void missingCapacityFile_data();
    void missingCapacityFile();
    void referenceLoopEndsWithError();
    void nonIntegerDIndexAsksForAnotherInverter();
    void markChanged_data();
    void markChanged();
    void damagedFilesNeverHang_data();
    void damagedFilesNeverHang();
    void everySampleInverterLoads();

private:
    // Temporary install folder, replaced in init so files written by one test never reach the
    // next.
    std::unique_ptr<TestTree> m_tree;
    // Loader, store, state and recording prompter, recreated together with the tree.
    std::unique_ptr<LoadEnv> m_env;
    // defs goes unchanged to writeMinimalInstall; the tests that pass it start from
    // TestTree::minimalDefinitions and add or insert lines.
    void setUp(const QStringList &defs = {});
};

// QTest calls init before every test function and every data row, so each row starts from a fresh
// tree and environment.
void TestParameterLoader::init()
{
    m_tree = std::make_unique<TestTree>();
    m_env = std::make_unique<LoadEnv>();
}

void TestParameterLoader::setUp(const QStringList &defs)
{
    m_tree->writeMinimalInstall(defs);
    // Chooses English, type QRT1, CPU V010 and form -2004; the paths the tests write, such as
    // dat/QRT1(V010)/QRT1(Eng).inv and QRT1-2004.cap, follow from these values.
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
}

// Checks the fixture as loaded: ten parameters indexed 0 to 9 and header names in row 0 of both
// tables. Lookup by ComNo finds index 9 from lowercase "fe70" and returns -1 for an unknown or
// empty ComNo.
void TestParameterLoader::loadsTheTables()
{
    setUp();
    QCOMPARE(m_env->loader().loadAll(), Result::Ok);
    const ParameterStore &s = m_env->store;
    QCOMPARE(s.count(), 10);
    QCOMPARE(s.lastIndex(), 9);
    QCOMPARE(s.defCell(Def::ComNo, 0), QStringLiteral("ComNo"));
    QCOMPARE(s.valCell(Val::CommErrIndex, 0), QStringLiteral("CommErrIndex"));
    QCOMPARE(s.def(1, Def::FName), QStringLiteral("Max. frequency, Hz"));
    QCOMPARE(s.def(0, Def::Quick), QStringLiteral("0")); // 16 fields
    QCOMPARE(s.def(0, Def::Flag), QStringLiteral("0"));
    QCOMPARE(s.def(1, Def::Memory), QStringLiteral("-"));
    QCOMPARE(s.def(1, Def::Quick), QStringLiteral("1"));
    QCOMPARE(s.def(9, Def::No), QStringLiteral("9"));
    QCOMPARE(s.indexOfComNo(QStringLiteral("0000")), 0);
    QCOMPARE(s.indexOfComNo(QStringLiteral("fe70")), 9);
    QCOMPARE(s.indexOfComNo(QStringLiteral("0ABC")), -1);
    QCOMPARE(s.indexOfComNo(QString()), -1);
    // Capacity: two lines, one of them referenced through DIndex by 0004.
    QCOMPARE(s.def(3, Def::Default), QStringLiteral("26"));
    // Both capacity lines are listed by ComNo, while 0004 appears only in capacityRefList because
    // it reaches its value through DIndex.
    QCOMPARE(s.capacityList, QStringList({QStringLiteral("0003"), QStringLiteral("FE70")}));
    QCOMPARE(s.capacityRefList, QStringList({QStringLiteral("0004")}));
    // Only the parameter named directly in the capacity file gets the C mark; the one referring to
    // it keeps an empty cell.
    QCOMPARE(s.def(3, Def::CurrentVoltIndex), QStringLiteral("C"));
    QCOMPARE(s.def(4, Def::CurrentVoltIndex), QString());
    QCOMPARE(s.quickCount, 2);
    // After a load every row has all seven flag columns at "0" and its No column equal to its
    // index, so nothing starts out marked.
    for (int i = 0; i < s.count(); ++i) {
        for (int c : {Val::ChangeIndex, Val::WriteIndex, Val::HexIndex, Val::BlindIndex, Val::SelectIndex,
                      Val::OneSelectIndex, Val::CommErrIndex})
            QCOMPARE(s.val(i, c), QStringLiteral("0"));
        QCOMPARE(s.val(i, Val::No), QString::number(i));
    }
    // A clean load shows no message at all.
    QVERIFY(m_env->prompter.shown().isEmpty());
}

// Values are resolved through references: 0002 takes both default and high limit from 0001, and
// 0004 takes the capacity default 0003 received (26). An absent ComNo yields an empty value text.
void TestParameterLoader::resolvesLimitsAndDefaults()
{
    setUp();
    QCOMPARE(m_env->loader().loadAll(), Result::Ok);
    const ParameterStore &s = m_env->store;
    QCOMPARE(s.val(2, Val::Value), QStringLiteral("500"));   // default from 0001
    QCOMPARE(s.val(2, Val::HValue), QStringLiteral("500"));  // high from 0001
    QCOMPARE(s.val(4, Val::Value), QStringLiteral("26"));    // capacity default of 0003
    QCOMPARE(s.val(4, Val::LValue), QStringLiteral("-150")); // LIndex -1 on 0005 (150)
    // Index 4, whose low limit is negative, counts as signed while index 3 does not.
    QVERIFY(s.isSigned(4));
    QVERIFY(!s.isSigned(3));
    QVERIFY(s.is32Bit(9));
    QCOMPARE(s.resolveDefault(QStringLiteral("0004")), QStringLiteral("26"));
    QCOMPARE(s.valueTextOfComNo(QStringLiteral("FE70")), QStringLiteral("260"));
    QCOMPARE(s.valueTextOfComNo(QStringLiteral("7777")), QString());
}

// Each row puts one line under [Setup] in Info.ini and gives the displayLimit expected. With the
// ten-row fixture, an absent key and Disp=0* both give 7, FB gives 8 and FE gives 9, the index of
// FE70.
void TestParameterLoader::displayLimit_data()
{
    QTest::addColumn<QString>("disp");
    QTest::addColumn<int>("limit");
    // disp is empty here, so the file holds only the section header and an empty line.
    QTest::newRow("absent key: last 0 number") << QString() << 7;
    QTest::newRow("0*") << "Disp=0*" << 7;
    QTest::newRow("FE prefix") << "Disp=FE" << 9;
    QTest::newRow("FB prefix") << "Disp=FB" << 8;
}

void TestParameterLoader::displayLimit()
{
    QFETCH(QString, disp);
    QFETCH(int, limit);
    setUp();
    // Writes the chosen folder's Info.ini with only the [Setup] section and the row's line.
    m_tree->write(QStringLiteral("dat/QRT1(V010)/Info.ini"), ("[Setup]\n" + disp + "\n").toUtf8());
    QCOMPARE(m_env->loader().loadAll(), Result::Ok);
    QCOMPARE(m_env->store.displayLimit, limit);
}

// Two ways a definition file ends early. A line under seven characters stops reading, so one
// inserted at position 3 leaves 3 parameters. A generated 2300-entry file is cut at 2000, giving
// indexes 0 to 1999.
void TestParameterLoader::definitionsEndAtShortLineOr2000()
{
    QStringList defs = TestTree::minimalDefinitions();
    defs.insert(3, QStringLiteral("12345")); // shorter than 7 characters
    setUp(defs);
    QCOMPARE(m_env->loader().loadDefinitions(), Result::Ok);
    QCOMPARE(m_env->store.count(), 3);

    // A separate tree and environment, so the large file leaves m_tree untouched.
    TestTree big;
    big.writeMinimalInstall();
    big.write(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).inv"), generateDefinitionFile(2300));
    LoadEnv env;
    env.choose(big.path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
               QStringLiteral("-2004"));
    QCOMPARE(env.loader().loadAll(), Result::Ok);
    QCOMPARE(env.store.count(), 2000);
    QCOMPARE(env.store.lastIndex(), 1999);
}

void TestParameterLoader::missingDefinitionFile_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("cancelled") << false;
    QTest::newRow("picked in another folder") << true;
}

// With QRT1(Eng).inv removed, loadDefinitions shows M7 and asks once for a file with filter index
// 0. Cancelling returns Aborted with M86 as the second text and sets state.abort. Picking
// elsewhere/mine.inv loads with no further text, moves dataDir there and rereads that folder's
// Info.ini.
void TestParameterLoader::missingDefinitionFile()
{
    QFETCH(bool, pick);
    setUp();
    m_tree->remove(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).inv"));
    // The substitute folder's Info.ini differs from the install in CPU version and Disp, so the
    // asserts can tell it was read.
    m_tree->write(QStringLiteral("elsewhere/Info.ini"), "[Info]\nType=QRT1\nCpu=V099\n[Setup]\nDisp=FE\n");
    m_tree->write(QStringLiteral("elsewhere/mine.inv"), TestTree::minimalDefinitions().join(u'\n').toUtf8());
    if (pick)
        m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("elsewhere/mine.inv")));
    const Result r = m_env->loader().loadDefinitions();
    const QStringList texts = m_env->prompter.texts();
    QCOMPARE(texts.value(0), QStringLiteral("M7"));
    QCOMPARE(m_env->prompter.fileRequests().size(), 1);
    QCOMPARE(m_env->prompter.fileRequests().first().filterIndex, 0);
    QCOMPARE(m_env->prompter.fileRequests().first().directory, m_env->state.dataDir.isEmpty() ? QString() : m_tree->filePath(QStringLiteral("dat/QRT1(V010)")));
    if (!pick) {
        QCOMPARE(r, Result::Aborted);
        QCOMPARE(texts.value(1), QStringLiteral("M86"));
        QVERIFY(m_env->state.abort);
        return;
    }
    QCOMPARE(r, Result::Ok);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(m_env->state.dataDir, m_tree->filePath(QStringLiteral("elsewhere")));
    QCOMPARE(m_env->state.choice.cpuCode, QStringLiteral("V099"));
    QCOMPARE(m_env->store.displayLimit, 9); // "Disp" read again from the new folder
}

// Rows give the file picked when a capacity file is requested (empty means cancel), the expected
// second text, form name and form code. Names not starting with the chosen type and a dash are
// refused with M10 and keep code 9; QRT1-4015.cap sets form -4015 with code 2.
void TestParameterLoader::missingCapacityFile_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("formCode");
    QTest::newRow("cancelled") << QString() << "M86" << QString() << 9;
    QTest::newRow("another type") << "QRX9-2004.cap" << "M10" << QString() << 9;
    QTest::newRow("no dash after the type") << "QRT12004.cap" << "M10" << QString() << 9;
    QTest::newRow("same type, other form") << "QRT1-4015.cap" << QString() << "-4015" << 2;
}

void TestParameterLoader::missingCapacityFile()
{
    QFETCH(QString, picked);
    QFETCH(QString, secondText);
    QFETCH(QString, form);
    QFETCH(int, formCode);
    setUp();
    // The state starts on form -7777 with code 9, and loading is expected to ask for a capacity
    // file (M8, filter index 1).
    m_env->state.choice.formName = QStringLiteral("-7777");
    m_env->state.choice.formCode = 9;
    // Both decoys hold a capacity line, so a refusal can only come from their names.
    for (const QString &name : {QStringLiteral("QRX9-2004.cap"), QStringLiteral("QRT12004.cap")})
        m_tree->write(QStringLiteral("dat/QRT1(V010)/") + name, "0003,x,99\n");
    if (!picked.isEmpty())
        m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("dat/QRT1(V010)/") + picked));
    const Result r = m_env->loader().loadAll();
    const QStringList texts = m_env->prompter.texts();
    QCOMPARE(texts.value(0), QStringLiteral("M8"));
    QCOMPARE(m_env->prompter.fileRequests().first().filterIndex, 1);
    QCOMPARE(texts.value(1), secondText);
    // An empty expected form means both an Aborted result and state.abort set.
    QCOMPARE(r, form.isEmpty() ? Result::Aborted : Result::Ok);
    QCOMPARE(m_env->state.abort, form.isEmpty());
    // The code goes with the name, so a configuration file carries the form.
    QCOMPARE(m_env->state.choice.formCode, formCode);
    // The wait cursor came and went, whatever the outcome.
    QCOMPARE(m_env->prompter.busyStarts(), 1);
    QCOMPARE(m_env->prompter.busyDepth(), 0);
    // After an accepted pick, the picked file's contents give index 3 the value 41.
    if (!form.isEmpty()) {
        QCOMPARE(m_env->state.choice.formName, form);
        QCOMPARE(m_env->store.val(3, Val::Value), QStringLiteral("41"));
    }
}

// Four broken rows follow the ten-row fixture at indexes 10 to 13: 0A01 and 0A02 refer to each
// other, 0A03 names an absent 0A77, and 0A04 has 2 in its second field. Each resolves to "Error."
// and raises one M33, yet loadAll still returns Ok and index 0 keeps "0".
void TestParameterLoader::referenceLoopEndsWithError()
{
    QStringList defs = TestTree::minimalDefinitions();
    defs << QStringLiteral("0A01,1,0A02,Loop a,A1,,2,0,0,9,0,0,#,1,,0,0")
         << QStringLiteral("0A02,1,0A01,Loop b,A2,,2,0,0,9,0,0,#,1,,0,0")
         << QStringLiteral("0A03,1,0A77,Dangling,A3,,2,0,0,9,0,0,#,1,,0,0")
         << QStringLiteral("0A04,2,5,Bad kind,A4,,2,0,0,9,0,0,#,1,,0,0");
    setUp(defs);
    QCOMPARE(m_env->loader().loadAll(), Result::Ok);
    const ParameterStore &s = m_env->store;
    QCOMPARE(s.val(10, Val::Value), QStringLiteral("Error."));
    QCOMPARE(s.val(11, Val::Value), QStringLiteral("Error."));
    QCOMPARE(s.val(12, Val::Value), QStringLiteral("Error."));
    QCOMPARE(s.val(13, Val::Value), QStringLiteral("Error."));
    QCOMPARE(s.val(0, Val::Value), QStringLiteral("0"));
    QCOMPARE(m_env->prompter.texts(), QStringList(4, QStringLiteral("M33")));
}

// An "x" in the second field of a definition line makes loadAll return Reselect after a single
// error box with text M68.
void TestParameterLoader::nonIntegerDIndexAsksForAnotherInverter()
{
    QStringList defs = TestTree::minimalDefinitions();
    defs.insert(2, QStringLiteral("0A01,x,5,Broken,A1,,2,0,0,9,0,0,#,1,,0,0"));
    setUp(defs);
    QCOMPARE(m_env->loader().loadAll(), Result::Reselect);
    QCOMPARE(m_env->prompter.shown().size(), 1);
    QCOMPARE(m_env->prompter.shown().first().text, QStringLiteral("M68"));
    QCOMPARE(m_env->prompter.shown().first().icon, Prompter::Icon::Error);
}

// Rows compare a new value with the loaded default. Equal numbers count as unchanged even when
// written differently (500.0 against 500), and 0004 is compared with the default it resolves
// through its reference (26).
void TestParameterLoader::markChanged_data()
{
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("changed");
    QTest::newRow("same") << "0001" << "500" << 0;
    QTest::newRow("same as a number") << "0001" << "500.0" << 0;
    QTest::newRow("differs") << "0001" << "501" << 1;
    QTest::newRow("referenced default") << "0004" << "26" << 0;
    QTest::newRow("referenced default differs") << "0004" << "25" << 1;
}

void TestParameterLoader::markChanged()
{
    QFETCH(QString, comNo);
    QFETCH(QString, value);
    QFETCH(int, changed);
    setUp();
    QCOMPARE(m_env->loader().loadAll(), Result::Ok);
    ParameterStore &s = m_env->store;
    QCOMPARE(s.markChanged(comNo, value), changed);
    // markChanged returns the flag and also stores it as text in the row's ChangeIndex column.
    QCOMPARE(s.val(s.indexOfComNo(comNo), Val::ChangeIndex), QString::number(changed));
}

// Each row is written as both the definition and the capacity file; count is the parameter count
// expected, with -1 meaning any.
void TestParameterLoader::damagedFilesNeverHang_data()
{
    QTest::addColumn<QByteArray>("definitions");
    QTest::addColumn<int>("count");
    QByteArray binary;
    // Multiplying by 7919 and keeping the low eight bits spreads the 70,000 bytes over 0 to 255;
    // for example i=1 gives 7919 & 0xFF = 239.
    for (int i = 0; i < 70000; ++i)
        binary += char((i * 7919) & 0xFF);
    QTest::newRow("binary") << binary << -1;
    QByteArray longLines;
    for (int i = 0; i < 30; ++i)
        longLines += QByteArray("0") + QByteArray::number(100 + i) + "," + QByteArray(10000, 'a') + ",x\n";
    QTest::newRow("10,000-character lines") << longLines << 30;
    QTest::newRow("truncated mid-line") << QByteArray("0000,0,0,Status,F00,,2,0,0,65535,0,0,#,1,-,0\n0001,0,5,Ma") << 2;
    QTest::newRow("commas only") << QByteArray(5000, ',') << 1;
    // The row holds only the marker "sparse"; the test body grows the definition file to 100 MB,
    // and QFile::resize fills the added bytes with zeros, so there is no line end.
    QTest::newRow("100 MB without a line end") << QByteArray("sparse") << 1;
}

void TestParameterLoader::damagedFilesNeverHang()
{
    QFETCH(QByteArray, definitions);
    QFETCH(int, count);
    setUp();
    m_tree->write(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).inv"), definitions);
    m_tree->write(QStringLiteral("dat/QRT1(V010)/QRT1-2004.cap"), definitions);
    // Only the definition file is enlarged; the capacity file keeps the short marker.
    if (definitions == "sparse") {
        QFile f(m_tree->filePath(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).inv")));
        QVERIFY(f.resize(qint64(100) * 1024 * 1024));
    }
    const Result r = m_env->loader().loadAll();
    // Either result is accepted; the test requires only that loading returns and stays within
    // MaxParameters.
    QVERIFY(r == Result::Ok || r == Result::Reselect);
    if (count >= 0)
        QCOMPARE(m_env->store.count(), count);
    QVERIFY(m_env->store.count() <= ParameterStore::MaxParameters);
}

void TestParameterLoader::everySampleInverterLoads()
{
    // The data shipped with the program: every type, CPU version, form and
    // language loads without a single question to the user.
    const QString base = builtDataDir();
    // Requiring at least four types and three forms per CPU keeps the loops from passing on an
    // empty catalogue.
    Catalogue cat;
    cat.load(QDir(base).filePath(QStringLiteral("dat")));
    QVERIFY(cat.typeNames().size() >= 4);
    for (const QString &language : {QStringLiteral("English"), QStringLiteral("Japanese"), QStringLiteral("German")}) {
        for (const QString &type : cat.typeNames()) {
            for (const QString &cpu : cat.cpuVersions(type)) {
                const QStringList forms = cat.forms(type, cpu);
                QVERIFY2(forms.size() >= 3, qPrintable(type + cpu));
                for (const QString &form : forms) {
                    LoadEnv env;
                    env.choose(base, language, type, cpu, form);
                    const QString what = language + u' ' + type + u'(' + cpu + u')' + form;
                    QVERIFY2(env.loader().loadAll() == Result::Ok, qPrintable(what));
                    QVERIFY2(env.prompter.shown().isEmpty(),
                             qPrintable(what + u':' + env.prompter.texts().join(u'|')));
                    // Every shipped inverter must load between 250 and 400 parameters.
                    QVERIFY2(env.store.count() >= 250 && env.store.count() <= 400, qPrintable(what));
                    // These seven ComNos must exist in every inverter and not be 32-bit, and 0998
                    // and 0999 must resolve to defaults 1 and 2.
                    for (const char *fixed : {"0000", "0998", "0999", "FB05", "FB07", "FB91", "FE08"}) {
                        const int i = env.store.indexOfComNo(QLatin1String(fixed));
                        QVERIFY2(i >= 0, qPrintable(what + u' ' + QLatin1String(fixed)));
                        QVERIFY2(!env.store.is32Bit(i), qPrintable(what + u' ' + QLatin1String(fixed)));
                    }
                    QCOMPARE(env.store.resolveDefault(QStringLiteral("0998")), QStringLiteral("1"));
                    QCOMPARE(env.store.resolveDefault(QStringLiteral("0999")), QStringLiteral("2"));
                    // The display limit must lie inside the loaded range, from 1 to lastIndex.
                    QVERIFY2(env.store.displayLimit > 0 && env.store.displayLimit <= env.store.lastIndex(),
                             qPrintable(what));
                }
            }
        }
    }
}

// Runs the suite with a core application only; the moc include supplies meta-object code for the
// Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestParameterLoader)
#include "tst_parameterloader.moc"
