/*
 * Shows ParameterStore parameters as a table model with fixed columns. fillTable chooses the shown
 * parameter indices in ascending order; the changed-only, blind and quick filters decide which
 * ones. It caches every cell's text in m_texts and rebuilds the search list. Cell texts come from
 * ValueConversion, and depend on current/voltage mode and decimal comma. The menu commands change
 * the store's per-parameter flags (Select, OneSelect, Blind, Hex, Change, Write) and then refill
 * or repaint. isEnabled keeps the filter modes mutually exclusive. Most edits go through the store
 * first and the cached texts second, so every change must be followed by fillTable, showValue or
 * refreshLimits.
 */
#include "table/parametertablemodel.h"

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/prompter.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// Reads a finite number, with a comma read as the decimal point when asked. On failure, out is
// left untouched.
bool readNumber(QString text, bool decimalComma, double *out)
{
    text = text.trimmed();
    if (decimalComma)
        text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace

ParameterTableModel::ParameterTableModel(ParameterStore &store, ValueConversion &conversion, Language &language,
                                         Prompter &prompter, const AppState &state, QObject *parent)
    : QAbstractTableModel(parent), m_store(store), m_conv(conversion), m_lang(language), m_prompter(prompter),
      m_state(state)
{
}

int ParameterTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ParameterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool ParameterTableModel::blindOn() const
{
    return m_store.blindActive != 0;
}

int ParameterTableModel::parameterOfRow(int row) const
{
    // Gives -1 for any row outside the table, so callers can test for "no parameter".
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : -1;
}

QString ParameterTableModel::text(int row, int column) const
{
    if (row < 0 || row >= int(m_texts.size()) || column < 0 || column >= ColumnCount)
        return QString();
    return m_texts[size_t(row)][size_t(column)];
}

void ParameterTableModel::setText(int row, int column, const QString &text)
{
    // Out-of-range writes are ignored. Each accepted write signals just that cell.
    if (row < 0 || row >= int(m_texts.size()) || column < 0 || column >= ColumnCount)
        return;
    m_texts[size_t(row)][size_t(column)] = text;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i);
}

QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    // Header texts come from language messages in column order. The Changed column and any later
    // one have no header text.
    static const int messages[] = {22, 23, 24, 26, 27, 28, 29};
    return section < Changed ? m_lang.message(messages[section]) : QString();
}

Qt::ItemFlags ParameterTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Title cells are not selectable, so a selection never starts its range on them by clicking.
    return index.column() == Title ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ParameterTableModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.row() >= int(m_rows.size()))
        return QVariant();
    const int row = idx.row();
    const int col = idx.column();
    const int p = m_rows[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
        return m_texts[size_t(row)][size_t(col)];
    case Qt::TextAlignmentRole:
        if (col == Function)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (col >= LowLimit && col <= Unit)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case ParameterIndexRole:
        return p;
    case BoldRole:
        // Bold marks a value awaiting writing. WriteIndex is set by commit and restoreDefaults,
        // and cleared by resetTable.
        return col == SetValue && m_store.val(p, Val::WriteIndex) == kOne;
    case BackgroundRgbRole: {
        if (col == Title)
            return QVariant();
        if (col == SetValue)
            return m_store.val(p, Val::SelectIndex) == kOne ? SelectBlue : m_colours.settingCell;
        const QString &cv = m_store.def(p, Def::CurrentVoltIndex);
        // The unit cell is coloured only for current ("C") or voltage ("V") parameters, in
        // current/voltage mode with no filter on and the option enabled.
        if (col == Unit && m_cvMode && !isFiltered() && m_colours.cvCellOn
            && (cv == QLatin1String("C") || cv == QLatin1String("V")))
            return m_colours.cvCell;
        return m_colours.otherCell;
    }
    case TextRgbRole: {
        if (col == Title)
            return QVariant();
        unsigned rgb = col == SetValue ? m_colours.settingText : m_colours.otherText;
        const QString &flag = m_store.def(p, Def::Flag);
        // Precedence of text colours: the Flag colour goes over the base colour. On the set-value
        // cell, a communication error goes over that, and a select mark over everything.
        if (flag == kOne)
            rgb = FlagRed;
        else if (flag == QLatin1String("2"))
            rgb = Silver;
        if (col == SetValue) {
            if (m_store.val(p, Val::CommErrIndex) == kOne)
                rgb = Silver;
            if (m_store.val(p, Val::SelectIndex) == kOne)
                rgb = 0xFFFFFF;
        }
        return rgb;
    }
    default:
        return QVariant();
    }
}

ParameterTableModel::Colours ParameterTableModel::coloursOf(const EnvironmentOptions &o)
{
    Colours c;
    c.settingText = EnvironmentOptions::toRgb(o.settingTextColour());
    c.settingCell = EnvironmentOptions::toRgb(o.settingCellColour());
    c.otherText = EnvironmentOptions::toRgb(o.otherTextColour());
    c.otherCell = EnvironmentOptions::toRgb(o.otherCellColour());
    c.selectedText = EnvironmentOptions::toRgb(o.selectedTextColour());
    c.cvCellOn = o.colourCurrentVoltageCells();
    c.cvCell = EnvironmentOptions::toRgb(o.currentVoltageCellColour());
    return c;
}

void ParameterTableModel::setColours(const Colours &colours)
{
    m_colours = colours;
    // Colours apply to every cell, so the whole table is signalled.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void ParameterTableModel::setCurrentVoltageAvailable(bool available)
{
    m_cvAvailable = available;
    Q_EMIT commandsChanged();
}

bool ParameterTableModel::shows(int i) const
{
    // A parameter is hidden when any active filter rejects it: changed-only without a change,
    // blinded while blind is on, or quick mode without the quick mark.
    if (m_changedOnly && m_store.val(i, Val::ChangeIndex) == kZero)
        return false;
    if (blindOn() && m_store.val(i, Val::BlindIndex) == kOne)
        return false;
    if (m_quick && m_store.def(i, Def::Quick) == kZero)
        return false;
    return true;
}

QString ParameterTableModel::setValueText(int i) const
{
    const QString &value = m_store.val(i, Val::Value);
    if (m_cvMode)
        return m_conv.displayText(value, i);
    return m_conv.normalText(value, i);
}

QString ParameterTableModel::unitText(int i) const
{
    const QString &cv = m_store.def(i, Def::CurrentVoltIndex);
    const bool isC = cv == QLatin1String("C");
    if (!m_cvMode || (!isC && cv != QLatin1String("V")))
        return m_store.def(i, Def::Unit);
    // In current/voltage mode the unit column shows one percent of the base divided by Mul.
    // Example: rated current 200 with Mul 1 gives "2.00A". Any step below 0.1 shows as "0.1".
    const double base = isC ? m_conv.ratedCurrent : m_conv.baseVoltage;
    const double step = base * 0.01 / m_conv.mulOf(i);
    QString t = step >= 0.1 ? QString::number(step, 'f', 2) : QStringLiteral("0.1");
    if (m_conv.decimalComma)
        t.replace(u'.', u',');
    return t + (isC ? u'A' : u'V');
}

void ParameterTableModel::fillRow(int row)
{
    const int i = m_rows[size_t(row)];
    auto &t = m_texts[size_t(row)];
    t[Title] = m_store.def(i, Def::FTitle);
    t[ComNo] = m_store.def(i, Def::ComNo);
    t[Function] = m_store.def(i, Def::FName);
    t[SetValue] = setValueText(i);
    t[Unit] = unitText(i);
    // The Changed marker comes from markChanged against the stored value. showValue instead reads
    // ChangeIndex.
    const int changed = m_store.markChanged(m_store.def(i, Def::ComNo), m_store.val(i, Val::Value));
    t[Changed] = changed ? m_lang.message(31) : QStringLiteral("      ");
}

void ParameterTableModel::fillTable()
{
    beginResetModel();
    m_rows.clear();
    // Rows stop at the smaller of shownLimit and lastIndex. Indices are pushed in ascending order,
    // which rowOfParameter's binary search relies on.
    const int last = qMin(m_store.shownLimit, m_store.lastIndex());
    for (int i = 0; i <= last; ++i)
        if (shows(i))
            m_rows.push_back(i);
    m_texts.assign(m_rows.size(), {});
    for (int r = 0; r < int(m_rows.size()); ++r)
        fillRow(r);
    // Limits are filled after all the texts. refreshLimitsOfRow also writes HValue and LValue into
    // the store.
    for (int r = 0; r < int(m_rows.size()); ++r)
        refreshLimitsOfRow(r);
    m_searchStart = 0;
    rebuildSearchList();
    // Keeps the current row inside the new table. An empty table gives row 0, which parameterOfRow
    // maps to -1.
    if (currentRow >= int(m_rows.size()))
        currentRow = qMax(0, int(m_rows.size()) - 1);
    endResetModel();
    Q_EMIT commandsChanged();
}

void ParameterTableModel::refreshLimitsOfRow(int row)
{
    const int i = m_rows[size_t(row)];
    m_store.setVal(i, Val::HValue, m_conv.upperLimitText(i));
    m_store.setVal(i, Val::LValue, m_conv.lowerLimitText(i));
    auto shown = [&](int col) {
        // An empty limit counts as "0". Outside current/voltage mode the raw limit is divided by
        // Mul: 1500 with Mul 10 is formatted from 150. A text that is not a number is shown
        // unconverted.
        QString raw = m_store.val(i, col).trimmed();
        if (raw.isEmpty())
            raw = kZero;
        if (m_cvMode)
            return m_conv.displayText(raw, i);
        double v = 0;
        if (!readNumber(raw, false, &v))
            return raw;
        return m_conv.formatDecimal(i, v / m_conv.mulOf(i));
    };
    m_texts[size_t(row)][HighLimit] = shown(Val::HValue);
    m_texts[size_t(row)][LowLimit] = shown(Val::LValue);
}

void ParameterTableModel::refreshLimits()
{
    for (int r = 0; r < int(m_rows.size()); ++r)
        refreshLimitsOfRow(r);
    // Limits may shift after any value change, so rowShowing's cached start is also reset.
    m_searchStart = 0;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, LowLimit), index(int(m_rows.size()) - 1, HighLimit));
}

int ParameterTableModel::rowShowing(int index) const
{
    // A forward-only scan starts at m_searchStart and moves that start to the found row, so calls
    // for rising indices stay cheap. fillTable and refreshLimits reset it.
    for (int r = m_searchStart; r < int(m_rows.size()); ++r) {
        if (m_store.indexOfComNo(m_texts[size_t(r)][ComNo]) == index) {
            m_searchStart = r;
            return r;
        }
    }
    return index;
}

int ParameterTableModel::rowOfParameter(int index) const
{
    // Binary search over the sorted shown indices. A hidden parameter gives -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), index);
    return it != m_rows.end() && *it == index ? int(it - m_rows.begin()) : -1;
}

void ParameterTableModel::showValue(int row)
{
    const int i = parameterOfRow(row);
    if (i < 0)
        return;
    auto &t = m_texts[size_t(row)];
    t[SetValue] = setValueText(i);
    t[Changed] = m_store.val(i, Val::ChangeIndex) == kOne ? m_lang.message(31) : QStringLiteral("      ");
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Copies as tab-separated lines ending in CRLF, with a header line first. Every line begins with
// the title column.
QString ParameterTableModel::copyText(const Range &selection) const
{
    if (selection.isEmpty())
        return QString();
    const int right = qMin(selection.right, ColumnCount - 1);
    const int bottom = qMin(selection.bottom, int(m_rows.size()) - 1);
    // The title column is always the first column of a copy, so a range
    // that starts on it does not repeat it.
    const int left = qMax(selection.left, 1);
    auto line = [&](auto cell) {
        QStringList fields{cell(Title)};
        for (int c = left; c <= right; ++c)
            fields << cell(c);
        return fields.join(u'\t') + QStringLiteral("\r\n");
    };
    QString out = line([&](int c) { return headerData(c, Qt::Horizontal).toString(); });
    for (int r = selection.top; r <= bottom; ++r)
        out += line([&](int c) { return text(r, c); });
    return out;
}

void ParameterTableModel::rebuildSearchList()
{
    m_searchList.clear();
    for (int r = 0; r < int(m_rows.size()); ++r)
        m_searchList << m_texts[size_t(r)][ComNo] + u',' + m_texts[size_t(r)][Function];
}

void ParameterTableModel::resetTable()
{
    m_changedOnly = false;
    m_quick = false;
    m_cvMode = false;
    for (int i = 0; i < m_store.count(); ++i) {
        m_store.setVal(i, Val::ChangeIndex, kZero);
        m_store.setVal(i, Val::WriteIndex, kZero);
        // While blind is on, the select, hex and blind marks survive a reset so the hidden set
        // stays intact. Change and write marks are always cleared.
        if (!blindOn()) {
            m_store.setVal(i, Val::SelectIndex, kZero);
            m_store.setVal(i, Val::HexIndex, kZero);
            m_store.setVal(i, Val::BlindIndex, kZero);
        }
    }
    // Undo and redo are emptied before the refill. The tableReset signal then makes the editor
    // read its limit again.
    m_store.undoComNos.clear();
    m_store.undoValues.clear();
    m_store.redoComNos.clear();
    m_store.redoValues.clear();
    fillTable();
    const InverterChoice &c = m_state.choice;
    m_caption = m_lang.message(21) + u' ' + c.typeName + c.formName + QStringLiteral(" (CPU Ver.") + c.cpuCode + u')';
    Q_EMIT tableReset();
}

void ParameterTableModel::toggleChangedOnly()
{
    if (!isEnabled(ChangedOnly))
        return;
    if (m_changedOnly) {
        m_changedOnly = false;
    } else {
        // Counts changed parameters within the shown limit. With none, message 44 is shown and the
        // mode stays off.
        changedCount = 0;
        for (int i = 0; i <= qMin(m_store.shownLimit, m_store.lastIndex()); ++i)
            if (m_store.val(i, Val::ChangeIndex) == kOne)
                ++changedCount;
        if (changedCount == 0) {
            m_prompter.message(m_lang.caption(), m_lang.message(44), Prompter::Icon::Warning, Prompter::Buttons::Ok);
            return;
        }
        m_changedOnly = true;
    }
    fillTable();
}

void ParameterTableModel::toggleCurrentVoltage()
{
    if (!isEnabled(CurrentVoltage))
        return;
    m_cvMode = !m_cvMode;
    fillTable();
}

void ParameterTableModel::toggleQuick()
{
    if (!isEnabled(Quick))
        return;
    m_quick = !m_quick;
    fillTable();
}

void ParameterTableModel::emitRows(int first, int last)
{
    if (first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

void ParameterTableModel::toggleSelectMarks(const Range &selection)
{
    // Acts only when the selection covers the set-value column. Each selected row has its select
    // mark flipped.
    if (!isEnabled(Select) || selection.isEmpty() || selection.left > SetValue || selection.right < SetValue)
        return;
    const int last = qMin(selection.bottom, int(m_rows.size()) - 1);
    for (int r = selection.top; r <= last; ++r) {
        const int i = m_rows[size_t(r)];
        m_store.setVal(i, Val::SelectIndex, m_store.val(i, Val::SelectIndex) == kOne ? kZero : kOne);
    }
    emitRows(selection.top, last);
}

void ParameterTableModel::clearSelectMarks()
{
    if (!isEnabled(SelectClear))
        return;
    // Clears the marks on every parameter, hidden ones included.
    for (int i = 0; i < m_store.count(); ++i)
        m_store.setVal(i, Val::SelectIndex, kZero);
    emitRows(0, int(m_rows.size()) - 1);
}

void ParameterTableModel::blindSelected()
{
    if (!isEnabled(Blind))
        return;
    int selected = 0;
    int remaining = 0;
    const int last = qMin(m_store.shownLimit, m_store.lastIndex());
    for (int i = 0; i < m_store.count(); ++i) {
        // Refuses with message 45 when nothing is selected, and with message 48 when blinding
        // would leave no shown parameter visible.
        const bool hide = m_store.val(i, Val::SelectIndex) == kOne;
        selected += hide ? 1 : 0;
        if (i <= last && !hide && m_store.val(i, Val::BlindIndex) != kOne)
            ++remaining;
    }
    if (selected == 0) {
        m_prompter.message(m_lang.caption(), m_lang.message(45), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    if (remaining == 0) { // nothing would be left to show
        m_prompter.message(m_lang.caption(), m_lang.message(48), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    int hidden = 0;
    for (int i = 0; i < m_store.count(); ++i) {
        if (m_store.val(i, Val::SelectIndex) == kOne)
            m_store.setVal(i, Val::BlindIndex, kOne);
        // blindCount is recounted over all parameters, so earlier blinds are included.
        hidden += m_store.val(i, Val::BlindIndex) == kOne ? 1 : 0;
    }
    m_store.blindActive = 1;
    m_store.blindCount = hidden;
    fillTable();
}

void ParameterTableModel::showAllParameters()
{
    if (!isEnabled(AllParameters))
        return;
    m_changedOnly = false;
    for (int i = 0; i < m_store.count(); ++i)
        m_store.setVal(i, Val::BlindIndex, kZero);
    m_store.blindCount = 0;
    m_store.blindActive = 0;
    fillTable();
}

void ParameterTableModel::markTargetRows(const Range &selection)
{
    if (!selection.isEmpty()) {
        const int last = qMin(selection.bottom, int(m_rows.size()) - 1);
        for (int r = selection.top; r <= last; ++r) {
            const int i = m_rows[size_t(r)];
            // While a filter is on, blinded rows in the range are not marked. The current row is
            // always marked. Callers must clear OneSelectIndex afterwards.
            if (isFiltered() && m_store.val(i, Val::BlindIndex) == kOne)
                continue;
            m_store.setVal(i, Val::OneSelectIndex, kOne);
        }
    }
    const int current = parameterOfRow(currentRow);
    if (current >= 0)
        m_store.setVal(current, Val::OneSelectIndex, kOne);
}

bool ParameterTableModel::targets(int index) const
{
    return m_store.val(index, Val::SelectIndex) == kOne || m_store.val(index, Val::OneSelectIndex) == kOne;
}

void ParameterTableModel::convertTargets(const Range &selection, bool toHex)
{
    markTargetRows(selection);
    // Only targets whose hex mark is the opposite of the requested form are converted. Rows
    // already shown that way are skipped.
    const QString from = toHex ? kZero : kOne;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const int i = m_rows[size_t(r)];
        if (!targets(i))
            continue;
        m_store.setVal(i, Val::OneSelectIndex, kZero);
        if (m_store.val(i, Val::HexIndex) != from)
            continue;
        QString &shown = m_texts[size_t(r)][SetValue];
        // Converts the shown text, not the stored value. The store keeps its raw value, and only
        // HexIndex changes.
        const std::optional<QString> text = toHex ? hexText(shown, i) : decimalText(shown, i);
        if (!text) {
            m_prompter.message(m_lang.caption(), m_lang.message(43), Prompter::Icon::Warning, Prompter::Buttons::Ok);
            // The first failure shows message 43 and stops. Earlier rows stay converted, and later
            // ones do not.
            break;
        }
        shown = *text;
        m_store.setVal(i, Val::HexIndex, toHex ? kOne : kZero);
    }
    // A refusal leaves no marks behind for the next command.
    for (int i = 0; i < m_store.count(); ++i)
        m_store.setVal(i, Val::OneSelectIndex, kZero);
    emitRows(0, int(m_rows.size()) - 1);
}

std::optional<QString> ParameterTableModel::hexText(const QString &shown, int index) const
{
    double value = 0;
    bool ok = false;
    QString hex;
    if (readNumber(shown, m_conv.decimalComma, &value))
        hex = ValueConversion::valueToHex(value * m_conv.mulOf(index), &ok);
    return ok ? std::optional<QString>(u'h' + hex) : std::nullopt;
}

std::optional<QString> ParameterTableModel::decimalText(const QString &shown, int index) const
{
    bool ok = false;
    // mid(1) drops the leading 'h' of the shown text before the hex is read.
    const qint64 raw = m_conv.hexToValue((shown.isEmpty() ? QStringLiteral("0000") : shown).mid(1), index, &ok);
    return ok ? std::optional<QString>(m_conv.formatDecimal(index, double(raw) / m_conv.mulOf(index))) : std::nullopt;
}

void ParameterTableModel::showHex(const Range &selection)
{
    if (isEnabled(Hex))
        convertTargets(selection, true);
}

void ParameterTableModel::showDecimal(const Range &selection)
{
    if (isEnabled(Decimal))
        convertTargets(selection, false);
}

bool ParameterTableModel::isChecked(Command c) const
{
    switch (c) {
    case ChangedOnly: return m_changedOnly;
    case CurrentVoltage: return m_cvMode;
    case Quick: return m_quick;
    case Blind: return blindOn();
    default: return false;
    }
}

bool ParameterTableModel::isEnabled(Command c) const
{
    switch (c) {
    // Changed-only, quick and blind exclude each other. Hex and Decimal are off in current/voltage
    // mode.
    case ChangedOnly: return !m_quick && !blindOn();
    case CurrentVoltage: return m_cvAvailable;
    case Quick: return !m_changedOnly && !blindOn() && m_store.quickCount > 0;
    case Select:
    case SelectClear: return !m_quick;
    case Blind: return !m_changedOnly && !m_quick;
    case AllParameters: return m_changedOnly || blindOn();
    case Hex:
    case Decimal: return !m_cvMode;
    case Find: return !m_changedOnly && !m_quick;
    case CommandCount: break;
    }
    return false;
}

bool ParameterTableModel::isVisible(Command c) const
{
    // The Quick command is hidden, not just disabled, when the store has no quick parameters.
    return c != Quick || m_store.quickCount > 0;
}
