#pragma once

#include "table/parametertablemodel.h"

#include <QObject>
#include <QString>

#include <optional>

class EnvironmentOptions;
class Language;
class ParameterStore;
class Prompter;
class ValueConversion;

// Editing of the set-value column without a window: the typed entry, its
// commit through conversion, clamping and the store, undo and redo, the
// shipment command, and Find over the table's search list. The table window
// feeds it characters and keys; it changes the store and the model's cell
// texts and asks the window, through cellRequested(), to move the cursor.
//
// Rows are the model's 0-based data rows.
class ParameterEditor : public QObject
{
    Q_OBJECT
public:
    using Range = ParameterTableModel::Range;
    // How the window brings a requested row into view.
    enum class Scroll { EnsureVisible, TopWhenHidden, Top };
    // Keys with their own meaning while editing.
    enum class Key { Backspace, Enter, Escape, Left, Up, Right, Down, Delete };
    static constexpr int MaxTyped = 12;

    ParameterEditor(ParameterStore &store, ValueConversion &conversion, ParameterTableModel &model,
                    Language &language, Prompter &prompter, const EnvironmentOptions &options,
                    QObject *parent = nullptr);

    // A typed character: true when it was taken.
    bool keyPress(QChar c);
    // A key with its own meaning; the selection is the one Delete (shipment) acts on.
    void keyDown(Key key, const Range &selection = {});
    // A click or the pop-up menu on the grid: the edit is abandoned and
    // the top row of the selection becomes the current row.
    void click(int selectionTop);
    // Abandons a running edit: the cell shows its text from before.
    void abandon();
    // Ends a running edit whose value went elsewhere (to the drive): the
    // cell keeps what it shows now.
    void endEntry();

    bool editing() const { return m_editing; }
    const QString &typedText() const { return m_typed; }
    const QString &originalText() const { return m_original; }
    int currentRow() const { return m_model.currentRow; }

    void undo();
    void redo();
    void restoreDefaults(const Range &selection);
    void recordUndo(int index, const QString &oldValue);
    int undoCount() const;
    int redoCount() const;
    bool canUndo() const;
    bool canRedo() const;
    // Reads "Max. Times of Undo" again (activation and reset).
    void readUndoLimit();
    int undoLimit() const { return m_undoLimit; }

    // Find: opening the dialog starts again at the first row; Find Next
    // searches on from the end of the previous match, forward only.
    void openFind();
    bool findNext(const QString &text, bool matchCase, bool wholeWord);
    int findStart() const { return m_findStart; }

Q_SIGNALS:
    void undoRedoChanged(bool canUndo, bool canRedo);
    // The window selects the set-value cell of the row and scrolls.
    void cellRequested(int row, ParameterEditor::Scroll scroll);

private:
    void commit();
    // The entry as a raw value; nullopt after the message was shown.
    std::optional<double> rawOfEntry(const QString &entry, int index, QString *hexIndex);
    void reject(int message);
    void showMessage(int message, int icon);
    void applyStep(QStringList &fromComNo, QStringList &fromVal, QStringList &toComNo, QStringList &toVal);
    void trimUndo();
    void announce();
    void onReset();

    ParameterStore &m_store;
    ValueConversion &m_conv;
    ParameterTableModel &m_model;
    Language &m_lang;
    Prompter &m_prompter;
    const EnvironmentOptions &m_options;

    bool m_editing = false;
    QString m_typed;
    QString m_original;
    int m_undoLimit = 10;
    int m_findStart = 0;
};
