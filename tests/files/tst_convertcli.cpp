/*
 * Runs the convert command of the command-line tool in-process through runCli, always for the
 * built QRC5E V120 -4037 data, and checks exit status, stderr and the files produced. Input files
 * are either written by ParameterFile from a loaded store or built as text by writeDxk with a
 * fixed header and the given entry lines. Tests cover a dxk to configuration to dxk round trip,
 * reporting of values that cannot be stored, CSV output, and how options answer the questions the
 * conversion would otherwise ask.
 */
#include "files/parameterfile.h"
#include "loadenv.h"
#include "testdata.h"

#include <QTest>

// The convert command of dxk740r-cli, run as a script would run it.
class TestConvertCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void roundTripThroughConfiguration();
    void tableCsv();
    void leftOutValuesAreReported();
    void questions_data();
    void questions();

private:
    int run(const QStringList &args, QString *err = nullptr);
    QString writeDxk(const QString &name, const QString &form, const QStringList &extra);
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
};

void TestConvertCli::init()
{
    m_tree = std::make_unique<TestTree>();
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRC5E"), QStringLiteral("V120"),
                  QStringLiteral("-4037"));
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
}

int TestConvertCli::run(const QStringList &args, QString *err)
{
    // The fixed options choose the data set; args are appended after convert, so they supply the
    // command's options and its input and output paths.
    const CliOutcome o = runCli(QStringList{QStringLiteral("--base"), builtDataDir(), QStringLiteral("--lang"),
                                            QStringLiteral("English"), QStringLiteral("--type"), QStringLiteral("QRC5E"),
                                            QStringLiteral("--cpu"), QStringLiteral("V120"), QStringLiteral("--form"),
                                            QStringLiteral("-4037"), QStringLiteral("convert")}
                                + args);
    if (err)
        *err = o.err;
    return o.status;
}

// Writes a dxk text file with CRLF line ends: a header naming QRC5E, the given form, V120 and
// English, then the extra entry lines, each as number,value,…; returns its full path.
QString TestConvertCli::writeDxk(const QString &name, const QString &form, const QStringList &extra)
{
    QStringList lines = {"###", "QRC5E", form, "V120", "English", "No Comments.", "0", "0"};
    lines << extra;
    m_tree->write(name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return m_tree->filePath(name);
}

void TestConvertCli::roundTripThroughConfiguration()
{
    ParameterStore &s = m_env->store;
    s.setVal(s.indexOfComNo(QStringLiteral("0001")), Val::Value, QStringLiteral("321"));
    const int a = s.indexOfComNo(QStringLiteral("A001"));
    QVERIFY(a >= 0);
    s.setVal(a, Val::Value, QStringLiteral("4660"));
    ParameterFile file(m_env->state, m_env->lang, m_env->prompter, s);
    const QString dxk = m_tree->filePath(QStringLiteral("in.dxk"));
    // false is passed to write, and the resulting in.dxk is the starting file for the conversion.
    QVERIFY(file.write(dxk, false));
    const QString cfg = m_tree->filePath(QStringLiteral("mid.cfg"));
    const QString back = m_tree->filePath(QStringLiteral("back.dxk"));
    QString err;
    QCOMPARE(run({dxk, cfg}, &err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // 4660 is 0x1234, so A001 must appear in the configuration data as a0011234.
    QVERIFY(m_tree->read(QStringLiteral("mid.cfg")).contains("a0011234"));
    QCOMPARE(run({cfg, back}, &err), 0);
    // Values the configuration file carries come back; the rest take defaults.
    LoadEnv other;
    other.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRC5E"), QStringLiteral("V120"),
                 QStringLiteral("-4037"));
    QCOMPARE(other.loader().loadAll(), ParameterLoader::Result::Ok);
    ParameterFile reader(other.state, other.lang, other.prompter, other.store);
    QCOMPARE(reader.read(back), ParameterFile::Result::Opened);
    QCOMPARE(other.store.val(other.store.indexOfComNo(QStringLiteral("0001")), Val::Value), QStringLiteral("321"));
    QCOMPARE(other.store.val(other.store.indexOfComNo(QStringLiteral("A001")), Val::Value), QStringLiteral("4660"));
}

// -5 and 70000 cannot be stored as four hex digits; the conversion still exits with 0 but names
// both values on stderr.
void TestConvertCli::leftOutValuesAreReported()
{
    // Negative values are left out of a configuration file as well as the
    // ones above FFFF, and a script is told of every one.
    const QString dxk = writeDxk(QStringLiteral("n.dxk"), QStringLiteral("-4037"), {"0001,-5,0,0", "0002,70000,0,0"});
    QString err;
    QCOMPARE(run({dxk, m_tree->filePath(QStringLiteral("n.cfg"))}, &err), 0);
    QVERIFY2(err.contains(QLatin1String("0001 (-5), 0002 (70000)")), qPrintable(err));
    // -5 as 16-bit two's complement would be fffb, so its absence shows the value was dropped
    // rather than wrapped.
    QVERIFY(!m_tree->read(QStringLiteral("n.cfg")).contains("0001fffb"));
}

void TestConvertCli::tableCsv()
{
    const QString dxk = writeDxk(QStringLiteral("t.dxk"), QStringLiteral("-4037"), {"0001,321,0,0"});
    QCOMPARE(run({dxk, m_tree->filePath(QStringLiteral("t.csv"))}), 0);
    // Splitting on newline alone leaves the carriage return at the end of each line, which the
    // check below relies on.
    const QList<QByteArray> lines = m_tree->read(QStringLiteral("t.csv")).split('\n');
    QVERIFY(lines.size() > 250);
    // Seven commas on the header line mean eight columns.
    QCOMPARE(lines.at(0).count(','), 7);
    QVERIFY(lines.at(0).endsWith('\r'));
    QString err;
    // A CSV table is accepted as output but not as input: status 3 and no output file.
    QCOMPARE(run({m_tree->filePath(QStringLiteral("t.csv")), m_tree->filePath(QStringLiteral("u.dxk"))}, &err), 3);
    QVERIFY(!QFile::exists(m_tree->filePath(QStringLiteral("u.dxk"))));
}

// Each row gives the form written into the input, its entry lines, extra options, the expected
// exit status and a message number that must appear on stderr (0: none checked).
void TestConvertCli::questions_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("message"); // the message stderr must hold
    QTest::newRow("other form refused by default") << "-2015" << QStringList{"0001,321,0,0"} << QStringList() << 3 << 11;
    QTest::newRow("other form, all values") << "-2015" << QStringList{"0001,321,0,0"}
                                            << QStringList{"--other-form", "all"} << 0 << 11;
    QTest::newRow("unknown number refused by default") << "-4037" << QStringList{"0001,321,0,0", "0777,1,0,0"}
                                                       << QStringList() << 3 << 81;
    QTest::newRow("unknown number skipped") << "-4037" << QStringList{"0001,321,0,0", "0777,1,0,0"}
                                            << QStringList{"--skip-unknown"} << 0 << 81;
    // A 0998 entry of 0 is refused even with --skip-unknown, with message 104.
    QTest::newRow("special setup") << "-4037" << QStringList{"0998,0,0,0"} << QStringList{"--skip-unknown"} << 3 << 104;
    // An answer other than the recognised ones for --other-form fails with status 3 before any
    // conversion.
    QTest::newRow("bad answer option") << "-2015" << QStringList() << QStringList{"--other-form", "maybe"} << 3 << 0;
}

void TestConvertCli::questions()
{
    QFETCH(QString, form);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(int, message);
    const QString dxk = writeDxk(QStringLiteral("q.dxk"), form, extra);
    const QString out = m_tree->filePath(QStringLiteral("out.dxk"));
    QString err;
    QCOMPARE(run(options + QStringList{dxk, out}, &err), status);
    // The output file exists exactly when the status is 0, so a refused conversion leaves nothing
    // behind.
    QCOMPARE(QFile::exists(out), status == 0);
    if (message > 0)
        QVERIFY2(err.contains(m_env->lang.message(message)), qPrintable(err));
    if (status == 0)
        QVERIFY(m_tree->read(QStringLiteral("out.dxk")).contains("\r\n0001,321,"));
}

QTEST_GUILESS_MAIN(TestConvertCli)
#include "tst_convertcli.moc"
