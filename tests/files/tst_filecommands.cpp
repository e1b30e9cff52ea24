/*
 * Drives FileCommands, the layer behind Open, Save and Save As, against a scripted prompter. The
 * prompter queues file-dialog results and button answers and records every message and dialog
 * request. init installs a minimal tree, loads one inverter choice through LoadEnv, builds the
 * table model and options, and sets the load directory that dialogs start in. Each test queues the
 * prompter's replies before calling a command, because the command consumes them during the call.
 * It then checks the written bytes, the save target, the caption, the captionChanged and
 * parametersOpened signals, and the store. The cases cover extension and filter choice, replace
 * questions, refused or cancelled opens, out-of-limit values, and failed saves that must leave the
 * old file untouched.
 */
#include "model/environmentoptions.h"
#include "table/parametertablemodel.h"
#include "model/valueconversion.h"
#include "files/filecommands.h"
#include "loadenv.h"
#include "testdata.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <unistd.h>

class TestFileCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void saveWithoutTarget();
    void saveAs_data();
    void saveAs();
    void saveOfAConfigurationAsksForTheName();
    void failedSaveIsReported();
    void openSetsTargetAndCaption();
    void droppedConfigurationIsRefused();
    void filtersFollowTheInformationFile();
    void cancelledOpenChangesNothing_data();
    void cancelledOpenChangesNothing();
    void changedOnlyRightAfterOpen();
    void saveAsAsksBeforeReplacing_data();
    void saveAsAsksBeforeReplacing();
    void outOfLimitsListedAndMarked_data();
    void outOfLimitsListedAndMarked();
    void saveKeepsTheParameterFormat_data();
    void saveKeepsTheParameterFormat();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();

private:
    void offerConfiguration(bool on);
    // A parameter file of the current inverter with these data lines.
    QString writeFile(const QString &name, const QStringList &data, const QString &form = QStringLiteral("-2004"),
                      const QString &cpu = QStringLiteral("V010"));
    // Opens a file through the Open command.
    void open(const QString &path);
    QStringList storeSnapshot() const;
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
    std::unique_ptr<ValueConversion> m_conv;
    std::unique_ptr<ParameterTableModel> m_table;
    std::unique_ptr<EnvironmentOptions> m_options;
    std::unique_ptr<FileCommands> m_files;
};

void TestFileCommands::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->writeMinimalInstall();
    // The information file is written before loading. filtersFollowTheInformationFile shows that
    // the filters read it again on every call, so rewriting it later takes effect at once.
    offerConfiguration(true);
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
    // The load must succeed: every later test reads rows and defaults from this store.
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_conv = std::make_unique<ValueConversion>(m_env->store);
    m_table = std::make_unique<ParameterTableModel>(m_env->store, *m_conv, m_env->lang, m_env->prompter, m_env->state);
    m_table->resetTable();
    m_options = std::make_unique<EnvironmentOptions>();
    m_files = std::make_unique<FileCommands>(m_env->state, m_env->lang, m_env->prompter, m_env->store, *m_table,
                                             *m_options);
    // Dialogs open in this directory; saveAs checks that the request carries it.
    m_env->state.loadDir = m_tree->path();
}

// Rewrites the information file of the chosen type and CPU. Only MLD_flt changes, 1 or 0, and it
// decides whether *.cfg appears in the open and save filters.
void TestFileCommands::offerConfiguration(bool on)
{
    m_tree->write(QStringLiteral("dat/QRT1(V010)/Info.ini"),
                  QByteArray("[Info]\nType=QRT1\nCpu=V010\n[Setup]\nDisp=0*\nMLD_ID=MVN-T1\nMLD_flt=") + (on ? "1" : "0")
                      + "\n");
}

// With no target yet, Save only shows the text M16 and writes neither a parameter file nor a
// configuration file.
void TestFileCommands::saveWithoutTarget()
{
    QVERIFY(!m_files->saveEnabled());
    m_files->saveFile();
    QCOMPARE(m_env->prompter.texts(), QStringList{"M16"});
    QVERIFY(QDir(m_tree->path()).entryList({"*.dxk", "*.cfg"}, QDir::Files).isEmpty());
}

// Filters 0, 1 and 2 add .dxk, .csv and .cfg. An extension the user typed wins over the filter
// regardless of case, and any other extension gets .dxk appended. A CSV export sets no save
// target.
void TestFileCommands::saveAs_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<bool>("target");
    QTest::newRow("no extension, parameter filter") << "pump" << 0 << "pump.dxk" << QByteArray("###\r\n") << true;
    QTest::newRow("no extension, CSV filter") << "pump" << 1 << "pump.csv" << QByteArray("M22,M23,") << false;
    QTest::newRow("no extension, configuration filter") << "pump" << 2 << "pump.cfg" << QByteArray("<?xml") << true;
    QTest::newRow("extension beats the filter") << "pump.CSV" << 0 << "pump.CSV" << QByteArray("M22,M23,") << false;
    QTest::newRow("other extension gets .dxk") << "pump.txt" << 0 << "pump.txt.dxk" << QByteArray("###\r\n") << true;
}

void TestFileCommands::saveAs()
{
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, starts);
    QFETCH(bool, target);
    QSignalSpy captions(m_files.get(), &FileCommands::captionChanged);
    // The reply is queued before the command because saveFileAs takes it from the queue at once.
    m_env->prompter.queueFile(m_tree->filePath(typed), filter);
    m_files->saveFileAs();
    const Prompter::FileRequest &asked = m_env->prompter.fileRequests().value(0);
    QCOMPARE(asked.title, QStringLiteral("Save As"));
    QCOMPARE(asked.directory, m_tree->path());
    // With no target yet, the dialog opens on the parameter filter.
    QCOMPARE(asked.filterIndex, 0);
    QVERIFY2(m_tree->read(written).startsWith(starts), qPrintable(m_tree->read(written).left(40)));
    QCOMPARE(m_files->saveEnabled(), target);
    // captionChanged fires only when a save sets a new target, so a CSV export emits nothing.
    QCOMPARE(captions.size(), target ? 1 : 0);
    if (target) {
        QCOMPARE(m_files->target(), m_tree->filePath(written));
        // The caption is the base text, then M2, then the written file name.
        QCOMPARE(m_files->caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2") + written);
        // The next Save As starts from the filter of this file.
        m_env->prompter.queueFile(QString());
        m_files->saveFileAs();
        QCOMPARE(m_env->prompter.fileRequests().value(1).filterIndex, written.endsWith(QLatin1String(".cfg")) ? 2 : 0);
    }
    // resetForNew drops the target, which disables Save and removes the file name from the
    // caption.
    m_files->resetForNew();
    QVERIFY(!m_files->saveEnabled());
    QCOMPARE(m_files->caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
}

// With a .cfg target, Save opens the dialog on the configuration filter with the file name filled
// in. A cancel writes nothing. A .dxk target is saved over directly.
void TestFileCommands::saveOfAConfigurationAsksForTheName()
{
    const QString cfg = m_tree->filePath(QStringLiteral("drive.cfg"));
    m_env->prompter.queueFile(cfg, 2);
    m_files->saveFileAs();
    QVERIFY(m_files->saveEnabled());
    // The file is removed so that the exists check below proves the cancelled Save wrote nothing.
    m_tree->remove(QStringLiteral("drive.cfg"));

    m_env->prompter.queueFile(QString()); // cancelled
    m_files->saveFile();
    // The first request came from Save As; the second is the one Save opened for the configuration
    // target.
    QCOMPARE(m_env->prompter.fileRequests().size(), 2);
    QCOMPARE(m_env->prompter.fileRequests().at(1).filterIndex, 2);
    QCOMPARE(m_env->prompter.fileRequests().at(1).fileName, QStringLiteral("drive.cfg"));
    QVERIFY(!QFile::exists(cfg));

    // "again" with filter 2 is written as again.cfg, and the target moves to it.
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("again")), 2);
    m_files->saveFile();
    QVERIFY(m_tree->read(QStringLiteral("again.cfg")).startsWith("<?xml"));
    QCOMPARE(m_files->target(), m_tree->filePath(QStringLiteral("again.cfg")));

    // A parameter file is saved over without a dialog.
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("p.dxk")), 0);
    m_files->saveFileAs();
    m_env->store.setVal(1, Val::Value, QStringLiteral("612"));
    m_files->saveFile();
    // The count rose from three to four only through the Save As, so the Save of p.dxk opened no
    // dialog.
    QCOMPARE(m_env->prompter.fileRequests().size(), 4);
    QVERIFY(m_tree->read(QStringLiteral("p.dxk")).contains("\r\n0001,612,"));
}

void TestFileCommands::failedSaveIsReported()
{
    // The locked directory exists, so only the missing subdirectory makes the path unusable.
    m_tree->write(QStringLiteral("locked/keep.txt"), "x");
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("locked")) + QStringLiteral("/missing/p.dxk"), 0);
    m_files->saveFileAs();
    // Exactly one Error message names the file, and no target is set.
    QCOMPARE(m_env->prompter.shown().size(), 1);
    QCOMPARE(m_env->prompter.shown().at(0).icon, Prompter::Icon::Error);
    QVERIFY(m_env->prompter.texts().at(0).contains(QLatin1String("p.dxk")));
    QVERIFY(!m_files->saveEnabled());
}

void TestFileCommands::openSetsTargetAndCaption()
{
    m_env->store.setVal(1, Val::Value, QStringLiteral("450"));
    ParameterFile file(m_env->state, m_env->lang, m_env->prompter, m_env->store);
    QVERIFY(QDir().mkpath(m_tree->filePath(QStringLiteral("sub"))));
    // false writes every parameter rather than only the changed ones. The file holds 450, while
    // the store is moved to 500 before the open.
    QVERIFY(file.write(m_tree->filePath(QStringLiteral("sub/a.dxk")), false));
    m_env->store.setVal(1, Val::Value, QStringLiteral("500"));
    QSignalSpy opened(m_files.get(), &FileCommands::parametersOpened);
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("sub/a.dxk")));
    m_files->openFile();
    QCOMPARE(m_env->prompter.fileRequests().at(0).title, QStringLiteral("Open"));
    QCOMPARE(opened.size(), 1);
    // The open brings back the file's 450, which the table shows as 45.0 once padding is trimmed.
    QCOMPARE(m_env->store.val(1, Val::Value), QStringLiteral("450"));
    QCOMPARE(m_table->text(1, ParameterTableModel::SetValue).trimmed(), QStringLiteral("45.0"));
    // The opened path is split into the load directory and the file name.
    QCOMPARE(m_env->state.loadDir, m_tree->filePath(QStringLiteral("sub")));
    QCOMPARE(m_env->state.loadFileName, QStringLiteral("a.dxk"));
    QVERIFY(m_files->saveEnabled());
    // After an open, the caption also carries the file's type and form in parentheses.
    QCOMPARE(m_files->caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2a.dxk (QRT1-2004)"));
}

// A configuration file dropped onto the window is refused with M68 and sets no target. The same
// file opened through the Open dialog is accepted.
void TestFileCommands::droppedConfigurationIsRefused()
{
    ParameterFile file(m_env->state, m_env->lang, m_env->prompter, m_env->store);
    const QString cfg = m_tree->filePath(QStringLiteral("d.cfg"));
    QVERIFY(file.writeConfig(cfg));
    m_files->openDropped(cfg);
    QCOMPARE(m_env->prompter.texts(), QStringList{"M68"});
    QVERIFY(!m_files->saveEnabled());
    m_env->prompter.queueFile(cfg);
    m_files->openFile();
    QVERIFY(m_files->saveEnabled());
}

void TestFileCommands::filtersFollowTheInformationFile()
{
    QVERIFY(m_files->openFilter().contains(QLatin1String("*.cfg")));
    QVERIFY(m_files->saveFilter().contains(QLatin1String("*.cfg")));
    offerConfiguration(false);
    QVERIFY(!m_files->openFilter().contains(QLatin1String("*.cfg")));
    // Without the configuration entry, the save filter is exactly the parameter and CSV pairs,
    // separated by '|'.
    QCOMPARE(m_files->saveFilter(),
             QStringLiteral("Parameter Datas (*.dxk)|*.dxk|Parameter Table Datas (*.csv)|*.csv"));
}

// Writes eight header lines (marker, type, form, CPU, language, comment and two flag lines)
// followed by the data. Every line, including the last, ends in CR LF.
QString TestFileCommands::writeFile(const QString &name, const QStringList &data, const QString &form,
                                    const QString &cpu)
{
    const QStringList lines = QStringList{"###", "QRT1", form, cpu, "English", "No Comments.", "0", "0"} + data;
    m_tree->write(name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return m_tree->filePath(name);
}

void TestFileCommands::open(const QString &path)
{
    m_env->prompter.queueFile(path);
    m_files->openFile();
}

// Holds the comment followed by every column of every row, row by row, so that two snapshots
// compare the whole store.
QStringList TestFileCommands::storeSnapshot() const
{
    const ParameterStore &s = m_env->store;
    QStringList out{s.comment};
    for (int i = 0; i < s.count(); ++i)
        for (int c = 0; c < Val::ColumnCount; ++c)
            out << s.val(i, c);
    return out;
}

// Each row makes the open stop at a question that the test answers with Cancel: an unknown number,
// a value that is not a number, another form, or another CPU.
void TestFileCommands::cancelledOpenChangesNothing_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<QString>("badLine");
    QTest::addColumn<QString>("question"); // the start of the question answered with Cancel
    QTest::newRow("unknown number") << "-2004" << "V010" << "0ABC,1,0,0" << "M68\nM81 0ABC";
    QTest::newRow("value that is no number") << "-2004" << "V010" << "0005,1x,0,0" << "M68\n0005,1x";
    QTest::newRow("other form") << "-4015" << "V010" << QString() << "M11\n";
    QTest::newRow("other CPU version") << "-2004" << "V011" << QString() << "M15\n";
}

void TestFileCommands::cancelledOpenChangesNothing()
{
    QFETCH(QString, form);
    QFETCH(QString, cpu);
    QFETCH(QString, badLine);
    QFETCH(QString, question);
    // The user works on a saved file and has typed a value not yet written.
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("mine.dxk")), 0);
    m_files->saveFileAs();
    const QByteArray saved = m_tree->read(QStringLiteral("mine.dxk"));
    m_env->store.setVal(5, Val::Value, QStringLiteral("120"));
    m_env->store.setVal(5, Val::WriteIndex, QStringLiteral("1"));
    m_table->fillTable();
    const QStringList before = storeSnapshot();
    const QString caption = m_files->caption();

    // Good lines surround the bad one, so a cancel after 0001 has been read must still roll it
    // back.
    QStringList data{"0001,450,1,0"};
    if (!badLine.isEmpty())
        data << badLine;
    data << "0002,310,0,0";
    m_env->prompter.clear();
    // Cancel is queued before the open, so it answers the first question asked.
    m_env->prompter.queueAnswer(Prompter::Answer::Cancel);
    QSignalSpy opened(m_files.get(), &FileCommands::parametersOpened);
    open(writeFile(QStringLiteral("other.dxk"), data, form, cpu));
    QVERIFY2(m_env->prompter.texts().value(0).startsWith(question), qPrintable(m_env->prompter.texts().value(0)));
    QCOMPARE(opened.size(), 0);
    QCOMPARE(storeSnapshot(), before);
    QCOMPARE(m_files->caption(), caption);
    QCOMPARE(m_files->target(), m_tree->filePath(QStringLiteral("mine.dxk")));
    // Row 5 stays bold after the cancelled open.
    QCOMPARE(m_table->data(m_table->index(5, ParameterTableModel::SetValue), ParameterTableModel::BoldRole), true);
    // Save writes what the user had, nothing of the cancelled file.
    m_files->saveFile();
    const QByteArray after = m_tree->read(QStringLiteral("mine.dxk"));
    // 0001 keeps its default 500, not the file's 450, and 0005 keeps the user's 120. Since 120 and
    // 150 are the same length, the file size matches the first save.
    QVERIFY(after.contains("\r\n0001,500,0,0\r\n"));
    QVERIFY(after.contains("\r\n0005,120,0,0\r\n"));
    QCOMPARE(after.size(), saved.size());
}

void TestFileCommands::changedOnlyRightAfterOpen()
{
    // FE70 lies beyond the display limit: the table never shows it, and the
    // reset after an open clears every change mark.
    m_options->setSaveChangedOnly(true);
    QVERIFY(m_env->store.indexOfComNo(QStringLiteral("FE70")) > m_env->store.displayLimit);
    const QString path = writeFile(QStringLiteral("c.dxk"), {"0001,450,0,0", "FE70,999,0,0", "0005,150,0,0"});
    open(path);
    QVERIFY(m_files->saveEnabled());
    QCOMPARE(m_env->prompter.busyStarts(), 2); // the open, and the load before it in init
    QCOMPARE(m_env->prompter.busyDepth(), 0);
    m_files->saveFile();
    const QList<QByteArray> lines = m_tree->read(QStringLiteral("c.dxk")).split('\n');
    // After the eight header lines come the two changed rows and the empty piece that follows the
    // last CR LF.
    QCOMPARE(lines.mid(8), (QList<QByteArray>{"0001,450,0,0\r", "FE70,999,0,0\r", ""}));
}

// Without an extension, the dialog cannot have checked the completed name, so FileCommands asks
// with Yes/No itself. A name typed with its extension gets no second question.
void TestFileCommands::saveAsAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("existing"); // a file already there, or empty
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");       // to the question, -1 when none is expected
    QTest::addColumn<bool>("replaced");
    const int yes = int(Prompter::Answer::Yes);
    const int no = int(Prompter::Answer::No);
    QTest::newRow("extension added, Yes") << "pump.dxk" << "pump" << yes << true;
    QTest::newRow("extension added, No") << "pump.dxk" << "pump" << no << false;
    QTest::newRow("configuration, extension added, No") << "pump.cfg" << "pump" << no << false;
    // The dialog itself asked about a name typed with its extension.
    QTest::newRow("typed with the extension") << "pump.dxk" << "pump.dxk" << -1 << true;
    QTest::newRow("nothing to replace") << QString() << "pump" << -1 << true;
}

void TestFileCommands::saveAsAsksBeforeReplacing()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    // The filter follows the existing file's extension, so the completed name lands on that file.
    const int filter = existing.endsWith(QLatin1String(".cfg")) ? 2 : 0;
    const QString written = existing.isEmpty() ? QStringLiteral("pump.dxk") : existing;
    if (!existing.isEmpty())
        m_tree->write(existing, "old bytes");
    // The answer is queued only when a question is expected. Any message shown otherwise fails the
    // empty check below.
    if (answer >= 0)
        m_env->prompter.queueAnswer(Prompter::Answer(answer));
    m_env->prompter.queueFile(m_tree->filePath(typed), filter);
    m_files->saveFileAs();
    if (answer >= 0) {
        QCOMPARE(m_env->prompter.shown().size(), 1);
        QCOMPARE(m_env->prompter.shown().at(0).buttons, Prompter::Buttons::YesNo);
        // The question ends with the completed path in native separators.
        QCOMPARE(m_env->prompter.texts().at(0),
                 QStringLiteral("This file already exists. Do you want to replace it?\n")
                     + QDir::toNativeSeparators(m_tree->filePath(written)));
    } else {
        QVERIFY(m_env->prompter.shown().isEmpty());
    }
    // With No, the old bytes remain and no target is set.
    QCOMPARE(m_tree->read(written) != "old bytes", replaced);
    QCOMPARE(m_files->saveEnabled(), replaced);
}

// 0004's lower limit is minus the value of 0005. With 0005 at 20, -21 falls below -20. A file with
// two bad values gets one message that lists them in row order, not in file order.
void TestFileCommands::outOfLimitsListedAndMarked_data()
{
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QStringList>("listed"); // lines of the one message, empty when none
    // 0001: 100..4000; 0004: -(0005)..9999; 0005: 0..300.
    QTest::newRow("inside") << QStringList{"0001,4000,0,0", "0005,0,0,0"} << QStringList{};
    QTest::newRow("above") << QStringList{"0005,301,0,0"} << QStringList{"0005 F05 = 301 (0 .. 300)"};
    QTest::newRow("below a referenced limit") << QStringList{"0005,20,0,0", "0004,-21,0,0"}
                                              << QStringList{"0004 F04 = -21 (-20 .. 9999)"};
    QTest::newRow("two, one message") << QStringList{"0005,-1,0,0", "0001,99,0,0"}
                                      << QStringList{"0001 F01 = 99 (100 .. 4000)", "0005 F05 = -1 (0 .. 300)"};
}

// Values are kept exactly as read even when out of range. Each listed value gets WriteIndex 1 and
// shows bold, while the others keep WriteIndex 0.
void TestFileCommands::outOfLimitsListedAndMarked()
{
    QFETCH(QStringList, data);
    QFETCH(QStringList, listed);
    open(writeFile(QStringLiteral("l.dxk"), data));
    QVERIFY(m_files->saveEnabled());
    if (listed.isEmpty()) {
        QVERIFY(m_env->prompter.shown().isEmpty());
    } else {
        QCOMPARE(m_env->prompter.shown().size(), 1);
        // mid(1) skips the message's first line, so only the listed values are compared.
        QCOMPARE(m_env->prompter.texts().at(0).split(u'\n').mid(1), listed);
    }
    for (const QString &line : std::as_const(data)) {
        const QStringList f = line.split(u',');
        const int i = m_env->store.indexOfComNo(f.at(0));
        const bool marked = std::any_of(listed.begin(), listed.end(),
                                        [&](const QString &l) { return l.startsWith(f.at(0)); });
        QCOMPARE(m_env->store.val(i, Val::Value), f.at(1)); // kept as the file gave it
        QCOMPARE(m_env->store.val(i, Val::WriteIndex), marked ? QStringLiteral("1") : QStringLiteral("0"));
        // rowShowing maps a store index to its table row, because the table does not show every
        // store row.
        QCOMPARE(m_table->data(m_table->index(m_table->rowShowing(i), ParameterTableModel::SetValue),
                               ParameterTableModel::BoldRole),
                 marked);
    }
}

// Names whose extension is not .dxk, including .csv in either case, that hold parameter data.
void TestFileCommands::saveKeepsTheParameterFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".csv") << "pump.csv";
    QTest::newRow(".CSV") << "PUMP.CSV";
    QTest::newRow(".txt") << "pump.txt";
    QTest::newRow("no extension") << "pump";
}

// A file opened under any name is saved back in the parameter format under the same name. Its
// extension never turns the save into a CSV export.
void TestFileCommands::saveKeepsTheParameterFormat()
{
    QFETCH(QString, name);
    open(writeFile(name, {"0001,450,0,0"}));
    QCOMPARE(m_files->target(), m_tree->filePath(name));
    m_env->store.setVal(1, Val::Value, QStringLiteral("460"));
    m_files->saveFile();
    const QByteArray bytes = m_tree->read(name);
    QVERIFY2(bytes.startsWith("###\r\nQRT1\r\n"), bytes.left(30).constData());
    QVERIFY(bytes.contains("\r\n0001,460,0,0\r\n"));
    QCOMPARE(m_files->target(), m_tree->filePath(name));
}

// Two ways to make the save fail: a folder the user cannot write to, or a directory standing where
// the target file was.
void TestFileCommands::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else the target became a directory
    QTest::newRow("read-only folder") << true;
    QTest::newRow("target is a directory") << false;
}

void TestFileCommands::failedSaveKeepsTheOldFile()
{
    QFETCH(bool, readOnlyFolder);
    const QString target = m_tree->filePath(QStringLiteral("ro/p.dxk"));
    QVERIFY(QDir().mkpath(m_tree->filePath(QStringLiteral("ro"))));
    m_env->prompter.queueFile(target, 0);
    m_files->saveFileAs();
    QVERIFY(m_files->saveEnabled());
    const QString caption = m_files->caption();
    QString kept = QStringLiteral("ro/p.dxk");
    QFile::Permissions permissions = QFile::permissions(m_tree->filePath(QStringLiteral("ro")));
    if (readOnlyFolder) {
        // Only read and execute rights are kept on the folder, so no new file can be created in
        // it.
        QVERIFY(QFile::setPermissions(m_tree->filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));
        // Some users, such as root, can still write past the permission bits. The test then
        // restores the folder and is skipped.
        if (::access(QFile::encodeName(m_tree->filePath(QStringLiteral("ro"))).constData(), W_OK) == 0) {
            QFile::setPermissions(m_tree->filePath(QStringLiteral("ro")), permissions);
            QSKIP("this user writes into read-only folders");
        }
    } else {
        // The target file is replaced by a directory holding a file whose contents must survive
        // the save.
        m_tree->remove(QStringLiteral("ro/p.dxk"));
        m_tree->write(QStringLiteral("ro/p.dxk/keep.txt"), "kept");
        kept = QStringLiteral("ro/p.dxk/keep.txt");
    }
    const QByteArray old = m_tree->read(kept);
    m_env->prompter.clear();
    m_env->store.setVal(1, Val::Value, QStringLiteral("470"));
    m_files->saveFile();
    const QByteArray after = m_tree->read(kept);
    // Permissions are restored before the checks, because a failing QCOMPARE returns at once and
    // would otherwise leave the folder locked.
    QFile::setPermissions(m_tree->filePath(QStringLiteral("ro")), permissions);
    QCOMPARE(after, old);
    QCOMPARE(m_env->prompter.shown().size(), 1);
    QCOMPARE(m_env->prompter.shown().at(0).icon, Prompter::Icon::Error);
    QVERIFY(m_env->prompter.texts().at(0).startsWith(QLatin1String("The file was not saved")));
    // Hidden entries are listed as well. In the read-only folder only p.dxk remains; when p.dxk is
    // a directory, no plain file remains.
    QCOMPARE(QDir(m_tree->filePath(QStringLiteral("ro"))).entryList(QDir::Files | QDir::Hidden).size(),
             readOnlyFolder ? 1 : 0); // no temporary file left behind
    // A failed save keeps both the caption and the target.
    QCOMPARE(m_files->caption(), caption);
    QCOMPARE(m_files->target(), target);
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
