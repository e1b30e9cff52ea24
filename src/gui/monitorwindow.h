#pragma once

#include "monitor/monitorfile.h"
#include "monitor/monitorrun.h"
#include "monitor/monitorsetup.h"
#include "monitor/sampling.h"

#include <QWidget>

#include <array>
#include <memory>

class AppState;
class Clock;
class CommSetup;
class EnvironmentOptions;
class Language;
class LineGuard;
class MonitorReport;
class NumberEdit;
class ParameterStore;
class PrintPreviewWindow;
class Prompter;
class TrendChart;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// The monitoring window: the "Display" tab with the trend chart, the newest
// values and the run controls, and the "Setting" tab with the ten channel
// rows and the trigger setting. The run itself is Monitoring::MonitorRun;
// this window collects its setup, shows what it reports and repaints the
// chart on a timer while it runs.
class MonitorWindow : public QWidget
{
    Q_OBJECT
public:
    MonitorWindow(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                  EnvironmentOptions &options, CommSetup &comm, LineGuard &guard, Clock &clock,
                  QWidget *parent = nullptr);
    ~MonitorWindow() override;

    // The information file lists items for this inverter.
    bool usable() const { return !m_items.isEmpty(); }
    bool running() const { return m_running; }
    // Item lists and setup of the inverter now selected (after New).
    void reloadForInverter();
    // What an activation does: bases, read time, alarm and trip sources, sizes.
    void refreshForRun();

    void start();
    void stop();
    void driveCommand(bool run);
    // "Open" and "Save As" of monitor data files (.mon) and the CSV export.
    void openFile();
    void saveAs();
    // "Inverter Info.": the information and item blocks read now, shown in
    // the result window. False when the line was not free.
    bool showInverterInfo();
    // "Print": the page of the run as shown now, in its preview.
    void print();
    std::unique_ptr<MonitorReport> printout() const;
    PrintPreviewWindow *printWindow() const { return m_printWindow; }
    // The data as a .mon file keeps it: the chart's points back in
    // physical values, slots 0 to the last one drawn.
    Monitoring::MonitorFile fileData() const;

    Monitoring::MonitorRun &run() { return *m_run; }
    TrendChart *chart() const { return m_chart; }
    int sweepPoints() const { return m_points; }
    int leastTimeBaseMs() const { return m_leastTimeBaseMs; }
    int timeBaseMs() const { return m_timeBaseMs; }
    int averageReadMs() const { return m_avgReadMs; }
    QString valueText(int channel) const;
    QString readTimeText() const;
    // The setup as the controls hold it.
    Monitoring::MonitorSetup currentSetup() const;
    void applySetup(const Monitoring::MonitorSetup &setup);

Q_SIGNALS:
    void runningChanged(bool running);
    void usableChanged(bool usable);
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row;
    QString text(const char *key, const char *def) const;
    void buildDisplayTab(QWidget *tab);
    void buildSettingTab(QWidget *tab);
    void loadItems();
    void bindChannel(int ch);
    void showUnit(int ch);
    void channelCheck();
    bool channelOn(int ch) const;
    int channelsAvailable() const;
    bool alarmInUse() const;
    bool tripInUse() const;
    void measureReadTime();
    void refreshBases();
    void refreshTriggerDisplay();
    bool checkEntry(NumberEdit *edit, const EntryCheck &c, int *position, bool quiet = false);
    bool checkMultiplier(int ch, bool quiet = false);
    bool checkOffset(int ch, bool quiet = false);
    bool checkTimeBase(bool quiet = false);
    void stepMultiplier(int ch, int steps);
    void stepOffset(int ch, int steps);
    void setColour(int ch, unsigned stored);
    void setControlsEnabled(bool enabled);
    void refreshChart();
    void saveSetup();
    bool runStopAllowed() const;
    Monitoring::RunSetup runSetup(Monitoring::RunMode mode) const;
    bool askRecordingFile(Monitoring::RunSetup &setup);
    void applyFile(const Monitoring::MonitorFile &file);
    // Reads the report on a line already held and shows it modally.
    void presentReport(bool atTrip);
    void refreshFileButtons();
    void focusForTab();

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    EnvironmentOptions &m_options;
    CommSetup &m_comm;
    LineGuard &m_guard;
    std::unique_ptr<Monitoring::MonitorLine> m_line;
    std::unique_ptr<Monitoring::MonitorRun> m_run;
    Monitoring::MonitorItems m_items;
    std::array<Monitoring::ChannelSource, Monitoring::ChannelCount> m_sources;
    std::vector<std::unique_ptr<Row>> m_rows;

    QTabWidget *m_tabs = nullptr;
    TrendChart *m_chart = nullptr;
    NumberEdit *m_maxEdit = nullptr;
    NumberEdit *m_timeEdit = nullptr;
    NumberEdit *m_zoomEdit = nullptr;
    QCheckBox *m_zoom = nullptr;
    QCheckBox *m_trigger = nullptr;
    QLabel *m_readTime = nullptr;
    QLabel *m_continuousLabel = nullptr;
    QLabel *m_continuousTime = nullptr;
    QLabel *m_sourceText = nullptr;
    QLabel *m_slopeText = nullptr;
    QLabel *m_errorCount = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_printButton = nullptr;
    NumberEdit *m_levelEdit = nullptr;
    NumberEdit *m_delayEdit = nullptr;
    QComboBox *m_slope = nullptr;
    QAction *m_invRun = nullptr;
    QAction *m_invStop = nullptr;
    QTimer *m_repaint = nullptr;
    PrintPreviewWindow *m_printWindow = nullptr;

    bool m_running = false;
    bool m_connected = false;
    int m_points = 0;
    int m_avgReadMs = 0;
    int m_minReadMs = 500;
    int m_leastTimeBaseMs = 0;
    int m_timeBaseMs = 25000;
    double m_runTimeBaseS = 0; // what the last run used: the readout's times
    int m_k = 0;
    int m_level = 0;
    int m_delay = 0;
    int m_triggerChannel = 0;
    double m_rateA = 0;
    double m_rateV = 0;
    quint64 m_drawn = 0;
    Monitoring::ContinuousFigures m_continuous;
    QList<qint64> m_sampleTimes; // of the last run or the file opened
    QString m_shownTimeBase;     // seconds per division of the data shown
    QString m_baseCaption;
};
