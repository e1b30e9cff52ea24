#pragma once

class AppState;
class Language;
class Prompter;
class QPrinter;
class QWidget;

// "Printer Setup": which printer the print dialogs start with, chosen for
// the run in the system's print dialog, which also holds the printer's
// properties. That dialog always offers "Print to File (PDF)", so printing
// needs no installed printer.
namespace PrinterSetup {

// Points the printer at the choice kept in the state.
void apply(const AppState &state, QPrinter &printer);
// Shows the print dialog of the chosen printer and keeps what the user
// chose. A chosen printer that cannot be opened any more gives Message4
// and the system's default printer is offered. False when cancelled.
bool choose(AppState &state, const Language &language, Prompter &prompter, QWidget *parent);

} // namespace PrinterSetup
