/*
 * Turns keystrokes on the set-value column into stored parameter values, and keeps undo and redo
 * stacks and a forward-only Find over the table. keyPress builds m_typed into the current row's
 * cell and keeps the cell's earlier text in m_original. keyDown then either abandons the entry,
 * which puts that text back, or commits it: rawOfEntry and the limit clamp turn it into an integer
 * raw value that goes into the store and the undo stack. The undo and redo lists belong to
 * ParameterStore, so the editor and the table model share them. Any model reset clears the typed
 * entry.
 */
#include "table/parametereditor.h"

#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"

#include <cmath>

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// Characters a typed entry may hold: decimal digits, hex digits, sign, decimal point or comma, and
// V. The hex mark 'h' is not here; keyPress admits it only as the first character.
bool accepted(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'-' || c == u'.' || (c >= u'A' && c <= u'F')
           || (c >= u'a' && c <= u'f') || c == u'V' || c == u'v';
}

// Equal as numbers when both are numbers, else as texts.
bool sameValue(const QString &a, const QString &b)
{
    bool okA = false;
    bool okB = false;
    const double x = a.trimmed().toDouble(&okA);
    const double y = b.trimmed().toDouble(&okB);
    return okA && okB ? x == y : a.trimmed() == b.trimmed();
}

// Used by the whole-word test in findNext.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

ParameterEditor::ParameterEditor(ParameterStore &store, ValueConversion &conversion, ParameterTableModel &model,
                                 Language &language, Prompter &prompter, const EnvironmentOptions &options,
                                 QObject *parent)
    : QObject(parent), m_store(store), m_conv(conversion), m_model(model), m_lang(language), m_prompter(prompter),
      m_options(options)
{
    // An undo limit of 0 or less makes canUndo false and trimUndo empty the undo list.
    m_undoLimit = m_options.undoLimit();
    connect(&m_model, &ParameterTableModel::tableReset, this, &ParameterEditor::onReset);
    // A refill rebuilds every cell text, the typed entry with them.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_editing = false;
        m_typed.clear();
    });
}

bool ParameterEditor::keyPress(QChar c)
{
    // Only a row that maps to a parameter can be edited; an empty table gives -1.
    if (m_model.parameterOfRow(m_model.currentRow) < 0)
        return false;
    const bool hexMark = c == u'h' || c == u'H';
    if (!accepted(c) && !hexMark)
        return false;
    const QString typed = m_editing ? m_typed : QString();
    // At most MaxTyped characters. 'h' is refused once anything is typed, so "h1A" is accepted but
    // "1h" is not.
    if (typed.size() >= MaxTyped || (hexMark && !typed.isEmpty()))
        return false;
    // The first key of an entry saves the cell's text, so that abandon can restore it.
    if (!m_editing) {
        m_original = m_model.text(m_model.currentRow, ParameterTableModel::SetValue);
        m_editing = true;
        m_typed.clear();
    }
    m_typed += c;
    m_model.setText(m_model.currentRow, ParameterTableModel::SetValue, m_typed);
    return true;
}

void ParameterEditor::keyDown(Key key, const Range &selection)
{
    // The clamp flag is cleared before any key, so commit's warning reflects only its own clamp.
    m_conv.clamped = false;
    switch (key) {
    case Key::Backspace:
        // Backspace down to an empty entry keeps editing on, and the cell then shows nothing.
        if (m_editing && !m_typed.isEmpty()) {
            m_typed.chop(1);
            m_model.setText(m_model.currentRow, ParameterTableModel::SetValue, m_typed);
        }
        break;
    case Key::Escape:
    case Key::Left:
    case Key::Up:
    case Key::Right:
    case Key::Down:
        // Leaving the cell with an arrow key or Escape discards the entry; it never commits it.
        abandon();
        break;
    case Key::Delete:
        restoreDefaults(selection);
        break;
    case Key::Enter:
        commit();
        break;
    }
}

void ParameterEditor::abandon()
{
    // Without a running edit the cell is left alone, but the state is still cleared.
    if (m_editing)
        m_model.setText(m_model.currentRow, ParameterTableModel::SetValue, m_original);
    m_typed.clear();
    m_editing = false;
}

// Unlike abandon, this leaves the typed text in the cell.
void ParameterEditor::endEntry()
{
    m_typed.clear();
    m_editing = false;
}

void ParameterEditor::click(int selectionTop)
{
    abandon();
    // A negative top means no selection, and the current row stays.
    if (selectionTop >= 0)
        m_model.currentRow = selectionTop;
}

void ParameterEditor::showMessage(int message, int icon)
{
    m_prompter.message(m_lang.caption(), m_lang.message(message), Prompter::Icon(icon), Prompter::Buttons::Ok);
}

void ParameterEditor::reject(int message)
{
    showMessage(message, int(Prompter::Icon::Warning));
    // The warning is shown first, then the cell goes back to its text from before the entry.
    abandon();
}

std::optional<double> ParameterEditor::rawOfEntry(const QString &entry, int index, QString *hexIndex)
{
    // An entry starting with h is read as hexadecimal raw units and marks the parameter as shown
    // in hex ("1"). The mark is not multiplied.
    if (entry.startsWith(u'h') || entry.startsWith(u'H')) {
        bool ok = false;
        const qint64 raw = m_conv.hexToValue(entry.mid(1), index, &ok);
        if (!ok)
            return std::nullopt;
        *hexIndex = kOne;
        return double(raw);
    }
    QString text = entry;
    // In current/voltage mode the entry first goes through percentFromEntry, and the hex mark is
    // left as it was. Otherwise the parameter is marked decimal ("0").
    if (m_model.currentVoltageMode())
        text = m_conv.percentFromEntry(text, index);
    else
        *hexIndex = kZero;
    if (m_conv.decimalComma)
        text.replace(u',', u'.');
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // The drive holds integers: an entry finer than Mul allows, or a
    // product such as 0.29 x 100 that is not exact in binary, is rounded.
    return std::round(number * m_conv.mulOf(index));
}

void ParameterEditor::commit()
{
    const int row = m_model.currentRow;
    const int p = m_model.parameterOfRow(row);
    if (p < 0)
        return;
    // hexIndex starts from the stored mark, so a plain Enter with nothing typed keeps the
    // parameter's hex or decimal display.
    const QString old = m_store.val(p, Val::Value);
    QString hexIndex = m_store.val(p, Val::HexIndex);
    QString newValue = old;
    // Nothing typed: the stored value stands, however the cell rounds it
    // (amperes, hexadecimal, fewer decimals than the scale needs).
    if (m_editing) {
        const QString entry = m_model.text(row, ParameterTableModel::SetValue).trimmed();
        // An empty entry or a lone "h" gets message 41. An entry that cannot be parsed gets
        // message 43, and neither changes the store.
        if (entry.isEmpty() || entry.compare(QLatin1String("h"), Qt::CaseInsensitive) == 0) {
            reject(41);
            return;
        }
        const std::optional<double> raw = rawOfEntry(entry, p, &hexIndex);
        if (!raw) {
            reject(43);
            return;
        }
        // The raw value goes to the clamp as an integer text. Clamping still commits the clamped
        // value, after warning with message 42.
        const double clamped = m_conv.clampToLimits(QString::number(*raw, 'f', 0), p);
        if (m_conv.clamped)
            showMessage(42, int(Prompter::Icon::Warning));
        newValue = QString::number(clamped, 'f', 0);
    }
    const QString comNo = m_store.def(p, Def::ComNo);
    m_store.markChanged(comNo, newValue);
    // WriteIndex is set only for a real change, so re-entering the same number, such as 10 over
    // 10.0, leaves the cell unbolded. An undo step is recorded either way.
    if (!sameValue(old, newValue))
        m_store.setVal(p, Val::WriteIndex, kOne);
    // Must run before setVal so that the undo step holds the value from before the commit.
    recordUndo(p, old);
    m_store.setVal(p, Val::Value, newValue);
    m_store.setVal(p, Val::HexIndex, hexIndex);
    m_typed.clear();
    m_editing = false;
    m_model.showValue(row);
    m_model.refreshLimits();
    // With the move-on-Enter option, the cursor goes to the next row unless this is the last one.
    if (m_options.moveOnEnter() && row + 1 < m_model.rowCount()) {
        m_model.currentRow = row + 1;
        Q_EMIT cellRequested(row + 1, Scroll::EnsureVisible);
    }
}

void ParameterEditor::recordUndo(int index, const QString &oldValue)
{
    // The comNo and value lists are parallel and must stay the same length. A new edit discards
    // the redo chain.
    m_store.undoComNos << m_store.def(index, Def::ComNo);
    m_store.undoValues << oldValue;
    m_store.redoComNos.clear();
    m_store.redoValues.clear();
    trimUndo();
    announce();
}

void ParameterEditor::trimUndo()
{
    // Drops the oldest steps first. Example: limit 3 with 5 steps keeps the last 3.
    while (m_store.undoComNos.size() > qMax(0, m_undoLimit)) {
        m_store.undoComNos.removeFirst();
        m_store.undoValues.removeFirst();
    }
}

int ParameterEditor::undoCount() const
{
    return int(m_store.undoComNos.size());
}

int ParameterEditor::redoCount() const
{
    return int(m_store.redoComNos.size());
}

bool ParameterEditor::canUndo() const
{
    // The limit is checked as well as the count, so undo is off while the limit is 0.
    return m_undoLimit > 0 && undoCount() > 0;
}

bool ParameterEditor::canRedo() const
{
    return redoCount() > 0;
}

void ParameterEditor::announce()
{
    Q_EMIT undoRedoChanged(canUndo(), canRedo());
}

void ParameterEditor::readUndoLimit()
{
    m_undoLimit = m_options.undoLimit();
    trimUndo();
    announce();
}

// Runs on the model's tableReset, after resetTable has emptied the undo and redo lists. Find also
// starts again from the top.
void ParameterEditor::onReset()
{
    m_typed.clear();
    m_editing = false;
    m_findStart = 0;
    readUndoLimit();
}

void ParameterEditor::applyStep(QStringList &fromComNo, QStringList &fromVal, QStringList &toComNo,
                                QStringList &toVal)
{
    // Pops one step from the source lists and pushes the parameter's present value onto the
    // opposite lists, so the same call serves both undo and redo. If the comNo no longer resolves
    // to a parameter, the popped step is gone and nothing is pushed.
    abandon();
    const QString comNo = fromComNo.takeLast();
    const QString value = fromVal.takeLast();
    const int p = m_store.indexOfComNo(comNo);
    if (p < 0)
        return;
    toComNo << comNo;
    toVal << m_store.val(p, Val::Value);
    m_store.setVal(p, Val::Value, value);
    m_store.markChanged(comNo, value);
    // A parameter the current mode hides changes in the store only.
    const int row = m_model.rowOfParameter(p);
    if (row >= 0) {
        m_model.currentRow = row;
        m_model.showValue(row);
        Q_EMIT cellRequested(row, Scroll::TopWhenHidden);
    }
    m_model.refreshLimits();
}

void ParameterEditor::undo()
{
    if (!canUndo())
        return;
    applyStep(m_store.undoComNos, m_store.undoValues, m_store.redoComNos, m_store.redoValues);
    announce();
}

void ParameterEditor::redo()
{
    if (!canRedo())
        return;
    applyStep(m_store.redoComNos, m_store.redoValues, m_store.undoComNos, m_store.undoValues);
    // Redo pushes onto the undo list, which has the limit. Undo feeds the redo list, which has
    // none.
    trimUndo();
    announce();
}

void ParameterEditor::restoreDefaults(const Range &selection)
{
    abandon();
    // Marks the selected rows and the current row with OneSelectIndex. Parameters carrying
    // SelectIndex are targets too. No undo step is recorded.
    m_model.markTargetRows(selection);
    bool unreadable = false;
    for (int r = 0; r < m_model.rowCount(); ++r) {
        const int i = m_model.parameterOfRow(r);
        if (m_store.val(i, Val::SelectIndex) != kOne && m_store.val(i, Val::OneSelectIndex) != kOne)
            continue;
        m_store.setVal(i, Val::OneSelectIndex, kZero);
        const QString &def = m_store.def(i, Def::Default);
        // A DIndex other than "0" means the default text must be resolved through the store before
        // it can be read as an integer.
        const QString resolved = m_store.def(i, Def::DIndex) == kZero ? def : m_store.resolveDefault(def);
        bool ok = false;
        const qint64 value = resolved.trimmed().toLongLong(&ok);
        // An unparsable default leaves that parameter's value unchanged. Message 43 is shown once,
        // after the loop.
        if (!ok) { // "Error." of an unresolvable default is never stored
            unreadable = true;
            continue;
        }
        const QString text = QString::number(value);
        if (!sameValue(m_store.val(i, Val::Value), text))
            m_store.setVal(i, Val::WriteIndex, kOne);
        // The restored value counts as unchanged, but it is bold for writing if it differs from
        // the old one.
        m_store.setVal(i, Val::ChangeIndex, kZero);
        m_store.setVal(i, Val::Value, text);
        m_model.showValue(r);
    }
    // The marks are cleared on every parameter, shown or not, so none is left for the next
    // command.
    for (int i = 0; i < m_store.count(); ++i)
        m_store.setVal(i, Val::OneSelectIndex, kZero);
    if (unreadable)
        showMessage(43, int(Prompter::Icon::Warning));
    m_model.refreshLimits();
}

void ParameterEditor::openFind()
{
    m_findStart = 0;
}

bool ParameterEditor::findNext(const QString &text, bool matchCase, bool wholeWord)
{
    if (text.isEmpty())
        return false;
    // The search runs over one string of "ComNo,Function" lines, one per shown row. m_findStart is
    // a character offset into it.
    const QString list = m_model.searchList().join(u'\n');
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype p = m_findStart;
    for (;;) {
        p = list.indexOf(text, p, cs);
        if (p < 0) {
            // When no further match exists, m_findStart is kept, so each later Find Next reports
            // again until openFind or a reset.
            showMessage(46, int(Prompter::Icon::Error));
            return false;
        }
        const qsizetype end = p + text.size();
        // A match edge counts as a word boundary when the neighbouring character is not a word
        // character, or when the searched text itself ends in a non-word character there. Example:
        // searching for "10" with whole words skips it inside "0100".
        const bool startsWord = p == 0 || !isWordChar(list.at(p - 1)) || !isWordChar(text.front());
        const bool endsWord = end >= list.size() || !isWordChar(list.at(end)) || !isWordChar(text.back());
        if (!wholeWord || (startsWord && endsWord))
            break;
        // Steps one character past a rejected match, so overlapping occurrences are still tried.
        ++p;
    }
    m_findStart = int(p + text.size());
    // The row is the number of line breaks before the match.
    const int row = int(QStringView(list).left(p).count(u'\n'));
    abandon();
    m_model.currentRow = row;
    Q_EMIT cellRequested(row, Scroll::Top);
    return true;
}
