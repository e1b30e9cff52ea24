#pragma once

#include <QWidget>

class CommSetup;
class Language;
class Prompter;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TrafficLog;

// "Line Diagnostics": what the line did since the port was opened (the
// transaction's counters) and, while recording is on, its raw traffic, shown
// here and written to a file on request. It only reads the core's state,
// on a timer while it is visible.
class LineDiagnosticsWindow : public QWidget
{
    Q_OBJECT
public:
    LineDiagnosticsWindow(CommSetup &comm, TrafficLog &traffic, Language &language, Prompter &prompter,
                          QWidget *parent = nullptr);

    void applyLanguage();
    // Takes the counters and the new traffic lines at once (the timer does it too).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setRecording(bool on);
    void toggleFile();
    void clearTraffic();
    void showFileState();
    QString text(const char *key, const char *def) const;

    CommSetup &m_comm;
    TrafficLog &m_traffic;
    Language &m_lang;
    Prompter &m_prompter;
    QTimer *m_timer = nullptr;
    QGroupBox *m_countersBox = nullptr;
    QLabel *m_portName = nullptr;
    QLabel *m_port = nullptr;
    QList<QLabel *> m_counterNames;
    QList<QLabel *> m_counterValues;
    QGroupBox *m_trafficBox = nullptr;
    QCheckBox *m_record = nullptr;
    QPlainTextEdit *m_lines = nullptr;
    QLabel *m_fileState = nullptr;
    QPushButton *m_fileButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    quint64 m_shownSerial = 0;
};
