#pragma once

#include "print/pagedreport.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <memory>

class AppState;
class Language;
class ParameterStore;
class ParameterTableModel;
class Prompter;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPushButton;
class QToolButton;
class ValueConversion;

// "Preview and Print": a report page by page, zoomed, printed through the
// print dialog or written to PDF. PDF needs no printer, so the window
// always opens. The report comes from a source asked each time the window
// shows it, so the pages follow the table and the page set-up of that
// moment; the parameter list and the monitor page both use this window.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    using ReportSource = std::function<std::unique_ptr<PagedReport>()>;

    PrintPreviewWindow(AppState &state, const Language &language, Prompter &prompter, ReportSource source,
                       QWidget *parent = nullptr);
    ~PrintPreviewWindow() override;
    // The main window's "Preview and Print": the parameter list of the rows
    // the table shows.
    static PrintPreviewWindow *forParameters(AppState &state, const Language &language, Prompter &prompter,
                                             const ParameterStore &store, const ValueConversion &conversion,
                                             const ParameterTableModel &table, QWidget *parent = nullptr);

    // Lays the report out anew and shows it.
    void showReport();
    // Applies a zoom text as the box takes it; false when it was refused.
    bool applyZoom(const QString &text);
    int zoom() const { return m_zoomPercent; }
    int pageCount() const;
    // Writes the report to a PDF file; false with the reason in *error.
    bool writePdf(const QString &path, QString *error = nullptr) const;
    // Sends the report to a printer already chosen; "Printing..." shows
    // and Print rests meanwhile.
    bool printTo(QPrinter &printer);
    bool printing() const { return m_printing; }

    // Asks which printer to use; false when the user cancelled. The print
    // dialog by default.
    std::function<bool(QPrinter &)> choosePrinter;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPage(int page);
    void print();
    void savePdf();

    AppState &m_state;
    const Language &m_lang;
    Prompter &m_prompter;
    ReportSource m_source;
    std::unique_ptr<PagedReport> m_report;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view;
    QToolButton *m_back;
    QToolButton *m_forward;
    QLabel *m_pageNo;
    QLabel *m_pages;
    QComboBox *m_zoom;
    QLabel *m_printingLabel;
    QPushButton *m_print;
    QPushButton *m_pdf;
    QPushButton *m_cancel;
    int m_zoomPercent = 100;
    bool m_zoomValid = true;
    bool m_printing = false;
};
