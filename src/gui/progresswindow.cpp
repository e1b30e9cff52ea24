/*
 * Shows a modal dialog over one TransferRun at a time. execRun attaches the run, takes the button
 * captions from the "Working" language section and enters the dialog's loop. Start runs the
 * transfer inside that same loop. It installs a pump callback through which the run refreshes the
 * label, note, bar and buttons from its progress and lets events be processed. While m_running is
 * set, closing and Escape are refused, so the dialog leaves only through accept or reject after
 * the run has returned.
 */
#include "gui/progresswindow.h"

#include "gui/onscreen.h"

#include "base/language.h"
#include "comm/commsetup.h"
#include "transfer/transferrun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(CommSetup &comm, const Language &language, QWidget *parent)
    : QDialog(parent), m_comm(comm), m_lang(language), m_label(new QLabel(this)), m_note(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_start(new QPushButton(this)), m_cancel(new QPushButton(this)),
      m_ok(new QPushButton(this))
{
    setObjectName(QStringLiteral("ProgressWindow"));
    // Modal, so the windows behind it take no input while a run is shown.
    setModal(true);
    m_start->setObjectName(QStringLiteral("StBtn"));
    m_cancel->setObjectName(QStringLiteral("Button1"));
    m_ok->setObjectName(QStringLiteral("Button2"));
    // The bar is fed the run's percent value, so its range is 0 to 100.
    m_bar->setRange(0, 100);
    m_label->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_note);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    connect(m_start, &QPushButton::clicked, this, &ProgressWindow::start);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
    connect(m_ok, &QPushButton::clicked, this, &ProgressWindow::finish);
}

bool ProgressWindow::execRun(TransferRun &run)
{
    // The run pointer is valid only from here until exec() returns; applyProgress and start do
    // nothing while it is null.
    m_run = &run;
    auto caption = [this](const char *key, const char *def) {
        return m_lang.text(QStringLiteral("Working"), QLatin1String(key), QLatin1String(def));
    };
    m_start->setText(caption("Button1", "Start"));
    m_cancel->setText(caption("Button2", "Cancel"));
    m_ok->setText(caption("Button3", "OK"));
    // Shows the run's first state before exec() enters the dialog's loop.
    applyProgress();
    exec();
    m_run = nullptr;
    // The result comes from the run, not from how the dialog was left: Cancel before Start and OK
    // after a run both end here.
    return run.ran();
}

void ProgressWindow::applyProgress()
{
    if (!m_run)
        return;
    const TransferRun::Progress &p = m_run->progress();
    setWindowTitle(p.title);
    m_label->setText(p.label);
    m_note->setText(p.note);
    m_note->setVisible(p.noteVisible);
    m_start->setVisible(p.startVisible);
    m_cancel->setVisible(p.cancelVisible);
    m_ok->setVisible(p.okVisible);
    m_start->setEnabled(p.buttonsEnabled);
    m_cancel->setEnabled(p.buttonsEnabled);
    m_bar->setValue(p.percent);
}

void ProgressWindow::prepare()
{
    // Centres the dialog over the main window's frame, then lets keptOnScreen pull it back inside
    // the screen; without a parent the dialog stays where it is.
    if (QWidget *main = parentWidget()) {
        const QRect r = main->frameGeometry();
        QRect wanted = frameGeometry();
        wanted.moveCenter(r.center());
        move(keptOnScreen(wanted, main).topLeft());
    }
}

void ProgressWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show, so the dialog is centred again for each run.
    prepare();
}

void ProgressWindow::changeEvent(QEvent *event)
{
    // Activation takes the focus marker away from the table.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_comm.tableActive = false;
    QDialog::changeEvent(event);
}

void ProgressWindow::start()
{
    // Guards against re-entry: the pump processes events, so a second Start click during the run
    // would otherwise start it again from inside itself.
    if (!m_run || m_running)
        return;
    m_running = true;
    // Called by the run as it goes: it copies the progress into the widgets and processes pending
    // events, which keeps the dialog painted and its buttons clickable during the run.
    m_run->pump = [this] {
        applyProgress();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    m_run->start();
    // The pump captures this dialog; it is cleared as soon as the run returns, so the run keeps no
    // callback into the dialog between runs.
    m_run->pump = nullptr;
    m_running = false;
    applyProgress();
    // Runs that ask to keep the window open leave it up for the user, who then ends it with OK;
    // all other runs close it at once.
    if (!m_run->keepsWindowOpen())
        accept();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    if (m_running)
        event->ignore(); // the only way out of a run is Abort in a failure box
    else
        QDialog::closeEvent(event);
}

void ProgressWindow::reject()
{
    // Escape and Cancel both arrive here; while a run is going they are ignored.
    if (!m_running)
        QDialog::reject();
}
