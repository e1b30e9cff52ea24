/*
 * Builds the environment options dialog as four tab pages. Its check boxes, numeric fields and
 * colour samples are held in arrays indexed by the EnvironmentOptions enums, and kept in step with
 * that options object both ways. A click, a checked field, an arrow step or a chosen colour writes
 * straight into EnvironmentOptions. Its changed signal then repaints every control through
 * syncFromOptions, which also applies the enabled and visible states the options compute. Captions
 * come from the language file's Options section, with English defaults. Closing by any route
 * checks every field first, keeps the window open on the first bad one, and otherwise saves the
 * options to the settings.
 */
#include "gui/optionsdialog.h"

#include "base/appstate.h"
#include "base/language.h"
#include "gui/numberedit.h"
#include "model/parameterstore.h"
#include "base/prompter.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

using Check = EnvironmentOptions::Check;
using Field = EnvironmentOptions::Field;
using Color = EnvironmentOptions::Color;

// The language section that every keyed caption of this dialog is looked up in.
const QString Section = QStringLiteral("Options");

// Language key (nullptr: the Master's page, which has none) and English text.
struct Caption
{
    const char *key;
    const char *text;
};

// One caption per check box, in the order of the Check enum, because applyLanguage pairs entry i
// with the check box stored at index i. An entry without a key always shows its English text.
constexpr std::array<Caption, EnvironmentOptions::CheckCount> CheckCaptions{{
    {"Check11", "Display last selected Language"},
    {"Check12", "Display last selected Inverter"},
    {"Check13", "Check Printer Connection"},
    {"Check14", "Check Inverter Type-Form"},
    {"Check21", "Export to EEPROM"},
    {"Check22", "Export 'Change' Parameters only"},
    {"Check23", "Display Communication Error"},
    {"Check24", "Display Communication Result"},
    {"Check25", "Display Comparison Message"},
    {"Check26", "Display Comparison Result"},
    {"Check27", "Use Maintenance Mode"},
    {"Check28", "Fast Import over MODBUS (reads of up to 16 registers)"},
    {"Check31", "Save 'Change' Parameters only"},
    {"Check32", "Save Comm./Comp. Result"},
    {"Check33", "Regist file-type"},
    {"Check41", "Move to Cell on Enter Key"},
    {"Check8", "Use Free Unit"},
    {"Check9", "Continuous Monitoring"},
    {"CheckA", "Inverter RUN/STOP contorl"},
    {"CheckB", "Display Alarm"},
    {"CheckC", "Display Trip"},
    {"CheckD", "Display Datas at Trip"},
    {"CheckE", "Keep Monitor Setup"},
    {nullptr, "Current/Voltage Cell Color."},
    {nullptr, "Get Current/Voltage Base using On-Line"},
    {nullptr, "Use WinHelp as Parameter Help"},
    {nullptr, "0 Value when Commnunication Error"},
    {nullptr, "Release Maintenance Mode at New."},
    {nullptr, "Display the Buffer Table."},
    {nullptr, "Option2"},
}};

// The free-unit factor sits beside its check box and has no label.
constexpr std::array<Caption, EnvironmentOptions::FieldCount> FieldCaptions{{
    {"Label41", "Times of Undo Max."},
    {"Label51", "LED Display Timer"},
    {"Label7", "Terminal Signal Level"},
    {nullptr, nullptr},
    {"Label26", "Nunmbers of All Recording Points"},
    {"Label91", "Record Time"},
    {"Label92", "Sampling Time"},
    {nullptr, "Communication Speed Margins (ms)."},
    {nullptr, "Communication Check Times."},
}};

// The current/voltage colour is labelled by its check box.
constexpr std::array<Caption, EnvironmentOptions::ColorCount> ColorCaptions{{
    {"Label61", "Back Color"},
    {nullptr, "Setting Value Text Color."},
    {nullptr, "Setting Value Cell Color."},
    {nullptr, "Other Value Text Color."},
    {nullptr, "Other Value Cell Color."},
    {nullptr, "Selected Value Text Color."},
    {nullptr, nullptr},
    {nullptr, "\"Waiting for Trigger\" Color."},
    {nullptr, "Time Value Color on Chart."},
    {nullptr, "Error Counter Color on Chart."},
}};

// Object names of the colour samples, in Color enum order. A colour whose caption has no key names
// its label after its sample, with "Label" appended.
constexpr std::array<const char *, EnvironmentOptions::ColorCount> SampleNames{
    "MonCBSet", "PSText", "PSCell", "PNText", "PNCell", "PSlctText", "PCVCell", "WaitMsg", "CTime", "CErr"};

// Labels named by their language key.
constexpr std::array<Caption, 14> PlainLabels{{
    {"Label1", "Startup Option"},
    {"Label2", "Communication Options"},
    {"Label21", "* Using the Maintenance Mode related to the inverter control."},
    {"Label22", "  Please do not check except for the case of being required."},
    {"Label23", ""},
    {"Label24", ""},
    {"Label3", "File Options"},
    {"Label4", "Parameter Table Options"},
    {"Label5", "Key Pad Options"},
    {"Label6", "Monitoring Options"},
    {"LabelA1", "RUN:[Alt]+[D]"},
    {"LabelA2", "STOP:[Alt]+[T]"},
    {"Form", "Environment Options"},
    {"Tab1", "Startup/Comm."},
}};

// Tab index of the Master's page, which applyControlStates may hide.
constexpr int MastersPage = 3;

// Every field is created as a NumberEdit in makeField, so the stored base-class pointers are cast
// back without a check.
NumberEdit *asEdit(QAbstractSpinBox *box)
{
    return static_cast<NumberEdit *>(box);
}

// Looks the caption up by key and falls back to the English text. A caption without a key always
// gives the English text.
QString captionText(const Language &lang, const Caption &c)
{
    const QString def = QString::fromUtf8(c.text);
    return c.key ? lang.text(Section, QString::fromLatin1(c.key), def) : def;
}

// Adds a heading to the outer column and returns an indented column under it for the section's
// controls. The 16-pixel left margin makes the indent, and the 6-pixel bottom margin separates
// sections.
QVBoxLayout *section(QVBoxLayout *outer, QLabel *heading)
{
    outer->addWidget(heading);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(16, 0, 0, 6);
    outer->addLayout(inner);
    return inner;
}

} // namespace

OptionsDialog::OptionsDialog(EnvironmentOptions &options, Language &language, Prompter &prompter, AppState &state,
                       ParameterStore &store, QWidget *parent)
    : QDialog(parent), m_options(options), m_lang(language), m_prompter(prompter), m_state(state), m_store(store)
{
    setObjectName(QStringLiteral("OptionsDialog"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    const char *pageNames[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4"};
    for (const char *name : pageNames) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        // Tabs start untitled; applyLanguage gives them their titles.
        m_pages->addTab(page, QString());
    }
    // Each builder fills the check, field and sample arrays. applyLanguage and syncFromOptions
    // must run after all four, because they dereference the entry for every enum value.
    buildStartupPage(m_pages->widget(0));
    buildFilePage(m_pages->widget(1));
    buildMonitorPage(m_pages->widget(2));
    buildMastersPage(m_pages->widget(MastersPage));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // Clicking it must not take the focus: a field left that way would be
    // checked twice, once on leaving and once by the close.
    ok->setFocusPolicy(Qt::TabFocus);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    main->addLayout(buttons);

    // Any change to the options, including one made by this dialog, repaints the controls.
    connect(&m_options, &EnvironmentOptions::changed, this, &OptionsDialog::syncFromOptions);
    applyLanguage();
    syncFromOptions();
    m_pages->setCurrentIndex(0);
    // Texts and values are set before this, so the size fits the translated captions. The width it
    // gives is then centred for a 640-pixel screen: a 500-pixel dialog lands at x 70, and one
    // wider than 640 lands at x 0.
    adjustSize();
    // At the top of the screen, centred for a 640-pixel-wide screen.
    move(std::max(0, (640 - width()) / 2), 0);
}

// Without this disconnect, the editingFinished a field emits on losing focus would reach
// checkField on a dialog already partly destroyed.
OptionsDialog::~OptionsDialog()
{
    // The focused field loses its focus while the children are destroyed,
    // after this part of the window is gone.
    for (QAbstractSpinBox *edit : m_fields)
        disconnect(edit, nullptr, this, nullptr);
}

// Headings are bold. The text comes later, from applyLanguage, through the object name.
QLabel *OptionsDialog::makeLabel(const char *name, QWidget *parent, bool heading)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    if (heading) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// clicked, unlike toggled, fires only on a user's click, so setChecked in syncFromOptions never
// writes back into the options.
QCheckBox *OptionsDialog::makeCheck(Check c, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(EnvironmentOptions::name(c)));
    connect(box, &QCheckBox::clicked, this, [this, c](bool on) { checkClicked(c, on); });
    m_checks[size_t(c)] = box;
    return box;
}

// Arrow steps go to fieldStepped, and Enter or leaving the field goes to checkField. A label is
// made only when the caption has text, so the free-unit factor gets no label entry.
QAbstractSpinBox *OptionsDialog::makeField(Field f, QWidget *parent)
{
    const EnvironmentOptions::Range range = EnvironmentOptions::range(f);
    auto *edit = new NumberEdit(range.min, range.max, parent);
    edit->setObjectName(QString::fromLatin1(EnvironmentOptions::name(f)));
    edit->onStep = [this, f](int steps) { fieldStepped(f, steps); };
    connect(edit, &QAbstractSpinBox::editingFinished, this, [this, f] { checkField(f); });
    m_fields[size_t(f)] = edit;
    const Caption &cap = FieldCaptions[size_t(f)];
    if (cap.text) {
        auto *label = new QLabel(parent);
        label->setObjectName(cap.key ? QString::fromLatin1(cap.key)
                                     : QString::fromLatin1(EnvironmentOptions::name(f)) + QStringLiteral("Label"));
        // The buddy lets the label's mnemonic move the focus to the field.
        label->setBuddy(edit);
        m_fieldLabels[size_t(f)] = label;
    }
    return edit;
}

// Samples are framed boxes that syncFromOptions paints with their colour. Clicks on them reach
// this dialog's eventFilter, which opens the colour chooser.
QFrame *OptionsDialog::makeSample(Color c, QWidget *parent)
{
    auto *sample = new QFrame(parent);
    sample->setObjectName(QString::fromLatin1(SampleNames[size_t(c)]));
    sample->setFrameShape(QFrame::Box);
    sample->setAutoFillBackground(true);
    sample->setFixedSize(40, 18);
    sample->setCursor(Qt::PointingHandCursor);
    sample->installEventFilter(this);
    m_samples[size_t(c)] = sample;
    const Caption &cap = ColorCaptions[size_t(c)];
    if (cap.text) {
        auto *label = new QLabel(parent);
        label->setObjectName(cap.key ? QString::fromLatin1(cap.key)
                                     : QString::fromLatin1(SampleNames[size_t(c)]) + QStringLiteral("Label"));
        m_colorLabels[size_t(c)] = label;
    }
    return sample;
}

void OptionsDialog::buildStartupPage(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    QVBoxLayout *startup = section(v, makeLabel("Label1", page, true));
    for (Check c : {Check::ShowLastLanguage, Check::ShowLastInverter, Check::CheckPrinter, Check::CheckTypeForm})
        startup->addWidget(makeCheck(c, page));
    QVBoxLayout *comm = section(v, makeLabel("Label2", page, true));
    for (Check c : {Check::ExportToEeprom, Check::ExportChangedOnly, Check::ShowCommErrors, Check::ShowCommResult,
                    Check::ShowCompareMessage, Check::ShowCompareResult, Check::FastModbusImport, Check::MaintenanceMode})
        comm->addWidget(makeCheck(c, page));
    // Note labels under the communication checks. Their text, including blank lines, comes from
    // the language file.
    for (const char *name : {"Label21", "Label22", "Label23", "Label24"})
        comm->addWidget(makeLabel(name, page));
    v->addStretch();
}

void OptionsDialog::buildFilePage(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    QVBoxLayout *file = section(v, makeLabel("Label3", page, true));
    for (Check c : {Check::SaveChangedOnly, Check::SaveResult, Check::RegisterFileType})
        file->addWidget(makeCheck(c, page));
    QVBoxLayout *table = section(v, makeLabel("Label4", page, true));
    table->addWidget(makeCheck(Check::MoveOnEnter, page));
    // The undo limit's label, made by makeField, stands beside the field in one row.
    auto *undo = new QHBoxLayout;
    QAbstractSpinBox *undoField = makeField(Field::UndoLimit, page);
    undo->addWidget(m_fieldLabels[size_t(Field::UndoLimit)]);
    undo->addWidget(undoField);
    undo->addStretch();
    table->addLayout(undo);
    v->addStretch();
}

void OptionsDialog::buildMonitorPage(QWidget *page)
{
    // One grid for both sections, so all fields line up; column 0 indents.
    auto *g = new QGridLayout(page);
    g->setColumnMinimumWidth(0, 10);
    int row = 0;
    // Each heading after the first is preceded by a 6-pixel spacer row. A heading spans all four
    // columns.
    auto heading = [&](const char *name) {
        QLabel *label = makeLabel(name, page, true);
        if (row > 0)
            g->setRowMinimumHeight(row++, 6);
        g->addWidget(label, row++, 0, 1, 4);
    };
    // Puts a label in column 1 and its field in column 2. The indent of 20 used for the record and
    // sampling times places them under the continuous-monitoring check.
    auto fieldRow = [&](Field f, int indent = 0) {
        QAbstractSpinBox *edit = makeField(f, page);
        QLabel *label = m_fieldLabels[size_t(f)];
        label->setIndent(indent);
        g->addWidget(label, row, 1);
        g->addWidget(edit, row++, 2, Qt::AlignLeft);
    };

    heading("Label5");
    fieldRow(Field::LedDisplayTime);
    heading("Label6");
    QFrame *back = makeSample(Color::MonitorBack, page);
    g->addWidget(m_colorLabels[size_t(Color::MonitorBack)], row, 1);
    g->addWidget(back, row++, 2, Qt::AlignLeft);
    fieldRow(Field::TerminalSignalLevel);
    // The free-unit factor has no label, so its check box takes the label's place in column 1.
    g->addWidget(makeCheck(Check::FreeUnit, page), row, 1);
    g->addWidget(makeField(Field::FreeUnitFactor, page), row++, 2, Qt::AlignLeft);
    fieldRow(Field::RecordingPoints);
    g->addWidget(makeCheck(Check::ContinuousMonitoring, page), row++, 1, 1, 2);
    fieldRow(Field::RecordTime, 20);
    fieldRow(Field::SamplingTime, 20);
    g->addWidget(makeCheck(Check::MonitorRunStop, page), row, 1);
    auto *keys = new QHBoxLayout;
    m_runKeyLabel = makeLabel("LabelA1", page);
    m_stopKeyLabel = makeLabel("LabelA2", page);
    keys->addWidget(m_runKeyLabel);
    keys->addWidget(m_stopKeyLabel);
    keys->addStretch();
    g->addLayout(keys, row++, 2, 1, 2);
    for (Check c : {Check::ShowAlarm, Check::ShowTrip, Check::ShowTripData, Check::KeepMonitorSetup})
        g->addWidget(makeCheck(c, page), row++, 1, 1, 2);
    g->setColumnStretch(3, 1);
    g->setRowStretch(row, 1);
    // The InfoOption2 check box is created, so the arrays hold an entry for every Check value, but
    // it is never shown.
    makeCheck(Check::InfoOption2, page)->hide();
}

// The left and right halves fill independently, each counting rows from 0. leftRows keeps the left
// height, so the default button goes below the taller half.
void OptionsDialog::buildMastersPage(QWidget *page)
{
    auto *g = new QGridLayout(page);
    int row = 0;
    auto colorRow = [&](Color c, int column) {
        QFrame *sample = makeSample(c, page);
        g->addWidget(m_colorLabels[size_t(c)], row, column);
        g->addWidget(sample, row++, column + 1, Qt::AlignLeft);
    };
    // Left: the table colours; right: communication and chart settings.
    for (Color c : {Color::SettingText, Color::SettingCell, Color::OtherText, Color::OtherCell, Color::SelectedText})
        colorRow(c, 0);
    // The current/voltage colour has no label. Its check box names it, and sampleClicked uses that
    // check box's text as the chooser title.
    g->addWidget(makeCheck(Check::CurrentVoltageCellColour, page), row, 0);
    g->addWidget(makeSample(Color::CurrentVoltageCell, page), row++, 1, Qt::AlignLeft);
    for (Check c : {Check::OnlineCurrentVoltageBase, Check::WinHelpAsParameterHelp})
        g->addWidget(makeCheck(c, page), row++, 0, 1, 2);
    const int leftRows = row;

    row = 0;
    for (Field f : {Field::SpeedMargin, Field::CheckTimes}) {
        QAbstractSpinBox *edit = makeField(f, page);
        g->addWidget(m_fieldLabels[size_t(f)], row, 3);
        g->addWidget(edit, row++, 4, Qt::AlignLeft);
    }
    for (Color c : {Color::WaitingForTrigger, Color::ChartTime, Color::ChartErrors})
        colorRow(c, 3);
    for (Check c : {Check::ZeroOnCommError, Check::ReleaseMaintenanceOnNew, Check::ShowBufferTable})
        g->addWidget(makeCheck(c, page), row++, 3, 1, 2);

    auto *button = new QPushButton(page);
    button->setObjectName(QStringLiteral("restoreMastersDefaults"));
    // Enter elsewhere on the page must never reset it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &OptionsDialog::restoreMastersDefaults);
    // The left half ends at row 8 (five colours, one check with its sample, two checks), and so
    // does the right (two fields, three colours, three checks). last is then 9: row 8 stretches
    // and the button sits in row 9, column 4.
    const int last = std::max(leftRows, row) + 1;
    g->setRowStretch(last - 1, 1);
    g->addWidget(button, last, 4, Qt::AlignRight);
    // Column 2 is an empty gap between the two halves.
    g->setColumnMinimumWidth(2, 12);
}

// Form becomes the window title and Tab1 the first tab's text. Every other PlainLabels entry is
// found as a child label by object name; a missing one is skipped.
void OptionsDialog::applyLanguage()
{
    for (const Caption &c : PlainLabels) {
        const QString value = captionText(m_lang, c);
        const QString name = QString::fromLatin1(c.key);
        if (name == QLatin1String("Form"))
            setWindowTitle(value);
        else if (name == QLatin1String("Tab1"))
            m_pages->setTabText(0, value);
        else if (QLabel *label = findChild<QLabel *>(name))
            label->setText(value);
    }
    // The other tab titles are looked up directly. The Master's tab and the default button keep
    // fixed English text.
    m_pages->setTabText(1, m_lang.text(Section, QStringLiteral("Tab2"), QStringLiteral("File/Parameter")));
    m_pages->setTabText(2, m_lang.text(Section, QStringLiteral("Tab3"), QStringLiteral("Key Pad/Monitoring")));
    m_pages->setTabText(MastersPage, QStringLiteral("Master's"));
    for (int i = 0; i < EnvironmentOptions::CheckCount; ++i)
        m_checks[size_t(i)]->setText(captionText(m_lang, CheckCaptions[size_t(i)]));
    // Fields and colours without a label, such as the free-unit factor, are skipped.
    for (int i = 0; i < EnvironmentOptions::FieldCount; ++i) {
        if (QLabel *label = m_fieldLabels[size_t(i)])
            label->setText(captionText(m_lang, FieldCaptions[size_t(i)]));
    }
    for (int i = 0; i < EnvironmentOptions::ColorCount; ++i) {
        if (QLabel *label = m_colorLabels[size_t(i)])
            label->setText(captionText(m_lang, ColorCaptions[size_t(i)]));
    }
    if (auto *button = findChild<QPushButton *>(QStringLiteral("restoreMastersDefaults")))
        button->setText(QStringLiteral("Set Default"));
}

// Loads the options from the settings, then repaints the controls, updates the store's visible
// range, and reports whether file types should be registered.
void OptionsDialog::reload()
{
    m_options.load(m_state.settings);
    refresh();
    EnvironmentOptions::setVisibleRange(m_store);
    Q_EMIT fileTypeRegistrationRequested(m_options.registerFileType());
}

// Recomputes the options' control states from the parameter store and the information file before
// repainting.
void OptionsDialog::refresh()
{
    m_options.refreshControls(EnvironmentOptions::readInputs(m_store, m_state.infoFile));
    syncFromOptions();
}

// The application's choice decides whether numbers are read and shown with a decimal comma.
bool OptionsDialog::decimalComma() const
{
    return m_state.choice.decimalComma;
}

// A RegisterFileType click is also reported at once through the signal, as reload reports the
// loaded value.
void OptionsDialog::checkClicked(Check c, bool on)
{
    m_options.setCheck(c, on);
    if (c == Check::RegisterFileType)
        Q_EMIT fileTypeRegistrationRequested(on);
}

// Validates the field's text. On success it shows the normalised text and stores the value. On
// failure it shows the message and stores the value when validate clamped it. It then brings the
// field's page forward with the text selected for retyping. Returns false on failure, and also
// while another check's message is open.
bool OptionsDialog::checkField(Field f)
{
    // A message box takes the focus from the field, which must not check it twice.
    if (m_checking)
        return false;
    NumberEdit *edit = asEdit(m_fields[size_t(f)]);
    const EnvironmentOptions::FieldCheck r = EnvironmentOptions::validate(f, edit->text(), decimalComma());
    if (r.outcome == EnvironmentOptions::FieldCheck::Outcome::Ok) {
        edit->showValue(r.value, r.text);
        m_options.setNumber(f, r.value);
        return true;
    }
    // Set before the message, because the modal box takes the focus from the field, which emits
    // editingFinished again. That nested call then returns at once.
    m_checking = true;
    m_prompter.message(m_lang.caption(), m_lang.message(r.message), Prompter::Icon::Error, Prompter::Buttons::Ok);
    if (r.outcome == EnvironmentOptions::FieldCheck::Outcome::clamped) {
        edit->showValue(r.value, r.text);
        m_options.setNumber(f, r.value);
    }
    // Every field is created directly on its tab page, so its parent widget is the page to show.
    m_pages->setCurrentWidget(edit->parentWidget());
    edit->setFocus();
    edit->selectText();
    m_checking = false;
    return false;
}

// Steps from the stored value, not the text, and clamps to the range. For a range of 0 to 100, a
// value of 99 stepped by 5 gives 100. The value is stored at once, with no message.
void OptionsDialog::fieldStepped(Field f, int steps)
{
    NumberEdit *edit = asEdit(m_fields[size_t(f)]);
    const EnvironmentOptions::Range r = EnvironmentOptions::range(f);
    const int value = std::clamp(edit->value() + steps, r.min, r.max);
    edit->showValue(value, EnvironmentOptions::fieldText(f, value, decimalComma()));
    m_options.setNumber(f, value);
}

void OptionsDialog::restoreMastersDefaults()
{
    // The controls follow through the options' changed signal.
    m_options.restoreMastersDefaults();
}

// The chooser's title is the colour's label or, for the unlabelled current/voltage colour, its
// check box's text. A cancelled chooser changes nothing.
void OptionsDialog::sampleClicked(Color c)
{
    const QLabel *label = m_colorLabels[size_t(c)];
    const QString title = label ? label->text() : m_checks[size_t(Check::CurrentVoltageCellColour)]->text();
    const std::optional<unsigned> rgb = m_prompter.chooseColor(title, EnvironmentOptions::toRgb(m_options.color(c)));
    if (rgb)
        m_options.setColor(c, EnvironmentOptions::fromRgb(*rgb));
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only the colour samples are handled here. Events for any other object pass on to QDialog.
    const auto it = std::find(m_samples.begin(), m_samples.end(), watched);
    if (it == m_samples.end())
        return QDialog::eventFilter(watched, event);
    // A sample's position in m_samples is its Color value.
    const Color c = Color(it - m_samples.begin());
    // The selected-text colour opens on a single click, the others on a double click.
    const QEvent::Type opens = c == Color::SelectedText ? QEvent::MouseButtonRelease : QEvent::MouseButtonDblClick;
    // The opening event is consumed, so it goes no further.
    if (event->type() == opens && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        sampleClicked(c);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs after every options change, so it only writes into the controls and never back into the
// options.
void OptionsDialog::syncFromOptions()
{
    for (int i = 0; i < EnvironmentOptions::CheckCount; ++i)
        m_checks[size_t(i)]->setChecked(m_options.check(Check(i)));
    for (int i = 0; i < EnvironmentOptions::FieldCount; ++i) {
        NumberEdit *edit = asEdit(m_fields[size_t(i)]);
        const int value = m_options.number(Field(i));
        // A field being typed in keeps its text until it is checked.
        if (edit->hasFocus() && edit->value() == value)
            continue;
        edit->showValue(value, EnvironmentOptions::fieldText(Field(i), value, decimalComma()));
    }
    for (int i = 0; i < EnvironmentOptions::ColorCount; ++i) {
        QPalette p = m_samples[size_t(i)]->palette();
        p.setColor(QPalette::Window, QColor::fromRgb(EnvironmentOptions::toRgb(m_options.color(Color(i)))));
        m_samples[size_t(i)]->setPalette(p);
    }
    // Enabled and visible states are applied after the values, from the states the options
    // compute.
    applyControlStates();
}

// Enables the controls whose use depends on other options, shows the run/stop key hints, and hides
// the Master's page when the options say so.
void OptionsDialog::applyControlStates()
{
    const EnvironmentOptions::ControlStates s = m_options.controls();
    m_checks[size_t(Check::SaveResult)]->setEnabled(s.saveResult);
    m_checks[size_t(Check::ShowAlarm)]->setEnabled(s.showAlarm);
    m_checks[size_t(Check::ShowTrip)]->setEnabled(s.showTrip);
    m_checks[size_t(Check::ShowTripData)]->setEnabled(s.showTripData);
    m_checks[size_t(Check::MonitorRunStop)]->setEnabled(s.monitorRunStop);
    const std::pair<Field, bool> fields[] = {
        {Field::FreeUnitFactor, s.freeUnitFactor}, {Field::RecordTime, s.recordTime}, {Field::SamplingTime, s.samplingTime}};
    for (const auto &[f, on] : fields) {
        m_fields[size_t(f)]->setEnabled(on);
        if (QLabel *label = m_fieldLabels[size_t(f)])
            label->setEnabled(on);
    }
    m_runKeyLabel->setVisible(s.runStopKeysVisible);
    m_stopKeyLabel->setVisible(s.runStopKeysVisible);
    // The view leaves the Master's tab before that tab is hidden, so the dialog never stays on a
    // hidden page.
    if (!s.mastersPage && m_pages->currentIndex() == MastersPage)
        m_pages->setCurrentIndex(0);
    m_pages->setTabVisible(MastersPage, s.mastersPage);
}

bool OptionsDialog::canClose()
{
    // One message at a time: the first invalid field keeps the window open.
    for (int i = 0; i < EnvironmentOptions::FieldCount; ++i) {
        // Fields are checked in Field order, so the earliest bad field is the one shown and
        // focused.
        if (!checkField(Field(i)))
            return false;
    }
    return true;
}

void OptionsDialog::saveOnClose()
{
    // The second argument tells save whether the store is in either maintenance mode.
    m_options.save(m_state.settings, m_store.maintenance || m_store.privilegedMaintenance);
}

// OK, Escape and the title bar all end here. A failed field check cancels the close; otherwise the
// options are saved before the window closes.
void OptionsDialog::done(int result)
{
    if (!canClose())
        return;
    saveOnClose();
    QDialog::done(result);
}

void OptionsDialog::reject()
{
    // Closing by Escape or the title bar also keeps what was changed.
    done(QDialog::Accepted);
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    // Each showing repaints the controls from the current store and information file first.
    refresh();
    QDialog::showEvent(event);
}

bool OptionsDialog::event(QEvent *event)
{
    // Each window activation is reported through activated before the normal handling.
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT activated();
    return QDialog::event(event);
}
