#pragma once

#include <QDialog>

class CommSetup;
class Language;
class QLabel;
class QProgressBar;
class QPushButton;
class TransferRun;

// The progress window of a whole-table run: the label, the note line, the
// progress bar and Start, Cancel and OK. Created once, shown modally per
// run; everything it shows comes from the run.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    ProgressWindow(CommSetup &comm, const Language &language, QWidget *parent = nullptr);

    // Shows the window for the run until the user leaves it; true when
    // the run took place.
    bool execRun(TransferRun &run);

    // Start, Cancel and OK.
    void start();
    void cancel() { reject(); }
    void finish() { accept(); }

    QLabel *label() const { return m_label; }
    QLabel *note() const { return m_note; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void applyProgress();
    void prepare();

    CommSetup &m_comm;
    const Language &m_lang;
    TransferRun *m_run = nullptr;
    bool m_running = false;
    QLabel *m_label;
    QLabel *m_note;
    QProgressBar *m_bar;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QPushButton *m_ok;
};
