#pragma once

#include <QDialog>

class Language;
class MaintenanceAccess;
class QLineEdit;

// The password window of the "Maintenance Mode" command: one hidden field
// and OK (or Enter) hands the input to MaintenanceAccess, which decides and
// tells the user; the window closes when the mode was entered.
class MaintenanceDialog : public QDialog
{
    Q_OBJECT
public:
    MaintenanceDialog(MaintenanceAccess &access, const Language &language, QWidget *parent = nullptr);

    void applyLanguage();
    QLineEdit *passwordField() const { return m_password; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();

    MaintenanceAccess &m_access;
    const Language &m_lang;
    QLineEdit *m_password = nullptr;
};
