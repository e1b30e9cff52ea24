#include "model/environmentoptions.h"
#include "table/parametertablemodel.h"
#include "model/valueconversion.h"
#include "files/filecommands.h"
#include "loadenv.h"
#include "testdata.h"

#include <QSignalSpy>
#include <QTest>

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

private:
    void offerConfiguration(bool on);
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
    offerConfiguration(true);
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_conv = std::make_unique<ValueConversion>(m_env->store);
    m_table = std::make_unique<ParameterTableModel>(m_env->store, *m_conv, m_env->lang, m_env->prompter, m_env->state);
    m_table->resetTable();
    m_options = std::make_unique<EnvironmentOptions>();
    m_files = std::make_unique<FileCommands>(m_env->state, m_env->lang, m_env->prompter, m_env->store, *m_table,
                                             *m_options);
    m_env->state.loadDir = m_tree->path();
}

void TestFileCommands::offerConfiguration(bool on)
{
    m_tree->write(QStringLiteral("dat/QRT1(V010)/Info.ini"),
                  QByteArray("[Info]\nType=QRT1\nCpu=V010\n[Setup]\nDisp=0*\nMLD_ID=MVN-T1\nMLD_flt=") + (on ? "1" : "0")
                      + "\n");
}

void TestFileCommands::saveWithoutTarget()
{
    QVERIFY(!m_files->saveEnabled());
    m_files->saveFile();
    QCOMPARE(m_env->prompter.texts(), QStringList{"M16"});
    QVERIFY(QDir(m_tree->path()).entryList({"*.dxk", "*.cfg"}, QDir::Files).isEmpty());
}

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
    m_env->prompter.queueFile(m_tree->filePath(typed), filter);
    m_files->saveFileAs();
    const Prompter::FileRequest &asked = m_env->prompter.fileRequests().value(0);
    QCOMPARE(asked.title, QStringLiteral("Save As"));
    QCOMPARE(asked.directory, m_tree->path());
    QCOMPARE(asked.filterIndex, 0);
    QVERIFY2(m_tree->read(written).startsWith(starts), qPrintable(m_tree->read(written).left(40)));
    QCOMPARE(m_files->saveEnabled(), target);
    QCOMPARE(captions.size(), target ? 1 : 0);
    if (target) {
        QCOMPARE(m_files->target(), m_tree->filePath(written));
        QCOMPARE(m_files->caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2") + written);
        // The next Save As starts from the filter of this file.
        m_env->prompter.queueFile(QString());
        m_files->saveFileAs();
        QCOMPARE(m_env->prompter.fileRequests().value(1).filterIndex, written.endsWith(QLatin1String(".cfg")) ? 2 : 0);
    }
    m_files->resetForNew();
    QVERIFY(!m_files->saveEnabled());
    QCOMPARE(m_files->caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010)"));
}

void TestFileCommands::saveOfAConfigurationAsksForTheName()
{
    const QString cfg = m_tree->filePath(QStringLiteral("drive.cfg"));
    m_env->prompter.queueFile(cfg, 2);
    m_files->saveFileAs();
    QVERIFY(m_files->saveEnabled());
    m_tree->remove(QStringLiteral("drive.cfg"));

    m_env->prompter.queueFile(QString()); // cancelled
    m_files->saveFile();
    QCOMPARE(m_env->prompter.fileRequests().size(), 2);
    QCOMPARE(m_env->prompter.fileRequests().at(1).filterIndex, 2);
    QCOMPARE(m_env->prompter.fileRequests().at(1).fileName, QStringLiteral("drive.cfg"));
    QVERIFY(!QFile::exists(cfg));

    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("again")), 2);
    m_files->saveFile();
    QVERIFY(m_tree->read(QStringLiteral("again.cfg")).startsWith("<?xml"));
    QCOMPARE(m_files->target(), m_tree->filePath(QStringLiteral("again.cfg")));

    // A parameter file is saved over without a dialog.
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("p.dxk")), 0);
    m_files->saveFileAs();
    m_env->store.setVal(1, Val::Value, QStringLiteral("612"));
    m_files->saveFile();
    QCOMPARE(m_env->prompter.fileRequests().size(), 4);
    QVERIFY(m_tree->read(QStringLiteral("p.dxk")).contains("\r\n0001,612,"));
}

void TestFileCommands::failedSaveIsReported()
{
    m_tree->write(QStringLiteral("locked/keep.txt"), "x");
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("locked")) + QStringLiteral("/missing/p.dxk"), 0);
    m_files->saveFileAs();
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
    QVERIFY(file.write(m_tree->filePath(QStringLiteral("sub/a.dxk")), false));
    m_env->store.setVal(1, Val::Value, QStringLiteral("500"));
    QSignalSpy opened(m_files.get(), &FileCommands::parametersOpened);
    m_env->prompter.queueFile(m_tree->filePath(QStringLiteral("sub/a.dxk")));
    m_files->openFile();
    QCOMPARE(m_env->prompter.fileRequests().at(0).title, QStringLiteral("Open"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(m_env->store.val(1, Val::Value), QStringLiteral("450"));
    QCOMPARE(m_table->text(1, ParameterTableModel::SetValue).trimmed(), QStringLiteral("45.0"));
    QCOMPARE(m_env->state.loadDir, m_tree->filePath(QStringLiteral("sub")));
    QCOMPARE(m_env->state.loadFileName, QStringLiteral("a.dxk"));
    QVERIFY(m_files->saveEnabled());
    QCOMPARE(m_files->caption(), QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2a.dxk (QRT1-2004)"));
}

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
    QCOMPARE(m_files->saveFilter(),
             QStringLiteral("Parameter Datas (*.dxk)|*.dxk|Parameter Table Datas (*.csv)|*.csv"));
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
