/*
 * Shows a PagedReport in a QPrintPreviewWidget and prints it or writes it to PDF. showReport asks
 * the source for a fresh report, gives its page layout to the preview printer and lays the preview
 * out again. The widget then draws the report through paintRequested, and previewChanged refreshes
 * the page count. Page buttons and the zoom box pass through showPage and applyZoom, which clamp
 * or check their input. Printing uses a separate QPrinter set up by PrinterSetup. m_zoomValid and
 * m_printing are shared with closeEvent, which refuses to close while either one blocks it.
 */
#include "gui/printpreviewwindow.h"

#include "base/appstate.h"
#include "base/entrycheck.h"
#include "base/language.h"
#include "base/prompter.h"
#include "gui/printersetup.h"
#include "print/parameterreport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PrintPreviewWindow::PrintPreviewWindow(AppState &state, const Language &language, Prompter &prompter, ReportSource source,
                                       QWidget *parent)
    : QDialog(parent), m_state(state), m_lang(language), m_prompter(prompter), m_source(std::move(source)),
      m_view(new QPrintPreviewWidget(&m_printer, this)), m_back(new QToolButton(this)),
      m_forward(new QToolButton(this)), m_pageNo(new QLabel(this)), m_pages(new QLabel(this)),
      m_zoom(new QComboBox(this)), m_printingLabel(new QLabel(this)), m_print(new QPushButton(this)),
      m_pdf(new QPushButton(this)), m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("PrintWindow"));
    // Looks the key up in the language's "Print" section, with the English text as the default.
    const auto text = [this](const char *key, const char *def) {
        return m_lang.text(QStringLiteral("Print"), QLatin1String(key), QLatin1String(def));
    };
    setWindowTitle(text("Form", "Preview and Print"));
    m_back->setText(QStringLiteral("<"));
    m_forward->setText(QStringLiteral(">"));
    m_back->setObjectName(QStringLiteral("PageBack"));
    m_forward->setObjectName(QStringLiteral("PageForward"));
    m_zoom->setObjectName(QStringLiteral("Zoom"));
    m_zoom->setEditable(true);
    // Preset percentages only: the box is editable, so any typed value reaches applyZoom.
    for (int z : {25, 50, 75, 100, 150, 200})
        m_zoom->addItem(QString::number(z));
    m_zoom->setCurrentText(QStringLiteral("100"));
    m_printingLabel->setText(text("Label2", "Printing..."));
    m_printingLabel->setObjectName(QStringLiteral("Printing"));
    m_printingLabel->hide();
    m_print->setText(text("Button1", "Print"));
    m_print->setObjectName(QStringLiteral("Print"));
    m_pdf->setText(QStringLiteral("PDF..."));
    m_pdf->setObjectName(QStringLiteral("Pdf"));
    m_cancel->setText(text("Button2", "Cancel"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_pageNo);
    bar->addWidget(m_forward);
    bar->addWidget(m_pages);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(text("Label1", "Scale"), this));
    bar->addWidget(m_zoom);
    bar->addStretch();
    bar->addWidget(m_printingLabel);
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);
    bar->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    resize(800, 900);

    // Fires on updatePreview. Before the first showReport, m_report is null and the preview stays
    // blank.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_report)
            m_report->print(*printer);
    });
    // The page count may have shrunk after a new layout, so the current page is clamped again
    // here.
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] {
        m_pages->setText(QStringLiteral("/ %1 %2").arg(pageCount()).arg(
            m_lang.text(QStringLiteral("Print"), QStringLiteral("Label3"), QStringLiteral("page"))));
        showPage(m_view->currentPage());
    });
    connect(m_back, &QToolButton::clicked, this, [this] { showPage(m_view->currentPage() - 1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { showPage(m_view->currentPage() + 1); });
    connect(m_zoom, &QComboBox::textActivated, this, &PrintPreviewWindow::applyZoom);
    // textActivated covers picks from the list. This covers typed text when Enter is pressed or
    // the focus leaves.
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] { applyZoom(m_zoom->currentText()); });
    connect(m_print, &QPushButton::clicked, this, &PrintPreviewWindow::print);
    connect(m_pdf, &QPushButton::clicked, this, &PrintPreviewWindow::savePdf);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

PrintPreviewWindow *PrintPreviewWindow::forParameters(AppState &state, const Language &language, Prompter &prompter,
                                                      const ParameterStore &store, const ValueConversion &conversion,
                                                      const ParameterTableModel &table, QWidget *parent)
{
    return new PrintPreviewWindow(
        state, language, prompter,
        [&state, &store, &conversion, &language, &table]() -> std::unique_ptr<PagedReport> {
            return ParameterReport::forTable(state, store, conversion, language, table);
        },
        parent);
}

void PrintPreviewWindow::showReport()
{
    // The source must return a report, because its layout is read at once without a null check.
    m_report = m_source();
    // Set before updatePreview so the pages take the report's paper size and orientation.
    m_printer.setPageLayout(m_report->pageLayout());
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    // Reuses the last accepted zoom, so a reopened window keeps its scale.
    m_view->setZoomFactor(m_zoomPercent / 100.0);
    m_view->updatePreview();
    showPage(1);
    show();
    raise();
    activateWindow();
}

int PrintPreviewWindow::pageCount() const
{
    return m_view->pageCount();
}

void PrintPreviewWindow::showPage(int page)
{
    // With 3 pages, 0 becomes 1 and 5 becomes 3. With no pages the upper bound is still 1.
    page = qBound(1, page, qMax(1, pageCount()));
    m_view->setCurrentPage(page);
    m_pageNo->setText(QString::number(page));
    m_back->setEnabled(page > 1);
    m_forward->setEnabled(page < pageCount());
}

bool PrintPreviewWindow::applyZoom(const QString &text)
{
    // A non-number is refused and leaves the zoom unchanged. Any other failure shows its message,
    // puts check.text in the box and still applies check.value, but the call returns false.
    const EntryCheck check = checkIntegerEntry(text, 2, 999);
    // Only a non-number blocks closing. An out-of-range value has already been replaced by the
    // check's text.
    m_zoomValid = check.outcome != EntryCheck::Outcome::NotANumber;
    if (!check.ok()) {
        m_prompter.message(m_lang.caption(), m_lang.message(check.message), Prompter::Icon::Error, Prompter::Buttons::Ok);
        if (!m_zoomValid)
            return false;
        m_zoom->setCurrentText(check.text);
    }
    m_zoomPercent = check.value;
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(m_zoomPercent / 100.0);
    return check.ok();
}

void PrintPreviewWindow::print()
{
    if (!m_report)
        return;
    // A fresh printer keeps the preview's m_printer and its layout untouched by the dialog's
    // choices.
    QPrinter printer;
    PrinterSetup::apply(m_state, printer);
    // File output needs a name: the report's title plus ".pdf" inside saveDir, which the dialog
    // can still change.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(QDir(m_state.saveDir).filePath(m_report->title() + QStringLiteral(".pdf")));
    printer.setDocName(m_report->title());
    printer.setPageLayout(m_report->pageLayout());
    // A set choosePrinter hook replaces the modal print dialog, for example to choose without user
    // interaction.
    const bool chosen = choosePrinter ? choosePrinter(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (chosen)
        printTo(printer);
}

bool PrintPreviewWindow::printTo(QPrinter &printer)
{
    // Makes closeEvent refuse to close until the pages have gone out. The Print button also stays
    // disabled meanwhile.
    m_printing = true;
    m_print->setEnabled(false);
    m_printingLabel->show();
    // Seen before the pages go out, which may take a while.
    m_printingLabel->repaint();
    // A missing report counts as a failure and gets the same message.
    const bool ok = m_report && m_report->print(printer);
    m_printingLabel->hide();
    m_print->setEnabled(true);
    m_printing = false;
    // Names the output file when printing to a file, otherwise the printer.
    if (!ok)
        m_prompter.message(m_lang.caption(),
                           QStringLiteral("%1: cannot be printed.")
                               .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                        : printer.outputFileName()),
                           Prompter::Icon::Error, Prompter::Buttons::Ok);
    return ok;
}

bool PrintPreviewWindow::writePdf(const QString &path, QString *error) const
{
    if (!m_report)
        return false;
    // QPdfWriter needs no installed printer, so this works even where printing cannot.
    QPdfWriter writer(path);
    writer.setTitle(m_report->title());
    writer.setPageLayout(m_report->pageLayout());
    if (m_report->print(writer))
        return true;
    if (error)
        *error = QStringLiteral("%1: cannot be written.").arg(path);
    return false;
}

void PrintPreviewWindow::savePdf()
{
    Prompter::FileRequest req;
    req.directory = m_state.saveDir;
    req.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
    const Prompter::FileAnswer answer = m_prompter.saveFile(req);
    // An empty path means the save dialog was cancelled.
    if (answer.path.isEmpty())
        return;
    QString error;
    if (!writePdf(answer.path, &error))
        m_prompter.message(m_lang.caption(), error, Prompter::Icon::Error, Prompter::Buttons::Ok);
}

void PrintPreviewWindow::closeEvent(QCloseEvent *event)
{
    // An unreadable zoom keeps the window open until it is corrected.
    if (!m_zoomValid || m_printing) {
        event->ignore();
        return;
    }
    // Goes back to page 1 before the dialog closes, so the next opening starts from the first
    // page.
    showPage(1);
    QDialog::closeEvent(event);
}
