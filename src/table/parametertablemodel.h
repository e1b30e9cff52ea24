#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class AppState;
class EnvironmentOptions;
class Language;
class ParameterStore;
class Prompter;
class ValueConversion;

// The Parameter Table as the user sees it, without a window: which
// parameters are shown in the current display mode, the eight texts of each
// row, the colours and weights of each cell, and the display commands with
// their exclusions. The table window, the CSV writer and the printed report
// all read this model, so they always agree with what is on the screen.
//
// Rows are 0-based data rows; the header is headerData(). Colours are
// 0xRRGGBB integers in the roles below, so the model needs no GUI types.
class ParameterTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Title = 0, ComNo, Function, SetValue, LowLimit, HighLimit, Unit, Changed, ColumnCount };
    enum Role {
        BackgroundRgbRole = Qt::UserRole + 1, // unset: the fixed-cell colour
        TextRgbRole,
        BoldRole,
        ParameterIndexRole,
    };
    enum Command { ChangedOnly, CurrentVoltage, Quick, Select, SelectClear, Blind, AllParameters, Hex, Decimal, Find, CommandCount };

    // The colours the table sets itself, from the options (0xRRGGBB).
    struct Colours
    {
        unsigned settingText = 0x000000;
        unsigned settingCell = 0xFFFFFF;
        unsigned otherText = 0x000000;
        unsigned otherCell = 0xFFFFE0;
        unsigned selectedText = 0xFFFFFF;
        bool cvCellOn = false;
        unsigned cvCell = 0xFFFF00;
    };
    static constexpr unsigned SelectedBackground = 0x0000A0;
    static constexpr unsigned SelectBlue = 0x0000FF;
    static constexpr unsigned FlagRed = 0xFF0000;
    static constexpr unsigned Silver = 0xC0C0C0;

    // A rectangular range of data rows and columns, inclusive.
    struct Range
    {
        int top = -1;
        int bottom = -1;
        int left = -1;
        int right = -1;
        bool isEmpty() const { return top < 0 || bottom < top || left < 0 || right < left; }
    };

    ParameterTableModel(ParameterStore &store, ValueConversion &conversion, Language &language,
                        Prompter &prompter, const AppState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The title column is a fixed column: it cannot be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of a cell as the table shows it.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    // The parameter a row shows, or -1.
    int parameterOfRow(int row) const;
    // The row showing a parameter; scans on from the row of the previous
    // hit, so a caller walking parameters in order scans the table once.
    // Without a match the index itself.
    int rowShowing(int index) const;
    // The row showing a parameter, or -1 when the current mode hides it.
    int rowOfParameter(int index) const;
    // Shows the stored value and changed mark of a row again.
    void showValue(int row);
    // What the set-value cell shows for the parameter's stored value.
    QString setValueText(int index) const;
    // The selected cells as they are shown, tab-separated, with the header
    // line first; every line ends with CR LF.
    QString copyText(const Range &selection) const;

    // The colours the options hold now (they are stored with red in the low byte).
    static Colours coloursOf(const EnvironmentOptions &options);
    void setColours(const Colours &colours);
    const Colours &colours() const { return m_colours; }
    // Whether the information file has current/voltage entries.
    void setCurrentVoltageAvailable(bool available);

    void resetTable();
    void fillTable();
    void refreshLimits();
    QString caption() const { return m_caption; }
    // One line per shown row: ComNo + "," + FName; follows every fill.
    const QStringList &searchList() const { return m_searchList; }

    // Display commands; the range is the table's selection.
    void toggleChangedOnly();
    void toggleCurrentVoltage();
    void toggleQuick();
    void toggleSelectMarks(const Range &selection);
    void clearSelectMarks();
    void blindSelected();
    void showAllParameters();
    void markTargetRows(const Range &selection);
    void showHex(const Range &selection);
    void showDecimal(const Range &selection);

    bool isChecked(Command c) const;
    bool isEnabled(Command c) const;
    bool isVisible(Command c) const;
    bool isFiltered() const { return m_changedOnly || m_quick || blindOn(); }
    bool currentVoltageMode() const { return m_cvMode; }

    int currentRow = 0;
    int changedCount = 0;

Q_SIGNALS:
    // Checked, enabled or visible state of a command changed.
    void commandsChanged();
    // resetTable ran: the undo and redo lists are empty again.
    void tableReset();

private:
    bool blindOn() const;
    bool shows(int index) const;
    void fillRow(int row);
    void refreshLimitsOfRow(int row);
    QString unitText(int index) const;
    void rebuildSearchList();
    void emitRows(int first, int last);
    bool targets(int index) const;
    // Hex. and Dec.: the shown text of every target row to the other base.
    void convertTargets(const Range &selection, bool toHex);
    std::optional<QString> hexText(const QString &shown, int index) const;
    std::optional<QString> decimalText(const QString &shown, int index) const;

    ParameterStore &m_store;
    ValueConversion &m_conv;
    Language &m_lang;
    Prompter &m_prompter;
    const AppState &m_state;
    Colours m_colours;

    std::vector<int> m_rows;
    std::vector<std::array<QString, ColumnCount>> m_texts;
    QStringList m_searchList;
    QString m_caption;

    bool m_changedOnly = false;
    bool m_cvMode = false;
    bool m_quick = false;
    bool m_cvAvailable = false;
    mutable int m_searchStart = 0;
};
