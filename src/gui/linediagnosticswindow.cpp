/*
 * Shows the line's transaction counters and its recorded traffic, and refreshes both from the core
 * every 250 ms while the window is visible. The constructor builds and wires the widgets, then
 * applyLanguage sets every caption and calls refresh. refresh shows the port, fills the six
 * counter labels, and appends only the traffic entries newer than the last serial it has shown.
 * The record box, file button and clear button hand their action to TrafficLog. showFileState
 * mirrors the log's file name or last error in the button caption and the status label.
 */
#include "gui/linediagnosticswindow.h"

#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "comm/trafficlog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("LineDiagnostics");
// Cap on the text view's block count: once 5000 lines are shown, appending more drops the oldest
// from the top of the view.
constexpr int kShownLines = 5000;

// The counters in the window's order: language key and English text.
constexpr const char *kCounterKeys[][2] = {
    {"Exchanges", "Exchanges"},           {"Timeouts", "Time-outs"},
    {"Checksum", "Checksum errors"},      {"Echo", "Replies to another request"},
    {"Late", "Late replies dropped"},     {"Stray", "Stray bytes skipped"},
};

// Gives the values in the same order as kCounterKeys. refresh writes them into m_counterValues by
// position, so both lists must keep the same order and length (six each).
QList<quint64> counterValues(const Transaction::Counters &c)
{
    return {c.exchanges, c.timeouts, c.checksumErrors, c.echoMismatches, c.lateReplies, c.strayBytes};
}

} // namespace

LineDiagnosticsWindow::LineDiagnosticsWindow(CommSetup &comm, TrafficLog &traffic, Language &language,
                                             Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window), m_comm(comm), m_traffic(traffic), m_lang(language), m_prompter(prompter)
{
    setObjectName(QStringLiteral("LineDiagnosticsWindow"));
    auto *layout = new QVBoxLayout(this);

    m_countersBox = new QGroupBox(this);
    auto *grid = new QGridLayout(m_countersBox);
    m_portName = new QLabel(m_countersBox);
    m_port = new QLabel(m_countersBox);
    m_port->setObjectName(QStringLiteral("port"));
    grid->addWidget(m_portName, 0, 0);
    grid->addWidget(m_port, 0, 1);
    int row = 1;
    // One name label and one value label per counter, from grid row 1 on, since row 0 holds the
    // port. The value label's object name is the counter's language key.
    for (const auto &key : kCounterKeys) {
        auto *name = new QLabel(m_countersBox);
        auto *value = new QLabel(m_countersBox);
        value->setObjectName(QLatin1String(key[0]));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, row, 0);
        grid->addWidget(value, row++, 1);
        m_counterNames << name;
        m_counterValues << value;
    }
    layout->addWidget(m_countersBox);

    m_trafficBox = new QGroupBox(this);
    auto *trafficLayout = new QVBoxLayout(m_trafficBox);
    m_record = new QCheckBox(m_trafficBox);
    m_record->setObjectName(QStringLiteral("record"));
    trafficLayout->addWidget(m_record);
    m_lines = new QPlainTextEdit(m_trafficBox);
    m_lines->setObjectName(QStringLiteral("traffic"));
    m_lines->setReadOnly(true);
    m_lines->setMaximumBlockCount(kShownLines);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The fixed font and the lack of wrapping keep the hexadecimal columns of successive lines
    // aligned. The minimum size leaves room for a useful number of them.
    m_lines->setMinimumSize(560, 240);
    trafficLayout->addWidget(m_lines);
    m_fileState = new QLabel(m_trafficBox);
    m_fileState->setObjectName(QStringLiteral("fileState"));
    trafficLayout->addWidget(m_fileState);
    auto *trafficButtons = new QHBoxLayout;
    m_fileButton = new QPushButton(m_trafficBox);
    m_fileButton->setObjectName(QStringLiteral("writeFile"));
    m_clearButton = new QPushButton(m_trafficBox);
    m_clearButton->setObjectName(QStringLiteral("clear"));
    trafficButtons->addWidget(m_fileButton);
    trafficButtons->addWidget(m_clearButton);
    trafficButtons->addStretch();
    trafficLayout->addLayout(trafficButtons);
    layout->addWidget(m_trafficBox, 1);

    auto *buttons = new QHBoxLayout;
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    // showEvent starts the timer and hideEvent stops it, so a hidden window never polls.
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &LineDiagnosticsWindow::refresh);
    connect(m_record, &QCheckBox::toggled, this, &LineDiagnosticsWindow::setRecording);
    connect(m_fileButton, &QPushButton::clicked, this, &LineDiagnosticsWindow::toggleFile);
    connect(m_clearButton, &QPushButton::clicked, this, &LineDiagnosticsWindow::clearTraffic);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // This runs after the toggled connection. If the log is already enabled, the box changes to
    // checked and setRecording writes the same value back. Otherwise the box stays unchecked and
    // nothing is emitted.
    m_record->setChecked(m_traffic.enabled());
    // applyLanguage ends with refresh, so the labels have values before the window first shows.
    applyLanguage();
}

QString LineDiagnosticsWindow::text(const char *key, const char *def) const
{
    // When the language has no entry for the key, the English default given by the caller is
    // shown.
    return m_lang.text(kSection, QLatin1String(key), QString::fromUtf8(def));
}

void LineDiagnosticsWindow::applyLanguage()
{
    setWindowTitle(text("Form", "Line Diagnostics"));
    m_countersBox->setTitle(text("Counters", "Since the port was opened"));
    m_portName->setText(text("Port", "Port"));
    // m_counterNames was filled in the order of kCounterKeys, so index i names the same counter in
    // both.
    for (qsizetype i = 0; i < m_counterNames.size(); ++i)
        m_counterNames[i]->setText(text(kCounterKeys[i][0], kCounterKeys[i][1]));
    m_trafficBox->setTitle(text("Traffic", "Traffic (hexadecimal; TX sent, RX received)"));
    m_record->setText(text("Record", "Record the traffic"));
    m_clearButton->setText(text("Clear", "Clear"));
    m_closeButton->setText(text("Close", "Close"));
    showFileState();
    refresh();
}

void LineDiagnosticsWindow::refresh()
{
    const SerialLink &link = m_comm.link();
    // The port's path appears only while the link is open; otherwise the "(not open)" text is
    // shown.
    m_port->setText(link.isOpen() ? link.path() : text("PortClosed", "(not open)"));
    const QList<quint64> values = counterValues(m_comm.transaction().counters());
    for (qsizetype i = 0; i < values.size(); ++i)
        m_counterValues[i]->setText(QString::number(values.at(i)));
    // m_shownSerial is moved to the last entry's serial below, so the next call asks from there on
    // and lines already in the view are not appended twice.
    const QList<TrafficLog::Entry> fresh = m_traffic.since(m_shownSerial);
    // With nothing new, the file state is left as it was at the last batch.
    if (fresh.isEmpty())
        return;
    QStringList lines;
    for (const TrafficLog::Entry &e : fresh)
        lines << TrafficLog::lineOf(e);
    m_shownSerial = fresh.last().serial;
    // A single append for the whole batch. Joining with newlines makes each entry its own block,
    // which is what the block cap counts.
    m_lines->appendPlainText(lines.join(u'\n'));
    // A file given up on a write error says so.
    showFileState();
}

void LineDiagnosticsWindow::showEvent(QShowEvent *event)
{
    // Refreshing before the timer starts makes the window current the moment it appears, not 250
    // ms later.
    refresh();
    m_timer->start();
    QWidget::showEvent(event);
}

void LineDiagnosticsWindow::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void LineDiagnosticsWindow::setRecording(bool on)
{
    m_traffic.setEnabled(on);
}

void LineDiagnosticsWindow::showFileState()
{
    const QString file = m_traffic.fileName();
    const QString error = m_traffic.errorString();
    // The same button starts and stops writing, so its caption follows whether the log has a file
    // name.
    m_fileButton->setText(file.isEmpty() ? text("WriteFile", "Write to File...") : text("StopFile", "Stop Writing"));
    // An open file takes priority. With no file, the label shows the log's error string, which is
    // how a file given up on a write error is reported.
    if (!file.isEmpty())
        m_fileState->setText(text("Writing", "Writing to %1").arg(file));
    else
        m_fileState->setText(error);
}

void LineDiagnosticsWindow::toggleFile()
{
    // With a file open, the click stops writing by handing the log an empty path.
    if (!m_traffic.fileName().isEmpty()) {
        m_traffic.setFile(QString());
        showFileState();
        return;
    }
    Prompter::FileRequest request;
    // The dialog title reuses the button caption with its trailing "..." removed.
    request.title = text("WriteFile", "Write to File...").remove(QStringLiteral("..."));
    request.fileName = QStringLiteral("traffic.log");
    request.filter = text("FileFilter", "Traffic Logs (*.log)|*.log|All Files (*.*)|*.*");
    const QString path = m_prompter.saveFile(request).path;
    // An empty path means the save dialog was cancelled; nothing changes.
    if (path.isEmpty())
        return;
    // When the log cannot open the file, the warning shows the path and the log's error, and the
    // record box is left as it was.
    if (!m_traffic.setFile(path)) {
        m_prompter.message(m_lang.caption(),
                           text("FileFailed", "%1 could not be written: %2").arg(path, m_traffic.errorString()),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    // Writing a file means recording.
    m_record->setChecked(true);
    // The button caption and label now show the new file name.
    showFileState();
}

void LineDiagnosticsWindow::clearTraffic()
{
    // The log's entries and the view are both emptied; m_shownSerial keeps its value.
    m_traffic.clear();
    m_lines->clear();
}
