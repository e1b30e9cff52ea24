#pragma once

#include "comm/transaction.h"
#include "table/parametertablemodel.h"
#include "transfer/transferparts.h"

#include <QString>

#include <functional>

// Reading or writing only some parameters, straight in the table: the rows
// marked with Select, the rows of the range selection and the current row,
// or the value being typed. The outcome of each row shows in the table
// itself (value, changed mark, bold for values still to be written, silver
// for communication errors); there is no progress or result window. Each
// run is one pass that holds the line guard.
class SelectedTransfer
{
public:
    struct Parts : TransferParts
    {
        ParameterTableModel &table;
    };

    // What became of a typed entry.
    enum class EntryOutcome {
        Dropped,      // empty or not a number: the cell shows the original text
        clamped,   // Message42, nothing written
        NoConnection, // Message4; the changed mark is set
        Refused,      // Flag "1": Message47
        Written,      // sent (a failed write shows bold and silver); the caller ends the entry
        Busy,         // another loop holds the line; nothing was done
    };

    explicit SelectedTransfer(const Parts &parts) : m_p(parts) {}

    // Records one undo step (communication number, raw value before the
    // change). The default appends to the store's undo lists, keeps at
    // most "Max. Times of Undo" steps and empties the redo lists.
    std::function<void(int index, const QString &oldValue)> recordUndo;

    // false when the line is busy (nothing was done).
    bool importSelected(const ParameterTableModel::Range &selection);
    bool exportSelected(const ParameterTableModel::Range &selection);
    // The value typed into the current row's set-value cell; originalText
    // is what the cell showed before the entry.
    EntryOutcome exportEntry(const QString &typedText, const QString &originalText);

    // The text column 3 shows for a raw value of a parameter.
    QString shownText(const QString &raw, int index) const;

private:
    struct Entry
    {
        bool ok = false;
        bool hex = false;
        QChar prefix;
        qint64 raw = 0;
    };
    enum class Parse { Ok, Empty, NotANumber };

    // Takes the line, checks the connection (Message4), marks the targets
    // and hands every target row to work, top to bottom, until work returns
    // false (the line is gone); false when the line is busy.
    bool forEachTarget(const ParameterTableModel::Range &selection,
                       const std::function<bool(int row, int index)> &work);
    static bool lineGone(const Transaction::Result &r);
    Parse parseEntry(const QString &shown, int index, Entry *out) const;
    // false when the line is gone.
    bool writeRow(int row, int index, qint64 raw, const Entry &entry, Transaction::Storage storage);
    Transaction::Storage writeStorage() const;
    bool connectOrWarn();
    void clearCurrentMark();
    void warn(int message, bool error = false);
    void defaultRecordUndo(int index, const QString &oldValue);

    Parts m_p;
};
