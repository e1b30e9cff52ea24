#pragma once

#include "table/parametereditor.h"
#include "table/parametertablemodel.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class EnvironmentOptions;
class Language;
class ParameterStore;
class Prompter;
class ValueConversion;
class QAction;
class QCheckBox;
class QDialog;
class QLineEdit;
class QMenu;
class QTableView;
class QTextBrowser;

// The Parameter Table window: an eight-column grid over the table model,
// drawn cell by cell in the model's colours, with range selection and the
// pop-up menu. Keys typed in the grid go to the ParameterEditor, which owns
// editing, undo, redo, shipment and Find; the window only turns events into
// its calls and moves the cursor where the editor asks.
//
// Construction: every argument is an object of the run that outlives the
// window. The model must already be set up (current/voltage availability is
// re-read here from state.infoFile on every resetTable). The window creates
// its own ParameterEditor (editor()).
//
// What the main window does with it:
// - builds the pop-up menu with setPopupActions() from its own QActions and
//   keeps their checked, enabled and visible state from the model's
//   isChecked/isEnabled/isVisible on commandsChanged() and from
//   undoRedoChanged(); the actions are also added to this window, so their
//   short-cuts work while the table has the focus;
// - forwards its Parameter menu commands to the Pop...Click methods;
// - calls placeBelow() once, and resetTable() after every load.
class ParameterTableWindow : public QWidget
{
    Q_OBJECT
public:
    using Range = ParameterTableModel::Range;
    // Reads FE70 and FE71 from the drive for the current/voltage bases:
    // the raw word of a parameter index, or nullopt when the read failed.
    using RawReader = std::function<std::optional<quint32>(int index)>;

    ParameterTableWindow(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
               ValueConversion &conversion, ParameterTableModel &model, EnvironmentOptions &options,
               QWidget *parent = nullptr);
    ~ParameterTableWindow() override;

    ParameterEditor &editor() { return *m_editor; }
    QTableView *grid() const;
    QDialog *findDialog() const { return m_findDialog; }
    QTextBrowser *helpBrowser() const { return m_helpBrowser; }

    // The pop-up menu: these actions in this order, nullptr for a separator,
    // followed by the window's own Close.
    void setPopupActions(const QList<QAction *> &actions);
    // A monitor run starts: no pop-up menu stays open over it.
    void closePopup();
    QMenu *popupMenu() const { return m_popup; }

    // With "Get Current/Voltage Base using On-Line" set, activation reads the
    // bases through reader while lineOpen() is true.
    void setOnlineBaseReader(std::function<bool()> lineOpen, RawReader reader);

    // Directly below the main window: same left edge and width, height 480
    // less the main window's height.
    void placeBelow(const QWidget *mainWindow);

    // The grid's range selection in data rows; empty when nothing is selected.
    Range selection() const;

    // The model's resetTable, with the current/voltage command re-evaluated
    // from the information file.
    void resetTable();

    // What a drop of these files does: open the one path, refuse it with
    // Message68, or ignore a drop of several files.
    enum class DropAction { Open, Refuse, Ignore };
    static DropAction dropActionFor(const QStringList &paths);

    void undo();
    void redo();
    void copySelection();
    void toggleChangedOnly();
    void toggleCurrentVoltage();
    void toggleQuick();
    void toggleSelectMarks();
    void clearSelectMarks();
    void blindSelected();
    void showAllParameters();
    void showHex();
    void showDecimal();
    void restoreDefaults();
    void showParameterHelp();
    void showFind();
    void findFromDialog();
    void closeFind();

    // Called by the grid.
    void gridKeyPress(QKeyEvent *event, const std::function<void()> &defaultHandling);
    void gridClicked();
    void gridContextMenu(const QPoint &globalPos);

Q_SIGNALS:
    // "Parameter Table Active": true when the window is activated, false
    // when another window takes the focus.
    void activeChanged(bool active);
    // Undo and Redo became available or not (after every commit, undo,
    // redo and reset).
    void undoRedoChanged(bool canUndo, bool canRedo);
    // One .dxk or .dat file was dropped; the main window opens it with the
    // parameter file reader as a dropped file.
    void fileDropped(const QString &path);
    // Shown (true) or closed (false): the main window disables or enables
    // its Parameter Table command and shows or hides the table's menu items.
    void shownChanged(bool shown);
    // A display mode changed: checked, enabled or visible states of the
    // twinned commands are to be read again from the model.
    void commandsChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onActivated();
    void fitColumns();
    void buildGrid();
    void buildFindDialog();
    void selectCell(int row, ParameterEditor::Scroll scroll);
    void showHelpTopic(const QString &path);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    ValueConversion &m_conv;
    ParameterTableModel &m_model;
    EnvironmentOptions &m_options;
    ParameterEditor *m_editor = nullptr;
    QTableView *m_grid = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_close = nullptr;
    QDialog *m_findDialog = nullptr;
    QLineEdit *m_findText = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QWidget *m_helpWindow = nullptr;
    QTextBrowser *m_helpBrowser = nullptr;
    QList<QAction *> m_popupActions;
    std::function<bool()> m_lineOpen;
    RawReader m_reader;
};
