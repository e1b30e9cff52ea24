/*
 * Hosts the monitoring screen: a Setting tab chooses an item, multiplier, offset and colour for
 * each channel, and a Display tab charts a run and shows its values. bindChannel turns each
 * channel's item into a source in m_sources, and runSetup copies those sources and the validated
 * positions into the RunSetup given to MonitorRun::run. start() stays inside that call for the
 * whole run: the pump set in the constructor keeps events flowing, MonitorRun's signals update
 * labels, and a 100 ms timer copies its points into the TrendChart. After a run the sample times
 * and the drawn points make up fileData for Save As and printing, and openFile rebuilds the chart
 * from such a file. m_running blocks most actions during a run, a LineGuard hold covers each use
 * of the line, and the setup is saved on close and whenever the window loses focus.
 */
#include "gui/monitorwindow.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"
#include "base/textcodec.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "gui/chartpicture.h"
#include "gui/numberedit.h"
#include "gui/printpreviewwindow.h"
#include "gui/resultwindow.h"
#include "gui/trendchart.h"
#include "model/environmentoptions.h"
#include "model/parameterstore.h"
#include "monitor/inverterreport.h"
#include "monitor/monitorsaveas.h"
#include "print/monitorreport.h"
#include "transfer/resultreport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Monitoring;

// One channel's widgets from both tabs, plus the last validated multiplier and offset positions
// that the chart and the run use.
struct MonitorWindow::Row
{
    QCheckBox *use = nullptr;
    QComboBox *item = nullptr;
    QCheckBox *unit = nullptr;
    NumberEdit *multi = nullptr;
    NumberEdit *offset = nullptr;
    QLabel *colour = nullptr;
    QLabel *source = nullptr; // trigger-source label on "Display"
    QLineEdit *value = nullptr;
    QLabel *unitLabel = nullptr;
    // Tenths: 10 means a multiplier of 1.0, as the setting tab shows it.
    int multiPos = 10;
    int offsetPos = 0;
    unsigned stored = 0; // colour as the settings file keeps it
};

namespace {
// The section name used both for language texts and for the settings that hold the setup.
const QString Mon = QStringLiteral("Monitor");

// Turns the settings' colour form into a QColor through the options' converter.
QColor storedColour(unsigned stored)
{
    return QColor::fromRgb(EnvironmentOptions::toRgb(stored));
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Decides whether a widget may take the keys when a tab is chosen.
bool canTakeFocus(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}
} // namespace

// The rows must exist before the tab builders run, because both tabs fill their widgets into the
// same Row objects.
MonitorWindow::MonitorWindow(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                             EnvironmentOptions &options, CommSetup &comm, LineGuard &guard, Clock &clock,
                             QWidget *parent)
    : QWidget(parent, Qt::Window), m_state(state), m_lang(language), m_prompter(prompter), m_store(store),
      m_options(options), m_comm(comm), m_guard(guard),
      m_line(std::make_unique<TransactionLine>(comm.transaction())),
      m_run(std::make_unique<MonitorRun>(*m_line, clock))
{
    setObjectName(QStringLiteral("Monitoring"));
    // run() loops until the session ends; this pump keeps the window handling clicks, Stop and the
    // repaint timer meanwhile.
    m_run->pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    for (int ch = 0; ch < ChannelCount; ++ch)
        m_rows.push_back(std::make_unique<Row>());

    m_tabs = new QTabWidget(this);
    auto *display = new QWidget;
    auto *setting = new QWidget;
    display->setObjectName(QStringLiteral("Tab2"));
    setting->setObjectName(QStringLiteral("Tab1"));
    m_tabs->addTab(display, text("Tab2", "Display"));
    m_tabs->addTab(setting, text("Tab1", "Setting"));
    buildDisplayTab(display);
    buildSettingTab(setting);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tabs);
    // Each tab change moves the keys to a suitable control, or during a run to the tab bar.
    connect(m_tabs, &QTabWidget::currentChanged, this, &MonitorWindow::focusForTab);

    // "RUN:[Alt]+[D]" and "STOP:[Alt]+[T]", as the options window tells the user.
    m_invRun = new QAction(text("InvRun", "Inverter Run"), this);
    m_invRun->setObjectName(QStringLiteral("InvRun"));
    m_invRun->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    m_invStop = new QAction(text("InvStop", "Inverter Stop"), this);
    m_invStop->setObjectName(QStringLiteral("InvStop"));
    m_invStop->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
    for (QAction *a : {m_invRun, m_invStop})
        addAction(a);
    // The same two actions also appear in the window's context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_invRun, &QAction::triggered, this, [this] { driveCommand(true); });
    connect(m_invStop, &QAction::triggered, this, [this] { driveCommand(false); });

    // Each value the run produces goes straight into that channel's read-only box.
    connect(m_run.get(), &MonitorRun::valueShown, this, [this](int ch, const QString &t) {
        m_rows[size_t(ch)]->value->setText(t);
    });
    // The chart's error label shows only once there has been at least one error.
    connect(m_run.get(), &MonitorRun::errorsChanged, this, [this](int n) {
        m_errorCount->setText(QString::number(n));
        m_chart->errorLabel()->setText(QStringLiteral("Err.: %1").arg(n));
        m_chart->errorLabel()->adjustSize();
        m_chart->errorLabel()->setVisible(n > 0);
    });
    connect(m_run.get(), &MonitorRun::alarmText, this, [this](const QString &t) {
        m_chart->alarmLabel()->setText(t);
        m_chart->alarmLabel()->adjustSize();
    });
    connect(m_run.get(), &MonitorRun::tripText, this, [this](const QString &t) {
        m_chart->tripLabel()->setText(t);
        m_chart->tripLabel()->adjustSize();
    });
    connect(m_run.get(), &MonitorRun::waitingForTrigger, this, [this](bool w) {
        m_chart->waitingLabel()->setVisible(w);
    });
    // When the trigger fires, the chart shows a 100-slot window starting at the ring position it
    // reports.
    connect(m_run.get(), &MonitorRun::triggered, this, [this](int ring) { m_chart->setWindow(ring, ring + 100); });
    // Runs only between the start and the end of start(); refreshChart skips any tick that brought
    // no new points.
    m_repaint = new QTimer(this);
    m_repaint->setInterval(100);
    connect(m_repaint, &QTimer::timeout, this, &MonitorWindow::refreshChart);

    m_baseCaption = text("Form", "Monitoring");
    setWindowTitle(m_baseCaption);
    // Below the main window, as wide as it.
    if (parent) {
        const QRect main = parent->frameGeometry();
        // Placed just under the parent. The width is at least 760 and the height at least 460: a
        // main window 100 high gives 480 - 100 = 380, which is raised to 460.
        setGeometry(main.left(), main.bottom() + 1, qMax(main.width(), 760), qMax(480 - main.height(), 460));
    } else {
        resize(760, 460);
    }
    // The setup belongs to one run of the program unless the user keeps it.
    if (!m_options.keepMonitorSetup())
        m_state.settings.eraseSection(Mon);
    // Needs both tabs built, since it fills the item lists and then applies the stored setup to
    // them.
    reloadForInverter();
}

MonitorWindow::~MonitorWindow() = default;

// Looks up a text in this window's language section, falling back to the English given.
QString MonitorWindow::text(const char *key, const char *def) const
{
    return m_lang.text(Mon, QLatin1String(key), QString::fromUtf8(def));
}

// Builds the chart, the value column, the scale, time and zoom controls, and the run buttons, and
// connects them to the chart and the run state.
void MonitorWindow::buildDisplayTab(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    auto *top = new QHBoxLayout;
    m_chart = new TrendChart(tab);
    top->addWidget(m_chart, 1);
    auto *values = new QGridLayout;
    values->addWidget(new QLabel(text("Label11", "Trigger")), 0, 0);
    values->addWidget(new QLabel(text("Label12", "Value")), 0, 1);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        r.source = new QLabel(QStringLiteral("CH%1").arg(ch + 1));
        r.source->setObjectName(QStringLiteral("TrgCH%1").arg(ch + 1));
        // The filter turns a press on a channel's label into the choice of trigger source.
        r.source->installEventFilter(this);
        r.value = new QLineEdit(QStringLiteral("0"));
        r.value->setObjectName(QStringLiteral("Value%1").arg(ch + 1));
        r.value->setReadOnly(true);
        r.value->setFixedWidth(64);
        QFont bold = r.value->font();
        bold.setBold(true);
        r.value->setFont(bold);
        r.unitLabel = new QLabel(QStringLiteral("(-)"));
        values->addWidget(r.source, ch + 1, 0);
        values->addWidget(r.value, ch + 1, 1);
        values->addWidget(r.unitLabel, ch + 1, 2);
    }
    values->setRowStretch(ChannelCount + 1, 1);
    top->addLayout(values);
    outer->addLayout(top, 1);

    auto *controls = new QHBoxLayout;
    // The chart maximum, limited to 100..500.
    m_maxEdit = new NumberEdit(100, 500);
    m_maxEdit->setObjectName(QStringLiteral("XValMax"));
    m_maxEdit->showValue(100, QStringLiteral("100"));
    // The time base in milliseconds, shown in seconds to one decimal place.
    m_timeEdit = new NumberEdit(0, 30000);
    m_timeEdit->setObjectName(QStringLiteral("TimeVal"));
    m_zoomEdit = new NumberEdit(5, 100);
    m_zoomEdit->setObjectName(QStringLiteral("ZoomVal"));
    m_zoomEdit->showValue(100, QStringLiteral("100"));
    m_zoom = new QCheckBox(text("Check3", "Zoom"));
    m_trigger = new QCheckBox(text("Check4", "Use Level Trigger"));
    m_readTime = new QLabel;
    m_readTime->setObjectName(QStringLiteral("ReadTime"));
    m_continuousLabel = new QLabel(text("Label41", "Continuous Monitoring"));
    QFont bold = m_continuousLabel->font();
    bold.setBold(true);
    m_continuousLabel->setFont(bold);
    m_continuousTime = new QLabel;
    controls->addWidget(new QLabel(text("Label21", "Max.")));
    controls->addWidget(m_maxEdit);
    controls->addWidget(new QLabel(text("Label22", "Time")));
    controls->addWidget(m_timeEdit);
    controls->addWidget(m_continuousLabel);
    controls->addWidget(m_continuousTime);
    controls->addWidget(new QLabel(text("Label23", "(s/div)")));
    controls->addWidget(m_readTime);
    controls->addWidget(new QLabel(text("Label24", "Zoom")));
    controls->addWidget(m_zoomEdit);
    controls->addWidget(new QLabel(QStringLiteral("(%)")));
    controls->addWidget(m_zoom);
    controls->addStretch(1);
    outer->addLayout(controls);

    auto *run = new QHBoxLayout;
    run->addWidget(m_trigger);
    run->addWidget(new QLabel(text("Label42", "Sourse") + QStringLiteral(" :")));
    m_sourceText = new QLabel(QStringLiteral("CH1"));
    m_sourceText->setObjectName(QStringLiteral("TrgCHDisp"));
    m_sourceText->installEventFilter(this);
    run->addWidget(m_sourceText);
    run->addWidget(new QLabel(text("Label43", "Slope") + QStringLiteral(" :")));
    m_slopeText = new QLabel;
    m_slopeText->installEventFilter(this);
    run->addWidget(m_slopeText);
    run->addWidget(new QLabel(QStringLiteral("Err.:")));
    m_errorCount = new QLabel(QStringLiteral("0"));
    m_errorCount->setObjectName(QStringLiteral("ErrCount"));
    run->addWidget(m_errorCount);
    run->addStretch(1);
    // Each text pair is matched by index to the member that receives the button.
    const char *buttons[][2] = {{"Button1", "Start"}, {"Button2", "Stop"}, {"Button3", "Open"},
                                {"Button4", "Save As"}, {"Button5", "Print"}};
    QPushButton **targets[] = {&m_startButton, &m_stopButton, &m_openButton, &m_saveButton, &m_printButton};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        auto *button = new QPushButton(text(buttons[i][0], buttons[i][1]));
        button->setObjectName(QLatin1String(buttons[i][0]));
        run->addWidget(button);
        *targets[i] = button;
    }
    // Save As waits for samples; Open is not offered while continuous monitoring is chosen.
    m_saveButton->setEnabled(false);
    m_openButton->setEnabled(!m_options.continuousMonitoring());
    m_stopButton->setEnabled(false);
    outer->addLayout(run);

    connect(m_startButton, &QPushButton::clicked, this, &MonitorWindow::start);
    connect(m_stopButton, &QPushButton::clicked, this, &MonitorWindow::stop);
    connect(m_openButton, &QPushButton::clicked, this, &MonitorWindow::openFile);
    connect(m_saveButton, &QPushButton::clicked, this, &MonitorWindow::saveAs);
    connect(m_printButton, &QPushButton::clicked, this, &MonitorWindow::print);
    // Printing is disabled for as long as a run lasts.
    connect(this, &MonitorWindow::runningChanged, m_printButton, [this](bool on) { m_printButton->setEnabled(!on); });
    // Starts from the chart's current maximum, so text that is not a number leaves it unchanged.
    connect(m_maxEdit, &NumberEdit::editingFinished, this, [this] {
        int pos = m_chart->maximum();
        if (checkEntry(m_maxEdit, Monitoring::checkMaximum(m_maxEdit->text()), &pos)) {
            m_chart->setMaximum(pos);
            refreshTriggerDisplay();
        }
    });
    // Each arrow step moves 5, within 100..500: 100 and two steps up give 110.
    m_maxEdit->onStep = [this](int steps) {
        const int v = qBound(100, m_maxEdit->value() + 5 * steps, 500);
        m_maxEdit->showValue(v, QString::number(v));
        m_chart->setMaximum(v);
        refreshTriggerDisplay();
    };
    connect(m_timeEdit, &NumberEdit::editingFinished, this, [this] { checkTimeBase(); });
    // Steps are 500 ms, never below the least time base the read time allows and never above 30000
    // ms.
    m_timeEdit->onStep = [this](int steps) {
        m_timeBaseMs = qBound(m_leastTimeBaseMs, m_timeBaseMs + 500 * steps, 30000);
        m_timeEdit->showValue(m_timeBaseMs, QString::number(m_timeBaseMs / 1000.0, 'f', 1));
    };
    // Shared by typed entry and the arrows, so the box and the chart always show the same zoom.
    auto zoomTo = [this](int percent) {
        m_zoomEdit->showValue(percent, QString::number(percent));
        m_chart->range().zoomTo(percent);
        m_chart->applyRange();
    };
    connect(m_zoomEdit, &NumberEdit::editingFinished, this, [this, zoomTo] {
        int pos = m_zoomEdit->value();
        const EntryCheck c = checkIntegerEntry(m_zoomEdit->text(), 5, 100);
        if (checkEntry(m_zoomEdit, c, &pos))
            zoomTo(pos);
    });
    m_zoomEdit->onStep = [this, zoomTo](int steps) { zoomTo(qBound(5, m_zoomEdit->value() + 5 * steps, 100)); };
    connect(m_zoom, &QCheckBox::toggled, m_chart, &TrendChart::setZoomMode);
    // A background click zooms in 5 points for the left button and out 5 for any other, centred
    // where the click fell.
    connect(m_chart, &TrendChart::backgroundClicked, this, [this](bool left, double fromCentre) {
        const int percent = qBound(5, m_zoomEdit->value() + (left ? 5 : -5), 100);
        m_zoomEdit->showValue(percent, QString::number(percent));
        m_chart->range().zoomAt(percent, fromCentre);
        m_chart->applyRange();
    });
    // During a run the chart moves its own window, so the zoom box is updated from it.
    connect(m_chart, &TrendChart::windowChanged, this, [this] {
        if (m_running)
            m_zoomEdit->showValue(m_chart->range().zoomPercent(), QString::number(m_chart->range().zoomPercent()));
    });
    connect(m_chart, &TrendChart::seriesClicked, this, [this](int ch, int index) {
        const Row &r = *m_rows[size_t(ch)];
        const QPointF p = m_chart->point(ch, index);
        // A negative x means the chart has no such point.
        if (p.x() < 0)
            return;
        // The stored y is undone by the channel's offset and multiplier. Example: y = 250, offset
        // 50, multiPos 20 gives (250 - 50) / 2.0 = 100.
        const double value = (p.y() - r.offsetPos) / (r.multiPos * 0.1);
        // Elapsed time is the slot index times the run's time base times 0.2: slot 50 at 1.0 s/div
        // gives 10.0 s.
        const QString t = QString::number(p.x() * m_runTimeBaseS * 0.2, 'f', 1);
        const QString msg = QStringLiteral("CH%1 : %2\n\n%3 : %4\n%5 : %6\n%7 : %8\n\n%9 : %10 (s) ")
                                .arg(ch + 1)
                                .arg(r.item->currentText(), text("Label12", "Value"),
                                     formatForDisplay(value, m_sources[size_t(ch)].mulText, m_state.choice.decimalComma),
                                     text("Label62", "Multi."), r.multi->text(), text("Label63", "Offset"),
                                     r.offset->text(), text("LabelA", "Passed Time"))
                                .arg(t);
        m_prompter.message(m_lang.caption(), msg, Prompter::Icon::Information, Prompter::Buttons::Ok);
    });
    // Dragging the level line sets the level, capped at 500.
    connect(m_chart, &TrendChart::levelDragged, this, [this](int level) {
        m_level = qMin(level, 500);
        m_levelEdit->showValue(m_level, QString::number(m_level));
    });
    connect(m_trigger, &QCheckBox::toggled, this, &MonitorWindow::refreshTriggerDisplay);
}

// Builds one settings row per channel and the trigger group, and connects each edit to its check
// and arrow handlers.
void MonitorWindow::buildSettingTab(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(text("Label61", "Unit Chg.")), 0, 2);
    grid->addWidget(new QLabel(text("Label62", "Multi.")), 0, 3);
    grid->addWidget(new QLabel(text("Label63", "Offset")), 0, 4);
    grid->addWidget(new QLabel(text("Label64", "Color")), 0, 5);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        const QString n = QString::number(ch + 1);
        r.use = new QCheckBox(QStringLiteral("CH") + n);
        r.use->setObjectName(QStringLiteral("Use") + n);
        r.item = new QComboBox;
        r.item->setObjectName(QStringLiteral("Item") + n);
        r.item->setMinimumWidth(220);
        r.unit = new QCheckBox;
        r.unit->setObjectName(QStringLiteral("Unit") + n);
        // Positions in tenths from 1 to 100, so 10 is shown as "1".
        r.multi = new NumberEdit(1, 100);
        r.multi->setObjectName(QStringLiteral("Multi") + n);
        r.multi->showValue(10, QStringLiteral("1"));
        // Offsets from 0 to 500 in chart units.
        r.offset = new NumberEdit(0, 500);
        r.offset->setObjectName(QStringLiteral("Offset") + n);
        r.offset->showValue(0, QStringLiteral("0"));
        r.colour = new QLabel;
        r.colour->setObjectName(QStringLiteral("Colour") + n);
        r.colour->setFixedSize(45, 17);
        r.colour->setAutoFillBackground(true);
        r.colour->installEventFilter(this);
        grid->addWidget(r.use, ch + 1, 0);
        grid->addWidget(r.item, ch + 1, 1);
        grid->addWidget(r.unit, ch + 1, 2, Qt::AlignCenter);
        grid->addWidget(r.multi, ch + 1, 3);
        grid->addWidget(r.offset, ch + 1, 4);
        grid->addWidget(r.colour, ch + 1, 5);
        connect(r.use, &QCheckBox::toggled, this, &MonitorWindow::channelCheck);
        // A new item rebinds the channel's source and its unit choice.
        connect(r.item, &QComboBox::currentIndexChanged, this, [this, ch] { bindChannel(ch); });
        connect(r.unit, &QCheckBox::toggled, this, [this, ch] { showUnit(ch); });
        connect(r.multi, &NumberEdit::editingFinished, this, [this, ch] { checkMultiplier(ch); });
        connect(r.offset, &NumberEdit::editingFinished, this, [this, ch] { checkOffset(ch); });
        r.multi->onStep = [this, ch](int steps) { stepMultiplier(ch, steps); };
        r.offset->onStep = [this, ch](int steps) { stepOffset(ch, steps); };
    }
    outer->addLayout(grid);

    auto *group = new QGroupBox(text("Group7", "Trigger Setting"));
    auto *g = new QHBoxLayout(group);
    m_levelEdit = new NumberEdit(0, 500);
    m_levelEdit->setObjectName(QStringLiteral("Edit3"));
    m_levelEdit->showValue(0, QStringLiteral("0"));
    m_delayEdit = new NumberEdit(0, 100);
    m_delayEdit->setObjectName(QStringLiteral("Edit4"));
    m_delayEdit->showValue(0, QStringLiteral("0"));
    m_slope = new QComboBox;
    m_slope->setObjectName(QStringLiteral("TrigSlope"));
    // The order Up, Down, Both is relied on by runSetup's cast to Slope and by the double-click
    // cycle.
    m_slope->addItems({text("Item71", "Up"), text("Item72", "Down"), text("Item73", "Both")});
    g->addWidget(new QLabel(text("Label71", "Level")));
    g->addWidget(m_levelEdit);
    g->addWidget(new QLabel(text("Label72", "Delay (%)")));
    g->addWidget(m_delayEdit);
    g->addWidget(new QLabel(text("Label82", "Trigger Slope")));
    g->addWidget(m_slope);
    g->addStretch(1);
    outer->addWidget(group);
    outer->addStretch(1);

    // A new level moves the trigger marker on the chart.
    connect(m_levelEdit, &NumberEdit::editingFinished, this, [this] {
        if (checkEntry(m_levelEdit, Monitoring::checkLevel(m_levelEdit->text()), &m_level))
            refreshTriggerDisplay();
    });
    m_levelEdit->onStep = [this](int steps) {
        m_level = qBound(0, m_level + 5 * steps, 500);
        m_levelEdit->showValue(m_level, QString::number(m_level));
        refreshTriggerDisplay();
    };
    // The delay is only stored; nothing else is redrawn.
    connect(m_delayEdit, &NumberEdit::editingFinished, this,
            [this] { checkEntry(m_delayEdit, Monitoring::checkDelay(m_delayEdit->text()), &m_delay); });
    m_delayEdit->onStep = [this](int steps) {
        m_delay = qBound(0, m_delay + 5 * steps, 100);
        m_delayEdit->showValue(m_delay, QString::number(m_delay));
    };
    connect(m_slope, &QComboBox::currentIndexChanged, this, &MonitorWindow::refreshTriggerDisplay);
}

// Reloads the item list for the chosen inverter and clears everything the last list produced.
void MonitorWindow::loadItems()
{
    m_items = MonitorItems::load(m_state.infoFile, m_state.choice.typeName, m_state.choice.lang3);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        // Blocked so that refilling the combo does not run bindChannel before the setup is
        // applied.
        const QSignalBlocker block(r.item);
        r.item->clear();
        r.item->addItems(m_items.names);
        r.unit->setEnabled(m_items.hasUnits());
        r.unitLabel->setEnabled(m_items.hasUnits());
        r.value->setText(QStringLiteral("0"));
    }
    m_chart->clear();
    m_chart->alarmLabel()->clear();
    m_chart->tripLabel()->clear();
    m_chart->waitingLabel()->hide();
    m_errorCount->setText(QStringLiteral("0"));
}

// An empty item list disables Start and reports the window unusable; otherwise the saved setup for
// this inverter is applied.
void MonitorWindow::reloadForInverter()
{
    loadItems();
    if (m_items.isEmpty()) {
        m_prompter.message(m_lang.caption(), m_lang.message(9), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        m_startButton->setEnabled(false);
        Q_EMIT usableChanged(false);
        return;
    }
    applySetup(MonitorSetup::load(m_state.settings, m_state.choice.typeName, m_state.choice.cpuCode));
    Q_EMIT usableChanged(true);
}

// Applies a stored setup quietly: texts are put back as typed, then checked without messages so
// that the positions follow them.
void MonitorWindow::applySetup(const MonitorSetup &s)
{
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        const ChannelSettings &c = s.channels[size_t(ch)];
        {
            const QSignalBlocker block(r.item);
            // The stored index is clamped to the list: 12 with five items gives 4, and a negative
            // value gives 0. bindChannel is then called by hand because the signal is blocked.
            r.item->setCurrentIndex(qBound(0, c.item, int(r.item->count()) - 1));
        }
        bindChannel(ch);
        r.unit->setChecked(c.unitChange && r.unit->isEnabled());
        // The stored text is shown with the old position; the quiet check that follows parses it
        // into multiPos.
        r.multi->showValue(r.multi->value(), c.multi);
        checkMultiplier(ch, true);
        r.offset->showValue(r.offset->value(), c.offset);
        checkOffset(ch, true);
        setColour(ch, c.colour);
    }
    m_timeEdit->showValue(m_timeEdit->value(), s.time);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const QSignalBlocker block(m_rows[size_t(ch)]->use);
        m_rows[size_t(ch)]->use->setChecked(s.channels[size_t(ch)].use);
    }
    // If the stored maximum is not a number, checkEntry leaves max at 100.
    int max = 100;
    m_maxEdit->showValue(m_maxEdit->value(), s.max);
    checkEntry(m_maxEdit, Monitoring::checkMaximum(s.max), &max, true);
    m_chart->setMaximum(max);
    m_zoom->setChecked(s.zoom);
    m_triggerChannel = s.triggerChannel;
    m_slope->setCurrentIndex(s.slope);
    m_levelEdit->showValue(m_levelEdit->value(), s.level);
    checkEntry(m_levelEdit, Monitoring::checkLevel(s.level), &m_level, true);
    m_delayEdit->showValue(m_delayEdit->value(), s.delay);
    checkEntry(m_delayEdit, Monitoring::checkDelay(s.delay), &m_delay, true);
    m_trigger->setChecked(s.trigger);
    channelCheck();
    refreshTriggerDisplay();
}

// Captures the setup as the user typed it: texts for the edits, indexes for the lists.
MonitorSetup MonitorWindow::currentSetup() const
{
    MonitorSetup s;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const Row &r = *m_rows[size_t(ch)];
        ChannelSettings &c = s.channels[size_t(ch)];
        c.use = r.use->isChecked();
        c.item = r.item->currentIndex();
        c.unitChange = r.unit->isChecked();
        // The text is saved rather than the position, so that loading it runs it through the check
        // again.
        c.multi = r.multi->text();
        c.offset = r.offset->text();
        c.colour = r.stored;
    }
    s.time = m_timeEdit->text();
    s.max = m_maxEdit->text();
    s.zoom = m_zoom->isChecked();
    s.trigger = m_trigger->isChecked();
    s.triggerChannel = m_triggerChannel;
    s.slope = m_slope->currentIndex();
    s.level = m_levelEdit->text();
    s.delay = m_delayEdit->text();
    return s;
}

// Nothing is saved while no item list is loaded.
void MonitorWindow::saveSetup()
{
    if (usable())
        currentSetup().save(m_state.settings, m_state.choice.typeName, m_state.choice.formName,
                            m_state.choice.cpuCode);
}

// Binds the chosen item to its place in the parameter store and updates the unit choice to match.
void MonitorWindow::bindChannel(int ch)
{
    Row &r = *m_rows[size_t(ch)];
    const int item = r.item->currentIndex();
    // QList::value gives a default key for an index outside the list, such as -1 for an empty
    // combo.
    m_sources[size_t(ch)] = bindItem(m_items.keys.value(item), m_store);
    r.source->setToolTip(r.item->currentText());
    r.value->setToolTip(r.item->currentText());
    // "(-)" marks an item with no second unit, so the unit box is cleared and disabled.
    const bool hasAlt = m_items.altUnit(item) != QLatin1String("(-)");
    if (!hasAlt)
        r.unit->setChecked(false);
    r.unit->setEnabled(hasAlt && channelOn(ch));
    showUnit(ch);
}

void MonitorWindow::showUnit(int ch)
{
    Row &r = *m_rows[size_t(ch)];
    const int item = r.item->currentIndex();
    r.unitLabel->setText(r.unit->isChecked() ? m_items.altUnit(item) : m_items.baseUnit(item));
}

// The alarm takes a channel only when the option is ticked and the store has FC91; the trip works
// the same way with FC90.
bool MonitorWindow::alarmInUse() const
{
    return m_options.active(EnvironmentOptions::Check::ShowAlarm) && m_store.indexOfComNo(QStringLiteral("FC91")) >= 0;
}

bool MonitorWindow::tripInUse() const
{
    return m_options.active(EnvironmentOptions::Check::ShowTrip) && m_store.indexOfComNo(QStringLiteral("FC90")) >= 0;
}

// The alarm and trip each take one channel away from the end: with both in use, the last two rows
// are hidden.
int MonitorWindow::channelsAvailable() const
{
    return ChannelCount - (alarmInUse() ? 1 : 0) - (tripInUse() ? 1 : 0);
}

// A channel counts as on only if its row is within the available ones and ticked.
bool MonitorWindow::channelOn(int ch) const
{
    return ch < channelsAvailable() && m_rows[size_t(ch)]->use->isChecked();
}

// Recomputes what a run would read: shows or hides rows, enables the controls of channels that are
// on, and derives the sweep points and least time base from the number of items read per sample.
void MonitorWindow::channelCheck()
{
    const int available = channelsAvailable();
    int c = 0;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        const bool shown = ch < available;
        for (QWidget *w : std::initializer_list<QWidget *>{r.use, r.item, r.unit, r.multi, r.offset, r.colour,
                                                           r.source, r.value, r.unitLabel})
            w->setVisible(shown);
        const bool on = channelOn(ch);
        c += on ? 1 : 0;
        for (QWidget *w : std::initializer_list<QWidget *>{r.item, r.multi, r.offset, r.source, r.value, r.unitLabel})
            w->setEnabled(on && !m_running);
        r.unit->setEnabled(on && !m_running && m_items.altUnit(r.item->currentIndex()) != QLatin1String("(-)"));
        m_chart->setChannelShown(ch, on);
    }
    m_startButton->setEnabled(c > 0 && usable() && !m_running);
    // Items read per sample are the channels that are on plus alarm and trip: three channels and
    // an alarm give 4.
    m_k = c + (alarmInUse() ? 1 : 0) + (tripInUse() ? 1 : 0);
    if (m_k > 0) {
        // With nothing to read, the previous points, time base and continuous figures are kept.
        m_points = Monitoring::sweepPoints(m_options.recordingPoints(), m_k);
        m_leastTimeBaseMs = minTimeBaseMs(m_minReadMs, m_k);
        // The least time base replaces a larger one chosen before.
        m_timeBaseMs = m_leastTimeBaseMs;
        m_timeEdit->showValue(m_timeBaseMs, QString::number(m_timeBaseMs / 1000.0, 'f', 1));
        m_continuous = continuousFigures(m_options.recordTime(), m_options.samplingTime(), m_points);
    }
    const bool continuous = m_options.continuousMonitoring();
    m_timeEdit->setVisible(!continuous);
    m_continuousLabel->setVisible(continuous);
    m_continuousTime->setVisible(continuous);
    m_continuousTime->setText(QString::number(m_continuous.timeBaseS));
    m_readTime->setText(readTimeText());
    refreshTriggerDisplay();
}

// Explains the least time base: average read time, the time with margin, and how many items share
// a sample.
QString MonitorWindow::readTimeText() const
{
    // Why the time base cannot go lower: one sample of every item must fit.
    return m_lang.text(Mon, QStringLiteral("ReadTime"), QStringLiteral("read %1 ms (%2 ms with margin) x %3 items: least %4 s/div"))
        .arg(m_avgReadMs)
        .arg(m_minReadMs)
        .arg(m_k)
        .arg(QString::number(m_leastTimeBaseMs / 1000.0, 'f', 1));
}

// Marks the trigger source label in bold red and shows the source, slope and level, but only while
// a trigger can apply.
void MonitorWindow::refreshTriggerDisplay()
{
    // Continuous monitoring has no trigger, whatever the box says.
    const bool on = m_trigger->isChecked() && m_trigger->isEnabled() && !m_options.continuousMonitoring();
    for (int ch = 0; ch < ChannelCount; ++ch) {
        QLabel *l = m_rows[size_t(ch)]->source;
        QFont f = l->font();
        const bool source = on && ch == m_triggerChannel;
        f.setBold(source);
        l->setFont(f);
        QPalette p = l->palette();
        // Labels that are not the source go back to the window's normal text colour.
        p.setColor(QPalette::WindowText, source ? Qt::red : palette().color(QPalette::WindowText));
        l->setPalette(p);
    }
    m_sourceText->setText(QStringLiteral("CH%1").arg(m_triggerChannel + 1));
    m_sourceText->setEnabled(on && channelOn(m_triggerChannel));
    m_slopeText->setText(m_slope->currentText());
    m_chart->setTriggerMarker(on, m_level);
}

// Reports the check's message unless quiet. For text that is not a number, the focus returns to
// the edit and nothing is stored. Otherwise the checked value and text replace the entry even when
// the check does not count as ok, and the result is c.ok().
bool MonitorWindow::checkEntry(NumberEdit *edit, const EntryCheck &c, int *position, bool quiet)
{
    if (c.message != 0 && !quiet)
        m_prompter.message(m_lang.caption(), m_lang.message(c.message), Prompter::Icon::Error, Prompter::Buttons::Ok);
    if (c.outcome == EntryCheck::Outcome::NotANumber) {
        edit->setFocus();
        return false;
    }
    *position = c.value;
    edit->showValue(c.value, c.text);
    return c.ok();
}

// The multiplier text is checked into the row's position in tenths.
bool MonitorWindow::checkMultiplier(int ch, bool quiet)
{
    Row &r = *m_rows[size_t(ch)];
    return checkEntry(r.multi, Monitoring::checkMultiplier(r.multi->text()), &r.multiPos, quiet);
}

bool MonitorWindow::checkOffset(int ch, bool quiet)
{
    Row &r = *m_rows[size_t(ch)];
    return checkEntry(r.offset, Monitoring::checkOffset(r.offset->text()), &r.offsetPos, quiet);
}

// Checks the typed time base against the least one the read time allows.
bool MonitorWindow::checkTimeBase(bool quiet)
{
    return checkEntry(m_timeEdit, Monitoring::checkTimeBase(m_timeEdit->text(), m_leastTimeBaseMs), &m_timeBaseMs,
                      quiet);
}

// The arrows rescale what is already drawn, so the user can fit a curve
// after the run.
void MonitorWindow::stepMultiplier(int ch, int steps)
{
    Row &r = *m_rows[size_t(ch)];
    const int p = qBound(1, r.multiPos + steps, 100);
    // The drawn curve is rescaled by the ratio of the new position to the old one: 10 to 12 gives
    // 1.2.
    const double ratio = double(p) / r.multiPos;
    r.multiPos = p;
    r.multi->showValue(p, QString::number(p * 0.1, 'f', 1));
    if (!m_running)
        m_chart->rescale(ch, ratio, 0);
}

// Offset arrows move by 1 within 0..500 and shift an idle curve by the difference, so 40 to 43
// moves it up 3.
void MonitorWindow::stepOffset(int ch, int steps)
{
    Row &r = *m_rows[size_t(ch)];
    const int p = qBound(0, r.offsetPos + steps, 500);
    const int delta = p - r.offsetPos;
    r.offsetPos = p;
    r.offset->showValue(p, QString::number(p));
    if (!m_running)
        m_chart->rescale(ch, 1.0, delta);
}

// Keeps the settings' form for saving, then colours the swatch, the value text and the chart
// series alike.
void MonitorWindow::setColour(int ch, unsigned stored)
{
    Row &r = *m_rows[size_t(ch)];
    r.stored = stored;
    const QColor c = storedColour(stored);
    QPalette p = r.colour->palette();
    p.setColor(QPalette::Window, c);
    r.colour->setPalette(p);
    QPalette v = r.value->palette();
    v.setColor(QPalette::Text, c);
    r.value->setPalette(v);
    m_chart->setColour(ch, c);
}

// Times reads on the line to find how short a sample can be; with no connection the least read
// time is taken as 500 ms and the average is left as it was.
void MonitorWindow::measureReadTime()
{
    m_connected = m_comm.checkConnection();
    if (!m_connected) {
        m_minReadMs = 500;
        return;
    }
    // Timed on the first channel in use, as a sample will read it.
    int row = -1;
    // The row of the first channel that is on; with none on, the FE00 row is timed instead.
    for (int ch = 0; ch < ChannelCount && row < 0; ++ch)
        if (channelOn(ch))
            row = m_sources[size_t(ch)].row;
    if (row < 0)
        row = m_store.indexOfComNo(QStringLiteral("FE00"));
    // At least one read, so the average never divides by zero: five reads in 230 ms give 46 ms.
    const int times = qMax(1, m_options.checkTimes());
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < times; ++i)
        m_line->read(row);
    m_avgReadMs = int(t.elapsed() / times);
    m_minReadMs = minReadTime(m_avgReadMs, m_options.speedMargin());
}

// Finds the rated voltage and current that the units need, first from the store and then, if the
// option allows, from the drive.
void MonitorWindow::refreshBases()
{
    const double fallback = fallbackVoltage(m_state.choice.formName);
    // The store keeps scaled integers, so each stored value is divided by its multiplier; an
    // unbound source gives the default.
    auto stored = [this](const ChannelSource &s, double def) {
        return s.row < 0 ? def : m_store.val(s.row, Val::Value).toDouble() / s.mul;
    };
    const ChannelSource v = bindComNo(QStringLiteral("FE71"), m_store);
    ChannelSource a = bindComNo(QStringLiteral("FE70"), m_store);
    // FB58 stands in for the current when FE70 is absent; with neither, the current stays 0.
    if (a.row < 0)
        a = bindComNo(QStringLiteral("FB58"), m_store);
    m_rateV = stored(v, fallback);
    m_rateA = stored(a, 0.0);
    // A failed voltage read falls back to the form's voltage; a failed current read keeps the
    // stored current.
    if (m_options.onlineCurrentVoltageBase() && m_connected) {
        const auto rv = m_line->read(v.row);
        m_rateV = rv ? physicalValue(*rv, v, 0) : fallback;
        const auto ra = m_line->read(a.row);
        if (ra)
            m_rateA = physicalValue(*ra, a, 0);
    }
}

// Runs when the window is activated and idle: colours first, then the read time, which
// channelCheck needs for the least time base, then the bases, the buttons and the run/stop
// actions.
void MonitorWindow::refreshForRun()
{
    if (m_running || !usable())
        return;
    const QColor back = storedColour(m_options.monitorBackColour());
    m_chart->setBackground(back);
    setTextColour(m_chart->waitingLabel(), storedColour(m_options.waitingColour()));
    setTextColour(m_chart->timeLabel(), storedColour(m_options.chartTimeColour()));
    setTextColour(m_chart->errorLabel(), storedColour(m_options.chartErrorColour()));
    measureReadTime();
    refreshBases();
    channelCheck();
    refreshFileButtons();
    const bool allowed = runStopAllowed();
    m_invRun->setEnabled(allowed);
    m_invStop->setEnabled(allowed);
}

// A run keeps the keys away from the controls it disabled; otherwise the
// first control that can act on the tab takes the keys.
void MonitorWindow::focusForTab()
{
    if (m_running) {
        m_tabs->setFocus();
        return;
    }
    const bool display = m_tabs->currentIndex() == 0;
    // Index 0 is the Display tab, the one added first.
    const QList<QWidget *> order = display ? QList<QWidget *>{m_startButton, m_stopButton, m_maxEdit}
                                           : QList<QWidget *>{m_rows[0]->item, m_rows[0]->use};
    for (QWidget *w : order) {
        if (canTakeFocus(w)) {
            w->setFocus();
            return;
        }
    }
}

// Gathers the option ticks and the presence of FA10 and FA11 for the shared rule on whether
// run/stop keys may act.
bool MonitorWindow::runStopAllowed() const
{
    RunStopInputs in;
    in.optionChecked = m_options.monitorRunStop();
    in.continuous = m_options.continuousMonitoring();
    in.option2 = m_options.controlInputs().option2;
    in.maintenance = m_options.controlInputs().maintenance;
    in.hasFA10 = m_store.indexOfComNo(QStringLiteral("FA10")) >= 0;
    in.hasFA11 = m_store.indexOfComNo(QStringLiteral("FA11")) >= 0;
    return Monitoring::runStopAllowed(in);
}

// Sends Run or Stop to the drive. During a run the write goes through the run, which is already
// using the line; when idle the line is held for the writes.
void MonitorWindow::driveCommand(bool run)
{
    if (!runStopAllowed())
        return;
    const DriveCommand command = run ? DriveCommand::Run : DriveCommand::Stop;
    if (m_running) {
        const DriveWrite w = requestWrite();
        m_line->write(w.comNo, w.value);
        m_run->requestCommand(command);
        return;
    }
    // If the line is in use elsewhere, the command is dropped.
    const LineGuard::Hold hold(m_guard);
    if (!hold.owns())
        return;
    for (const DriveWrite &w : idleCommandWrites(m_avgReadMs, command))
        m_line->write(w.comNo, w.value);
}

// Takes a snapshot of the window for one run; the run works from this copy and not from the
// widgets.
RunSetup MonitorWindow::runSetup(RunMode mode) const
{
    RunSetup s;
    s.mode = mode;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const Row &r = *m_rows[size_t(ch)];
        RunChannel &c = s.channels[size_t(ch)];
        c.used = channelOn(ch);
        c.source = m_sources[size_t(ch)];
        c.name = r.item->currentText();
        // Tenths become a factor: multiPos 15 gives 1.5.
        c.multi = r.multiPos * 0.1;
        c.offset = r.offsetPos;
        c.unitChange = r.unit->isChecked();
        c.altUnit = m_items.altUnit(r.item->currentIndex());
    }
    if (alarmInUse()) {
        s.alarm = bindComNo(QStringLiteral("FC91"), m_store);
        s.alarmNames = m_items.alarmNames;
    }
    if (tripInUse()) {
        s.trip = bindComNo(QStringLiteral("FC90"), m_store);
        s.tripCodes = m_items.tripCodes;
        s.tripNames = m_items.tripNames;
        s.tripEndsRun = m_options.active(EnvironmentOptions::Check::ShowTripData);
    }
    s.points = m_points;
    s.timeBaseS = m_timeBaseMs / 1000.0;
    s.bitLevel = m_options.terminalSignalLevel();
    s.zeroOnError = m_options.zeroOnCommError();
    s.units.freeUnit = m_options.useFreeUnit();
    s.units.freeUnitFactor = m_options.freeUnitFactor();
    s.units.rateA = m_rateA;
    s.units.rateV = m_rateV;
    s.decimalComma = m_state.choice.decimalComma;
    s.triggerChannel = m_triggerChannel;
    s.slope = Slope(m_slope->currentIndex());
    s.level = m_level;
    s.delayPercent = m_delay;
    // Minutes and seconds become milliseconds: 10 min gives 600000 ms.
    s.recordMs = qint64(m_options.recordTime()) * 60000;
    s.sampleMs = qint64(m_options.samplingTime()) * 1000;
    s.decimation = m_continuous.decimation;
    s.csvTitle = m_state.choice.typeName + m_state.choice.formName;
    s.csvFirstField = m_lang.message(56);
    return s;
}

// Shows what a continuous recording will write, then asks for the CSV file; cancelling returns
// false and the run does not start.
bool MonitorWindow::askRecordingFile(RunSetup &setup)
{
    const QString info = m_lang.message(51) + QString::number(m_options.recordTime()) + QStringLiteral("(min)\n")
                         + m_lang.message(52) + QString::number(m_options.samplingTime()) + QStringLiteral("(s/point)\n\n")
                         + m_lang.message(53) + u'\n' + m_lang.message(54) + QString::number(m_continuous.sizeFigure)
                         + m_lang.message(55);
    m_prompter.message(m_lang.caption(), info, Prompter::Icon::Warning, Prompter::Buttons::Ok);
    Prompter::FileRequest request;
    request.directory = m_state.monDir;
    request.filter = text("SaveFile2", "Monitor Datas(*.csv)|*.csv");
    const Prompter::FileAnswer answer = m_prompter.saveFile(request);
    if (answer.path.isEmpty())
        return false;
    setup.csvPath = answer.path;
    // The extension test ignores case, so "data.Csv" is kept and "data" becomes "data.csv".
    if (setup.csvPath.right(4).toUpper() != QLatin1String(".CSV"))
        setup.csvPath += QStringLiteral(".csv");
    m_state.monDir = QFileInfo(setup.csvPath).absolutePath();
    return true;
}

// Locks or unlocks the run-time controls; channelCheck then sets each row from m_running, so
// m_running must be set first.
void MonitorWindow::setControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_maxEdit, m_timeEdit, m_zoomEdit, m_zoom, m_trigger})
        w->setEnabled(enabled);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        r.use->setEnabled(enabled);
        r.colour->setEnabled(enabled);
    }
    // Stop is usable exactly when the other controls are not.
    m_stopButton->setEnabled(!enabled);
    channelCheck();
    refreshFileButtons();
}

// Open is offered only when idle and not in continuous mode; Save As only when idle with samples
// to save.
void MonitorWindow::refreshFileButtons()
{
    const bool continuous = m_options.continuousMonitoring();
    m_openButton->setEnabled(!m_running && !continuous);
    m_saveButton->setEnabled(!m_running && !m_sampleTimes.isEmpty());
}

// Runs one monitoring session from start to finish inside this call, then restores the window and
// shows any trip report.
void MonitorWindow::start()
{
    if (!m_startButton->isEnabled() || m_running)
        return;
    if (!m_comm.checkConnection()) {
        m_prompter.message(m_lang.caption(), m_lang.message(4), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    if (m_k == 0) {
        m_prompter.message(m_lang.caption(), m_lang.message(50), Prompter::Icon::Error, Prompter::Buttons::Ok);
        return;
    }
    // The continuous option comes first, then the trigger box; otherwise the run is a plain sweep.
    const RunMode mode = m_options.continuousMonitoring() ? RunMode::Continuous
                         : m_trigger->isChecked()          ? RunMode::Trigger
                                                           : RunMode::Sweep;
    RunSetup setup = runSetup(mode);
    if (mode == RunMode::Continuous && !askRecordingFile(setup))
        return;
    // The hold lasts to the end of this function, which means the whole run; if the line is busy,
    // nothing starts.
    const LineGuard::Hold hold(m_guard);
    if (!hold.owns())
        return;

    m_running = true;
    m_state.running = true;
    Q_EMIT runningChanged(true);
    // Kept for converting clicked points into seconds after the run ends.
    m_runTimeBaseS = mode == RunMode::Continuous ? m_continuous.timeBaseS : m_timeBaseMs / 1000.0;
    const QString base = mode == RunMode::Continuous ? QString::number(m_continuous.timeBaseS)
                                                     : QString::number(m_runTimeBaseS, 'f', 1);
    // printout and fileData report this value, not the time box, which may change afterwards.
    m_shownTimeBase = base;
    m_chart->timeLabel()->setText(base + QStringLiteral(" ") + text("Label23", "(s/div)"));
    m_chart->errorLabel()->hide();
    m_chart->alarmLabel()->clear();
    m_chart->tripLabel()->clear();
    m_chart->clear();
    m_chart->setRunning(true);
    // Reset so that the first timer tick redraws.
    m_drawn = 0;
    setControlsEnabled(false);
    m_repaint->start();
    // Returns only when the run ends; the pump and the timer keep the window live meanwhile.
    const bool ok = m_run->run(setup);
    m_repaint->stop();
    // Only the slots the run reached are kept; their count decides how many values Save As writes.
    m_sampleTimes = m_run->sampleTimes().mid(0, m_run->lastSlot() + 1);
    // Cleared before the final redraw and before setControlsEnabled, so the controls come back on.
    m_running = false;
    m_state.running = false;
    refreshChart();
    m_chart->setRunning(false);
    m_chart->range().min = 0;
    m_chart->applyRange();
    m_chart->replotNow();
    m_zoomEdit->showValue(100, QStringLiteral("100"));
    setControlsEnabled(true);
    Q_EMIT runningChanged(false);
    // A failed run reports the recording path it was given.
    if (!ok)
        m_prompter.message(m_lang.caption(), setup.csvPath, Prompter::Icon::Error, Prompter::Buttons::Ok);
    // A trip with the trip-data option ticked opens the trip report at once.
    if (m_run->tripped() && m_options.active(EnvironmentOptions::Check::ShowTripData))
        presentReport(true);
}

// Reads and shows the inverter report on request; it needs an idle window, a connection and a free
// line.
bool MonitorWindow::showInverterInfo()
{
    if (m_running || !usable())
        return false;
    if (!m_comm.checkConnection()) {
        m_prompter.message(m_lang.caption(), m_lang.message(4), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    }
    const LineGuard::Hold hold(m_guard);
    if (!hold.owns())
        return false;
    presentReport(false);
    return true;
}

// Reads the report under a wait cursor, warns if the language file lacks its section, then shows
// it in a modal result window.
void MonitorWindow::presentReport(bool atTrip)
{
    ReportInputs in;
    in.section = InfoSection::load(m_state.langFile);
    in.catalogueFile = m_state.catalogueFile;
    in.decimalComma = m_state.choice.decimalComma;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const InverterReport read = inverterReport(*m_line, m_store, m_items, in);
    QApplication::restoreOverrideCursor();
    if (read.sectionMissing)
        m_prompter.message(m_lang.caption(), m_lang.message(9), Prompter::Icon::Warning, Prompter::Buttons::Ok);
    ResultReport report(atTrip ? ResultReport::Trip : ResultReport::Info);
    report.lines = read.text(text("InfoReadFailed", "(no answer)"));
    // exec() blocks until the result window is closed.
    ResultWindow window(report, m_state, m_lang, m_prompter, m_options, m_comm, true, this);
    window.exec();
}

// The preview window is made once and kept; its factory builds a new report each time it asks.
void MonitorWindow::print()
{
    if (m_running)
        return;
    if (!m_printWindow)
        m_printWindow = new PrintPreviewWindow(
            m_state, m_lang, m_prompter, [this]() -> std::unique_ptr<PagedReport> { return printout(); }, this);
    // The page shows the chart as it is when Print is pressed.
    m_printWindow->showReport();
}

// Builds the printed page from the chart's current picture and settings, with minimum, maximum,
// start and stop figures for each shown channel.
std::unique_ptr<MonitorReport> MonitorWindow::printout() const
{
    const PageSetup setup = PageSetup::load(m_state.settings);
    auto report = std::make_unique<MonitorReport>(m_lang, setup);
    const InverterChoice &c = m_state.choice;
    report->setHeader({c.typeName + c.formName, m_store.comment, QDateTime::currentDateTime()});
    report->setFont(setup.font(PageSetup::isJapanese(c.language)));
    report->setChart(m_chart->grab().toImage());
    const bool continuous = m_options.continuousMonitoring();
    MonitorReport::RunSettings run;
    // The time base of the points drawn; the box may have moved on since.
    run.timeBase = !m_shownTimeBase.isEmpty() ? m_shownTimeBase
                   : continuous              ? m_continuousTime->text()
                                             : m_timeEdit->text();
    run.zoom = m_zoomEdit->value();
    // A continuous recording has no trigger, whatever the box says.
    run.trigger = m_trigger->isChecked() && !continuous;
    run.triggerChannel = m_triggerChannel;
    run.level = QString::number(m_level);
    run.slope = m_slope->currentText();
    run.delay = m_delayEdit->text();
    report->setRunSettings(run);
    // -1 when there are no samples.
    const int lastSlot = int(m_sampleTimes.size()) - 1;
    std::vector<MonitorReport::Channel> channels;
    // Only rows not taken by alarm or trip are printed, each marked as on or off.
    for (int ch = 0; ch < channelsAvailable(); ++ch) {
        const Row &r = *m_rows[size_t(ch)];
        QList<QPointF> drawn;
        for (int i = 0; i < m_chart->pointCount(ch); ++i)
            drawn << m_chart->point(ch, i);
        // The figures are worked back from the drawn points with the same multiplier and offset
        // that drew them.
        const DrawnFigures f = drawnFigures(drawn, r.multiPos * 0.1, r.offsetPos, lastSlot,
                                            m_sources[size_t(ch)].mulText, c.decimalComma);
        channels.push_back({channelOn(ch), r.item->currentText(), r.multi->text(), r.offset->text(), f.min, f.max,
                            f.start, f.stop, storedColour(r.stored)});
    }
    report->setChannels(channels);
    return report;
}

// Only asks the run to end; start() finishes the cleanup once run() returns.
void MonitorWindow::stop()
{
    m_run->requestStop();
}

// Copies the run's points into the chart when the run reports changes, and keeps the newest point
// in view.
void MonitorWindow::refreshChart()
{
    // The run's change counter is compared with the last one drawn, so an idle tick costs nothing.
    if (m_run->changes() == m_drawn)
        return;
    m_drawn = m_run->changes();
    double newest = -1;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const QList<QPointF> &pts = m_run->points(ch);
        m_chart->setPoints(ch, pts);
        if (!pts.isEmpty())
            newest = std::max(newest, pts.last().x());
    }
    // -1 means no channel has points yet, so the window is not moved.
    if (newest >= 0)
        m_chart->follow(newest, m_run->ringCount());
    m_chart->replot();
}

QString MonitorWindow::valueText(int channel) const
{
    return m_rows[size_t(channel)]->value->text();
}

// Refuses to close during a run or while an entry is invalid; the time base is checked first, then
// each channel's multiplier and offset, stopping at the first failure.
void MonitorWindow::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    // These checks are not quiet, so the user sees why the window stays open.
    bool valid = checkTimeBase();
    for (int ch = 0; ch < ChannelCount && valid; ++ch)
        valid = checkMultiplier(ch) && checkOffset(ch);
    if (!valid) {
        event->ignore();
        return;
    }
    saveSetup();
    event->accept();
    Q_EMIT closed();
}

// Refreshes the run figures on activation and saves the setup on deactivation, but only when idle.
void MonitorWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !m_running) {
        if (isActiveWindow())
            refreshForRun();
        else
            saveSetup();
    }
    QWidget::changeEvent(event);
}

// Only presses and double-clicks are handled here, on the colour swatches, the source labels and
// the two trigger texts.
bool MonitorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonDblClick && event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    const bool triggerOn = m_trigger->isChecked() && m_trigger->isEnabled() && !m_running;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        // A double-click opens the colour chooser; the click is consumed even when it is
        // cancelled.
        if (watched == r.colour && dbl && r.colour->isEnabled()) {
            const auto chosen = m_prompter.chooseColor(QString(), EnvironmentOptions::toRgb(r.stored));
            if (chosen) {
                setColour(ch, EnvironmentOptions::fromRgb(*chosen));
                m_chart->replot();
            }
            return true;
        }
        // A single press picks this channel as trigger source; continuous mode ignores it.
        if (watched == r.source && !dbl && triggerOn && !m_options.continuousMonitoring()) {
            m_triggerChannel = ch;
            refreshTriggerDisplay();
            return true;
        }
    }
    if (watched == m_sourceText && dbl && triggerOn) {
        // The next checked channel, wrapping to CH1.
        const int available = channelsAvailable();
        // Tries each channel after the current one, wrapping round. With four available, source 1
        // and only 0 and 3 on, step 1 finds 2 off and step 2 finds 3. If no other is on, the last
        // step returns to the current source.
        for (int step = 1; step <= available; ++step) {
            const int ch = (m_triggerChannel + step) % available;
            if (channelOn(ch)) {
                m_triggerChannel = ch;
                break;
            }
        }
        refreshTriggerDisplay();
        return true;
    }
    if (watched == m_slopeText && dbl && triggerOn) {
        // Cycles Up, Down, Both and back to Up; the index change updates the display.
        m_slope->setCurrentIndex((m_slope->currentIndex() + 1) % 3);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gathers what a .mon or CSV file holds: the inverter, the settings and one value per sample slot
// for each channel.
MonitorFile MonitorWindow::fileData() const
{
    MonitorFile f;
    f.type = m_state.choice.typeName;
    f.form = m_state.choice.formName;
    f.cpu = m_state.choice.cpuCode;
    // The ticks, which Open gives back, whether or not the drive lets them act.
    f.alarm = m_options.check(EnvironmentOptions::Check::ShowAlarm);
    f.trip = m_options.check(EnvironmentOptions::Check::ShowTrip);
    f.tripData = m_options.check(EnvironmentOptions::Check::ShowTripData);
    f.max = m_maxEdit->text();
    f.timeBase = m_shownTimeBase;
    f.triggerChannel = m_triggerChannel;
    f.slope = m_slope->currentIndex();
    f.level = m_levelEdit->text();
    f.delay = m_delayEdit->text();
    f.trigger = m_trigger->isChecked();
    f.errors = m_errorCount->text();
    f.times = m_sampleTimes;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const Row &r = *m_rows[size_t(ch)];
        MonitorFile::Channel &c = f.channels[size_t(ch)];
        c.item = r.item->currentIndex();
        c.multiTenths = r.multiPos;
        c.offset = QString::number(r.offsetPos);
        c.use = r.use->isChecked();
        QList<double> &values = f.values[size_t(ch)];
        // One value per saved sample time, so every channel has the same length.
        for (int j = 0; j < f.times.size(); ++j) {
            const bool drawn = channelOn(ch) && j < m_chart->pointCount(ch);
            // Drawn y is turned back into a measured value; channels that are off and slots that
            // are missing give 0.
            values << (drawn ? (m_chart->point(ch, j).y() - r.offsetPos) / (r.multiPos * 0.1) : 0.0);
        }
    }
    return f;
}

// Saves the last run as a data file, CSV or picture, depending on the chosen filter or extension.
void MonitorWindow::saveAs()
{
    if (m_running || m_sampleTimes.isEmpty())
        return;
    // After a continuous recording the chart is all there is to keep.
    const bool picturesOnly = m_options.continuousMonitoring();
    Prompter::FileRequest request;
    request.directory = m_state.monDir;
    request.fileName = m_state.monFileName;
    // After a continuous recording, only the picture filter is offered.
    request.filter = saveFilter(text("SaveFile1", "Monitor Datas(*.mon)|*.mon|Monitor Datas(*.csv)|*.csv|"
                                                  "Monitor Picture(*.bmp)|*.bmp|Monitor Picture(*.jpg)|*.jpg"),
                                text("SaveFile3", "Monitor Picture(*.bmp)|*.bmp"), picturesOnly);
    request.filterIndex = saveFilterIndex(m_state.monFileName, picturesOnly);
    const Prompter::FileAnswer answer = m_prompter.saveFile(request);
    if (answer.path.isEmpty())
        return;
    // The path is made to fit the chosen filter before its folder and name are remembered.
    const QString path = savePath(answer.path, answer.filterIndex, picturesOnly);
    m_state.monDir = QFileInfo(path).absolutePath();
    m_state.monFileName = QFileInfo(path).fileName();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SaveKind kind = saveKind(path);
    QStringList names;
    // A CSV names every channel; other forms name only the channels that are on.
    for (int ch = 0; ch < ChannelCount; ++ch)
        names << (kind == SaveKind::Csv || channelOn(ch) ? m_rows[size_t(ch)]->item->currentText() : QString());
    QString error;
    bool ok = false;
    // Pictures are drawn from the chart with the channel names.
    if (isPicture(kind)) {
        ok = ChartPicture(*m_chart, names).save(path, kind, &error);
    } else if (kind == SaveKind::Csv) {
        const QStringList lines = monitorCsvLines(fileData(), names, MonitorCsvCaptions::fromLanguage(m_lang),
                                                  m_state.choice.decimalComma);
        // Lines are joined with newlines, a final newline is added, and the file is written as
        // UTF-8.
        ok = writeWholeFile(path, (lines.join(u'\n') + u'\n').toUtf8(), &error);
    } else {
        ok = fileData().write(path, &error);
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_prompter.message(m_lang.caption(), path + u'\n' + error, Prompter::Icon::Error, Prompter::Buttons::Ok);
        return;
    }
    // Only a .mon file becomes the window's named document.
    if (kind == SaveKind::Mon)
        setWindowTitle(m_baseCaption + u' ' + m_lang.message(2) + m_state.monFileName);
}

// Loads a .mon file, checks which inverter it was made for, and applies it.
void MonitorWindow::openFile()
{
    if (m_running || m_options.continuousMonitoring() || !usable())
        return;
    Prompter::FileRequest request;
    request.directory = m_state.monDir;
    request.fileName = m_state.monFileName;
    request.filter = text("OpenFile1", "Monitor Datas(*.mon)|*.mon");
    const Prompter::FileAnswer answer = m_prompter.openFile(request);
    if (answer.path.isEmpty())
        return;
    m_state.monDir = QFileInfo(answer.path).absolutePath();
    m_state.monFileName = QFileInfo(answer.path).fileName();

    MonitorFile f;
    QString error;
    // A file that cannot be read is reported with its path and nothing changes.
    if (!MonitorFile::read(answer.path, &f, &error)) {
        m_prompter.message(m_lang.caption(), answer.path + u'\n' + error, Prompter::Icon::Error,
                           Prompter::Buttons::Ok);
        return;
    }
    const QString inverter = f.type + f.form;
    // Another inverter type is refused; another CPU needs the user's OK; the same inverter loads
    // directly.
    switch (f.match(m_state.choice.typeName, m_state.choice.cpuCode)) {
    case MonitorFile::Match::OtherType:
        m_prompter.message(m_lang.caption(),
                           m_lang.message(10) + u'\n' + inverter
                               + (f.older ? QStringLiteral(" ") : QStringLiteral(" (") + f.cpu + QStringLiteral(") "))
                               + m_lang.message(87),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    // Any answer other than Ok cancels the open.
    case MonitorFile::Match::OtherCpu:
        if (m_prompter.message(m_lang.caption(),
                               m_lang.message(15) + QStringLiteral("\n* ") + inverter + QStringLiteral(" (") + f.cpu
                                   + QStringLiteral(") ") + m_lang.message(88),
                               Prompter::Icon::Warning, Prompter::Buttons::OkCancel)
            != Prompter::Answer::Ok)
            return;
        break;
    case MonitorFile::Match::Same:
        break;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applyFile(f);
    QApplication::restoreOverrideCursor();
    setWindowTitle(m_baseCaption + u' ' + m_lang.message(2) + m_state.monFileName + QStringLiteral(" (") + inverter
                   + u')');
}

// Applies a loaded file: settings first, then each channel's binding and scale, then the points
// redrawn from the stored values.
void MonitorWindow::applyFile(const MonitorFile &f)
{
    // Older files carry no alarm, trip or trigger settings, so the current ones are kept.
    if (!f.older) {
        m_options.setCheck(EnvironmentOptions::Check::ShowAlarm, f.alarm);
        m_options.setCheck(EnvironmentOptions::Check::ShowTrip, f.trip);
        m_options.setCheck(EnvironmentOptions::Check::ShowTripData, f.tripData);
    }
    int max = 100;
    m_maxEdit->showValue(m_maxEdit->value(), f.max);
    checkEntry(m_maxEdit, Monitoring::checkMaximum(f.max), &max, true);
    m_chart->setMaximum(max);
    if (!f.older) {
        m_triggerChannel = f.triggerChannel;
        m_slope->setCurrentIndex(f.slope);
        m_levelEdit->showValue(m_levelEdit->value(), f.level);
        checkEntry(m_levelEdit, Monitoring::checkLevel(f.level), &m_level, true);
        m_delayEdit->showValue(m_delayEdit->value(), f.delay);
        checkEntry(m_delayEdit, Monitoring::checkDelay(f.delay), &m_delay, true);
        m_trigger->setChecked(f.trigger);
    }
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        const MonitorFile::Channel &c = f.channels[size_t(ch)];
        {
            const QSignalBlocker block(r.item);
            r.item->setCurrentIndex(qBound(0, c.item, int(r.item->count()) - 1));
        }
        bindChannel(ch);
        // Stored tenths are clamped to 1..100 and shown as a factor: 15 gives "1.5", 250 gives 100
        // shown as "10".
        const int tenths = qBound(1, c.multiTenths, 100);
        r.multi->showValue(tenths, QString::number(tenths / 10.0));
        checkMultiplier(ch, true);
        r.offset->showValue(r.offset->value(), c.offset);
        checkOffset(ch, true);
        // The blocker lasts to the end of this pass, so ticking the box does not run channelCheck;
        // it runs once after the loop.
        const QSignalBlocker block(r.use);
        r.use->setChecked(c.use);
    }
    channelCheck();
    refreshTriggerDisplay();

    // Older files keep the time base as an up-down position only, which
    // says nothing about seconds: nothing is shown for them.
    m_shownTimeBase = f.older ? QString() : f.timeBase;
    m_chart->timeLabel()->setText(f.older ? QString()
                                          : f.timeBase + QStringLiteral(" ") + text("Label23", "(s/div)"));
    // Older files give an error count of 0.
    const int errors = f.older ? 0 : f.errors.toInt();
    m_errorCount->setText(QString::number(errors));
    m_chart->errorLabel()->setText(QStringLiteral("Err.: %1").arg(errors));
    m_chart->errorLabel()->adjustSize();
    m_chart->errorLabel()->setVisible(errors >= 1);
    m_chart->alarmLabel()->clear();
    m_chart->tripLabel()->clear();

    m_chart->clear();
    for (int ch = 0; ch < ChannelCount; ++ch) {
        Row &r = *m_rows[size_t(ch)];
        r.value->setText(QStringLiteral("0"));
        if (!channelOn(ch))
            continue;
        QList<QPointF> points;
        const QList<double> &values = f.values[size_t(ch)];
        points.reserve(values.size());
        // Reverses fileData: x is the slot and y = value * multiplier + offset, so 100 at multiPos
        // 20 and offset 50 gives 250.
        for (int w = 0; w < values.size(); ++w)
            points << QPointF(w, values.at(w) * (r.multiPos * 0.1) + r.offsetPos);
        m_chart->setPoints(ch, points);
    }
    // With the times restored, refreshFileButtons can offer Save As for the loaded data.
    m_sampleTimes = f.times;
    // The view is reset to the first 100 slots at full zoom.
    m_chart->setWindow(0, 100);
    m_chart->range().min = 0;
    m_chart->applyRange();
    m_chart->replotNow();
    m_zoomEdit->showValue(100, QStringLiteral("100"));
    refreshFileButtons();
}
