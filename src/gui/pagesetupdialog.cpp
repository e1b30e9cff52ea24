/*
 * Builds the "Page Setup" window and moves a PageSetup between the settings and its widgets.
 * reload() loads the settings and fills every widget, while the PageSketch follows the orientation
 * and margin fields. Each numeric field is checked when editing finishes. canClose() checks every
 * field again in a fixed order and, only when all pass, copies the widgets into m_setup.
 * closeEvent() then saves m_setup and hands the comment to the ParameterStore. OK and Cancel both
 * call close(), so the same checks and write-back happen either way.
 */
#include "gui/pagesetupdialog.h"

#include "gui/pagesketch.h"
#include "gui/printersetup.h"
#include "base/appstate.h"
#include "base/entrycheck.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/environmentoptions.h"
#include "model/parameterstore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("PrintSet");
// Margins, row height: least and greatest entry.
constexpr int kRange[][2] = {{0, 30}, {0, 30}, {0, 30}, {0, 30}, {10, 30}, {5, 22}};

// A checked field: whole numbers, as the check rounds them.
int numberIn(const QLineEdit *edit)
{
    return qRound(edit->text().toDouble());
}
} // namespace

// Every widget is created in the initialiser list with this window as parent, so the members are
// valid before any layout or connection below uses them.
PageSetupDialog::PageSetupDialog(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                                 QWidget *parent)
    : QDialog(parent), m_state(state), m_lang(language), m_prompter(prompter), m_store(store),
      m_paper(new QComboBox(this)), m_portrait(new QRadioButton(this)), m_landscape(new QRadioButton(this)),
      m_comment(new QLineEdit(this)), m_valueSample(new QLabel(this)), m_font(new QComboBox(this)),
      m_fontSize(new QComboBox(this)), m_sketch(new PageSketch(this))
{
    setObjectName(QStringLiteral("PrintSetWindow"));
    // Captions come from the language section kSection, with the English text as the fallback when
    // the key is not found.
    const auto text = [this](const QString &key, const char *def) {
        return m_lang.text(kSection, key, QString::fromUtf8(def));
    };
    setWindowTitle(text(QStringLiteral("Form"), "Page Setup"));

    m_paper->setObjectName(QStringLiteral("PSize"));
    // Editable, so any text can be typed; checkList() later rejects text that matches no listed
    // name.
    m_paper->setEditable(true);
    m_paper->addItems(PageSetup::paperNames());
    m_portrait->setText(text(QStringLiteral("Radio11"), "Portrait"));
    m_landscape->setText(text(QStringLiteral("Radio12"), "Landscape"));
    auto *paper = new QGroupBox(text(QStringLiteral("Label1"), "Paper"), this);
    auto *paperForm = new QFormLayout(paper);
    paperForm->addRow(text(QStringLiteral("Label11"), "Size"), m_paper);
    auto *orient = new QHBoxLayout;
    orient->addWidget(m_portrait);
    orient->addWidget(m_landscape);
    paperForm->addRow(text(QStringLiteral("Label12"), "Orientation"), orient);
    paperForm->addRow(m_sketch);
    // Only the portrait button is connected. Both radios share this parent, so they are
    // auto-exclusive: checking landscape unchecks portrait, whose toggled(false) turns the sketch
    // to landscape.
    connect(m_portrait, &QRadioButton::toggled, m_sketch, &PageSketch::setPortrait);

    static const char *const itemNames[] = {"DayPrint", "TimePrint", "TypeFormPrint", "PageNoPrint", "CommentPrint",
                                            "DefValPrint"};
    static const char *const itemCaptions[] = {"Date", "Time", "Selected Inverter's Type-Form", "Page No.",
                                               "Comments", "Shipment Value"};
    auto *items = new QGroupBox(text(QStringLiteral("Label2"), "Items"), this);
    auto *itemsLayout = new QVBoxLayout(items);
    // The captions use the keys Check21 to Check26 in itemNames order. After the fifth box (index
    // 4, Comments), the comment edit and its length note are inserted below it.
    for (int i = 0; i < 6; ++i) {
        m_items[size_t(i)] = new QCheckBox(text(QStringLiteral("Check2%1").arg(i + 1), itemCaptions[i]), items);
        m_items[size_t(i)]->setObjectName(QLatin1String(itemNames[i]));
        itemsLayout->addWidget(m_items[size_t(i)]);
        if (i == 4) {
            m_comment->setObjectName(QStringLiteral("Edit1"));
            m_comment->setMaxLength(90);
            itemsLayout->addWidget(m_comment);
            itemsLayout->addWidget(new QLabel(text(QStringLiteral("Label21"), "90 characters max."), items));
        }
    }
    // The comment edit is usable only while Comments is checked. reload() sets the first state
    // itself, because toggled does not fire when a box is already in the state it is given.
    connect(m_items[4], &QCheckBox::toggled, m_comment, &QLineEdit::setEnabled);
    auto *colour = new QPushButton(text(QStringLiteral("Button2"), "'Value' Color"), items);
    colour->setObjectName(QStringLiteral("ValueColour"));
    m_valueSample->setText(text(QStringLiteral("Panel2"), "Value"));
    m_valueSample->setObjectName(QStringLiteral("Panel2"));
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(colour);
    colourRow->addWidget(m_valueSample);
    itemsLayout->addLayout(colourRow);
    connect(colour, &QPushButton::clicked, this, &PageSetupDialog::chooseColour);

    static const char *const editNames[] = {"TopMarg", "BottomMarg", "LeftMarg", "RightMarg", "DBHeight"};
    static const char *const editCaptions[] = {"Top margins", "Bottom margins", "Left margins", "Right margins",
                                               "Hight of Cells"};
    auto *detail = new QGroupBox(text(QStringLiteral("Label3"), "Detail"), this);
    auto *detailForm = new QFormLayout(detail);
    // RowHeight + 1 is five edits: four margins and the row height, captioned Label31 to Label35.
    // The font rows after them use Label36 and Label37.
    for (int i = 0; i < RowHeight + 1; ++i) {
        QLineEdit *e = new QLineEdit(detail);
        e->setObjectName(QLatin1String(editNames[i]));
        m_edits[size_t(i)] = e;
        detailForm->addRow(text(QStringLiteral("Label3%1").arg(i + 1), editCaptions[i]), e);
        // i is captured by value, so each edit checks its own field as soon as editing finishes.
        connect(e, &QLineEdit::editingFinished, this, [this, i] { checkNumeric(i); });
        // Only the four margin edits are watched; eventFilter() turns their focus changes into the
        // sketch highlight.
        if (i <= Right)
            e->installEventFilter(this);
    }
    m_font->setObjectName(QStringLiteral("DBFont"));
    m_font->setEditable(true);
    // The font list shows the installed families. canClose() accepts only a typed name that
    // matches one of them.
    m_font->addItems(QFontDatabase::families());
    detailForm->addRow(text(QStringLiteral("Label36"), "Font"), m_font);
    m_fontSize->setObjectName(QStringLiteral("DBFontSize"));
    m_fontSize->setEditable(true);
    for (int size : PageSetup::fontSizes())
        m_fontSize->addItem(QString::number(size));
    detailForm->addRow(text(QStringLiteral("Label37"), "Font size"), m_fontSize);

    auto *printer = new QPushButton(QStringLiteral("Printer Setup"), this);
    printer->setObjectName(QStringLiteral("PrinterSetup"));
    connect(printer, &QPushButton::clicked, this, &PageSetupDialog::choosePrinter);
    auto *close = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    close->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Cancel closes as OK does: the settings are written back either way.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printer);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(cancel);

    auto *grid = new QHBoxLayout;
    auto *leftColumn = new QVBoxLayout;
    leftColumn->addWidget(paper);
    leftColumn->addWidget(items);
    grid->addLayout(leftColumn);
    grid->addWidget(detail);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The widgets start from the saved settings rather than from the constructor's empty state.
    reload();
}

void PageSetupDialog::reload()
{
    m_setup = PageSetup::load(m_state.settings);
    // A stored paper index is clamped into the list, e.g. 99 with ten names becomes 9, and a
    // negative index becomes 0.
    m_paper->setCurrentIndex(qBound(0, m_setup.paperIndex, int(PageSetup::paperNames().size()) - 1));
    (m_setup.portrait ? m_portrait : m_landscape)->setChecked(true);
    const bool items[] = {m_setup.printDate,       m_setup.printTime,    m_setup.printTypeForm,
                          m_setup.printPageNumber, m_setup.printComment, m_setup.defaultColumn};
    // The order of items matches itemNames, so each flag lands on its own check box.
    for (size_t i = 0; i < 6; ++i)
        m_items[i]->setChecked(items[i]);
    m_comment->setEnabled(m_setup.printComment);
    const double margins[] = {m_setup.topMargin, m_setup.bottomMargin, m_setup.leftMargin, m_setup.rightMargin};
    for (size_t i = 0; i < 4; ++i) {
        // The margin is shown as QString::number of the stored double, e.g. 10.5 becomes "10.5".
        // The sketch gets the same value and rounds it only when drawing.
        m_edits[i]->setText(QString::number(margins[i]));
        m_sketch->setMargin(PageSketch::Side(i), margins[i]);
    }
    m_sketch->setPortrait(m_setup.portrait);
    m_edits[RowHeight]->setText(QString::number(m_setup.rowHeight));
    m_fontSize->setCurrentText(QString::number(m_setup.fontSize()));
    // PageSetup picks the family from the installed list; the flag is true when the chosen
    // language name starts with "Japanese".
    m_font->setCurrentText(m_setup.fontFamily(QFontDatabase::families(),
                                              m_state.choice.language.startsWith(QLatin1String("Japanese"))));
    showValueColour();
}

void PageSetupDialog::showEvent(QShowEvent *event)
{
    // The comment is taken from the store on every show, so a change made elsewhere since the last
    // close appears here. It is empty when the store has no comment.
    m_comment->setText(m_store.hasComment ? m_store.comment : QString());
    QDialog::showEvent(event);
}

void PageSetupDialog::showValueColour()
{
    // The colour is written as six zero-padded hex digits, e.g. a valueRgb of 0x00FF00 gives
    // "color: #00ff00".
    m_valueSample->setStyleSheet(
        QStringLiteral("color: #%1").arg(m_setup.valueRgb(), 6, 16, QChar(u'0')));
}

void PageSetupDialog::chooseColour()
{
    // An empty result leaves the colour as it is.
    const std::optional<unsigned> rgb = m_prompter.chooseColor(QString(), m_setup.valueRgb());
    if (!rgb)
        return;
    // Only m_setup changes here; the new colour reaches the settings file when the window closes.
    m_setup.valueColour = EnvironmentOptions::fromRgb(*rgb);
    showValueColour();
}

bool PageSetupDialog::checkNumeric(int field)
{
    // FontSize reads the combo box text; every other field reads its line edit.
    const QString text = field == FontSize ? m_fontSize->currentText() : m_edits[size_t(field)]->text();
    // The allowed range is indexed by field, e.g. RowHeight is 10..30 and FontSize is 5..22.
    const EntryCheck check = checkIntegerEntry(text, kRange[field][0], kRange[field][1]);
    // A bound put in for a value out of range shows at once too.
    if (field <= Right && check.outcome != EntryCheck::Outcome::NotANumber)
        m_sketch->setMargin(PageSketch::Side(field), check.value);
    // A valid entry returns without any message or change to the text.
    if (check.ok())
        return true;
    // Any failure shows the message that the check chose.
    m_prompter.message(m_lang.caption(), m_lang.message(check.message), Prompter::Icon::Error, Prompter::Buttons::Ok);
    // Only a clamped entry gets its text replaced with check.text. Other failures keep the typed
    // text, so the user can correct it.
    if (check.outcome == EntryCheck::Outcome::clamped) {
        if (field == FontSize)
            m_fontSize->setCurrentText(check.text);
        else
            m_edits[size_t(field)]->setText(check.text);
    }
    // A clamped entry also returns false, so canClose() stops once and the corrected value is seen
    // before the next close.
    return false;
}

bool PageSetupDialog::checkList(QComboBox *box, int notListedMessage)
{
    const QString text = box->currentText();
    // Empty text gives message 68. Text that matches no item, compared case-insensitively by
    // MatchFixedString, gives the caller's message. A value of 0 means the text is accepted.
    const int message = text.isEmpty() ? 68 : box->findText(text, Qt::MatchFixedString) < 0 ? notListedMessage : 0;
    if (message == 0)
        return true;
    m_prompter.message(m_lang.caption(), m_lang.message(message), Prompter::Icon::Error, Prompter::Buttons::Ok);
    // Focus goes back to the box, so the user can correct the entry at once.
    box->setFocus();
    return false;
}

// The checks run in order: paper, then the numeric fields from Top to FontSize, then the font. The
// first failure stops the rest. m_setup takes the widget values only when all checks pass; the
// value colour is the one setting already stored in m_setup.
bool PageSetupDialog::canClose()
{
    // Message18 for the paper, Message19 for the font.
    if (!checkList(m_paper, 18))
        return false;
    for (int f = Top; f < NumericCount; ++f)
        if (!checkNumeric(f))
            return false;
    if (!checkList(m_font, 19))
        return false;
    // The paper index is never negative here, because checkList() has just found this text in the
    // list.
    m_setup.paperIndex = m_paper->findText(m_paper->currentText(), Qt::MatchFixedString);
    m_setup.portrait = m_portrait->isChecked();
    bool *items[] = {&m_setup.printDate,       &m_setup.printTime,    &m_setup.printTypeForm,
                     &m_setup.printPageNumber, &m_setup.printComment, &m_setup.defaultColumn};
    for (size_t i = 0; i < 6; ++i)
        *items[i] = m_items[i]->isChecked();
    m_setup.topMargin = numberIn(m_edits[Top]);
    m_setup.bottomMargin = numberIn(m_edits[Bottom]);
    m_setup.leftMargin = numberIn(m_edits[Left]);
    m_setup.rightMargin = numberIn(m_edits[Right]);
    m_setup.rowHeight = numberIn(m_edits[RowHeight]);
    // The size index is looked up by value, so a size that passes the 5..22 range check but is not
    // in fontSizes() falls back to index 0.
    m_setup.fontSizeIndex = qMax(0, int(PageSetup::fontSizes().indexOf(m_fontSize->currentText().toInt())));
    m_setup.fontIndex = m_font->findText(m_font->currentText(), Qt::MatchFixedString);
    return true;
}

// Ignoring the event keeps the window open with the invalid field's message shown.
void PageSetupDialog::closeEvent(QCloseEvent *event)
{
    if (!canClose()) {
        event->ignore();
        return;
    }
    // Settings are saved first, then the comment goes to the store; an empty comment clears
    // hasComment.
    m_setup.save(m_state.settings);
    m_store.comment = m_comment->text();
    m_store.hasComment = !m_store.comment.isEmpty();
    QDialog::closeEvent(event);
}

bool PageSetupDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Focus in on a margin edit highlights its side, and focus out clears the highlight to -1.
    // Moving from Top to Left clears Top and then highlights Left.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (int side = Top; side <= Right; ++side)
            if (watched == m_edits[size_t(side)])
                m_sketch->setHighlighted(event->type() == QEvent::FocusIn ? side : -1);
    }
    // Events are never consumed here, so the edits still receive their focus changes.
    return QDialog::eventFilter(watched, event);
}

void PageSetupDialog::choosePrinter()
{
    // Printer selection is handled entirely by PrinterSetup, with this window as the parent of
    // anything it shows.
    PrinterSetup::choose(m_state, m_lang, m_prompter, this);
}
