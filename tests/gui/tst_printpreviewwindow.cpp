/*
 * Drives the print preview window offscreen, either on an edit fixture's parameter table or on a
 * one-page WatchedReport. The zoom test sends typed text through applyZoom and checks the zoom in
 * use, the text left in the box, the prompter's message and whether the window may close. The PDF
 * test queues a file path in the fixture's prompter, clicks the Pdf button and reads the file back
 * with pdfText. The print test replaces choosePrinter with lambdas and uses WatchedReport's
 * callback to look at the window while a real print is under way.
 */
#include "editfixture.h"
#include "gui/printpreviewwindow.h"
#include "print/pagesetup.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// One page that calls back while it is laid out.
class WatchedReport : public PagedReport
{
public:
    // Called at the start of every print call, including the preview's own page drawing, so it
    // must be set before the window first lays out the report.
    std::function<void()> onPrint;
    QString title() const override { return QStringLiteral("Watched"); }
    QPageLayout pageLayout() const override { return PageSetup().pageLayout(); }
    bool print(QPagedPaintDevice &device) const override
    {
        // Runs before any painting, so the callback sees the window as it is during the print.
        onPrint();
        QPainter p;
        if (!p.begin(&device))
            return false;
        p.drawText(QPointF(200, 200), QStringLiteral("watched page"));
        // A failed begin returns false without drawing; otherwise the result is whether the
        // painter finished cleanly.
        return p.end();
    }
};

} // namespace

// "Preview and Print" on the table of a small parameter set, offscreen.
class TestPrintPreviewWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void zoom_data();
    void zoom();
    void pdfHoldsTheTableRows();
    void printShowsPrintingMeanwhile();
};

void TestPrintPreviewWindow::zoom_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("zoom");      // in use afterwards
    QTest::addColumn<QString>("shown"); // in the box afterwards
    QTest::addColumn<QString>("message");
    QTest::newRow("a choice") << "150" << 150 << "150" << "";
    QTest::newRow("typed within range") << "333" << 333 << "333" << "";
    // Out-of-range input is clamped to the nearest bound: 1 becomes 2 and 1200 becomes 999. The
    // box then shows the clamped value, applyZoom returns false and the prompter holds a message.
    QTest::newRow("below 2") << "1" << 2 << "2" << "M42";
    QTest::newRow("above 999") << "1200" << 999 << "999" << "M42";
    // Unreadable text leaves the zoom at 100, the value before any change, and the box keeps what
    // was typed.
    QTest::newRow("no number keeps the last zoom") << "abc" << 100 << "abc" << "M68";
}

void TestPrintPreviewWindow::zoom()
{
    QFETCH(QString, typed);
    QFETCH(int, zoom);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    EditFixture f;
    f.state.settings.load(f.tree.filePath(QStringLiteral("settings.ini")));
    std::unique_ptr<PrintPreviewWindow> w(
        PrintPreviewWindow::forParameters(f.state, f.lang, f.prompter, f.store, *f.conv, *f.model));
    w->showReport();
    // At least one page must be laid out for a zoom change to apply.
    QVERIFY(w->pageCount() >= 1);
    auto *box = w->findChild<QComboBox *>(QStringLiteral("Zoom"));
    QVERIFY(box);
    box->setCurrentText(typed);
    // applyZoom returns true exactly when no message is expected.
    QCOMPARE(w->applyZoom(typed), message.isEmpty());
    QCOMPARE(w->zoom(), zoom);
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(f.prompter.shown().isEmpty(), message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(f.prompter.shown().last().text, message);
    // An unreadable zoom keeps the window open.
    QCOMPARE(w->close(), message != QLatin1String("M68"));
}

void TestPrintPreviewWindow::pdfHoldsTheTableRows()
{
    if (!hasPdfText())
        QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps installs it");
    EditFixture f;
    f.state.settings.load(f.tree.filePath(QStringLiteral("settings.ini")));
    f.model->toggleQuick(); // the table shows 0001 and 0002 only
    std::unique_ptr<PrintPreviewWindow> w(
        PrintPreviewWindow::forParameters(f.state, f.lang, f.prompter, f.store, *f.conv, *f.model));
    w->showReport();
    const QString pdf = f.tree.filePath(QStringLiteral("p.pdf"));
    // The queued path is what the Pdf button's file request receives, so no dialog is needed.
    f.prompter.queueFile(pdf);
    w->findChild<QPushButton *>(QStringLiteral("Pdf"))->click();
    QString text = pdfText(pdf);
    // Spaces are dropped because the extracted text does not keep them reliably.
    text.remove(u' ');
    QVERIFY2(text.contains(QLatin1String("QRA1-2004")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("f010001")));
    QVERIFY(text.contains(QLatin1String("f020002")));
    // Rows outside the quick table must not reach the PDF.
    QVERIFY(!text.contains(QLatin1String("f000000")));
    QVERIFY(!text.contains(QLatin1String("f030003")));
}

void TestPrintPreviewWindow::printShowsPrintingMeanwhile()
{
    EditFixture f;
    f.state.saveDir = f.tree.path();
    f.state.printToPdf = true; // as Printer Setup leaves it with no printer installed
    int printed = 0;
    bool labelShown = false;
    bool printEnabled = true;
    // Set only after construction, below; the report callback dereferences it only while a print
    // runs, by which time it is set.
    PrintPreviewWindow *window = nullptr;
    PrintPreviewWindow w(f.state, f.lang, f.prompter, [&]() -> std::unique_ptr<PagedReport> {
        auto report = std::make_unique<WatchedReport>();
        report->onPrint = [&] {
            if (!window->printing())
                return; // the preview drawing its pages
            ++printed;
            labelShown = window->findChild<QLabel *>(QStringLiteral("Printing"))->isVisible();
            printEnabled = window->findChild<QPushButton *>(QStringLiteral("Print"))->isEnabled();
        };
        return report;
    });
    window = &w;
    w.showReport();
    auto *printButton = w.findChild<QPushButton *>(QStringLiteral("Print"));
    auto *label = w.findChild<QLabel *>(QStringLiteral("Printing"));
    QCOMPARE(label->text(), QStringLiteral("Printing..."));
    QVERIFY(!label->isVisible());

    QString offered;
    w.choosePrinter = [&](QPrinter &printer) {
        // Records the default file name only when the printer was put in PDF mode; returning false
        // cancels the print.
        offered = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
        return false;
    };
    printButton->click();
    QCOMPARE(printed, 0); // cancelled
    // The default name is the report title plus ".pdf" in saveDir: "Watched" gives Watched.pdf in
    // the tree.
    QCOMPARE(offered, f.tree.filePath(QStringLiteral("Watched.pdf")));

    w.choosePrinter = [](QPrinter &) { return true; };
    printButton->click();
    QCOMPARE(printed, 1);
    // During the print the label was visible and Print disabled; afterwards both are back to
    // normal.
    QVERIFY(labelShown);
    QVERIFY(!printEnabled);
    QVERIFY(!label->isVisible());
    QVERIFY(printButton->isEnabled());
    QVERIFY(QFile::exists(f.tree.filePath(QStringLiteral("Watched.pdf"))));
    // The content check needs pdftotext; the file's existence is checked either way.
    if (hasPdfText())
        QVERIFY(pdfText(f.tree.filePath(QStringLiteral("Watched.pdf"))).contains(QStringLiteral("watched page")));
}

QTEST_MAIN(TestPrintPreviewWindow)
#include "tst_printpreviewwindow.moc"
