#pragma once

#include "print/pagesetup.h"

#include <QDialog>
#include <QPrinter>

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

// "Preview and Print": the parameter report of the rows the table shows,
// page by page, zoomed, printed or written to PDF. PDF needs no printer, so
// the window always opens.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    PrintPreviewWindow(AppState &state, Language &language, Prompter &prompter, const ParameterStore &store,
                       const ValueConversion &conversion, const ParameterTableModel &table, QWidget *parent = nullptr);

    // Lays the report out anew from the table and the page set-up and shows it.
    void showReport();
    // Applies a zoom text as the box takes it; false when it was refused.
    bool applyZoom(const QString &text);
    int zoom() const { return m_zoomPercent; }
    int pageCount() const;
    // Writes the report to a PDF file; false with the reason in *error.
    bool writePdf(const QString &path, QString *error = nullptr) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool paint(QPagedPaintDevice &device) const;
    void showPage(int page);
    void print();
    void savePdf();

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    const ParameterStore &m_store;
    const ValueConversion &m_conv;
    const ParameterTableModel &m_table;
    PageSetup m_setup;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view;
    QToolButton *m_back;
    QToolButton *m_forward;
    QLabel *m_pageNo;
    QLabel *m_pages;
    QComboBox *m_zoom;
    QPushButton *m_print;
    QPushButton *m_pdf;
    QPushButton *m_cancel;
    int m_zoomPercent = 100;
    bool m_zoomValid = true;
};
