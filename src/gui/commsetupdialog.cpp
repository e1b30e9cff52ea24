/*
 * Edits the serial settings held by a CommSetup: protocol, drive number, port, baud rate, parity,
 * RS-485 direction and timeout. On each showing the ports are detected again and the fields
 * reloaded. On every close, Cancel included, the fields go back to the settings, which are then
 * saved. A number or port field checks itself when editing ends, and a refused field keeps the
 * window open. Buttons fill the settings from defaults, the parameter table or a drive probe. A
 * BusScanJob scans the line while the window holds the guard, and the user picks an answering
 * drive from a list.
 */
#include "gui/commsetupdialog.h"

#include "base/entrycheck.h"
#include "base/language.h"
#include "gui/numberedit.h"
#include "base/prompter.h"
#include "comm/busscanjob.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "comm/portentry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("RS232C");
// The drive number field wraps around at these ends.
constexpr int kIdMin = 0;
constexpr int kIdMax = 63;
// Timeout bounds in milliseconds; the timeout field stops at these ends instead of wrapping.
constexpr int kTimeMin = 30;
constexpr int kTimeMax = 5000;

// The stored baudIndex is the position in this list, so the order of the entries is part of the
// settings.
const QStringList kSpeeds = {QStringLiteral("   1,200"), QStringLiteral("   2,400"), QStringLiteral("   4,800"),
                             QStringLiteral("   9,600"), QStringLiteral(" 19,200"), QStringLiteral(" 38,400")};

// A field a button changed is painted blue; the text roles suffice, so the
// rest of the palette still follows the parent.
void paint(std::initializer_list<QWidget *> widgets, bool changed)
{
    QPalette blue;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        blue.setColor(role, Qt::blue);
    for (QWidget *w : widgets)
        w->setPalette(changed ? blue : QPalette());
}

} // namespace

CommSetupDialog::CommSetupDialog(CommSetup &setup, Language &language, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_setup(setup), m_lang(language), m_prompter(prompter)
{
    setObjectName(QStringLiteral("CommSetupDialog"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    m_protocolBox = new QGroupBox(this);
    m_protocolBox->setObjectName(QStringLiteral("ProtocolGr1"));
    auto *protocolLayout = new QVBoxLayout(m_protocolBox);
    m_protocolGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        m_protocol[i] = new QRadioButton(m_protocolBox);
        m_protocol[i]->setObjectName(QStringLiteral("ProtocolItem%1").arg(i + 1));
        // The button ids 0 and 1 are the protocol values kept in the settings, and checkedId()
        // returns them directly.
        m_protocolGroup->addButton(m_protocol[i], i);
        protocolLayout->addWidget(m_protocol[i]);
    }
    layout->addWidget(m_protocolBox);

    m_numberBox = new QGroupBox(this);
    m_numberBox->setObjectName(QStringLiteral("NumberGroup"));
    auto *numberLayout = new QGridLayout(m_numberBox);
    m_addressed = new QCheckBox(m_numberBox);
    m_addressed->setObjectName(QStringLiteral("addressed"));
    m_broadcast = new QCheckBox(m_numberBox);
    m_broadcast->setObjectName(QStringLiteral("broadcast"));
    m_driveNumber = new NumberEdit(kIdMin, kIdMax, m_numberBox);
    m_driveNumber->setObjectName(QStringLiteral("driveNumber"));
    m_driveNumber->setWraps(true);
    numberLayout->addWidget(m_addressed, 0, 0);
    numberLayout->addWidget(m_driveNumber, 0, 1);
    numberLayout->addWidget(m_broadcast, 1, 0);
    layout->addWidget(m_numberBox);

    m_portBox = new QGroupBox(this);
    m_portBox->setObjectName(QStringLiteral("PortGroup"));
    auto *portLayout = new QVBoxLayout(m_portBox);
    m_port = new QComboBox(m_portBox);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A serial device server (tcp://HOST:PORT, rfc2217://HOST:PORT) is typed in.
    m_port->setEditable(true);
    // NoInsert keeps typed text out of the list; syncToSettings adds an accepted typed port
    // through addPort instead.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    portLayout->addWidget(m_port);
    layout->addWidget(m_portBox);

    m_lineBox = new QGroupBox(this);
    m_lineBox->setObjectName(QStringLiteral("LineGroup"));
    auto *lineLayout = new QGridLayout(m_lineBox);
    m_speedLabel = new QLabel(m_lineBox);
    m_speedLabel->setObjectName(QStringLiteral("Label41"));
    m_commSpeed = new QComboBox(m_lineBox);
    m_commSpeed->setObjectName(QStringLiteral("CommSpeed"));
    m_commSpeed->addItems(kSpeeds);
    m_parityLabel = new QLabel(m_lineBox);
    m_parityLabel->setObjectName(QStringLiteral("Label42"));
    m_commParity = new QComboBox(m_lineBox);
    m_commParity->setObjectName(QStringLiteral("CommParity"));
    // The parity and direction items start empty and take their texts in applyLanguage. Their
    // position is the stored index.
    m_commParity->addItems({QString(), QString(), QString()});
    lineLayout->addWidget(m_speedLabel, 0, 0);
    lineLayout->addWidget(m_commSpeed, 0, 1);
    m_bpsLabel = new QLabel(QStringLiteral("(bps)"), m_lineBox);
    m_bpsLabel->setObjectName(QStringLiteral("BpsLabel"));
    lineLayout->addWidget(m_bpsLabel, 0, 2);
    lineLayout->addWidget(m_parityLabel, 1, 0);
    lineLayout->addWidget(m_commParity, 1, 1);
    m_directionLabel = new QLabel(m_lineBox);
    m_directionLabel->setObjectName(QStringLiteral("Label43"));
    m_direction = new QComboBox(m_lineBox);
    m_direction->setObjectName(QStringLiteral("direction"));
    m_direction->addItems({QString(), QString(), QString()});
    lineLayout->addWidget(m_directionLabel, 2, 0);
    lineLayout->addWidget(m_direction, 2, 1, 1, 2);
    layout->addWidget(m_lineBox);

    m_timeBox = new QGroupBox(this);
    m_timeBox->setObjectName(QStringLiteral("TimeGroup"));
    auto *timeLayout = new QHBoxLayout(m_timeBox);
    m_timeout = new NumberEdit(kTimeMin, kTimeMax, m_timeBox);
    m_timeout->setObjectName(QStringLiteral("timeout"));
    timeLayout->addWidget(m_timeout);
    timeLayout->addWidget(new QLabel(QStringLiteral("(ms)"), m_timeBox));
    timeLayout->addStretch();
    layout->addWidget(m_timeBox);

    m_defaultsButton = new QPushButton(this);
    m_defaultsButton->setObjectName(QStringLiteral("fillFromDefaults"));
    m_tableButton = new QPushButton(this);
    m_tableButton->setObjectName(QStringLiteral("fillFromTable"));
    m_probeButton = new QPushButton(this);
    m_probeButton->setObjectName(QStringLiteral("probe"));
    m_scanButton = new QPushButton(this);
    m_scanButton->setObjectName(QStringLiteral("scan"));
    for (QPushButton *b : {m_defaultsButton, m_tableButton, m_probeButton, m_scanButton}) {
        // Auto-default is turned off so that Enter triggers OK, the default button, and none of
        // these.
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    m_scanList = new QTreeWidget(this);
    m_scanList->setObjectName(QStringLiteral("scanList"));
    m_scanList->setColumnCount(5);
    m_scanList->setRootIsDecorated(false);
    m_scanList->setMinimumSize(360, 110);
    m_scanList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The scan list and its state label stay hidden until the first scan starts.
    m_scanList->hide();
    layout->addWidget(m_scanList);
    m_scanState = new QLabel(this);
    m_scanState->setObjectName(QStringLiteral("scanState"));
    m_scanState->setWordWrap(true);
    m_scanState->hide();
    layout->addWidget(m_scanState);
    m_scan = new BusScanJob(this);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_addressed, &QCheckBox::clicked, this, &CommSetupDialog::toggleAddressed);
    connect(m_broadcast, &QCheckBox::clicked, this, &CommSetupDialog::toggleBroadcast);
    connect(m_defaultsButton, &QPushButton::clicked, this, &CommSetupDialog::fillFromDefaults);
    connect(m_tableButton, &QPushButton::clicked, this, &CommSetupDialog::fillFromTable);
    connect(m_probeButton, &QPushButton::clicked, this, &CommSetupDialog::probeDrive);
    connect(m_scanButton, &QPushButton::clicked, this, &CommSetupDialog::scanLine);
    connect(m_scan, &BusScanJob::found, this, &CommSetupDialog::scanFound);
    connect(m_scan, &BusScanJob::progress, this, [this](int done, int total) {
        m_scanState->setText(
            m_lang.text(kSection, QStringLiteral("ScanRunning"), QStringLiteral("Scanning: %1 of %2 addresses asked"))
                .arg(done)
                .arg(total));
    });
    connect(m_scan, &BusScanJob::finished, this, &CommSetupDialog::scanFinished);
    connect(m_scanList, &QTreeWidget::currentItemChanged, this, &CommSetupDialog::takeScanHit);
    connect(m_ok, &QPushButton::clicked, this, &CommSetupDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &CommSetupDialog::cancel);
    // Each field checks itself when editing finishes, for example when it loses the focus.
    connect(m_driveNumber, &QAbstractSpinBox::editingFinished, this, [this] { checkDriveNumber(); });
    connect(m_timeout, &QAbstractSpinBox::editingFinished, this, [this] { checkTimeout(); });
    connect(m_port->lineEdit(), &QLineEdit::editingFinished, this, [this] { checkPort(); });
    // A step from the keys or the wheel goes through stepNumber, so the drive number wraps and the
    // timeout is held to its range.
    m_driveNumber->onStep = [this](int steps) { stepNumber(m_driveNumber, steps, kIdMin, kIdMax, true); };
    m_timeout->onStep = [this](int steps) { stepNumber(m_timeout, steps, kTimeMin, kTimeMax, false); };

    applyLanguage();
    syncFromSettings();
}

CommSetupDialog::~CommSetupDialog()
{
    // Stopping a running scan also releases the line guard if this window holds it.
    stopScan();
    // Fields losing the focus while the window goes away must not check
    // themselves against a half-destroyed window.
    for (QWidget *field : {static_cast<QWidget *>(m_driveNumber), static_cast<QWidget *>(m_timeout),
                           static_cast<QWidget *>(m_port->lineEdit())})
        disconnect(field, nullptr, this, nullptr);
}

void CommSetupDialog::applyLanguage()
{
    // Each text comes from the RS232C section of the language table, with the given English text
    // as the fallback.
    auto t = [this](const char *key, const char *def) {
        return m_lang.text(kSection, QLatin1String(key), QString::fromUtf8(def));
    };
    setWindowTitle(t("Form", "RS-232C Setup"));
    m_protocolBox->setTitle(t("Label5", "Protocol"));
    m_protocol[0]->setText(t("ProtocolItems1", "MORVANE Inverter"));
    m_protocol[1]->setText(t("ProtocolItems2", "MODBUS-RTU"));
    m_numberBox->setTitle(t("Label1", "Inverter number"));
    m_addressed->setText(t("Check11", "Set number"));
    m_broadcast->setText(t("Check12", "Broadcast"));
    m_portBox->setTitle(t("Label2", "Serial port"));
    m_timeBox->setTitle(t("Label3", "Time out"));
    m_lineBox->setTitle(t("Label4", "Communication setting"));
    m_speedLabel->setText(t("Label41", "Baud rate"));
    m_parityLabel->setText(t("Label42", "Parity"));
    m_commParity->setItemText(0, t("ParityItems1", "Non"));
    m_commParity->setItemText(1, t("ParityItems2", "Even"));
    m_commParity->setItemText(2, t("ParityItems3", "Odd"));
    m_directionLabel->setText(t("Label43", "RS-485"));
    m_direction->setItemText(0, t("DirectionItems1", "RTS around each exchange"));
    m_direction->setItemText(1, t("DirectionItems2", "RTS while sending"));
    m_direction->setItemText(2, t("DirectionItems3", "Kernel RS-485 mode"));
    m_defaultsButton->setText(t("ButtonQ1", "Use the Default value of selected drive"));
    m_tableButton->setText(t("ButtonQ2", "Use the Parameter Table value"));
    m_probeButton->setText(t("ButtonQ3", "Check the value with connected drive"));
    // The scan button's text follows the scan state, which is why setScanning calls this method
    // again.
    m_scanButton->setText(isScanning() ? t("ScanStop", "Stop the scan") : t("ButtonQ4", "Scan the line for drives"));
    m_scanList->setHeaderLabels(
        {t("ScanNumber", "No."), t("ScanProtocol", "Protocol"), t("ScanType", "Type"), t("ScanForm", "Form"),
         t("ScanCpu", "CPU")});
    m_ok->setText(t("Button1", "OK"));
    m_cancel->setText(t("Button2", "Cancel"));
}

void CommSetupDialog::syncFromSettings()
{
    const CommSettings &s = m_setup.settings;
    // Any protocol value other than 1 is shown as the first protocol.
    m_protocol[s.protocol == 1 ? 1 : 0]->setChecked(true);
    m_addressed->setChecked(s.addressed);
    // Broadcast is shown only when addressed is off, because the two boxes exclude each other.
    m_broadcast->setChecked(s.broadcast && !s.addressed);
    m_driveNumber->showValue(s.driveNumber, QString::number(s.driveNumber));
    m_driveNumber->setEnabled(s.addressed);
    m_port->clear();
    for (const QString &port : m_setup.ports())
        m_port->addItem(port);
    // With no detected port the index is -1 and the edit text is cleared, so no earlier entry is
    // left showing.
    m_port->setCurrentIndex(m_setup.ports().isEmpty() ? -1 : s.portIndex);
    if (m_port->currentIndex() < 0)
        m_port->setEditText(QString());
    m_commSpeed->setCurrentIndex(s.baudIndex);
    m_commParity->setCurrentIndex(s.parityIndex);
    m_direction->setCurrentIndex(s.direction);
    m_timeout->showValue(s.timeoutMs, QString::number(s.timeoutMs));
}

void CommSetupDialog::setConversion(const ValueConversion *conversion)
{
    m_conversion = conversion;
    updateButtons();
}

void CommSetupDialog::updateButtons()
{
    m_defaultsButton->setEnabled(m_setup.canFillFromDefaults());
    // The table button needs the conversion given to setConversion as well as CommSetup's own
    // condition.
    m_tableButton->setEnabled(m_conversion && m_setup.canFillFromTable());
}

void CommSetupDialog::showEvent(QShowEvent *event)
{
    // The fields are reloaded from freshly detected ports. Any earlier refusal is dropped, and
    // m_shown takes a new snapshot that later changes are compared against for the blue painting.
    m_setup.detectPorts();
    syncFromSettings();
    m_invalidField = nullptr;
    m_shown = markedFields();
    paintChanged();
    updateButtons();
    QDialog::showEvent(event);
    m_ok->setFocus();
}

void CommSetupDialog::toggleAddressed()
{
    if (m_addressed->isChecked())
        m_broadcast->setChecked(false);
    m_driveNumber->setEnabled(m_addressed->isChecked());
}

void CommSetupDialog::toggleBroadcast()
{
    if (m_broadcast->isChecked()) {
        m_addressed->setChecked(false);
        m_driveNumber->setEnabled(false);
    }
}

// Records the field, shows the error and gives the field the focus. m_checking stays set while the
// message is up, so focus changes meanwhile don't make fields check again and stack messages. The
// method always returns false, so checks can end with it.
bool CommSetupDialog::refuse(QWidget *field, int message)
{
    m_invalidField = field;
    m_checking = true;
    m_prompter.message(m_lang.caption(), m_lang.message(message), Prompter::Icon::Error, Prompter::Buttons::Ok);
    field->setFocus();
    m_checking = false;
    return false;
}

void CommSetupDialog::stepNumber(NumberEdit *edit, int steps, int min, int max, bool wraps)
{
    int v = edit->value() + steps;
    if (wraps)
        v = min + ((v - min) % (max - min + 1) + (max - min + 1)) % (max - min + 1);
    else
        v = qBound(min, v, max);
    edit->showValue(v, QString::number(v));
}

bool CommSetupDialog::checkNumber(NumberEdit *edit, int min, int max)
{
    if (m_checking)
        return true;
    const EntryCheck c = checkIntegerEntry(edit->text(), min, max);
    if (!c.ok()) {
        // A clamped entry still counts as refused, but the nearest allowed value is shown first.
        if (c.outcome == EntryCheck::Outcome::clamped)
            edit->showValue(c.value, c.text);
        return refuse(edit, c.message);
    }
    // The entry is shown again in the form checkIntegerEntry returns.
    edit->showValue(c.value, c.text);
    // Only the refused field itself clears the refusal; another field's refusal stays in place.
    if (m_invalidField == edit)
        m_invalidField = nullptr;
    return true;
}

bool CommSetupDialog::checkDriveNumber()
{
    return checkNumber(m_driveNumber, kIdMin, kIdMax);
}

bool CommSetupDialog::checkTimeout()
{
    return checkNumber(m_timeout, kTimeMin, kTimeMax);
}

QString CommSetupDialog::typedPort() const
{
    return m_port->currentText().trimmed();
}

bool CommSetupDialog::checkPort()
{
    if (m_checking)
        return true;
    const QString typed = typedPort();
    // Without a detected port there is nothing to choose; that must not lock the window.
    if (typed.isEmpty() && m_setup.ports().isEmpty())
        return true;
    // A typed name is accepted when it is a detected port or parses as a network address. Message
    // 68 is shared by the port, baud and parity refusals.
    if (!m_setup.ports().contains(typed) && !PortEntry::parse(typed).isNetwork())
        return refuse(m_port, 68);
    if (m_invalidField == m_port)
        m_invalidField = nullptr;
    return true;
}

bool CommSetupDialog::checkBaudRate()
{
    // The refusal runs only when no speed is selected.
    return m_commSpeed->currentIndex() >= 0 || refuse(m_commSpeed, 68);
}

bool CommSetupDialog::checkParity()
{
    return m_commParity->currentIndex() >= 0 || refuse(m_commParity, 68);
}

bool CommSetupDialog::canClose()
{
    // A field that was refused stays refused until it is left again.
    if (m_invalidField) {
        m_invalidField->setFocus();
        return false;
    }
    // The checks run in this order, and the first one that fails refuses its field and stops the
    // rest.
    return checkDriveNumber() && checkPort() && checkTimeout() && checkBaudRate() && checkParity();
}

void CommSetupDialog::syncToSettings()
{
    CommSettings &s = m_setup.settings;
    s.protocol = m_protocolGroup->checkedId() == 1 ? 1 : 0;
    s.addressed = m_addressed->isChecked();
    s.broadcast = m_broadcast->isChecked();
    s.driveNumber = m_driveNumber->value();
    const QString typed = typedPort();
    // A port that is neither detected nor a network address leaves portIndex as it was.
    if (m_setup.ports().contains(typed) || PortEntry::parse(typed).isNetwork())
        s.portIndex = m_setup.addPort(typed);
    s.baudIndex = m_commSpeed->currentIndex();
    s.parityIndex = m_commParity->currentIndex();
    // qMax stores direction 0 when no item is selected.
    s.direction = qMax(0, m_direction->currentIndex());
    s.timeoutMs = m_timeout->value();
}

void CommSetupDialog::saveOnClose()
{
    syncToSettings();
    m_setup.saveSettings();
}

CommSetupDialog::Marked CommSetupDialog::markedFields() const
{
    // Only these fields are compared for the blue painting; direction and timeout never turn blue.
    Marked m;
    m.protocol = m_protocolGroup->checkedId();
    m.addressed = m_addressed->isChecked();
    m.driveNumber = m_driveNumber->value();
    m.port = typedPort();
    m.baud = m_commSpeed->currentIndex();
    m.parity = m_commParity->currentIndex();
    return m;
}

void CommSetupDialog::paintChanged()
{
    const Marked now = markedFields();
    paint({m_protocolBox}, now.protocol != m_shown.protocol);
    paint({m_addressed}, now.addressed != m_shown.addressed);
    paint({m_driveNumber}, now.driveNumber != m_shown.driveNumber);
    paint({m_port}, now.port != m_shown.port);
    paint({m_speedLabel, m_commSpeed, m_bpsLabel}, now.baud != m_shown.baud);
    paint({m_parityLabel, m_commParity}, now.parity != m_shown.parity);
}

void CommSetupDialog::showChanges()
{
    syncFromSettings();
    // Every field holds a valid value again.
    m_invalidField = nullptr;
    paintChanged();
}

void CommSetupDialog::fillFromDefaults()
{
    // The window's edits go into the settings first, so the fill starts from what is shown; the
    // result is then loaded back and painted.
    syncToSettings();
    m_setup.fillFromDefaults();
    showChanges();
}

void CommSetupDialog::fillFromTable()
{
    if (!m_conversion)
        return;
    syncToSettings();
    m_setup.fillFromTable(*m_conversion);
    showChanges();
}

void CommSetupDialog::probeDrive()
{
    // The probe starts on the port the window shows.
    syncToSettings();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The scope guard restores the cursor however probeDrive returns.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The fields are reloaded only when the probe succeeds.
    if (m_setup.probeDrive())
        showChanges();
}

void CommSetupDialog::confirm()
{
    // accept() ends in done(), which checks the fields and saves.
    accept();
}

void CommSetupDialog::cancel()
{
    // Discard the edits; closing still writes the settings as they were.
    m_setup.loadSettings();
    syncFromSettings();
    // Clearing the refusal lets done() close; canClose still checks the reloaded values.
    m_invalidField = nullptr;
    reject();
}

void CommSetupDialog::done(int result)
{
    // OK, Cancel, Escape and the window's close button all end here, so a refused or invalid field
    // keeps the window open.
    if (!canClose())
        return;
    // The scan stops, and the guard is released, before the settings are saved.
    stopScan();
    saveOnClose();
    QDialog::done(result);
}

void CommSetupDialog::setLine(LineGuard *guard, TrafficLog *traffic)
{
    // Either pointer may be null. With no guard the scan starts without acquiring the line, and
    // the traffic pointer is passed to the scan as it is.
    m_guard = guard;
    m_traffic = traffic;
}

bool CommSetupDialog::isScanning() const
{
    return m_scan->isRunning();
}

void CommSetupDialog::setScanning(bool on)
{
    // While scanning, every settings group and the fill and probe buttons are disabled, so the
    // settings the scan started with can't change. The scan button stays enabled so it can stop
    // the scan.
    for (QWidget *w : std::initializer_list<QWidget *>{m_protocolBox, m_numberBox, m_portBox, m_lineBox, m_timeBox,
                                                       m_defaultsButton, m_tableButton, m_probeButton})
        w->setEnabled(!on);
    // Enabling all the widgets again would also enable the fill buttons, so updateButtons applies
    // their own conditions once more.
    if (!on)
        updateButtons();
    applyLanguage();
}

void CommSetupDialog::scanLine()
{
    if (isScanning()) {
        stopScan();
        m_scanState->setText(QString());
        return;
    }
    // The scan starts on the port and line settings the window shows.
    syncToSettings();
    const BusScanJob::Setup setup = m_setup.scanSetup();
    // Without a port the scan does not start, and the user is warned.
    if (setup.port.isEmpty()) {
        m_prompter.message(m_lang.caption(), m_lang.message(3), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    if (m_guard) {
        // When the guard can't be acquired, the scan quietly does not start.
        if (!m_guard->tryAcquire())
            return;
        m_holdsGuard = true;
    }
    m_setup.link().close(); // the scan opens the port itself
    m_scanList->clear();
    m_scanList->show();
    m_scanState->show();
    m_scanState->setText(QString());
    m_scan->start(setup, m_traffic);
    setScanning(true);
}

void CommSetupDialog::scanFound(const BusScan::Hit &hit)
{
    const bool modbus = hit.protocol == Frames::Protocol::Modbus;
    // The protocol column reuses the radio button's translated text. The UserRole data keeps the
    // number and the protocol id for takeScanHit.
    auto *item = new QTreeWidgetItem(m_scanList, {QString::number(hit.number), m_protocol[modbus ? 1 : 0]->text(),
                                                  hit.typeName, hit.formName, hit.cpuCode});
    item->setData(0, Qt::UserRole, hit.number);
    item->setData(1, Qt::UserRole, modbus ? 1 : 0);
}

void CommSetupDialog::scanFinished()
{
    // The guard is released only when this window acquired it.
    if (m_holdsGuard && m_guard)
        m_guard->release();
    m_holdsGuard = false;
    setScanning(false);
    auto t = [this](const char *key, const char *def) {
        return m_lang.text(kSection, QLatin1String(key), QString::fromUtf8(def));
    };
    // A failure is reported ahead of an empty result.
    if (!m_scan->failure().isEmpty())
        m_scanState->setText(t("ScanFailed", "The scan stopped: %1").arg(m_scan->failure()));
    else if (m_scan->hits().isEmpty())
        m_scanState->setText(t("ScanNone", "No drive answered on this line."));
    else
        m_scanState->setText(t("ScanDone", "%1 drive(s) found. Pick one to take its number and protocol.")
                                 .arg(m_scan->hits().size()));
}

void CommSetupDialog::stopScan()
{
    if (!isScanning())
        return;
    m_scan->stop();
    if (m_holdsGuard && m_guard)
        m_guard->release();
    m_holdsGuard = false;
    setScanning(false);
}

void CommSetupDialog::takeScanHit(QTreeWidgetItem *item)
{
    // The item is null when the list is cleared or nothing is current.
    if (!item)
        return;
    // Picking a hit switches to addressed mode with the hit's number and protocol and paints the
    // changed fields; nothing is written to the settings until the window closes.
    m_protocol[item->data(1, Qt::UserRole).toInt() == 1 ? 1 : 0]->setChecked(true);
    m_addressed->setChecked(true);
    m_broadcast->setChecked(false);
    const int number = item->data(0, Qt::UserRole).toInt();
    m_driveNumber->showValue(number, QString::number(number));
    m_driveNumber->setEnabled(true);
    m_invalidField = nullptr;
    paintChanged();
}
