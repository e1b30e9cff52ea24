/*
 * Tests ParameterFile, which writes the store in the text parameter format and reads such files
 * back into it. Each test gets a fresh tree and a store loaded for one inverter choice. It then
 * either checks the bytes from toBytes or write line by line, or writes a hand-made file with the
 * helper and checks the read Result, the prompter's messages and the store. A read ends as Opened,
 * Refused or Cancelled, and refused or cancelled reads must leave the store unchanged. The cases
 * cover the layout, a round trip, 2000 parameters, changed-only saves, the 0998 and 0999 lines,
 * another type, form or CPU, older headers, malformed data lines, text encodings and out-of-limit
 * values.
 */
#include "files/parameterfile.h"
#include "loadenv.h"
#include "testdata.h"

#include <QTest>

using Result = ParameterFile::Result;

class TestParameterFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void writesTheLayout();
    void roundTrip();
    void twoThousandParameters();
    void changedOnly();
    void markers_data();
    void markers();
    void otherInverter_data();
    void otherInverter();
    void olderLayouts_data();
    void olderLayouts();
    void dataLines();
    void unknownNumber_data();
    void unknownNumber();
    void notAParameterFile();
    void failedSaveKeepsTheOldFile();
    void otherMachines_data();
    void otherMachines();
    void outOfLimits();

private:
    // Joins the lines with CR LF, adds a final CR LF, writes the result as UTF-8, and returns the
    // full path.
    QString write(const QString &name, const QStringList &lines);
    // Every value and mark of the store, the comment and the Blind state.
    QStringList snapshot() const;
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
    std::unique_ptr<ParameterFile> m_file;
};

void TestParameterFile::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->writeMinimalInstall();
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_file = std::make_unique<ParameterFile>(m_env->state, m_env->lang, m_env->prompter, m_env->store);
}

QString TestParameterFile::write(const QString &name, const QStringList &lines)
{
    m_tree->write(name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return m_tree->filePath(name);
}

QStringList TestParameterFile::snapshot() const
{
    const ParameterStore &s = m_env->store;
    // The header state comes first, followed by every column of every row, so a cancelled read can
    // be checked against the whole store.
    QStringList out{s.comment, QString::number(s.hasComment), QString::number(s.blindActive),
                    QString::number(s.blindCount)};
    for (int i = 0; i < s.count(); ++i)
        for (int c = 0; c < Val::ColumnCount; ++c)
            out << s.val(i, c);
    return out;
}

// Eight header lines come first, then one line per parameter: number, value, SelectIndex and
// BlindIndex. Splitting on '\n' leaves one empty piece after the final CR LF, which the size check
// counts.
void TestParameterFile::writesTheLayout()
{
    ParameterStore &s = m_env->store;
    s.setVal(1, Val::Value, QStringLiteral("600"));
    s.setVal(1, Val::SelectIndex, QStringLiteral("1"));
    const QByteArray bytes = m_file->toBytes(false);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.value(0), QByteArray("###\r"));
    QCOMPARE(lines.value(1), QByteArray("QRT1\r"));
    QCOMPARE(lines.value(2), QByteArray("-2004\r"));
    QCOMPARE(lines.value(3), QByteArray("V010\r"));
    QCOMPARE(lines.value(4), QByteArray("English\r"));
    QCOMPARE(lines.value(5), QByteArray("No Comments.\r"));
    QCOMPARE(lines.value(6), QByteArray("0\r"));
    QCOMPARE(lines.value(7), QByteArray("0\r"));
    QCOMPARE(lines.value(8), QByteArray("0000,0,0,0\r"));
    QCOMPARE(lines.value(9), QByteArray("0001,600,1,0\r"));
    QCOMPARE(lines.size(), 8 + s.count() + 1);
    QVERIFY(bytes.endsWith("\r\n"));
}

void TestParameterFile::roundTrip()
{
    ParameterStore &s = m_env->store;
    s.setVal(1, Val::Value, QStringLiteral("600"));
    s.setVal(2, Val::BlindIndex, QStringLiteral("1"));
    s.setVal(3, Val::Value, QStringLiteral("-7"));
    s.hasComment = true;
    s.comment = QStringLiteral("Pump 3, line \"B\"");
    s.blindActive = 1;
    s.blindCount = 1;
    const QString path = m_tree->filePath(QStringLiteral("pump.dxk"));
    // A separate LoadEnv does the reading, so nothing is shared with the writer except the file.
    QVERIFY(m_file->write(path, false));
    LoadEnv other;
    other.choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                 QStringLiteral("-2004"));
    QCOMPARE(other.loader().loadAll(), ParameterLoader::Result::Ok);
    ParameterFile reader(other.state, other.lang, other.prompter, other.store);
    QCOMPARE(reader.read(path), Result::Opened);
    QVERIFY(other.prompter.shown().isEmpty());
    for (int i = 0; i < s.count(); ++i)
        QCOMPARE(other.store.val(i, Val::Value), s.val(i, Val::Value));
    QCOMPARE(other.store.val(2, Val::BlindIndex), QStringLiteral("1"));
    // ChangeIndex is set from the read: 600 differs from the default of row 1, while row 0 keeps
    // its default.
    QCOMPARE(other.store.val(1, Val::ChangeIndex), QStringLiteral("1"));
    QCOMPARE(other.store.val(0, Val::ChangeIndex), QStringLiteral("0"));
    QCOMPARE(other.store.comment, s.comment);
    QCOMPARE(other.store.blindActive, 1);
    QCOMPARE(other.store.blindCount, 1);
    // The caption of an opened file appends its name and, in parentheses, its type and form.
    QCOMPARE(reader.openedCaption(QStringLiteral("pump.dxk")),
             QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2pump.dxk (QRT1-2004)"));
}

void TestParameterFile::twoThousandParameters()
{
    // The reading limit counts parameters: the last data line of a full
    // store is line 2007 of the file.
    TestTree big;
    big.writeFullInstall();
    LoadEnv writer;
    writer.chooseMinimal(big.path());
    QCOMPARE(writer.loader().loadAll(), ParameterLoader::Result::Ok);
    QCOMPARE(writer.store.count(), 2000);
    for (int i = 0; i < writer.store.count(); ++i) {
        // Distinct values and alternating selections make any shifted or dropped line show up.
        writer.store.setVal(i, Val::Value, QString::number(1000 + i));
        writer.store.setVal(i, Val::SelectIndex, QString::number(i % 2));
    }
    const QString path = big.filePath(QStringLiteral("full.dxk"));
    QVERIFY(ParameterFile(writer.state, writer.lang, writer.prompter, writer.store).write(path, false));
    // Eight header lines plus 2000 data lines give 2008 line feeds.
    QCOMPARE(big.read(QStringLiteral("full.dxk")).count('\n'), 8 + 2000);

    LoadEnv reader;
    reader.chooseMinimal(big.path());
    QCOMPARE(reader.loader().loadAll(), ParameterLoader::Result::Ok);
    ParameterFile file(reader.state, reader.lang, reader.prompter, reader.store);
    QCOMPARE(file.read(path), Result::Opened);
    QVERIFY(reader.prompter.texts().isEmpty());
    for (int i = 0; i < reader.store.count(); ++i) {
        QCOMPARE(reader.store.val(i, Val::Value), QString::number(1000 + i));
        QCOMPARE(reader.store.val(i, Val::SelectIndex), QString::number(i % 2));
    }
}

void TestParameterFile::changedOnly()
{
    ParameterStore &s = m_env->store;
    s.setVal(1, Val::Value, QStringLiteral("600"));
    // markChanged sets ChangeIndex for 0001. 0005 is written because of its BlindIndex even though
    // its value stays 150.
    s.markChanged(QStringLiteral("0001"), QStringLiteral("600"));
    s.setVal(5, Val::BlindIndex, QStringLiteral("1"));
    // Beyond the display limit the table never settles ChangeIndex; the
    // value still differs from its default.
    QVERIFY(9 > s.displayLimit);
    s.setVal(9, Val::Value, QStringLiteral("999"));
    QCOMPARE(s.val(9, Val::ChangeIndex), QStringLiteral("0"));
    const QString path = m_tree->filePath(QStringLiteral("changed.dxk"));
    // true writes only the changed, blind and non-default rows: three lines here.
    QVERIFY(m_file->write(path, true));
    const QList<QByteArray> lines = m_tree->read(QStringLiteral("changed.dxk")).split('\n');
    QCOMPARE(lines.size(), 8 + 3 + 1);
    QCOMPARE(lines.value(8), QByteArray("0001,600,0,0\r"));
    QCOMPARE(lines.value(9), QByteArray("0005,150,0,1\r"));
    QCOMPARE(lines.value(10), QByteArray("FE70,999,0,0\r"));
    // Reopened, everything else takes its default.
    s.setVal(3, Val::Value, QStringLiteral("77"));
    QCOMPARE(m_file->read(path), Result::Opened);
    QCOMPARE(s.val(3, Val::Value), QStringLiteral("26"));
    QCOMPARE(s.val(1, Val::Value), QStringLiteral("600"));
}

// A good file has 0998 at 1 and 0999 at 2. A wrong 0999, or both at 0, is refused with the texts
// shown. Values such as 10998 that only contain those digits do not count as the marker lines.
void TestParameterFile::markers_data()
{
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("good") << QStringList{"0998,1,0,0", "0999,2,0,0"} << QString();
    QTest::newRow("0999 not 2") << QStringList{"0998,1,0,0", "0999,3,0,0"} << "M105\n\n\nM106";
    QTest::newRow("both") << QStringList{"0998,0,0,0", "0999,0,0,0"} << "M104\nM105\n\n\nM106";
    QTest::newRow("a value holding the digits") << QStringList{"0001,10998,0,0", "0003,20999,0,0"} << QString();
}

void TestParameterFile::markers()
{
    QFETCH(QStringList, data);
    QFETCH(QString, refusal);
    const QString path = write(QStringLiteral("m.dxk"), QStringList{"###", "QRT1", "-2004", "V010", "English", "x", "0", "0"} + data);
    // The 77 detects whether a refused read touched the store.
    m_env->store.setVal(3, Val::Value, QStringLiteral("77"));
    const Result r = m_file->read(path);
    if (refusal.isEmpty()) {
        QCOMPARE(r, Result::Opened);
        return;
    }
    QCOMPARE(r, Result::Refused);
    QCOMPARE(m_env->prompter.texts(), QStringList{refusal});
    QCOMPARE(m_env->store.val(3, Val::Value), QStringLiteral("77")); // nothing changed
    // A dropped file is not checked for the markers.
    m_env->prompter.clear();
    // The second argument marks the read as a dropped file, which skips the marker check.
    QCOMPARE(m_file->read(path, true), Result::Opened);
}

// The file gives 41 for 0003. With No, 0003 gets its default 26 while the rest of the file, such
// as 0001's 450, is read. With Cancel, the 77 stays.
void TestParameterFile::otherInverter_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<int>("answer"); // Prompter::Answer to the question, -1 none
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("value3"); // Value of 0003 (capacity) afterwards
    QTest::newRow("other type") << "QRX9" << "-2004" << "V010" << -1 << int(Result::Refused) << "77";
    QTest::newRow("other form, Yes") << "QRT1" << "-4015" << "V010" << int(Prompter::Answer::Yes) << int(Result::Opened) << "41";
    QTest::newRow("other form, No keeps capacity values") << "QRT1" << "-4015" << "V010" << int(Prompter::Answer::No)
                                                          << int(Result::Opened) << "26";
    QTest::newRow("other form, Cancel") << "QRT1" << "-4015" << "V010" << int(Prompter::Answer::Cancel)
                                        << int(Result::Cancelled) << "77";
    QTest::newRow("other CPU, OK") << "QRT1" << "-2004" << "V011" << int(Prompter::Answer::Ok) << int(Result::Opened) << "41";
    QTest::newRow("other CPU, Cancel") << "QRT1" << "-2004" << "V011" << int(Prompter::Answer::Cancel)
                                       << int(Result::Cancelled) << "77";
}

void TestParameterFile::otherInverter()
{
    QFETCH(QString, type);
    QFETCH(QString, form);
    QFETCH(QString, cpu);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, value3);
    const QString path = write(QStringLiteral("o.dxk"), {"###", type, form, cpu, "English", "No Comments.", "0", "0",
                                                         "0003,41,0,0", "0004,41,0,0", "0001,450,0,0"});
    m_env->store.setVal(3, Val::Value, QStringLiteral("77"));
    // A file of another type is refused without a question, so no answer is queued.
    if (answer >= 0)
        m_env->prompter.queueAnswer(Prompter::Answer(answer));
    QCOMPARE(int(m_file->read(path)), result);
    QCOMPARE(m_env->store.val(3, Val::Value), value3);
    const QString first = m_env->prompter.texts().value(0);
    if (type != QLatin1String("QRT1"))
        QCOMPARE(first, QStringLiteral("M10\nQRX9-2004 (V010) M87"));
    else if (form != QLatin1String("-2004"))
        QCOMPARE(first, QStringLiteral("M11\n* QRT1-4015 (V010) M88\n\nM12\nM13\nM14"));
    else
        QCOMPARE(first, QStringLiteral("M15\n* QRT1-2004 (V011) M88"));
    if (result == int(Result::Opened))
        QCOMPARE(m_env->store.val(1, Val::Value), QStringLiteral("450"));
}

void TestParameterFile::olderLayouts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("blind");
    // The "##" header has marker, type, form, comment, a Blind flag and one more line. The "#"
    // header stops after the comment.
    QTest::newRow("##") << QStringList{"##", "QRT1", "-2004", "Old pump", "1", "0", "0001,450,1,0"} << "Old pump" << 1;
    QTest::newRow("#") << QStringList{"#", "QRT1", "-4015", "Oldest", "0001,450,1,0"} << "Oldest" << 0;
}

void TestParameterFile::olderLayouts()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, comment);
    QFETCH(int, blind);
    QCOMPARE(m_file->read(write(QStringLiteral("old.dxk"), lines)), Result::Opened);
    QCOMPARE(m_env->store.val(1, Val::Value), QStringLiteral("450"));
    QCOMPARE(m_env->store.val(1, Val::SelectIndex), QStringLiteral("1"));
    QCOMPARE(m_env->store.comment, comment);
    QCOMPARE(m_env->store.blindActive, blind);
    QVERIFY(m_env->prompter.shown().isEmpty()); // "#" takes every value of another form
}

// "0001,450" lacks its last two fields, which read as 0. The empty line ends the reading, so 0005
// keeps 150. The comment "No Comments." leaves hasComment false.
void TestParameterFile::dataLines()
{
    const QString path = write(QStringLiteral("d.dxk"), {"###", "QRT1", "-2004", "V010", "English", "No Comments.", "0", "0",
                                                         "0001,450", "0002,310,1,1", "", "0005,99,0,0"});
    QCOMPARE(m_file->read(path), Result::Opened);
    const ParameterStore &s = m_env->store;
    QCOMPARE(s.val(1, Val::Value), QStringLiteral("450"));
    QCOMPARE(s.val(1, Val::SelectIndex), QStringLiteral("0"));
    QCOMPARE(s.val(1, Val::BlindIndex), QStringLiteral("0"));
    QCOMPARE(s.val(2, Val::BlindIndex), QStringLiteral("1"));
    QCOMPARE(s.val(5, Val::Value), QStringLiteral("150")); // after the empty line: not read
    QVERIFY(!s.hasComment);
}

// The question names the bad line, or just the number when that number is unknown, between M68 and
// the M82/M83 texts. OK goes on reading; Cancel restores everything.
void TestParameterFile::unknownNumber_data()
{
    QTest::addColumn<QString>("badLine");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("question");
    QTest::newRow("unknown number, OK goes on") << "0ABC,1,0,0" << int(Prompter::Answer::Ok) << int(Result::Opened)
                                                << "M68\nM81 0ABC\n\nM82\nM83";
    QTest::newRow("unknown number, Cancel changes nothing") << "0ABC,1,0,0" << int(Prompter::Answer::Cancel)
                                                            << int(Result::Cancelled) << "M68\nM81 0ABC\n\nM82\nM83";
    // A value that is no number never reaches the store.
    QTest::newRow("no number, OK skips it") << "0003,12x,0,0" << int(Prompter::Answer::Ok) << int(Result::Opened)
                                            << "M68\n0003,12x,0,0\n\nM82\nM83";
    QTest::newRow("empty value, Cancel changes nothing") << "0003" << int(Prompter::Answer::Cancel)
                                                         << int(Result::Cancelled) << "M68\n0003\n\nM82\nM83";
}

void TestParameterFile::unknownNumber()
{
    QFETCH(QString, badLine);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, question);
    // The header carries its own comment and both flags set to 1, so a cancel must bring back the
    // store's own values.
    const QString path = write(QStringLiteral("u.dxk"), {"###", "QRT1", "-2004", "V010", "English", "From the file", "1",
                                                         "1", "0001,450,1,0", badLine, "0002,310,0,1"});
    ParameterStore &s = m_env->store;
    // User state from before the read: values, marks and a comment that Cancel has to preserve.
    s.setVal(3, Val::Value, QStringLiteral("77"));
    s.setVal(1, Val::WriteIndex, QStringLiteral("1"));
    s.setVal(5, Val::SelectIndex, QStringLiteral("1"));
    s.hasComment = true;
    s.comment = QStringLiteral("Before");
    const QStringList before = snapshot();
    m_env->prompter.queueAnswer(Prompter::Answer(answer));
    QCOMPARE(int(m_file->read(path)), result);
    QCOMPARE(m_env->prompter.texts(), QStringList{question});
    if (result == int(Result::Cancelled)) {
        QCOMPARE(snapshot(), before);
        return;
    }
    QCOMPARE(s.val(1, Val::Value), QStringLiteral("450"));
    QCOMPARE(s.val(2, Val::Value), QStringLiteral("310"));
    QCOMPARE(s.val(2, Val::BlindIndex), QStringLiteral("1"));
    // 0003 is either not in the file or skipped, so it takes its default of 26.
    QCOMPARE(s.val(3, Val::Value), QStringLiteral("26"));
    QCOMPARE(s.val(1, Val::WriteIndex), QStringLiteral("0")); // a value from the file is not the user's
    QCOMPARE(s.comment, QStringLiteral("From the file"));
}

void TestParameterFile::notAParameterFile()
{
    // Each refusal, including one for a file that does not exist, shows M68 once.
    QCOMPARE(m_file->read(write(QStringLiteral("n.dxk"), {"hello", "x"})), Result::Refused);
    QCOMPARE(m_env->prompter.texts(), QStringList{"M68"});
    // Recognised as a configuration file, but it holds no data.
    QCOMPARE(m_file->read(write(QStringLiteral("c.cfg"), {"<?xml?>", "<a>", "<b>", "<!-- Created By X -->"})),
             Result::Refused);
    QCOMPARE(m_file->read(m_tree->filePath(QStringLiteral("missing.dxk"))), Result::Refused);
    QCOMPARE(m_env->prompter.texts(), (QStringList{"M68", "M68", "M68"}));
}

void TestParameterFile::failedSaveKeepsTheOldFile()
{
    m_tree->write(QStringLiteral("dir/keep.txt"), "x");
    QString error;
    // The path names a directory. The write fails with an error text and leaves the file inside it
    // untouched.
    QVERIFY(!m_file->write(m_tree->filePath(QStringLiteral("dir")), false, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_tree->read(QStringLiteral("dir/keep.txt")), QByteArray("x"));
    const QString path = m_tree->filePath(QStringLiteral("p.dxk"));
    m_tree->write(QStringLiteral("p.dxk"), "old");
    // A missing parent directory fails too, and a later write over an existing file still
    // succeeds.
    QVERIFY(!m_file->write(m_tree->filePath(QStringLiteral("nodir/p.dxk")), false));
    QVERIFY(m_file->write(path, false));
    QVERIFY(m_tree->read(QStringLiteral("p.dxk")).startsWith("###\r\n"));
}

void TestParameterFile::otherMachines_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QByteArray>("commentBytes"); // line 5 as written
    QTest::addColumn<bool>("bom");
    const QString japanese = QStringLiteral("ポンプ3号");
    QTest::newRow("Japanese run, Shift-JIS") << "Japanese" << japanese
                                             << QByteArray::fromHex("837C8393837633") + "\x8d\x86" << false;
    QTest::newRow("English run, Windows-1252") << "English" << QString::fromUtf8("Pumpe “Süd”")
                                               << QByteArray("Pumpe \x93S\xFC" "d\x94") << false;
    QTest::newRow("Japanese text in an English run") << "English" << japanese << japanese.toUtf8() << true;
}

void TestParameterFile::otherMachines()
{
    QFETCH(QString, language);
    QFETCH(QString, comment);
    QFETCH(QByteArray, commentBytes);
    QFETCH(bool, bom);
    // The language of the run, not the text itself, chooses the encoding.
    m_env->state.choice.language = language;
    ParameterStore &s = m_env->store;
    s.hasComment = true;
    s.comment = comment;
    s.setVal(1, Val::Value, QStringLiteral("450"));
    const QString path = m_tree->filePath(QStringLiteral("w.dxk"));
    QVERIFY(m_file->write(path, false));
    const QByteArray bytes = m_tree->read(QStringLiteral("w.dxk"));
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF###\r\n"), bom);
    QCOMPARE(bytes.split('\n').value(5), commentBytes + '\r');
    // A file made on Windows opens with its own characters.
    s.comment.clear();
    s.setVal(1, Val::Value, QStringLiteral("500"));
    // Reading decodes each of these files back to the same comment.
    QCOMPARE(m_file->read(path), Result::Opened);
    QCOMPARE(s.comment, comment);
    QCOMPARE(s.val(1, Val::Value), QStringLiteral("450"));
}

// 0001 at 4001 is above 4000. 0005 at 300 makes 0004's lower limit -300, so -301 is below it.
// outOfLimits lists the store rows 1 and 4 in row order, and both values are kept as read.
void TestParameterFile::outOfLimits()
{
    // 0001: 0..4000; 0004: -(0005)..9999; 0005: 0..300.
    const QString path = write(QStringLiteral("l.dxk"), {"###", "QRT1", "-2004", "V010", "English", "x", "0", "0",
                                                         "0001,4001,0,0", "0005,300,0,0", "0004,-301,0,0"});
    QCOMPARE(m_file->read(path), Result::Opened);
    QCOMPARE(m_file->outOfLimits(), (QList<int>{1, 4}));
    QCOMPARE(m_env->store.val(1, Val::Value), QStringLiteral("4001"));
    QCOMPARE(m_env->store.val(4, Val::Value), QStringLiteral("-301"));
}

QTEST_GUILESS_MAIN(TestParameterFile)
#include "tst_parameterfile.moc"
