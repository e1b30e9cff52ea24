/*
 * Keeps the run's printer choice in AppState and points QPrinter objects at it. apply sets PDF
 * output or the stored printer name, and choose prepares a printer with apply, runs the system
 * print dialog on it, then stores back what the user picked. A stale printer name is dropped
 * before apply runs, so the dialog never starts on a printer that is gone.
 */
#include "gui/printersetup.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"

#include <QPushButton>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace PrinterSetup {

void apply(const AppState &state, QPrinter &printer)
{
    // PDF output wins over any stored name. With neither set, the printer keeps its QPrinter
    // default.
    if (state.printToPdf)
        printer.setOutputFormat(QPrinter::PdfFormat);
    else if (!state.printerName.isEmpty())
        printer.setPrinterName(state.printerName);
}

bool choose(AppState &state, const Language &language, Prompter &prompter, QWidget *parent)
{
    // A name missing from the installed printers is cleared before apply, so the dialog falls back
    // to the system default printer.
    if (!state.printerName.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(state.printerName)) {
        prompter.message(language.caption(), language.message(4), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        state.printerName.clear();
    }
    QPrinter printer;
    apply(state, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrinterSetup"));
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // Nothing is printed here: the dialog's Print button only confirms.
    if (auto *box = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // PDF and a printer name exclude each other: choosing PDF stores an empty name.
    state.printToPdf = printer.outputFormat() == QPrinter::PdfFormat;
    state.printerName = state.printToPdf ? QString() : printer.printerName();
    return true;
}

} // namespace PrinterSetup
