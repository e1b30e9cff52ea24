// The progress and result windows over real runs against the virtual
// drive: the window repaints and the progress moves while the run is on
// the line, no second exchange can start, and the result window shows
// the report.
#include "gui/transfercommands.h"
#include "gui/resultwindow.h"
#include "gui/onscreen.h"
#include "gui/printpreviewwindow.h"
#include "gui/progresswindow.h"
#include "transferrig.h"
#include "transfer/resultreport.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QDir>
#include <QTest>
#include <QTimer>

// Runs import, comparison and selected-row import through the real windows against a virtual drive
// held by a TransferRig.
class TestTransferWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void runsThroughTheWindows_data();
    void runsThroughTheWindows();
    void selectedTransfersNeedTheTable_data();
    void selectedTransfersNeedTheTable();
    void windowsStayOnScreen_data();
    void windowsStayOnScreen();
    void resultWindowPrintsItsLines();

private:
    std::unique_ptr<TransferRig> m_rig;
    std::unique_ptr<ParameterTableModel> m_table;
};

// The table model is built on the rig's store, converter and environment, so it is released before
// the rig.
void TestTransferWindows::init()
{
    m_table.reset();
    m_rig.reset();
}

void TestTransferWindows::runsThroughTheWindows_data()
{
    QTest::addColumn<int>("command"); // 0 import, 2 comparison
    QTest::addColumn<bool>("failRow");
    QTest::addColumn<bool>("endText");   // the window waits for OK
    QTest::addColumn<bool>("resultShown");
    // A clean run ends in the progress window waiting for OK; a failed row skips that and opens
    // the result window instead.
    QTest::newRow("import") << 0 << false << true << false;
    QTest::newRow("import with a failed row") << 0 << true << false << true;
    QTest::newRow("comparison") << 2 << false << true << false;
    QTest::newRow("comparison with a failed row") << 2 << true << false << true;
}

void TestTransferWindows::runsThroughTheWindows()
{
    QFETCH(int, command);
    QFETCH(bool, failRow);
    QFETCH(bool, endText);
    QFETCH(bool, resultShown);
    m_rig = std::make_unique<TransferRig>();
    VirtualDrive::Config config = TransferRig::driveConfig();
    if (failRow)
        config.silent = QStringList{QStringLiteral("0011")};
    QString why;
    QVERIFY2(m_rig->start(false, config, &why), qPrintable(why));
    TransferRig &r = *m_rig;
    // A short time-out keeps the unanswered row from stalling the run; the changed setting is
    // applied with applyToTransaction before any exchange.
    r.comm->settings.timeoutMs = 100;
    r.comm->applyToTransaction();
    // Saved automatically, which needs one of the two result displays off.
    r.options.setSaveResult(true);
    r.options.setShowCompareResult(false);
    // A known drive value lets the import and comparison be checked.
    QVERIFY(r.drive->setValue(QStringLiteral("0006"), 600));
    m_table = std::make_unique<ParameterTableModel>(r.env.store, *r.conv, r.env.lang, r.env.prompter, r.env.state);
    m_table->resetTable();
    QVERIFY(r.comm->checkConnection());
    if (command == 2) // a table equal to the drive, but for the failed row
        r.env.store.setVal(r.indexOf("0006"), Val::Value, QStringLiteral("600"));
    TransferCommands commands(r.env.state, r.env.lang, r.env.prompter, r.env.store, *r.conv, *m_table, *r.comm,
                              r.options, r.guard);

    bool started = false;
    bool okSeen = false;
    QString resultText;
    QString resultTitle;
    QString resultNote;
    bool printEnabled = true;
    QList<int> progress;
    bool busySeen = false;
    int extraRequests = -1;
    // A zero-interval timer runs inside the event loops of the modal windows, which is where it
    // drives the run, while importTable or compareTable has not yet returned.
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *bar = qobject_cast<ProgressWindow *>(modal)) {
            // The click is posted rather than made here, so the run does not start inside this
            // timer callback.
            if (!started && bar->startButton()->isVisible()) {
                started = true;
                QTimer::singleShot(0, bar->startButton(), &QPushButton::click);
                return;
            }
            if (bar->okButton()->isVisible()) {
                okSeen = true;
                bar->okButton()->click();
                return;
            }
            // Start disabled after it was clicked means the run is in progress.
            if (started && !bar->startButton()->isEnabled()) {
                // Between two rows: the window is live and the line is taken.
                progress << bar->bar()->value();
                busySeen = busySeen || r.guard.busy();
                // Measured only once: starting an import and a comparison while the line is busy
                // must not send a single request to the drive.
                if (extraRequests < 0) {
                    const qsizetype before = r.drive->requestLog().size();
                    commands.importTable();
                    commands.compareTable();
                    extraRequests = int(r.drive->requestLog().size() - before);
                }
            }
        } else if (auto *result = qobject_cast<ResultWindow *>(modal)) {
            // The report is captured and the window rejected so the command can return.
            resultText = result->reportView()->toPlainText();
            resultTitle = result->windowTitle();
            resultNote = result->saveNote();
            printEnabled = result->printButton()->isEnabled();
            result->reject();
        }
    });
    poll.start();
    if (command == 0)
        commands.importTable();
    else
        commands.compareTable();
    poll.stop();

    QVERIFY(started);
    QCOMPARE(okSeen, endText);
    QVERIFY(busySeen);
    QCOMPARE(extraRequests, 0);
    QVERIFY(!r.guard.busy());
    // The bar showed at least one value strictly between 0 and 100 and never went backwards.
    QVERIFY(std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 100; }));
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(!resultText.isEmpty(), resultShown);
    if (resultShown) {
        QVERIFY(resultText.contains(QStringLiteral("FH: Maximum frequency")));
        QCOMPARE(resultTitle, command == 0 ? QStringLiteral("Import Result") : QStringLiteral("Comparison Result"));
        QVERIFY(!printEnabled);
        // Where the automatic save put the report.
        QVERIFY2(resultNote.startsWith(QStringLiteral("Saved in ") + QDir::toNativeSeparators(r.tmp.path())),
                 qPrintable(resultNote));
    }
    if (command == 0) // the table shows what was read
        QCOMPARE(m_table->text(m_table->rowShowing(r.indexOf("0006")), ParameterTableModel::SetValue),
                 QStringLiteral("     600"));
}

void TestTransferWindows::selectedTransfersNeedTheTable_data()
{
    QTest::addColumn<bool>("tableActive");
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("read");
    // Only an active table on a drive not specially set up reads the selected row.
    QTest::newRow("table active") << true << false << true;
    QTest::newRow("table not active") << false << false << false;
    QTest::newRow("specially set up") << true << true << false;
}

void TestTransferWindows::selectedTransfersNeedTheTable()
{
    QFETCH(bool, tableActive);
    QFETCH(bool, special);
    QFETCH(bool, read);
    m_rig = std::make_unique<TransferRig>();
    VirtualDrive::Config config = TransferRig::driveConfig();
    config.special = special;
    QString why;
    QVERIFY2(m_rig->start(false, config, &why), qPrintable(why));
    TransferRig &r = *m_rig;
    QVERIFY(r.drive->setValue(QStringLiteral("0006"), 600));
    m_table = std::make_unique<ParameterTableModel>(r.env.store, *r.conv, r.env.lang, r.env.prompter, r.env.state);
    m_table->resetTable();
    QVERIFY(r.comm->checkConnection());
    TransferCommands commands(r.env.state, r.env.lang, r.env.prompter, r.env.store, *r.conv, *m_table, *r.comm,
                              r.options, r.guard);
    r.comm->tableActive = tableActive;
    const int row = m_table->rowShowing(r.indexOf("0006"));
    // With an empty argument, importSelected is expected to act on the current row.
    m_table->currentRow = row;
    commands.importSelected({});
    // 512 is what the drive and table hold when no read took place; 600 appears only after a read.
    QCOMPARE(r.value("0006"), read ? QStringLiteral("600") : QStringLiteral("512"));
    QCOMPARE(m_table->text(row, ParameterTableModel::SetValue), read ? QStringLiteral("     600") : QStringLiteral("     512"));
    QVERIFY(!r.guard.busy());
}

void TestTransferWindows::windowsStayOnScreen_data()
{
    // Where the main window is, relative to the screen's free area.
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QSize>("size");
    QTest::newRow("tall, at the top") << QPoint(0, 0) << QSize(640, 2000);
    QTest::newRow("low on the screen") << QPoint(50, 10000) << QSize(640, 480);
    QTest::newRow("off the left") << QPoint(-3000, 40) << QSize(640, 480);
}

void TestTransferWindows::windowsStayOnScreen()
{
    QFETCH(QPoint, offset);
    QFETCH(QSize, size);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    // The data rows put the main window taller than the area, far below it or far to its left.
    main.setGeometry(QRect(area.topLeft() + offset, size));
    main.show();
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    ProgressWindow progress(*m_rig->comm, m_rig->env.lang, &main);
    progress.show();
    // Wherever the main window is, the progress window's whole frame must fit inside the free
    // area.
    QVERIFY2(area.contains(progress.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(progress.x()).arg(progress.y()).arg(progress.width()).arg(progress.height())));
    // Below the main window when there is room, else as far down as fits.
    const QRect below = keptOnScreen(QRect(QPoint(area.left() + 10, area.bottom() + 200), QSize(360, 120)), &main);
    QVERIFY(area.contains(below));
    // keptOnScreen moves the rectangle but keeps its size.
    QCOMPARE(below.size(), QSize(360, 120));
}

void TestTransferWindows::resultWindowPrintsItsLines()
{
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    TransferRig &r = *m_rig;
    // Two report lines, one with no answer, for the comparison result.
    ResultReport report(ResultReport::Compare);
    report.lines = {QStringLiteral("F03  Maximum frequency     60.0   50.0"),
                    QStringLiteral("F07  Acceleration time 1   No answer")};
    {
        // The main window's Print command disabled: nothing to print from here.
        ResultWindow w(report, r.env.state, r.env.lang, r.env.prompter, r.options, *r.comm, false);
        w.show();
        QVERIFY(!w.printButton()->isEnabled());
        // Print does nothing when disabled: no preview is created.
        w.print();
        QVERIFY(!w.preview());
    }
    ResultWindow w(report, r.env.state, r.env.lang, r.env.prompter, r.options, *r.comm, true);
    w.show();
    w.printButton()->click();
    PrintPreviewWindow *preview = w.preview();
    QVERIFY(preview && preview->isVisible());
    // Two short lines fit on one page.
    QCOMPARE(preview->pageCount(), 1);
    if (!hasPdfText())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps installs it");
    const QString pdf = r.tmp.filePath(QStringLiteral("result.pdf"));
    r.env.prompter.queueFile(pdf);
    preview->findChild<QPushButton *>(QStringLiteral("Pdf"))->click();
    // pdftotext keeps the order of the text, not always its spaces.
    const auto compact = [](QString t) { return t.remove(u' '); };
    const QString text = compact(pdfText(pdf));
    // The title line, with spaces removed like the rest of the text.
    QVERIFY2(text.contains(QStringLiteral("DXK740RComparisonResult")), qPrintable(text));
    // Each report line is compacted the same way before the search.
    for (const QString &line : report.lines)
        QVERIFY2(text.contains(compact(line)), qPrintable(line));
}

QTEST_MAIN(TestTransferWindows)
#include "tst_transferwindows.moc"
