#include "gui/printpreviewwindow.h"

#include "base/appstate.h"
#include "base/entrycheck.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/parameterstore.h"
#include "print/parameterreport.h"
#include "table/parametertablemodel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PrintPreviewWindow::PrintPreviewWindow(AppState &state, Language &language, Prompter &prompter,
                                       const ParameterStore &store, const ValueConversion &conversion,
                                       const ParameterTableModel &table, QWidget *parent)
    : QDialog(parent), m_state(state), m_lang(language), m_prompter(prompter), m_store(store),
      m_conv(conversion), m_table(table), m_view(new QPrintPreviewWidget(&m_printer, this)),
      m_back(new QToolButton(this)), m_forward(new QToolButton(this)), m_pageNo(new QLabel(this)),
      m_pages(new QLabel(this)), m_zoom(new QComboBox(this)), m_print(new QPushButton(this)),
      m_pdf(new QPushButton(this)), m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("PrintWindow"));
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
    for (int z : {25, 50, 75, 100, 150, 200})
        m_zoom->addItem(QString::number(z));
    m_zoom->setCurrentText(QStringLiteral("100"));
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
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);
    bar->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    resize(800, 900);

    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { paint(*printer); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] {
        m_pages->setText(QStringLiteral("/ %1 %2").arg(pageCount()).arg(
            m_lang.text(QStringLiteral("Print"), QStringLiteral("Label3"), QStringLiteral("page"))));
        showPage(m_view->currentPage());
    });
    connect(m_back, &QToolButton::clicked, this, [this] { showPage(m_view->currentPage() - 1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { showPage(m_view->currentPage() + 1); });
    connect(m_zoom, &QComboBox::textActivated, this, &PrintPreviewWindow::applyZoom);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] { applyZoom(m_zoom->currentText()); });
    connect(m_print, &QPushButton::clicked, this, &PrintPreviewWindow::print);
    connect(m_pdf, &QPushButton::clicked, this, &PrintPreviewWindow::savePdf);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
}

void PrintPreviewWindow::showReport()
{
    m_setup = PageSetup::load(m_state.settings);
    m_printer.setPageLayout(m_setup.pageLayout());
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(m_zoomPercent / 100.0);
    m_view->updatePreview();
    showPage(1);
    show();
    raise();
    activateWindow();
}

bool PrintPreviewWindow::paint(QPagedPaintDevice &device) const
{
    std::vector<int> rows;
    for (int r = 0; r < m_table.rowCount(); ++r)
        rows.push_back(m_table.parameterOfRow(r));
    ParameterReport report(m_store, m_conv, m_lang, m_setup);
    report.setRows(rows);
    const InverterChoice &c = m_state.choice;
    report.setHeader({c.typeName + c.formName, m_store.comment, QDateTime::currentDateTime()});
    report.setFontFamily(
        m_setup.fontFamily(QFontDatabase::families(), c.language.startsWith(QLatin1String("Japanese"))));
    return report.print(device);
}

int PrintPreviewWindow::pageCount() const
{
    return m_view->pageCount();
}

void PrintPreviewWindow::showPage(int page)
{
    page = qBound(1, page, qMax(1, pageCount()));
    m_view->setCurrentPage(page);
    m_pageNo->setText(QString::number(page));
    m_back->setEnabled(page > 1);
    m_forward->setEnabled(page < pageCount());
}

bool PrintPreviewWindow::applyZoom(const QString &text)
{
    const EntryCheck check = checkIntegerEntry(text, 2, 999);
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
    QPrinter printer;
    printer.setPageLayout(m_setup.pageLayout());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_print->setEnabled(false);
    paint(printer);
    m_print->setEnabled(true);
}

bool PrintPreviewWindow::writePdf(const QString &path, QString *error) const
{
    QPdfWriter writer(path);
    writer.setTitle(m_lang.text(QStringLiteral("Print"), QStringLiteral("Title"), QStringLiteral("DXK740R")));
    writer.setPageLayout(m_setup.pageLayout());
    if (paint(writer))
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
    if (answer.path.isEmpty())
        return;
    QString error;
    if (!writePdf(answer.path, &error))
        m_prompter.message(m_lang.caption(), error, Prompter::Icon::Error, Prompter::Buttons::Ok);
}

void PrintPreviewWindow::closeEvent(QCloseEvent *event)
{
    // An unreadable zoom keeps the window open until it is corrected.
    if (!m_zoomValid) {
        event->ignore();
        return;
    }
    showPage(1);
    QDialog::closeEvent(event);
}
