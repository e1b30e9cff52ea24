// The Line Diagnostics window over a line to the virtual drive: its
// counters follow the transaction, and the traffic it records is shown and
// written to the file the user picks, until told to stop.
#include "comm/commsetup.h"
#include "comm/tracinglink.h"
#include "comm/trafficlog.h"
#include "gui/linediagnosticswindow.h"
#include "transferrig.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The test object, and so every member, lives across all cases, while init rebuilds the drive,
// line and window each time. m_link wraps m_tty and m_traffic, and m_comm works over m_link, so
// cleanup resets them in reverse.
class TestLineDiagnosticsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void countersAndTraffic();
    void fileOfTheTraffic();

private:
    QString counter(const char *name) const;
    QStringList fileLines(const QString &path) const;
    void click(const char *name);

    QTemporaryDir m_tmp;
    std::unique_ptr<VirtualDrive> m_drive;
    std::unique_ptr<LoadEnv> m_env;
    TtySerialLink m_tty;
    // Not rebuilt per case, so cleanup drops its file, stops recording and empties it.
    TrafficLog m_traffic;
    std::unique_ptr<TracingLink> m_link;
    SteadyClock m_clock;
    std::unique_ptr<CommSetup> m_comm;
    std::unique_ptr<LineDiagnosticsWindow> m_win;
    // Index of FB07 in the store, set in init. It stays -1 before init runs.
    int m_fb07 = -1;
};

void TestLineDiagnosticsWindow::init()
{
    VirtualDrive::Config c = TransferRig::driveConfig();
    // The drive speaks the Morvane protocol whatever driveConfig set. The TX and RX byte strings
    // compared below are frames of this exchange.
    c.protocol = VirtualDrive::Protocol::Morvane;
    m_drive = std::make_unique<VirtualDrive>(c);
    QVERIFY(m_drive->start());
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(builtDataDir(), QStringLiteral("English"), c.type, c.cpu, c.form);
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    // The settings file sits in the temporary folder, so no settings outside it are read or
    // written.
    m_env->state.settings.load(m_tmp.filePath(QStringLiteral("DXK740R.ini")));
    m_link = std::make_unique<TracingLink>(m_tty, m_traffic);
    m_comm = std::make_unique<CommSetup>(m_env->state, m_env->lang, m_env->prompter, m_env->store, *m_link, m_clock);
    // The port list is fixed to the drive's slave path before detection. The port counter is later
    // compared with that path.
    m_comm->setFixedPorts({m_drive->slavePath()});
    m_comm->detectPorts();
    // Baud and parity are list indices, not rates. The 100 ms timeout keeps the dropped reply
    // short, and applyToTransaction must run before the port opens.
    m_comm->settings.baudIndex = 4;
    m_comm->settings.parityIndex = 1;
    m_comm->settings.timeoutMs = 100;
    m_comm->applyToTransaction();
    // 0 means the port opened.
    QCOMPARE(m_comm->openPort(), 0);
    m_fb07 = m_env->store.indexOfComNo(QStringLiteral("FB07"));
    // The window is built last, over an open port and the shared traffic log.
    m_win = std::make_unique<LineDiagnosticsWindow>(*m_comm, m_traffic, m_env->lang, m_env->prompter);
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

void TestLineDiagnosticsWindow::cleanup()
{
    m_win.reset();
    m_comm.reset();
    m_link.reset();
    m_traffic.setFile(QString());
    m_traffic.setEnabled(false);
    m_traffic.clear();
}

QString TestLineDiagnosticsWindow::counter(const char *name) const
{
    const auto *label = m_win->findChild<QLabel *>(QLatin1String(name));
    // A missing label reads as "missing", so a wrong object name fails as a mismatch rather than a
    // crash.
    return label ? label->text() : QStringLiteral("missing");
}

QStringList TestLineDiagnosticsWindow::fileLines(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QStringList lines;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
        lines << l.section(u' ', 1); // without the time stamp
    return lines;
}

void TestLineDiagnosticsWindow::click(const char *name)
{
    auto *b = m_win->findChild<QPushButton *>(QLatin1String(name));
    // A missing or disabled button fails the case. QVERIFY2 leaves only this helper, so the
    // calling case goes on.
    QVERIFY2(b && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestLineDiagnosticsWindow::countersAndTraffic()
{
    auto *record = m_win->findChild<QCheckBox *>(QStringLiteral("record"));
    auto *traffic = m_win->findChild<QPlainTextEdit *>(QStringLiteral("traffic"));
    QVERIFY(!record->isChecked()); // recording is asked for, never on by itself
    // A read before recording is on counts as an exchange but adds no traffic text.
    QVERIFY(m_comm->transaction().read(m_fb07).ok());
    m_win->refresh();
    QCOMPARE(counter("Exchanges"), QStringLiteral("1"));
    QVERIFY(traffic->toPlainText().isEmpty());
    QCOMPARE(counter("port"), m_drive->slavePath());

    record->click();
    // With recording on: one stray byte comes before a reply that still succeeds, then a reply is
    // dropped and the read fails. That makes three exchanges in all.
    m_drive->noiseBeforeReplies(1);
    QVERIFY(m_comm->transaction().read(m_fb07).ok());
    m_drive->dropReplies(1);
    QVERIFY(!m_comm->transaction().read(m_fb07).ok());
    // The timer takes the news; nothing needs to ask.
    QTRY_COMPARE(counter("Timeouts"), QStringLiteral("1"));
    QCOMPARE(counter("Exchanges"), QStringLiteral("3"));
    QCOMPARE(counter("Stray"), QStringLiteral("1"));
    QCOMPARE(counter("Checksum"), QStringLiteral("0"));
    QTRY_VERIFY(traffic->toPlainText().contains(QStringLiteral(" RX 00 2F 52 FB 07 00 15 98")));
    // Both recorded reads sent the same request, so it appears twice, including the request whose
    // reply was dropped.
    QCOMPARE(traffic->toPlainText().count(QStringLiteral(" TX 2F 52 FB 07 83")), 2);

    click("clear");
    QVERIFY(traffic->toPlainText().isEmpty());
    // Closed, the line's last counts stay to be read; the next open starts them again.
    m_comm->link().close();
    m_win->refresh();
    QCOMPARE(counter("Exchanges"), QStringLiteral("3"));
    QCOMPARE(counter("port"), QStringLiteral("(not open)"));
    // After Clear, the close of the line is the only text left; section drops the time stamp.
    QCOMPARE(traffic->toPlainText().section(u' ', 1), QStringLiteral("-- close"));
    QCOMPARE(m_comm->openPort(), 0);
    m_win->refresh();
    // Reopening starts the counts again at 0.
    QCOMPARE(counter("Exchanges"), QStringLiteral("0"));
    QCOMPARE(counter("port"), m_drive->slavePath());
}

void TestLineDiagnosticsWindow::fileOfTheTraffic()
{
    const QString path = m_tmp.filePath(QStringLiteral("traffic.log"));
    // The queued path answers the file dialog that writeFile opens.
    m_env->prompter.queueFile(path);
    click("writeFile");
    QCOMPARE(m_env->prompter.fileRequests().size(), 1);
    // Choosing a file also turns recording on.
    QVERIFY(m_win->findChild<QCheckBox *>(QStringLiteral("record"))->isChecked());
    QVERIFY(m_win->findChild<QLabel *>(QStringLiteral("fileState"))->text().contains(path));
    QVERIFY(m_comm->transaction().read(m_fb07).ok());
    // Only frames after the file was chosen are written: one request line and one reply line.
    QCOMPARE(fileLines(path), (QStringList{"TX 2F 52 FB 07 83", "RX 2F 52 FB 07 00 15 98"}));
    click("writeFile"); // stops writing
    QVERIFY(m_comm->transaction().read(m_fb07).ok());
    // Once writing has stopped, the further read adds no lines.
    QCOMPARE(fileLines(path).size(), 2);

    // A file that cannot be written is said so, and nothing is written.
    m_env->prompter.queueFile(m_tmp.filePath(QStringLiteral("missing/traffic.log")));
    // The folder missing does not exist, so the file cannot be opened.
    click("writeFile");
    QCOMPARE(m_env->prompter.shown().size(), 1);
    QVERIFY(m_env->prompter.shown().first().text.contains(QStringLiteral("missing/traffic.log")));
    // One message names the path, and the log keeps no file name.
    QVERIFY(m_traffic.fileName().isEmpty());
}

QTEST_MAIN(TestLineDiagnosticsWindow)
#include "tst_linediagnosticswindow.moc"
