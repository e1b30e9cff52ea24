// The result report without its window: titles, automatic names, saving.
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "transfer/resultreport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum with Qt's metatype system, so QTest::addColumn and QFETCH can carry
// ResultReport::Kind as a data column.
Q_DECLARE_METATYPE(ResultReport::Kind)

class TestResultReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleAndFilter_data();
    void titleAndFilter();
    void autoSaveName_data();
    void autoSaveName();
    void save_data();
    void save();

private:
    Language m_lang; // no file: every text is its English default
};

// Import, export, comparison and trip reports share one filter text. The information report uses
// its own label for both its title and its filter description. Each filter is written as
// "description (*.txt)|*.txt".
void TestResultReport::titleAndFilter_data()
{
    QTest::addColumn<ResultReport::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    const QString comm = QStringLiteral("Communication Result (*.txt)|*.txt");
    QTest::newRow("import") << ResultReport::Import << "Import Result" << comm;
    QTest::newRow("export") << ResultReport::Export << "Export Result" << comm;
    QTest::newRow("comparison") << ResultReport::Compare << "Comparison Result" << comm;
    QTest::newRow("information") << ResultReport::Info << "Inverter Infomation" << "Inverter Infomation (*.txt)|*.txt";
    QTest::newRow("trip") << ResultReport::Trip << "Trip Information" << comm;
}

void TestResultReport::titleAndFilter()
{
    QFETCH(ResultReport::Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    // The report is const here, so title() and saveFilter() must both be callable on a const
    // object.
    const ResultReport report(kind);
    QCOMPARE(report.title(m_lang), title);
    QCOMPARE(report.saveFilter(m_lang), filter);
}

// The name is built from day, hour, minute and second without padding, and month and year never
// appear. For example, 8 March at 14:05:09 gives "8d14h5m9s.txt", and midnight on the 1st gives
// "1d0h0m0s.txt".
void TestResultReport::autoSaveName_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("name");
    QTest::newRow("no leading zeros") << QDateTime(QDate(2026, 3, 8), QTime(14, 5, 9)) << "8d14h5m9s.txt";
    QTest::newRow("midnight") << QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)) << "1d0h0m0s.txt";
    QTest::newRow("two digits") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)) << "31d23h59m58s.txt";
}

void TestResultReport::autoSaveName()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, name);
    QCOMPARE(ResultReport::autoSaveName(when), name);
}

// Each row gives the report kind, the save-result option, the file name the scripted dialog
// returns, and the name expected on disk relative to the temporary directory. With the option on,
// no dialog is shown and the name comes from the fixed time below. An answer of "mine" is saved as
// "mine.txt". An empty answer is a cancel, which writes nothing and returns an empty path.
void TestResultReport::save_data()
{
    QTest::addColumn<ResultReport::Kind>("kind");
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("chosen"); // the dialog's answer; empty: cancelled
    QTest::addColumn<QString>("written");
    QTest::newRow("automatic") << ResultReport::Compare << true << "" << "8d14h5m9s.txt";
    QTest::newRow("asks without the option") << ResultReport::Import << false << "mine.txt" << "mine.txt";
    QTest::newRow("extension added") << ResultReport::Export << false << "mine" << "mine.txt";
    QTest::newRow("cancelled") << ResultReport::Import << false << "" << "";
    // The inverter information always asks.
    QTest::newRow("information asks") << ResultReport::Info << true << "info.txt" << "info.txt";
}

void TestResultReport::save()
{
    QFETCH(ResultReport::Kind, kind);
    QFETCH(bool, option);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The temporary directory is removed when the row ends, so each row starts empty; the
    // empty-directory check after a cancel relies on that.
    QTemporaryDir dir;
    EnvironmentOptions options;
    options.setShowCommResult(false); // else "Save Comm./Comp. Result" is disabled
    options.setSaveResult(option);
    ScriptedPrompter prompter;
    // An empty QString simulates a cancelled dialog; any other answer becomes a full path inside
    // the temporary directory.
    prompter.queueFile(chosen.isEmpty() ? QString() : dir.filePath(chosen));
    ResultReport report(kind);
    report.lines << QStringLiteral("* Different Value Parameters") << QStringLiteral(" ACC:      10.00 ,      5.55  (x)");
    const QDateTime when(QDate(2026, 3, 8), QTime(14, 5, 9));
    // The directory is what the dialog is opened in, and the time is used only for the automatic
    // name.
    const QString path = report.save(options, m_lang, prompter, dir.path(), when);
    // The dialog is expected exactly once for the information report or when the option is off,
    // and never otherwise.
    const bool asked = kind == ResultReport::Info || !option;
    QCOMPARE(prompter.fileRequests().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(prompter.fileRequests().first().title, QStringLiteral("Save As"));
        QCOMPARE(prompter.fileRequests().first().directory, dir.path());
    }
    QCOMPARE(path, written.isEmpty() ? QString() : dir.filePath(written));
    if (written.isEmpty()) {
        // A cancel must leave no file at all, not even an empty one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each line is written followed by a bare "\n", with no carriage return and no trailing extra
    // line.
    QCOMPARE(file.readAll(), QByteArray("* Different Value Parameters\n ACC:      10.00 ,      5.55  (x)\n"));
}

QTEST_GUILESS_MAIN(TestResultReport)
#include "tst_resultreport.moc"
