/*
 * Hosts the parameter grid in its own top-level window. It routes input between a QTableView, the
 * ParameterTableModel that holds the rows and a ParameterEditor that acts on keys, clicks, undo,
 * redo and restore. The grid passes keys and clicks to this window, which gives editing keys to
 * the editor and navigation back to the view. Most public slots hand the current selection range
 * to the model or editor. Activation recomputes the conversion bases and may refill the table, and
 * hiding or closing abandons the editor's pending input.
 */
#include "gui/parametertablewindow.h"

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/parameterstore.h"
#include "table/parameterhelp.h"
#include "model/valueconversion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

using M = ParameterTableModel;

// These are the column widths as fractions of the viewport, summing to about 0.99. In an 800-pixel
// viewport, column 2 gets int(800 * 0.354) = 283 pixels.
constexpr std::array<double, M::ColumnCount> kColumnRatios = {0.0889, 0.0973, 0.354, 0.0889,
                                                              0.0889, 0.0889, 0.0889, 0.095};

QColor rgbColor(unsigned rgb)
{
    // Unpacks 0xRRGGBB, e.g. 0xFF8000 gives red 255, green 128 and blue 0; bits above 24 are
    // ignored.
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Draws every cell from the model's colour, weight and alignment roles; the
// title column in the colours of a fixed (header) cell.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Roles that hold no value fall back to the palette's Base and Text. A selected cell outside
    // the title column uses the model's selection colours instead of its own.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const M *>(index.model());
        const bool fixed = index.column() == M::Title;
        QColor back = option.palette.color(QPalette::Button);
        QColor text = option.palette.color(QPalette::ButtonText);
        if (!fixed) {
            const QVariant b = index.data(M::BackgroundRgbRole);
            const QVariant t = index.data(M::TextRgbRole);
            back = b.isValid() ? rgbColor(b.toUInt()) : option.palette.color(QPalette::Base);
            text = t.isValid() ? rgbColor(t.toUInt()) : option.palette.color(QPalette::Text);
            // The selection colours need the model cast, so they are skipped when the index
            // belongs to another model.
            if ((option.state & QStyle::State_Selected) && model) {
                back = rgbColor(M::SelectedBackground);
                text = rgbColor(model->colours().selectedText);
            }
        }
        painter->save();
        painter->fillRect(option.rect, back);
        QFont font = option.font;
        font.setBold(index.data(M::BoldRole).toBool());
        const QRect r = option.rect.adjusted(3, 0, -3, 0);
        // The fixed-width value texts keep their padding in the model (Copy
        // and the files need it); on screen it would only shift them.
        const QString shown = index.data(Qt::DisplayRole).toString().trimmed();
        // Only value columns are shrunk to fit; Function and Title texts are elided at the right
        // instead.
        if (index.column() != M::Function && index.column() != M::Title)
            fitNumber(&font, shown, r.width());
        painter->setFont(font);
        painter->setPen(text);
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        // Elision still applies after fitNumber(), because shrinking stops at a floor and may not
        // be enough.
        painter->drawText(r, align, QFontMetrics(font).elidedText(shown, Qt::ElideRight, r.width()));
        painter->restore();
    }

private:
    // A number a little too wide for a narrow column is drawn a little
    // smaller rather than cut.
    static void fitNumber(QFont *font, const QString &text, int width)
    {
        // Fonts set in points shrink by 0.5 pt per step and fonts set in pixels by 1 px, keeping
        // the same unit.
        const bool points = font->pointSizeF() > 0;
        const double full = points ? font->pointSizeF() : font->pixelSize();
        // Fonts snap to whole pixels, so step down until the text fits.
        for (double size = full; QFontMetrics(*font).horizontalAdvance(text) > width && size > full * 0.7;) {
            // The loop stops once the text fits or the size is no longer above 70% of the start. A
            // 10 pt font therefore never goes below 7 pt.
            size -= points ? 0.5 : 1.0;
            if (points)
                font->setPointSizeF(size);
            else
                font->setPixelSize(int(size));
        }
    }
};

// The grid: keys go to the window first, which passes navigation on.
class ParameterGrid : public QTableView
{
public:
    explicit ParameterGrid(ParameterTableWindow *owner) : QTableView(owner), m_owner(owner) {}

protected:
    // The window decides what the key does. The lambda lets it run the view's own handling
    // afterwards when it chooses.
    void keyPressEvent(QKeyEvent *event) override
    {
        m_owner->gridKeyPress(event, [this, event] { QTableView::keyPressEvent(event); });
    }
    // Left empty, so typed letters do not jump to a matching cell; letters reach the editor
    // through gridKeyPress() instead.
    void keyboardSearch(const QString &) override {}
    void mousePressEvent(QMouseEvent *event) override
    {
        // A right click inside the range keeps the range for the pop-up menu.
        const QModelIndex at = indexAt(event->position().toPoint());
        // Skipping the base handler keeps the selected range intact, so the pop-up menu acts on
        // it.
        if (event->button() == Qt::RightButton && selectionModel()->isSelected(at))
            return;
        QTableView::mousePressEvent(event);
        // gridClicked() runs after the base handler, so it sees the selection that this click
        // produced.
        if (event->button() == Qt::LeftButton)
            m_owner->gridClicked();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        // The double click is handled by the view first, so the help is for the row just made
        // current.
        if (event->button() == Qt::LeftButton)
            m_owner->showParameterHelp();
    }
    // Every context-menu request, by mouse or key, goes to the window, which decides whether to
    // show the menu.
    void contextMenuEvent(QContextMenuEvent *event) override { m_owner->gridContextMenu(event->globalPos()); }

private:
    ParameterTableWindow *m_owner;
};

// Maps the keys the editor handles; any other key gives nullopt and is dealt with elsewhere.
std::optional<ParameterEditor::Key> editorKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace: return ParameterEditor::Key::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ParameterEditor::Key::Enter;
    case Qt::Key_Escape: return ParameterEditor::Key::Escape;
    case Qt::Key_Left: return ParameterEditor::Key::Left;
    case Qt::Key_Up: return ParameterEditor::Key::Up;
    case Qt::Key_Right: return ParameterEditor::Key::Right;
    case Qt::Key_Down: return ParameterEditor::Key::Down;
    case Qt::Key_Delete: return ParameterEditor::Key::Delete;
    default: return std::nullopt;
    }
}

} // namespace

ParameterTableWindow::ParameterTableWindow(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                       ValueConversion &conversion, ParameterTableModel &model, EnvironmentOptions &options,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_state(state), m_lang(language), m_prompter(prompter), m_store(store),
      m_conv(conversion), m_model(model), m_options(options)
{
    setObjectName(QStringLiteral("ParameterTableWindow"));
    setWindowTitle(m_lang.text(QStringLiteral("Parameter"), QStringLiteral("Form"),
                                   QStringLiteral("Parameter Table")));
    setAcceptDrops(true);
    // The editor is created before the grid and the connections, because signals below are wired
    // to it.
    m_editor = new ParameterEditor(store, conversion, model, language, prompter, options, this);

    buildGrid();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    m_popup = new QMenu(this);
    m_close = new QAction(m_lang.text(QStringLiteral("Parameter"), QStringLiteral("PopMenu1"),
                                          QStringLiteral("Close")),
                          this);
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    // An empty list leaves the pop-up menu with only Close.
    setPopupActions({});
    buildFindDialog();

    connect(m_editor, &ParameterEditor::undoRedoChanged, this, &ParameterTableWindow::undoRedoChanged);
    connect(m_editor, &ParameterEditor::cellRequested, this, &ParameterTableWindow::selectCell);
    connect(&m_model, &ParameterTableModel::commandsChanged, this, &ParameterTableWindow::commandsChanged);
    connect(&m_model, &ParameterTableModel::tableReset, this, [this] { setWindowTitle(m_model.caption()); });
    // After any model reset, the row in currentRow is selected again and scrolled into view.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        selectCell(m_model.currentRow, ParameterEditor::Scroll::EnsureVisible);
    });
    // Moving the current cell by keyboard notifies the editor in the same way a mouse click does.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { gridClicked(); });
    connect(&m_options, &EnvironmentOptions::changed, this,
            [this] { m_model.setColours(ParameterTableModel::coloursOf(m_options)); });
    // The colours are set once now; later changes arrive through EnvironmentOptions::changed.
    m_model.setColours(ParameterTableModel::coloursOf(m_options));
    // currentRow is set before resetTable(), so the first selection after a reset is row 0.
    m_model.currentRow = 0;
    resetTable();
    resize(800, 420);
}

ParameterTableWindow::~ParameterTableWindow() = default;

void ParameterTableWindow::buildGrid()
{
    auto *grid = new ParameterGrid(this);
    m_grid = grid;
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->setModel(&m_model);
    grid->setItemDelegate(new CellDelegate(grid));
    // One contiguous rectangle at most, matching the single Range that selection() returns.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No built-in editor ever opens; edits go through ParameterEditor's keyDown() and keyPress().
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font, at least 16 pixels, e.g. a 13-pixel font gives 17.
    grid->verticalHeader()->setDefaultSectionSize(qMax(16, fontMetrics().height() + 4));
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setMinimumSectionSize(8);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // Headers a size smaller, so the narrow columns keep theirs whole.
    QFont headerFont = grid->horizontalHeader()->font();
    // Only point-sized fonts are made smaller; a pixel-sized header font is left as it is.
    if (headerFont.pointSizeF() > 0)
        headerFont.setPointSizeF(headerFont.pointSizeF() - 1);
    grid->horizontalHeader()->setFont(headerFont);
    // There is no horizontal scroll bar, because fitColumns() fits the columns to the viewport
    // width.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Header row and title column share the fixed-cell look.
    grid->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #b8bcc4; }"
        "QHeaderView::section { background-color: palette(button); border: none;"
        " border-right: 1px solid #b8bcc4; border-bottom: 1px solid #8c919a; padding: 3px 1px; }"));
}

QTableView *ParameterTableWindow::grid() const
{
    return m_grid;
}

void ParameterTableWindow::setPopupActions(const QList<QAction *> &actions)
{
    // The previous actions are first removed from the window, so their short-cuts stop working
    // when they leave the menu.
    for (QAction *a : std::as_const(m_popupActions))
        if (a)
            removeAction(a);
    m_popupActions = actions;
    m_popup->clear();
    for (QAction *a : actions) {
        // A null entry in the list becomes a separator.
        if (!a) {
            m_popup->addSeparator();
            continue;
        }
        m_popup->addAction(a);
        addAction(a); // its short-cut works while this window is active
    }
    // Close always comes last, after a separator when other actions precede it.
    if (!actions.isEmpty())
        m_popup->addSeparator();
    m_popup->addAction(m_close);
}

void ParameterTableWindow::setOnlineBaseReader(std::function<bool()> lineOpen, RawReader reader)
{
    m_lineOpen = std::move(lineOpen);
    m_reader = std::move(reader);
}

void ParameterTableWindow::placeBelow(const QWidget *mainWindow)
{
    const QRect frame = mainWindow->frameGeometry();
    // The window keeps the main window's width, and its height is 480 minus the main frame height,
    // at least 100. A 200-pixel frame gives 280, and a 420-pixel frame gives 100.
    const int height = qMax(100, 480 - frame.height());
    move(frame.left(), frame.bottom() + 1);
    resize(frame.width(), height);
}

ParameterTableWindow::Range ParameterTableWindow::selection() const
{
    // Starts from Range's own values. top and left take the first range's values while they are
    // still negative, and all four then widen to the bounding box, e.g. rows 2-4 and 7-8 give top
    // 2 and bottom 8.
    Range r;
    const QItemSelection sel = m_grid->selectionModel()->selection();
    for (const QItemSelectionRange &s : sel) {
        r.top = r.top < 0 ? s.top() : qMin(r.top, s.top());
        r.bottom = qMax(r.bottom, s.bottom());
        r.left = r.left < 0 ? s.left() : qMin(r.left, s.left());
        r.right = qMax(r.right, s.right());
    }
    return r;
}

void ParameterTableWindow::resetTable()
{
    const IniFile info(m_state.infoFile);
    // Current/voltage display is offered only when the info file's "Disp CV" section has at least
    // one key.
    m_model.setCurrentVoltageAvailable(!info.keys(QStringLiteral("Disp CV")).isEmpty());
    m_model.resetTable();
}

ParameterTableWindow::DropAction ParameterTableWindow::dropActionFor(const QStringList &paths)
{
    // Zero or several files are ignored without a message.
    if (paths.size() != 1)
        return DropAction::Ignore;
    const QString ext = QFileInfo(paths.front()).suffix().toUpper();
    // Case does not matter: "set.dxk" and "SET.DAT" both open, and any other single file is
    // refused.
    return ext == QLatin1String("DXK") || ext == QLatin1String("DAT") ? DropAction::Open : DropAction::Refuse;
}

void ParameterTableWindow::selectCell(int row, ParameterEditor::Scroll scroll)
{
    // Rows outside the model are ignored, so a stale currentRow cannot select anything.
    if (row < 0 || row >= m_model.rowCount())
        return;
    // The cursor always lands on the SetValue column, whatever column was current.
    const QModelIndex cell = m_model.index(row, M::SetValue);
    QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible;
    if (scroll == ParameterEditor::Scroll::Top) {
        hint = QAbstractItemView::PositionAtTop;
    } else if (scroll == ParameterEditor::Scroll::TopWhenHidden) {
        const QRect rect = m_grid->visualRect(cell);
        if (!m_grid->viewport()->rect().contains(rect))
            hint = QAbstractItemView::PositionAtTop;
    }
    // ClearAndSelect replaces any range with this single cell.
    m_grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    m_grid->scrollTo(cell, hint);
}

void ParameterTableWindow::gridKeyPress(QKeyEvent *event, const std::function<void()> &defaultHandling)
{
    const std::optional<ParameterEditor::Key> key = editorKey(event->key());
    // Shift does not count as a command modifier, so Shift+arrow goes to the editor and then
    // extends the selection through the view.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key && !command) {
        // The editor sees the key before the view moves, using the range as it was before the key.
        m_editor->keyDown(*key, selection());
        if (*key == ParameterEditor::Key::Left || *key == ParameterEditor::Key::Right
            || *key == ParameterEditor::Key::Up || *key == ParameterEditor::Key::Down)
            defaultHandling();
        return;
    }
    // A single typed character goes to the editor; when the editor does not take it, the key falls
    // through to the switch below.
    if (!command && event->text().size() == 1 && m_editor->keyPress(event->text().front()))
        return;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // These keys only navigate, so the view's handling is enough.
        defaultHandling();
        return;
    default:
        // Neither the item view's own Copy nor its keyboard search.
        event->ignore();
    }
}

void ParameterTableWindow::gridClicked()
{
    // Keyboard moves may leave the cursor without a selection.
    const Range r = selection();
    // The editor learns the top row of the range, or the current row when no range is selected.
    m_editor->click(r.isEmpty() ? m_grid->currentIndex().row() : r.top);
}

void ParameterTableWindow::gridContextMenu(const QPoint &globalPos)
{
    // While m_state.running is set, no pop-up menu is shown.
    if (m_state.running)
        return;
    // The editor is told about the row first, so menu actions see the row under the menu.
    gridClicked();
    m_popup->popup(globalPos);
}

void ParameterTableWindow::closePopup()
{
    m_popup->close();
}

void ParameterTableWindow::fitColumns()
{
    const int width = m_grid->viewport()->width();
    for (int c = 0; c < M::ColumnCount; ++c)
        m_grid->setColumnWidth(c, int(width * kColumnRatios[size_t(c)]));
}

void ParameterTableWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns are fitted after the base resize, when the viewport already has its new width.
    fitColumns();
}

void ParameterTableWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitColumns();
    Q_EMIT shownChanged(true);
}

void ParameterTableWindow::hideEvent(QHideEvent *event)
{
    // Pending input is abandoned before the window hides, so a half-typed value is not applied
    // later.
    m_editor->abandon();
    QWidget::hideEvent(event);
    Q_EMIT shownChanged(false);
}

void ParameterTableWindow::closeEvent(QCloseEvent *event)
{
    m_editor->abandon();
    // The Find dialog is a child of this window; it is hidden here so that it does not stay open
    // alone.
    if (m_findDialog)
        m_findDialog->hide();
    QWidget::closeEvent(event);
}

void ParameterTableWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // onActivated() runs before activeChanged is emitted, so listeners see the updated bases.
    if (isActiveWindow())
        onActivated();
    Q_EMIT activeChanged(isActiveWindow());
}

void ParameterTableWindow::onActivated()
{
    // The bases are recorded before recomputing, to tell whether they changed.
    const double current = m_conv.ratedCurrent;
    const double voltage = m_conv.baseVoltage;
    const QString &form = m_state.choice.formName;
    // The bases are read online only when the option is set, a reader and a line test are both
    // installed and the line test returns true; in every other case they are computed from the
    // form.
    if (m_options.onlineCurrentVoltageBase() && m_reader && m_lineOpen && m_lineOpen())
        m_conv.computeBasesOnline(form, m_reader);
    else
        m_conv.computeBases(form);
    // The table is refilled only in current/voltage mode and only when a base actually changed.
    if (m_model.currentVoltageMode() && (current != m_conv.ratedCurrent || voltage != m_conv.baseVoltage))
        m_model.fillTable();
    m_editor->readUndoLimit();
}

void ParameterTableWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL is accepted at this stage; the type is checked in dropEvent(), so a wrong file gets
    // a message instead of a refused cursor.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ParameterTableWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths << url.toLocalFile();
    // The drop is accepted before the check, so a refused file still ends the drag normally.
    event->acceptProposedAction();
    switch (dropActionFor(paths)) {
    case DropAction::Open:
        Q_EMIT fileDropped(paths.front());
        break;
    case DropAction::Refuse:
        m_prompter.message(m_lang.caption(), m_lang.conversionError(), Prompter::Icon::Error, Prompter::Buttons::Ok);
        break;
    case DropAction::Ignore:
        break;
    }
}

void ParameterTableWindow::undo()
{
    m_editor->undo();
}

void ParameterTableWindow::redo()
{
    m_editor->redo();
}

void ParameterTableWindow::copySelection()
{
    const QString text = m_model.copyText(selection());
    // When the text is empty, the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ParameterTableWindow::toggleChangedOnly()
{
    m_model.toggleChangedOnly();
}

void ParameterTableWindow::toggleCurrentVoltage()
{
    m_model.toggleCurrentVoltage();
}

void ParameterTableWindow::toggleQuick()
{
    m_model.toggleQuick();
}

void ParameterTableWindow::toggleSelectMarks()
{
    m_model.toggleSelectMarks(selection());
}

void ParameterTableWindow::clearSelectMarks()
{
    m_model.clearSelectMarks();
}

void ParameterTableWindow::blindSelected()
{
    m_model.blindSelected();
}

void ParameterTableWindow::showAllParameters()
{
    m_model.showAllParameters();
    // Focus returns to the grid, so keys reach the table again after the command.
    m_grid->setFocus();
}

void ParameterTableWindow::showHex()
{
    // Pending input is dropped first, so it is not read in the old number format.
    m_editor->abandon();
    m_model.showHex(selection());
}

void ParameterTableWindow::showDecimal()
{
    m_editor->abandon();
    m_model.showDecimal(selection());
}

void ParameterTableWindow::restoreDefaults()
{
    m_editor->restoreDefaults(selection());
}

void ParameterTableWindow::showParameterHelp()
{
    const int row = m_model.currentRow;
    // A row with no parameter has no help.
    if (m_model.parameterOfRow(row) < 0)
        return;
    const ParameterHelp::Target t = ParameterHelp::locate(m_state.paraHelpFile, m_options.winHelpAsParameterHelp(),
                                                          m_model.text(row, M::Title), m_model.text(row, M::ComNo));
    // A Topic opens in the window's own help viewer, a File opens with the desktop's handler, and
    // any other kind does nothing.
    if (t.kind == ParameterHelp::Kind::Topic)
        showHelpTopic(t.path);
    else if (t.kind == ParameterHelp::Kind::File)
        QDesktopServices::openUrl(QUrl::fromLocalFile(t.path));
}

void ParameterTableWindow::showHelpTopic(const QString &path)
{
    // The help window is built on first use and reused afterwards; it is a child of this window
    // shown as a separate top-level window.
    if (!m_helpWindow) {
        m_helpWindow = new QWidget(this, Qt::Window);
        m_helpWindow->setObjectName(QStringLiteral("ParameterHelp"));
        m_helpBrowser = new QTextBrowser(m_helpWindow);
        m_helpBrowser->setOpenExternalLinks(true);
        auto *l = new QVBoxLayout(m_helpWindow);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_helpBrowser);
        m_helpWindow->resize(560, 480);
    }
    if (QFileInfo::exists(path)) {
        m_helpBrowser->setSource(QUrl::fromLocalFile(path));
    } else {
        // A missing file gets a message naming it, with the path HTML-escaped.
        m_helpBrowser->setHtml(QStringLiteral("<p>%1</p><p><code>%2</code></p>")
                                   .arg(tr("This help topic does not exist:"), path.toHtmlEscaped()));
    }
    m_helpWindow->setWindowTitle(QFileInfo(path).completeBaseName());
    m_helpWindow->show();
    m_helpWindow->raise();
}

void ParameterTableWindow::buildFindDialog()
{
    m_findDialog = new QDialog(this);
    m_findDialog->setObjectName(QStringLiteral("FindDialog1"));
    m_findDialog->setWindowTitle(m_lang.text(QStringLiteral("Main"), QStringLiteral("Menu2i"),
                                                 QStringLiteral("Find")));
    m_findText = new QLineEdit(m_findDialog);
    m_findText->setObjectName(QStringLiteral("FindText"));
    m_matchCase = new QCheckBox(tr("Match case"), m_findDialog);
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));
    m_wholeWord = new QCheckBox(tr("Match whole word only"), m_findDialog);
    m_wholeWord->setObjectName(QStringLiteral("WholeWord"));
    auto *buttons = new QDialogButtonBox(Qt::Vertical, m_findDialog);
    QPushButton *next = buttons->addButton(tr("Find Next"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto *left = new QVBoxLayout;
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(tr("Find what:"), m_findDialog));
    line->addWidget(m_findText);
    left->addLayout(line);
    left->addWidget(m_wholeWord);
    left->addWidget(m_matchCase);
    left->addStretch();
    auto *outer = new QHBoxLayout(m_findDialog);
    outer->addLayout(left);
    outer->addWidget(buttons);
    connect(next, &QPushButton::clicked, this, &ParameterTableWindow::findFromDialog);
    connect(buttons, &QDialogButtonBox::rejected, m_findDialog, &QDialog::reject);
    // However the dialog ends, whether by Cancel or by closing, focus goes back to the grid.
    connect(m_findDialog, &QDialog::finished, this, &ParameterTableWindow::closeFind);
    // Find Next is usable only while the search text is not empty.
    connect(m_findText, &QLineEdit::textChanged, next, [next](const QString &t) { next->setEnabled(!t.isEmpty()); });
    next->setEnabled(false);
}

void ParameterTableWindow::showFind()
{
    // Does nothing while the model has Find disabled.
    if (!m_model.isEnabled(ParameterTableModel::Find))
        return;
    m_editor->openFind();
    const Range r = selection();
    // The search text is taken from the top-left cell of the range. An empty cell keeps the
    // previous search text.
    const QString cell = r.isEmpty() ? QString() : m_model.text(r.top, r.left).trimmed();
    if (!cell.isEmpty())
        m_findText->setText(cell);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void ParameterTableWindow::findFromDialog()
{
    m_editor->findNext(m_findText->text(), m_matchCase->isChecked(), m_wholeWord->isChecked());
}

void ParameterTableWindow::closeFind()
{
    m_grid->setFocus();
}
