#pragma once

#include <QDialog>

class AppState;
class CommSetup;
class EnvironmentOptions;
class Language;
class Prompter;
class QPlainTextEdit;
class QLabel;
class PrintPreviewWindow;
class QPushButton;
class ResultReport;

// The result window: the report of a run, with Print, Save and Copy.
// One window per run, over the run's report. Print shows the report as it
// goes on paper, from where it is printed or written to PDF.
class ResultWindow : public QDialog
{
    Q_OBJECT
public:
    // printEnabled: the main window's Print command is enabled. Results
    // are saved in the user's folder of the state.
    ResultWindow(const ResultReport &report, AppState &state, const Language &language, Prompter &prompter,
                 const EnvironmentOptions &options, CommSetup &comm, bool printEnabled, QWidget *parent = nullptr);

    void print();
    PrintPreviewWindow *preview() const { return m_preview; }
    void save();
    void copyReport();
    // Where the report was saved, or why it was not: shown under it.
    void setSaveNote(const QString &savedPath, const QString &error = QString());
    QString saveNote() const;

    QPlainTextEdit *reportView() const { return m_disp; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *saveButton() const { return m_save; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showReport();

    const ResultReport &m_report;
    AppState &m_state;
    const Language &m_lang;
    Prompter &m_prompter;
    const EnvironmentOptions &m_options;
    CommSetup &m_comm;
    bool m_printEnabled;
    QPlainTextEdit *m_disp;
    QPushButton *m_print;
    QPushButton *m_save;
    QLabel *m_saveNote;
    PrintPreviewWindow *m_preview = nullptr;
};
