// The parameter report printed through CUPS to its PDF printer (cups-pdf)
// on a CUPS daemon of the test's own: configuration, spool, logs and socket
// in a temporary folder, the machine's own printing untouched. It needs
// cupsd, lpadmin and cups-pdf (Debian: cups, printer-driver-cups-pdf) and
// root: cupsd runs the cups-pdf backend, installed for root only, only when
// it runs as root itself. Without them it says why and skips.
#include "editfixture.h"
#include "gui/printpreviewwindow.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// Fallback folders for tools such as cupsd and lpadmin, which live in sbin and may be absent from
// PATH.
const QStringList kSbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
// Both paths are only checked for existence in startCups; kPpd is also handed to lpadmin as the
// queue's driver.
const QString kBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

// Searches PATH first, then kSbin. An empty result means the tool is missing, and startCups turns
// that into a skip reason.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, kSbin) : found;
}

// Where cups-pdf puts a job of this user: "Out" of its configuration.
QString cupsPdfOutput()
{
    // This default stands when the configuration cannot be read or has no Out line; when there are
    // several Out lines, the last one wins.
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray &line : conf.readAll().split('\n'))
            if (line.startsWith("Out "))
                out = QString::fromUtf8(line.mid(4).trimmed());
    // ${HOME} is the effective user's home from the password database, which startCups has already
    // required to be root. QDir::homePath is used only when that lookup fails.
    const passwd *user = getpwuid(geteuid());
    return out.replace(QStringLiteral("${HOME}"), user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath());
}

} // namespace

// One private cupsd serves all tests of the case: it is started in initTestCase and stopped in
// cleanupTestCase. m_output and m_outputMade carry information from start-up to the test and to
// cleanup.
class TestCupsPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void parameterReportOnThePdfPrinter();

private:
    QString startCups();
    QString errorLog() const;

    // Holds the whole daemon tree: both configuration files, spool, cache, state, logs and the
    // socket.
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    // The process id keeps the name unique per run, for example dxk-test-4242.
    QString m_queue = QStringLiteral("dxk-test-%1").arg(QCoreApplication::applicationPid());
    QString m_output;
    // True only when the output folder did not exist before the queue was added, so cleanup may
    // remove it.
    bool m_outputMade = false;
};

void TestCupsPrint::initTestCase()
{
    // An empty reason means the daemon and queue are ready. QSKIP in initTestCase skips every test
    // of the case.
    const QString why = startCups();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no printing through CUPS here: ") + why));
}

QString TestCupsPrint::startCups()
{
    const QString cupsd = tool(QStringLiteral("cupsd"));
    const QString lpadmin = tool(QStringLiteral("lpadmin"));
    // Each unmet requirement returns a reason instead of failing, so a machine without CUPS skips
    // the test.
    if (cupsd.isEmpty() || lpadmin.isEmpty() || !QFile::exists(kBackend) || !QFile::exists(kPpd))
        return QStringLiteral("cupsd, lpadmin or cups-pdf is missing (Debian: cups, printer-driver-cups-pdf)");
    // cups-pdf's filters need the text kept through PostScript, which the
    // pdftocairo renderer does.
    if (tool(QStringLiteral("pdftocairo")).isEmpty() || !hasPdfText())
        return QStringLiteral("pdftocairo and pdftotext (poppler-utils) are missing");
    if (geteuid() != 0)
        return QStringLiteral("cupsd runs the cups-pdf backend only as root, and this test does not run as root");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");

    // The daemon's filters run as the user lp: the folders must let it in.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
    const QDir d(m_dir.path());
    // These are the folders the two configuration files name. mkpath results are not checked; a
    // failure shows up later as cupsd not starting or as its error log.
    for (const char *sub : {"root", "spool", "spool/tmp", "cache", "state", "log"})
        d.mkpath(QLatin1String(sub));
    // cupsd listens on this Unix socket instead of a network port. lpadmin and, later, CUPS_SERVER
    // point at it.
    const QString socket = d.filePath(QStringLiteral("cups.sock"));
    // Returns true only when the file opens and every UTF-8 byte of the text is written.
    const auto write = [&d](const QString &name, const QString &text) {
        QFile f(d.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    };
    // %1 is the temporary folder wherever it appears, e.g. ServerRoot /tmp/x/root, so no path
    // touches the machine's own CUPS.
    const QString files = QStringLiteral("ServerRoot %1/root\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\nStateDir %1/state\nAccessLog %1/log/access_log\n"
                                         "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\nPrintcap %1/printcap\n"
                                         "SystemGroup root\n")
                              .arg(d.path());
    // Listening only on the socket, with no web interface, browsing or authentication, and with
    // every client allowed.
    const QString conf = QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                        "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                        "  </Limit>\n</Policy>\n")
                             .arg(socket);
    // Both files must exist before the start, because cupsd reads them through -c and -s.
    if (!write(QStringLiteral("cups-files.conf"), files) || !write(QStringLiteral("root/cupsd.conf"), conf))
        return QStringLiteral("the configuration could not be written");

    // Merging the channels lets readAll show all of cupsd's output if it ends early.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as this QProcess's child, so cleanupTestCase can stop it.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("root/cupsd.conf")),
                          QStringLiteral("-s"), d.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
    // The queue is added as soon as the daemon listens.
    QString lpadminSays;
    // Up to 50 attempts 200 ms apart gives roughly ten seconds for the socket to appear and
    // lpadmin to succeed.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(200);
        if (m_cupsd.state() != QProcess::Running)
            return QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(m_cupsd.readAll()) + errorLog();
        // No socket file yet means cupsd is not listening, so lpadmin would have nothing to talk
        // to.
        if (!QFile::exists(socket))
            continue;
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        // -E enables the queue and lets it accept jobs; -v sets the cups-pdf backend as the
        // device.
        add.start(lpadmin, {QStringLiteral("-h"), socket, QStringLiteral("-p"), m_queue, QStringLiteral("-E"),
                            QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), kPpd,
                            QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")});
        add.waitForFinished(20000);
        // Kept so that the final failure message shows the last attempt's output.
        lpadminSays = QString::fromLocal8Bit(add.readAll());
        if (add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0) {
            // From here on, CUPS calls in this process, including QPrinterInfo's, go to the
            // private daemon.
            qputenv("CUPS_SERVER", socket.toLocal8Bit());
            m_output = cupsPdfOutput();
            m_outputMade = !QFileInfo::exists(m_output);
            return QString();
        }
    }
    // Reached only after all 50 attempts without a successful lpadmin.
    return QStringLiteral("the PDF printer could not be added: ") + lpadminSays + errorLog();
}

// The last 2000 bytes of the daemon's error log, led by a newline so it can be appended to a
// message. It is empty when the log cannot be opened.
QString TestCupsPrint::errorLog() const
{
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return u'\n' + QString::fromLocal8Bit(log.readAll().right(2000));
}

void TestCupsPrint::cleanupTestCase()
{
    // Stops cupsd with SIGTERM, falls back to SIGKILL after 10 s, then waits again so the process
    // is reaped.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
    if (m_outputMade)
        QDir().rmdir(m_output); // only when this test made it and left it empty
}

void TestCupsPrint::parameterReportOnThePdfPrinter()
{
    // On failure, the message lists the queue names that are visible.
    QVERIFY2(QPrinterInfo::availablePrinterNames().contains(m_queue),
             qPrintable(QPrinterInfo::availablePrinterNames().join(u',')));
    EditFixture f;
    f.state.settings.load(f.tree.filePath(QStringLiteral("settings.ini")));
    std::unique_ptr<PrintPreviewWindow> w(
        PrintPreviewWindow::forParameters(f.state, f.lang, f.prompter, f.store, *f.conv, *f.model));
    w->showReport();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(m_queue);
    QCOMPARE(printer.printerName(), m_queue);
    // NativeFormat shows the job goes to the print system rather than to a PDF file written by Qt
    // itself.
    QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
    // Carries the process id, so the glob below matches only this run's file.
    const QString doc = QStringLiteral("dxkcups%1").arg(QCoreApplication::applicationPid());
    printer.setDocName(doc);
    QVERIFY(w->printTo(printer));

    // cups-pdf names the file after the document, with the job's number,
    // and writes it in place: it is done when its size stops growing.
    QString pdf;
    // Starting at -1, the first sighting never counts as finished; the file needs the same nonzero
    // size on two looks 500 ms apart, within 120 looks (about a minute).
    qint64 size = -1;
    for (int waited = 0; waited < 120; ++waited) {
        QTest::qWait(500);
        const QStringList found = QDir(m_output).entryList({doc + QStringLiteral("*.pdf")}, QDir::Files);
        if (found.isEmpty())
            continue;
        pdf = QDir(m_output).filePath(found.first());
        const qint64 now = QFileInfo(pdf).size();
        if (now > 0 && now == size)
            break;
        size = now;
    }
    // An empty path means no matching file appeared within the wait.
    QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no PDF in ") + m_output + errorLog()));
    QString text = pdfText(pdf);
    // Removed before the checks, so a failure does not leave it in the user's PDF folder.
    QFile::remove(pdf);
    // Spaces are dropped, so values the text extraction splits with spaces still match.
    text.remove(u' ');
    QVERIFY2(text.contains(QLatin1String("QRA1-2004")), qPrintable(text));
    for (const char *row : {"f000000", "f010001", "f020002", "f060006"})
        QVERIFY2(text.contains(QLatin1String(row)), row);
}

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
