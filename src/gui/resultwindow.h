#pragma once

#include <QDialog>

class CommSetup;
class EnvironmentOptions;
class Language;
class Prompter;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class ResultReport;

// The result window: the report of a run, with Print, Save and Copy.
// One window per run, over the run's report.
class ResultWindow : public QDialog
{
    Q_OBJECT
public:
    // printEnabled: the main window's Print command is enabled; dir: the
    // program's folder, where results are saved.
    ResultWindow(const ResultReport &report, const Language &language, Prompter &prompter,
                 const EnvironmentOptions &options, CommSetup &comm, const QString &dir, bool printEnabled,
                 QWidget *parent = nullptr);

    void print();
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
    const Language &m_lang;
    Prompter &m_prompter;
    const EnvironmentOptions &m_options;
    CommSetup &m_comm;
    QString m_dir;
    bool m_printEnabled;
    QPlainTextEdit *m_disp;
    QPushButton *m_print;
    QPushButton *m_save;
    QLabel *m_saveNote;
};
