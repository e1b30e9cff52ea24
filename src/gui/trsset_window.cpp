/*
 * Builds and runs the modal serial-line settings dialog over a CommSetup. The constructor lays out
 * the protocol pair, the Set number and Broadcast boxes with the id field, the port list, the
 * speed and parity lists and the timeout field, then fills them from m_setup.settings. Edits stay
 * in the widgets until syncToSettings copies them back. That happens before each of the three
 * setup buttons acts and when the dialog closes. Number fields are checked when editing finishes
 * and every field again in done(), which keeps the window open while a check fails or a refused
 * field is pending. showEvent snapshots the marked fields so paintChanged can paint blue whatever
 * a button changed since the window appeared.
 */
#include "gui/trsset_window.h"

#include "base/entrycheck.h"
#include "base/language.h"
#include "gui/numberedit.h"
#include "base/prompter.h"
#include "comm/commsetup.h"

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
#include <QVBoxLayout>

namespace {

// Language section that every text key of this window is looked up under in ApplyLanguage.
const QString kSection = QStringLiteral("RS232C");
// Inclusive bounds of the id field; arrow steps wrap between them through stepNumber.
constexpr int kIdMin = 0;
constexpr int kIdMax = 63;
// Inclusive bounds of the timeout field, shown with an (ms) label; arrow steps stop at the ends
// instead of wrapping.
constexpr int kTimeMin = 30;
constexpr int kTimeMax = 5000;

// The list position, not the text, is what syncToSettings stores as baudIndex, so reordering these
// entries changes which speed a saved index selects.
const QStringList kSpeeds = {QStringLiteral("   1,200"), QStringLiteral("   2,400"), QStringLiteral("   4,800"),
                             QStringLiteral("   9,600"), QStringLiteral(" 19,200"), QStringLiteral(" 38,400")};

// A field a button changed is painted blue; the text roles suffice, so the
// rest of the palette still follows the parent.
void paint(std::initializer_list<QWidget *> widgets, bool changed)
{
    // A palette with only the three text roles set to blue; an unchanged field gets a fresh
    // default QPalette, which drops any blue set earlier.
    QPalette blue;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        blue.setColor(role, Qt::blue);
    for (QWidget *w : widgets)
        w->setPalette(changed ? blue : QPalette());
}

} // namespace

TRSset::TRSset(CommSetup &setup, Language &language, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_setup(setup), m_lang(language), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TRSset"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    m_protocolBox = new QGroupBox(this);
    m_protocolBox->setObjectName(QStringLiteral("ProtocolGr1"));
    auto *protocolLayout = new QVBoxLayout(m_protocolBox);
    m_protocolGroup = new QButtonGroup(this);
    // Group ids 0 and 1 are what checkedId returns to syncToSettings and markedFields, and they
    // map directly to the protocol setting 0 or 1.
    for (int i = 0; i < 2; ++i) {
        m_protocol[i] = new QRadioButton(m_protocolBox);
        m_protocol[i]->setObjectName(QStringLiteral("ProtocolItem%1").arg(i + 1));
        m_protocolGroup->addButton(m_protocol[i], i);
        protocolLayout->addWidget(m_protocol[i]);
    }
    layout->addWidget(m_protocolBox);

    m_numberBox = new QGroupBox(this);
    m_numberBox->setObjectName(QStringLiteral("NumberGroup"));
    auto *numberLayout = new QGridLayout(m_numberBox);
    m_appendNo = new QCheckBox(m_numberBox);
    m_appendNo->setObjectName(QStringLiteral("AppendNo"));
    m_douhou = new QCheckBox(m_numberBox);
    m_douhou->setObjectName(QStringLiteral("Douhou"));
    m_idNmb = new NumberEdit(kIdMin, kIdMax, m_numberBox);
    m_idNmb->setObjectName(QStringLiteral("IdNmb"));
    m_idNmb->setWraps(true);
    numberLayout->addWidget(m_appendNo, 0, 0);
    numberLayout->addWidget(m_idNmb, 0, 1);
    numberLayout->addWidget(m_douhou, 1, 0);
    layout->addWidget(m_numberBox);

    m_portBox = new QGroupBox(this);
    m_portBox->setObjectName(QStringLiteral("PortGroup"));
    auto *portLayout = new QVBoxLayout(m_portBox);
    m_comboBox1 = new QComboBox(m_portBox);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_comboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    portLayout->addWidget(m_comboBox1);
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
    // Three empty placeholder items; ApplyLanguage sets their texts by position 0 to 2, so the
    // count must stay three.
    m_commParity->addItems({QString(), QString(), QString()});
    lineLayout->addWidget(m_speedLabel, 0, 0);
    lineLayout->addWidget(m_commSpeed, 0, 1);
    m_bpsLabel = new QLabel(QStringLiteral("(bps)"), m_lineBox);
    m_bpsLabel->setObjectName(QStringLiteral("BpsLabel"));
    lineLayout->addWidget(m_bpsLabel, 0, 2);
    lineLayout->addWidget(m_parityLabel, 1, 0);
    lineLayout->addWidget(m_commParity, 1, 1);
    layout->addWidget(m_lineBox);

    m_timeBox = new QGroupBox(this);
    m_timeBox->setObjectName(QStringLiteral("TimeGroup"));
    auto *timeLayout = new QHBoxLayout(m_timeBox);
    m_edit1 = new NumberEdit(kTimeMin, kTimeMax, m_timeBox);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    timeLayout->addWidget(m_edit1);
    timeLayout->addWidget(new QLabel(QStringLiteral("(ms)"), m_timeBox));
    timeLayout->addStretch();
    layout->addWidget(m_timeBox);

    m_button1 = new QPushButton(this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button2 = new QPushButton(this);
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button3 = new QPushButton(this);
    m_button3->setObjectName(QStringLiteral("Button3"));
    // With autoDefault off, none of these three buttons takes over as the default when it gets the
    // focus, so Enter keeps going to OK.
    for (QPushButton *b : {m_button1, m_button2, m_button3}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }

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

    connect(m_appendNo, &QCheckBox::clicked, this, &TRSset::AppendNoClick);
    connect(m_douhou, &QCheckBox::clicked, this, &TRSset::DouhouClick);
    connect(m_button1, &QPushButton::clicked, this, &TRSset::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &TRSset::Button2Click);
    connect(m_button3, &QPushButton::clicked, this, &TRSset::Button3Click);
    connect(m_ok, &QPushButton::clicked, this, &TRSset::OkBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &TRSset::CancelBtnClick);
    // Leaving a number field checks it at once; FormCloseQuery runs the same checks again on
    // close.
    connect(m_idNmb, &QAbstractSpinBox::editingFinished, this, [this] { IdNmbExit(); });
    connect(m_edit1, &QAbstractSpinBox::editingFinished, this, [this] { Edit1Exit(); });
    // Arrow steps skip the typed-text check and go through stepNumber: the id wraps around 0..63,
    // while the timeout stops at 30 or 5000.
    m_idNmb->onStep = [this](int steps) { stepNumber(m_idNmb, steps, kIdMin, kIdMax, true); };
    m_edit1->onStep = [this](int steps) { stepNumber(m_edit1, steps, kTimeMin, kTimeMax, false); };

    // Texts are set first, then values. showEvent detects ports and syncs again, so the port list
    // built here is rebuilt each time the window appears.
    ApplyLanguage();
    syncFromSettings();
}

TRSset::~TRSset()
{
    // Fields losing the focus while the window goes away must not check
    // themselves against a half-destroyed window.
    for (QWidget *field : {static_cast<QWidget *>(m_idNmb), static_cast<QWidget *>(m_edit1)})
        disconnect(field, nullptr, this, nullptr);
}

// Each text is looked up by key in the RS232C section and falls back to the English default beside
// it. The parity items are set by position.
void TRSset::ApplyLanguage()
{
    auto t = [this](const char *key, const char *def) {
        return m_lang.LangText(kSection, QLatin1String(key), QString::fromUtf8(def));
    };
    setWindowTitle(t("Form", "RS-232C Setup"));
    m_protocolBox->setTitle(t("Label5", "Protocol"));
    m_protocol[0]->setText(t("ProtocolItems1", "MORVANE Inverter"));
    m_protocol[1]->setText(t("ProtocolItems2", "MODBUS-RTU"));
    m_numberBox->setTitle(t("Label1", "Inverter number"));
    m_appendNo->setText(t("Check11", "Set number"));
    m_douhou->setText(t("Check12", "Broadcast"));
    m_portBox->setTitle(t("Label2", "Serial port"));
    m_timeBox->setTitle(t("Label3", "Time out"));
    m_lineBox->setTitle(t("Label4", "Communication setting"));
    m_speedLabel->setText(t("Label41", "Baud rate"));
    m_parityLabel->setText(t("Label42", "Parity"));
    m_commParity->setItemText(0, t("ParityItems1", "Non"));
    m_commParity->setItemText(1, t("ParityItems2", "Even"));
    m_commParity->setItemText(2, t("ParityItems3", "Odd"));
    m_button1->setText(t("ButtonQ1", "Use the Default value of selected drive"));
    m_button2->setText(t("ButtonQ2", "Use the Parameter Table value"));
    m_button3->setText(t("ButtonQ3", "Check the value with connected drive"));
    m_ok->setText(t("Button1", "OK"));
    m_cancel->setText(t("Button2", "Cancel"));
}

void TRSset::syncFromSettings()
{
    const CommSettings &s = m_setup.settings;
    // Any protocol value other than 1 selects the first button.
    m_protocol[s.protocol == 1 ? 1 : 0]->setChecked(true);
    m_appendNo->setChecked(s.appendNo);
    m_douhou->setChecked(s.douhou && !s.appendNo);
    m_idNmb->showValue(s.id, QString::number(s.id));
    m_idNmb->setEnabled(s.appendNo);
    m_comboBox1->clear();
    for (const QString &port : m_setup.ports())
        m_comboBox1->addItem(port);
    // Without a detected port, the list gets no current item and the whole port group is disabled.
    // Otherwise the stored commport is used as the list index.
    m_comboBox1->setCurrentIndex(m_setup.ports().isEmpty() ? -1 : s.commport);
    m_comboBox1->setEnabled(!m_setup.ports().isEmpty());
    m_portBox->setEnabled(!m_setup.ports().isEmpty());
    m_commSpeed->setCurrentIndex(s.baudIndex);
    m_commParity->setCurrentIndex(s.parityIndex);
    m_edit1->showValue(s.delay, QString::number(s.delay));
}

// Button2 needs a conversion to act on; a null one disables it through updateButtons and makes
// Button2Click return without doing anything.
void TRSset::setConversion(const ValueConversion *conversion)
{
    m_conversion = conversion;
    updateButtons();
}

// Button1 and Button2 follow what CommSetup reports, Button2 only while a conversion is set;
// Button3 is left as it is.
void TRSset::updateButtons()
{
    m_button1->setEnabled(m_setup.button1Enabled());
    m_button2->setEnabled(m_conversion && m_setup.button2Enabled());
}

// Ports are detected before syncing, and the snapshot in m_shown is taken after it, so nothing is
// blue right after showing. A refusal from an earlier showing is forgotten, and OK gets the focus
// after the base showEvent.
void TRSset::showEvent(QShowEvent *event)
{
    m_setup.DetectPorts();
    syncFromSettings();
    m_invalidField = nullptr;
    m_shown = markedFields();
    paintChanged();
    updateButtons();
    QDialog::showEvent(event);
    m_ok->setFocus();
}

// Set number and Broadcast exclude each other: checking one clears the other, and the id field is
// editable only while Set number is checked.
void TRSset::AppendNoClick()
{
    if (m_appendNo->isChecked())
        m_douhou->setChecked(false);
    m_idNmb->setEnabled(m_appendNo->isChecked());
}

// Unchecking Broadcast changes nothing else; the id field stays disabled because Set number is
// still unchecked.
void TRSset::DouhouClick()
{
    if (m_douhou->isChecked()) {
        m_appendNo->setChecked(false);
        m_idNmb->setEnabled(false);
    }
}

// Records the field as refused, shows the message, puts the focus back and returns false so
// callers can return its result. While m_checking is set, checkNumber passes at once, so focus
// moves caused by the message box or setFocus cannot start a second check and a second message.
bool TRSset::refuse(QWidget *field, int message)
{
    m_invalidField = field;
    m_checking = true;
    m_prompter.message(m_lang.caption(), m_lang.Message(message), Prompter::Icon::Error, Prompter::Buttons::Ok);
    field->setFocus();
    m_checking = false;
    return false;
}

void TRSset::stepNumber(NumberEdit *edit, int steps, int min, int max, bool wraps)
{
    int v = edit->value() + steps;
    // The double modulo maps v into min..max for negative values too. With 0..63, 63 + 1 = 64
    // gives ((64 % 64) + 64) % 64 = 0, and 0 - 1 = -1 gives ((-1 % 64) + 64) % 64 = 63. Without
    // wrapping, 5000 + 1 is held at 5000.
    if (wraps)
        v = min + ((v - min) % (max - min + 1) + (max - min + 1)) % (max - min + 1);
    else
        v = qBound(min, v, max);
    edit->showValue(v, QString::number(v));
}

// Checks the typed text with checkIntegerEntry. An out-of-range entry is still shown as the value
// and text the check returned before the field is refused; any other failure leaves the typed text
// as it is. A passing field shows the checked value and text and, if it was the refused field,
// stops being refused.
bool TRSset::checkNumber(NumberEdit *edit, int min, int max)
{
    if (m_checking)
        return true;
    const EntryCheck c = checkIntegerEntry(edit->text(), min, max);
    if (!c.ok()) {
        if (c.outcome == EntryCheck::Outcome::OutOfRange)
            edit->showValue(c.value, c.text);
        return refuse(edit, c.message);
    }
    edit->showValue(c.value, c.text);
    if (m_invalidField == edit)
        m_invalidField = nullptr;
    return true;
}

bool TRSset::IdNmbExit()
{
    return checkNumber(m_idNmb, kIdMin, kIdMax);
}

bool TRSset::Edit1Exit()
{
    return checkNumber(m_edit1, kTimeMin, kTimeMax);
}

bool TRSset::ComboBox1Exit()
{
    // Without a detected port there is nothing to choose; that must not lock the window.
    if (m_setup.ports().isEmpty())
        return true;
    // When ports exist but none is current, the list is refused with the same message as the speed
    // and parity lists.
    if (m_comboBox1->currentIndex() < 0)
        return refuse(m_comboBox1, 68);
    return true;
}

bool TRSset::CommSpeedExit()
{
    // refuse is only called, and its false returned, when no speed is selected.
    return m_commSpeed->currentIndex() >= 0 || refuse(m_commSpeed, 68);
}

bool TRSset::CommParityExit()
{
    return m_commParity->currentIndex() >= 0 || refuse(m_commParity, 68);
}

bool TRSset::FormCloseQuery()
{
    // A field that was refused stays refused until it is left again.
    if (m_invalidField) {
        m_invalidField->setFocus();
        return false;
    }
    // Checks run in this order and stop at the first failure, so only one message appears and the
    // focus lands on that field.
    return IdNmbExit() && ComboBox1Exit() && Edit1Exit() && CommSpeedExit() && CommParityExit();
}

// Copies every field into m_setup.settings without saving them. The port index keeps its old value
// when the list has no current item, as happens when no port was detected.
void TRSset::syncToSettings()
{
    CommSettings &s = m_setup.settings;
    s.protocol = m_protocolGroup->checkedId() == 1 ? 1 : 0;
    s.appendNo = m_appendNo->isChecked();
    s.douhou = m_douhou->isChecked();
    s.id = m_idNmb->value();
    if (m_comboBox1->currentIndex() >= 0)
        s.commport = m_comboBox1->currentIndex();
    s.baudIndex = m_commSpeed->currentIndex();
    s.parityIndex = m_commParity->currentIndex();
    s.delay = m_edit1->value();
}

// Runs from done() for OK, Cancel and any other close once all checks pass, so the settings are
// saved on every completed close.
void TRSset::FormClose()
{
    syncToSettings();
    m_setup.SaveSettings();
}

// Snapshot of the fields whose change is painted. The port is compared by text, so a rebuilt list
// that keeps the same port at another index is not marked. Broadcast and the timeout are not
// compared.
TRSset::Marked TRSset::markedFields() const
{
    Marked m;
    m.protocol = m_protocolGroup->checkedId();
    m.appendNo = m_appendNo->isChecked();
    m.id = m_idNmb->value();
    m.port = m_comboBox1->currentText();
    m.baud = m_commSpeed->currentIndex();
    m.parity = m_commParity->currentIndex();
    return m;
}

// Each field, or its label group, is painted blue when it differs from the snapshot taken in
// showEvent, and is reset otherwise.
void TRSset::paintChanged()
{
    const Marked now = markedFields();
    paint({m_protocolBox}, now.protocol != m_shown.protocol);
    paint({m_appendNo}, now.appendNo != m_shown.appendNo);
    paint({m_idNmb}, now.id != m_shown.id);
    paint({m_comboBox1}, now.port != m_shown.port);
    paint({m_speedLabel, m_commSpeed, m_bpsLabel}, now.baud != m_shown.baud);
    paint({m_parityLabel, m_commParity}, now.parity != m_shown.parity);
}

// Used after a setup button has rewritten the settings: the fields are refilled from them, and
// anything that now differs from the shown snapshot turns blue.
void TRSset::showChanges()
{
    syncFromSettings();
    // Every field holds a valid value again.
    m_invalidField = nullptr;
    paintChanged();
}

void TRSset::Button1Click()
{
    // The current edits go into the settings first, so the setup's button logic starts from what
    // the window shows, and showChanges then displays what it left.
    syncToSettings();
    m_setup.Button1Click();
    showChanges();
}

void TRSset::Button2Click()
{
    if (!m_conversion)
        return;
    syncToSettings();
    // The setup works on the conversion passed to setConversion; the check above guarantees it is
    // set.
    m_setup.Button2Click(*m_conversion);
    showChanges();
}

void TRSset::Button3Click()
{
    // The probe starts on the port the window shows.
    syncToSettings();
    // The scope guard restores the cursor on every way out, and the fields are only reloaded when
    // Button3Click returns true.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (m_setup.Button3Click())
        showChanges();
}

void TRSset::OkBtnClick()
{
    // CommErr is cleared even if a failing check then keeps the window open in done().
    m_setup.transaction().CommErr = false;
    accept();
}

void TRSset::CancelBtnClick()
{
    // Discard the edits; closing still writes the settings as they were.
    m_setup.LoadSettings();
    syncFromSettings();
    // The fields now hold the loaded values, so an earlier refusal must not block the close.
    m_invalidField = nullptr;
    reject();
}

// Every way of closing the dialog passes here; a failing check keeps the window open and skips the
// save.
void TRSset::done(int result)
{
    if (!FormCloseQuery())
        return;
    FormClose();
    QDialog::done(result);
}
