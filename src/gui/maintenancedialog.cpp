/*
 * Password window of the maintenance command. It holds a label, a masked field limited to
 * MaintenanceAccess::MaxLength characters, and OK and Cancel buttons. OK passes the text to
 * MaintenanceAccess::submit and accepts the dialog only when that returns true. Captions come from
 * the language section "Maintenance".
 */
#include "gui/maintenancedialog.h"

#include "base/language.h"
#include "session/maintenanceaccess.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Section = QStringLiteral("Maintenance");
}

MaintenanceDialog::MaintenanceDialog(MaintenanceAccess &access, const Language &language, QWidget *parent)
    : QDialog(parent), m_access(access), m_lang(language)
{
    setObjectName(QStringLiteral("MaintenanceDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label"));
    layout->addWidget(label);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Pass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(MaintenanceAccess::MaxLength);
    // The buddy lets the label's mnemonic move focus to the field.
    label->setBuddy(m_password);
    layout->addWidget(m_password);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("Button1"));
    // As the default button, OK is also triggered by Enter in the field.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, &MaintenanceDialog::submit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    applyLanguage();
}

void MaintenanceDialog::applyLanguage()
{
    setWindowTitle(m_lang.text(Section, QStringLiteral("Form"), QStringLiteral("Maintenance Mode")));
    // applyLanguage finds the label and buttons by the object names set in the constructor; a
    // renamed child would make findChild return null here.
    findChild<QLabel *>(QStringLiteral("Label"))
        ->setText(m_lang.text(Section, QStringLiteral("Label"), QStringLiteral("Input Password.")));
    findChild<QPushButton *>(QStringLiteral("Button1"))->setText(m_lang.text(Section, QStringLiteral("Button1"), QStringLiteral("OK")));
    findChild<QPushButton *>(QStringLiteral("Button2"))
        ->setText(m_lang.text(Section, QStringLiteral("Button2"), QStringLiteral("Cancel")));
}

void MaintenanceDialog::showEvent(QShowEvent *event)
{
    // A code is never offered again to the next one who opens the window.
    m_password->clear();
    m_password->setFocus();
    QDialog::showEvent(event);
}

void MaintenanceDialog::submit()
{
    // On false the dialog stays open with the typed text, so the user can correct it and try
    // again.
    if (m_access.submit(m_password->text()))
        accept();
}
