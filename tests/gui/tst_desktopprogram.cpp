// The desktop program dxk740r itself, run as a user runs it: started against
// the virtual drive (dxk740r-vdrive) in a base folder with the shipped
// settings file, driven by a script of commands, ended by Files > Exit.
#include "gui/startupguard.h"
#include "testdata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

struct Run
{
    int status = -1;
    QString err;
};

} // namespace

class TestDesktopProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sessionEndsByExit();
    void secondCopyRefused();
    void unpluggedAdapterComesBack();
    void startupExceptionShown();

private:
    void startDrive();
    QString base(const QString &rel = QString()) const { return m_dir->filePath(QStringLiteral("base/") + rel); }
    QProcessEnvironment environment(const QString &script) const;
    void start(QProcess &program, const QStringList &script) const;
    static Run finish(QProcess &program);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_drive;
    int m_portIndex = -1;
};

void TestDesktopProgram::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(base()));
    for (const char *sub : {"dat", "lng"})
        QVERIFY(QFile::link(builtDataDir() + u'/' + QLatin1String(sub), base(QLatin1String(sub))));
    // The drive behind a link, so the settings can name its port.
    const QString link = m_dir->filePath(QStringLiteral("ttyDrive"));
    startDrive();
    // The shipped settings file, and where the extra port is.
    QFile shipped(QStringLiteral(DXK_SOURCE_DIR "/data/DXK740R.ini"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QFile settings(base(QStringLiteral("DXK740R.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(shipped.readAll() + "[Comms]\nPorts=" + link.toUtf8() + '\n');
}

void TestDesktopProgram::startDrive()
{
    const QString link = m_dir->filePath(QStringLiteral("ttyDrive"));
    m_drive.start(builtDataDir() + QStringLiteral("/dxk740r-vdrive"),
                  {QStringLiteral("--base"), builtDataDir(), QStringLiteral("--type"), QStringLiteral("QRA1"),
                   QStringLiteral("--cpu"), QStringLiteral("V030"), QStringLiteral("--form"), QStringLiteral("-2004"),
                   QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--parity"), QStringLiteral("even"),
                   QStringLiteral("--link"), link, QStringLiteral("--set"), QStringLiteral("0011=6000"),
                   QStringLiteral("--silent"), QStringLiteral("0006")});
    m_portIndex = -1;
    while (m_portIndex < 0 && m_drive.waitForReadyRead(10000))
        while (m_drive.canReadLine()) {
            const QByteArray line = m_drive.readLine().trimmed();
            if (line.startsWith("index="))
                m_portIndex = line.mid(6).toInt();
        }
    QVERIFY2(m_portIndex >= 0, m_drive.readAllStandardError().constData());
}

void TestDesktopProgram::cleanup()
{
    m_drive.terminate();
    m_drive.waitForFinished(10000);
}

QProcessEnvironment TestDesktopProgram::environment(const QString &script) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DXK740R_SCRIPT"), script);
    env.insert(QStringLiteral("DXK740R_LOCK_DIR"), m_dir->path());
    return env;
}

void TestDesktopProgram::start(QProcess &program, const QStringList &script) const
{
    static int count = 0;
    const QString path = m_dir->filePath(QStringLiteral("script%1.txt").arg(++count));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script.join(u'\n').toUtf8() + '\n');
    f.close();
    program.setProcessEnvironment(environment(path));
    program.setWorkingDirectory(base());
    program.start(builtDataDir() + QStringLiteral("/dxk740r"), {});
    QVERIFY(program.waitForStarted());
}

Run TestDesktopProgram::finish(QProcess &program)
{
    Run r;
    const bool ended = program.waitForFinished(120000);
    r.err = QString::fromLocal8Bit(program.readAllStandardError());
    if (ended && program.exitStatus() == QProcess::NormalExit)
        r.status = program.exitCode();
    return r;
}

void TestDesktopProgram::sessionEndsByExit()
{
    // First start: the type window finds the drive beside it and preselects
    // it; the drive check after start-up enables the import at once.
    QProcess program;
    start(program, {"expect I_TypeForm QRA1", "expect I_CpuForm V030", "expect I_CapaForm -2004", "click ok",
                    "trigger DownLoad", "click ProgressWindow/StBtn", "close ResultWindow",
                    "trigger ParaSaveChangeName", "file saved.dxk", "trigger ToolsEnd"});
    const Run r = finish(program);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(QLatin1String("Sanitizer")) && !r.err.contains(QLatin1String("runtime error")),
             qPrintable(r.err));
    // The import read the drive's values into the file saved.
    QFile saved(base(QStringLiteral("saved.dxk")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll().replace("\r\n", "\n");
    QVERIFY(bytes.startsWith("###\nQRA1\n-2004\nV030\n"));
    QVERIFY(bytes.contains("\n0011,6000,"));
    // The choice, the line settings the drive answered at, the folders.
    QSettings ini(base(QStringLiteral("DXK740R.ini")), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Default/InvType")).toString(), QStringLiteral("QRA1"));
    QCOMPARE(ini.value(QStringLiteral("Default/InvCpu")).toString(), QStringLiteral("V030"));
    QCOMPARE(ini.value(QStringLiteral("Default/InvForm")).toString(), QStringLiteral("-2004"));
    QCOMPARE(ini.value(QStringLiteral("Comms/Commport")).toInt(), m_portIndex);
    QCOMPARE(ini.value(QStringLiteral("Comms/Baudrate")).toInt(), 4);
    QCOMPARE(ini.value(QStringLiteral("Comms/Parity")).toInt(), 1);
    QCOMPARE(ini.value(QStringLiteral("File/SavePath")).toString(), base().chopped(1));
}

void TestDesktopProgram::secondCopyRefused()
{
    QProcess first;
    const QString go = m_dir->filePath(QStringLiteral("go"));
    start(first, {"await " + go, "click ok", "trigger ToolsEnd"});
    QByteArray firstErr; // "script: started" comes once the lock is held
    QTRY_VERIFY_WITH_TIMEOUT((firstErr += first.readAllStandardError()).contains("script: started"), 30000);
    QProcess second;
    start(second, {"answer ok"});
    const Run refused = finish(second);
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QLatin1String("script: message: Already running.")), qPrintable(refused.err));
    QFile(go).open(QIODevice::WriteOnly);
    const Run r = finish(first);
    QVERIFY2(r.status == 0, qPrintable(QString::fromLocal8Bit(firstErr) + r.err));
}

void TestDesktopProgram::unpluggedAdapterComesBack()
{
    // The drive's pty and its link vanish as an unplugged adapter's device
    // and by-id name do; a new drive under the same link is the adapter
    // plugged in again. The program says so at once and imports again
    // without a restart.
    QFile settings(base(QStringLiteral("DXK740R.ini")));
    QVERIFY(settings.open(QIODevice::Append));
    settings.write("CommportName=" + m_dir->filePath(QStringLiteral("ttyDrive")).toUtf8() + "\n");
    settings.close();
    QProcess program;
    const QString replugged = m_dir->filePath(QStringLiteral("replugged"));
    // The main window is up once it can be grabbed: the watch has had its first look.
    start(program, {"expect I_TypeForm QRA1", "expect I_CpuForm V030", "expect I_CapaForm -2004", "click ok",
                    "grab MainWindow " + m_dir->filePath(QStringLiteral("main.png")), "answer ok",
                    "await " + replugged, "trigger DownLoad", "click ProgressWindow/StBtn", "close ResultWindow",
                    "trigger ParaSaveChangeName", "file again.dxk", "trigger ToolsEnd"});
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("script: grab MainWindow"), 60000);
    m_drive.terminate();
    QVERIFY(m_drive.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains(" went away."), 30000);
    startDrive();
    QFile(replugged).open(QIODevice::WriteOnly);
    const Run r = finish(program);
    err += r.err.toLocal8Bit();
    QVERIFY2(r.status == 0, err.constData());
    QVERIFY2(err.contains("script: message: " + m_dir->filePath(QStringLiteral("ttyDrive")).toUtf8() + " went away."),
             err.constData());
    QFile saved(base(QStringLiteral("again.dxk")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().replace("\r\n", "\n").contains("\n0011,6000,"));
}

void TestDesktopProgram::startupExceptionShown()
{
    QString shown;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    answer.start(20);
    const int status = StartupGuard::run([] { throw std::runtime_error("No room for the table."); });
    QCOMPARE(status, StartupGuard::Failed);
    QCOMPARE(shown, QStringLiteral("No room for the table."));
    QCOMPARE(StartupGuard::run([] {}), 0);
}

QTEST_MAIN(TestDesktopProgram)
#include "tst_desktopprogram.moc"
