/*
 * Reads or writes only the chosen parameters, straight against the drive, and shows each outcome
 * in the table cells and in the store's per-parameter marks ("1" or "0" strings). forEachTarget
 * takes the line guard, checks the connection and asks the table to mark the target rows. It then
 * hands each row whose parameter has SelectIndex or OneSelectIndex "1" to the work function that
 * importSelected or exportSelected supplies. exportEntry handles one typed value through
 * parseEntry and writeRow, the same path exportSelected uses for a typed cell.
 */
#include "transfer/selectedtransfer.h"

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "model/valueconversion.h"
#include "model/parameterstore.h"

#include <cmath>

namespace {
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");
const QString kSixSpaces = QStringLiteral("      ");
} // namespace

using Col = ParameterTableModel::Column;

// Shows the language message with that number, as a warning or as an error, with only an OK
// button.
void SelectedTransfer::warn(int message, bool error)
{
    m_p.prompter.message(m_p.language.caption(), m_p.language.message(message),
                         error ? Prompter::Icon::Error : Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

Transaction::Storage SelectedTransfer::writeStorage() const
{
    return m_p.options.exportToEeprom() ? Transaction::Storage::Eeprom : Transaction::Storage::Ram;
}

// In current/voltage mode the raw value is shown through displayText; otherwise it is shown
// through normalText.
QString SelectedTransfer::shownText(const QString &raw, int index) const
{
    return m_p.table.currentVoltageMode() ? m_p.conversion.displayText(raw, index)
                                          : m_p.conversion.normalText(raw, index);
}

// On a failed check the user sees message 4 and the caller does no transfer.
bool SelectedTransfer::connectOrWarn()
{
    if (m_p.comm.checkConnection())
        return true;
    warn(4);
    return false;
}

// parameterOfRow gives -1 when the current row shows no parameter; that case is skipped.
void SelectedTransfer::clearCurrentMark()
{
    const int current = m_p.table.parameterOfRow(m_p.table.currentRow);
    if (current >= 0)
        m_p.store.setVal(current, Val::OneSelectIndex, kZero);
}

// Each of these three errors would fail every further row in the same way. Work returns false on
// them, which ends the pass.
bool SelectedTransfer::lineGone(const Transaction::Result &r)
{
    return r.error == Frames::LineError::PortLost || r.error == Frames::LineError::NotOpen
           || r.error == Frames::LineError::BroadcastRead;
}

bool SelectedTransfer::forEachTarget(const ParameterTableModel::Range &selection,
                                     const std::function<bool(int row, int index)> &work)
{
    LineGuard::Hold hold(m_p.guard);
    // Another loop holds the line: nothing is marked or changed, and the caller gets false.
    if (!hold.owns())
        return false;
    const ParameterStore &s = m_p.store;
    ParameterTableModel &table = m_p.table;
    // Without a connection no row is visited, yet the function still clears the current mark and
    // returns true. So true means only that the line was free.
    if (connectOrWarn()) {
        table.markTargetRows(selection);
        for (int row = 0; row < table.rowCount(); ++row) {
            // The parameter is found from the ComNo text the row shows. A row whose number is not
            // in the store (-1) is skipped.
            const int i = s.indexOfComNo(table.text(row, Col::ComNo));
            if (i >= 0 && (s.val(i, Val::SelectIndex) == kOne || s.val(i, Val::OneSelectIndex) == kOne)
                && !work(row, i))
                break;
        }
    }
    // Runs after a break and after a failed connection check too, so the current row's one-time
    // mark never carries over into the next pass.
    clearCurrentMark();
    return true;
}

bool SelectedTransfer::importSelected(const ParameterTableModel::Range &selection)
{
    // While a whole-table run is running, the call is refused exactly like a busy line.
    if (m_p.state.running)
        return false;
    ParameterStore &s = m_p.store;
    ParameterTableModel &table = m_p.table;
    Transaction &t = m_p.comm.transaction();
    // Set by the first visited row, so limits are refreshed only when some row was actually read.
    bool any = false;
    const bool done = forEachTarget(selection, [&](int row, int i) {
        any = true;
        const Transaction::Result read = t.read(i);
        if (!read.ok()) {
            // The table keeps the value and its marks; silver tells the user
            // it is not the drive's.
            s.setVal(i, Val::CommErrIndex, kOne);
            s.setVal(i, Val::OneSelectIndex, kZero);
            // A failed read stops the pass only when the line is gone; any other failure moves on
            // to the next row.
            return !lineGone(read);
        }
        const QString value = m_p.conversion.rawFromDrive(read.value, i);
        // A nonzero result puts message 31 in the changed column; a zero result blanks it with six
        // spaces.
        const int changed = s.markChanged(s.def(i, Def::ComNo), value);
        table.setText(row, Col::Changed, changed ? m_p.language.message(31) : kSixSpaces);
        s.setVal(i, Val::CommErrIndex, kZero);
        // Flag "1" is kept, because exports refuse such rows; any other flag is reset to "0" after
        // a good read.
        if (s.def(i, Def::Flag) != kOne)
            s.setDef(i, Def::Flag, kZero);
        s.setVal(i, Val::Value, value);
        table.setText(row, Col::SetValue, shownText(value, i));
        // The value now matches the drive, so the row is no longer marked as waiting to be
        // written.
        s.setVal(i, Val::WriteIndex, kZero);
        s.setVal(i, Val::OneSelectIndex, kZero);
        return true;
    });
    if (any)
        table.refreshLimits();
    return done;
}

// Two entry forms are accepted. "h1F" or "H1F" is hex: the prefix is kept and the digits go to
// hexToValue. Anything else is decimal and is scaled by mulOf: with a multiplier of 10, "12.5"
// gives llround(125.0) = 125. A lone "h", or blank text, counts as empty.
SelectedTransfer::Parse SelectedTransfer::parseEntry(const QString &shown, int index, Entry *out) const
{
    QString text = shown.trimmed();
    if (text.isEmpty())
        return Parse::Empty;
    Entry e;
    if (text.startsWith(u'h') || text.startsWith(u'H')) {
        e.hex = true;
        e.prefix = text.at(0);
        const QString digits = text.mid(1).trimmed();
        if (digits.isEmpty())
            return Parse::Empty;
        bool ok = false;
        e.raw = m_p.conversion.hexToValue(digits, index, &ok);
        if (!ok)
            return Parse::NotANumber;
    } else {
        if (m_p.table.currentVoltageMode())
            text = m_p.conversion.percentFromEntry(text, index);
        if (m_p.conversion.decimalComma)
            text.replace(u',', u'.');
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return Parse::NotANumber;
        // llround rounds halves away from zero: -1.25 with a multiplier of 10 gives -13.
        e.raw = std::llround(number * m_p.conversion.mulOf(index));
    }
    // out is written only on success; on Empty or NotANumber the caller's Entry keeps its old
    // contents.
    e.ok = true;
    *out = e;
    return Parse::Ok;
}

bool SelectedTransfer::writeRow(int row, int i, qint64 raw, const Entry &entry, Transaction::Storage storage)
{
    ParameterStore &s = m_p.store;
    Transaction &t = m_p.comm.transaction();
    // Records whether the entry was hex, so the stored value can later be shown in the same base.
    s.setVal(i, Val::HexIndex, entry.hex ? kOne : kZero);
    const Transaction::Result echo = t.write(i, raw, storage);
    // The drive answering another value refused the one sent: that is no
    // value for the table, and the typed one is not yet in the drive.
    const QString sent = QString::number(raw);
    // A broadcast echo (unconfirmed) is taken as written. Otherwise the echoed value must equal
    // the value sent: if 125 is sent and 120 comes back, the write counts as refused.
    const bool taken = echo.ok() && (echo.unconfirmed || m_p.conversion.rawFromDrive(echo.value, i) == sent);
    // The mark is cleared first and set again only on failure, so every path leaves a defined
    // value.
    s.setVal(i, Val::WriteIndex, kZero);
    if (!taken) {
        s.setVal(i, Val::WriteIndex, kOne);
        s.setVal(i, Val::CommErrIndex, kOne);
    } else {
        s.setVal(i, Val::Value, sent);
        s.setVal(i, Val::CommErrIndex, kZero);
        if (s.def(i, Def::Flag) != kOne)
            s.setDef(i, Def::Flag, kZero);
    }
    // The cell is redrawn from the stored Value. After a refused write it therefore shows the
    // previous value, not the typed one.
    const QString &value = s.val(i, Val::Value);
    QString shown = shownText(value, i);
    if (entry.hex) {
        bool ok = false;
        const QString hex = ValueConversion::valueToHex(value.toDouble(), &ok);
        // The hex form keeps the user's own prefix, "h" or "H". If valueToHex fails, the decimal
        // text stays.
        if (ok)
            shown = entry.prefix + hex;
    }
    m_p.table.setText(row, Col::SetValue, shown);
    // A refused value returns true; only a lost line stops the caller's pass.
    return !lineGone(echo);
}

bool SelectedTransfer::exportSelected(const ParameterTableModel::Range &selection)
{
    ParameterStore &s = m_p.store;
    ParameterTableModel &table = m_p.table;
    const Transaction::Storage to = writeStorage();
    return forEachTarget(selection, [&](int row, int i) {
        // Flag "1" rows are refused with message 47 shown as an error. The pass goes on with the
        // next target.
        if (s.def(i, Def::Flag) == kOne) {
            warn(47, true);
            s.setVal(i, Val::OneSelectIndex, kZero);
            return true;
        }
        Entry entry;
        const QString cell = table.text(row, Col::SetValue);
        bool stored = false;
        const qint64 storedRaw = s.val(i, Val::Value).trimmed().toLongLong(&stored);
        // A cell that still shows exactly what setValueText makes of the stored value was not
        // typed into. Sending the stored raw value avoids re-parsing a display that may carry
        // fewer decimals than the raw value.
        if (stored && cell == table.setValueText(i)) {
            // Not typed: the stored value goes, not what the cell rounds it to.
            entry.ok = true;
            entry.raw = storedRaw;
            entry.hex = s.val(i, Val::HexIndex) == kOne;
            const QString shown = cell.trimmed();
            // The prefix matters only for hex display; a blank cell falls back to 'h'.
            entry.prefix = shown.isEmpty() ? QChar(u'h') : shown.at(0);
        } else {
            const Parse parsed = parseEntry(cell, i, &entry);
            if (parsed != Parse::Ok) {
                // Message 41 is shown for an empty cell and 43 for text that is not a number. The
                // cell is reset to the stored value and the pass continues.
                warn(parsed == Parse::Empty ? 41 : 43);
                table.setText(row, Col::SetValue, shownText(s.val(i, Val::Value), i));
                return true;
            }
        }
        const bool lineOk = writeRow(row, i, entry.raw, entry, to);
        // The one-time mark is cleared whether or not the drive took the value.
        s.setVal(i, Val::OneSelectIndex, kZero);
        return lineOk;
    });
}

void SelectedTransfer::defaultRecordUndo(int index, const QString &oldValue)
{
    ParameterStore &s = m_p.store;
    // The undo step stores the communication number, not the row, so it stays valid when the
    // display mode changes which rows are shown.
    s.undoComNos << s.def(index, Def::ComNo);
    s.undoValues << oldValue;
    // A negative limit counts as 0. With a limit of 3 and a fourth step appended, the oldest step
    // is dropped from the front of both lists.
    const int max = qMax(0, m_p.options.undoLimit());
    while (s.undoComNos.size() > max) {
        s.undoComNos.removeFirst();
        s.undoValues.removeFirst();
    }
    // A new change makes the redo steps meaningless, so both redo lists are emptied.
    s.redoComNos.clear();
    s.redoValues.clear();
}

SelectedTransfer::EntryOutcome SelectedTransfer::exportEntry(const QString &typedText, const QString &originalText)
{
    ParameterStore &s = m_p.store;
    ParameterTableModel &table = m_p.table;
    const int row = table.currentRow;
    const int i = table.parameterOfRow(row);
    // Dropped here leaves the cell as the caller has it; unlike the parse failure below,
    // originalText is not restored.
    if (m_p.state.running || i < 0)
        return EntryOutcome::Dropped;
    Entry entry;
    const Parse parsed = parseEntry(typedText, i, &entry);
    if (parsed != Parse::Ok) {
        warn(parsed == Parse::Empty ? 41 : 43);
        table.setText(row, Col::SetValue, originalText);
        return EntryOutcome::Dropped;
    }
    // clamped is reset before the check, so only this call's result is read.
    m_p.conversion.clamped = false;
    // The clamped value itself is discarded: an entry outside the limits is rejected with message
    // 42, not corrected.
    m_p.conversion.clampToLimits(QString::number(entry.raw), i);
    if (m_p.conversion.clamped) {
        warn(42);
        return EntryOutcome::clamped;
    }
    LineGuard::Hold hold(m_p.guard);
    if (!hold.owns())
        return EntryOutcome::Busy;
    // The changed mark is updated before the connection check, so even with no connection the mark
    // reflects the typed value.
    const int changed = s.markChanged(s.def(i, Def::ComNo), QString::number(entry.raw));
    table.setText(row, Col::Changed, changed ? m_p.language.message(31) : kSixSpaces);
    if (!connectOrWarn())
        return EntryOutcome::NoConnection;
    if (s.def(i, Def::Flag) == kOne) {
        warn(47, true);
        s.setVal(i, Val::OneSelectIndex, kZero);
        return EntryOutcome::Refused;
    }
    // Captured before writeRow, which may replace Value.
    const QString old = s.val(i, Val::Value);
    // writeRow's line result is not used here. The undo step is recorded whether or not the drive
    // took the value.
    writeRow(row, i, entry.raw, entry, writeStorage());
    // A caller-supplied recordUndo replaces the default bookkeeping entirely.
    if (recordUndo)
        recordUndo(i, old);
    else
        defaultRecordUndo(i, old);
    table.refreshLimits();
    return EntryOutcome::Written;
}
