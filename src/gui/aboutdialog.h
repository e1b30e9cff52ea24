#pragma once

#include <QDialog>

class AppState;
class Language;

// About: the program version, the inverter data folders found and the
// memory load of the PC. Created, shown and destroyed around each showing.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    AboutDialog(const AppState &state, const Language &language, QWidget *parent = nullptr);
};
