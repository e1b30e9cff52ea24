#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// Columns of the definition table ParaDat.
namespace Para {
enum Column {
    ComNo = 0,
    DIndex,
    Default,
    FName,
    FTitle,
    Unit,
    Byte,
    Sign,
    HIndex,
    High,
    LIndex,
    Low,
    TMul,
    Mul,
    Memory,
    Flag,
    Quick,
    CurrentVoltIndex,
    No,
    ColumnCount
};
}

// Columns of the value and mark table UPara.
namespace UP {
enum Column {
    Value = 0,
    HValue,
    LValue,
    ChangeIndex,
    WriteIndex,
    HexIndex,
    BlindIndex,
    SelectIndex,
    OneSelectIndex,
    CommErrIndex,
    No,
    ColumnCount
};
}

// The one home of the parameter definitions, values and marks of the loaded
// inverter. Two parallel text tables as the drive data and the parameter
// files spell them: row 0 holds the column names, row r the parameter with
// index r - 1. A hash from communication number to index sits beside them,
// so no lookup scans the table.
class ParameterStore
{
public:
    static constexpr int MaxParameters = 2000;
    static constexpr int MaxRows = 3000;

    using ParaRow = std::array<QString, Para::ColumnCount>;
    using URow = std::array<QString, UP::ColumnCount>;

    ParameterStore();

    static QStringList paraCaptions();
    static QStringList uparaCaptions();

    // Number of parameters (rows less the caption row).
    int count() const { return int(m_para.size()) - 1; }
    int LastIndex() const { return count() - 1; }

    // Cell access by table row (row 0 = captions), as the system addresses it.
    const QString &ParaDat(int col, int row) const { return m_para[size_t(row)][size_t(col)]; }
    const QString &UPara(int col, int row) const { return m_upara[size_t(row)][size_t(col)]; }
    void setParaDat(int col, int row, const QString &v) { m_para[size_t(row)][size_t(col)] = v; }
    void setUPara(int col, int row, const QString &v) { m_upara[size_t(row)][size_t(col)] = v; }

    // The same by parameter index.
    const QString &def(int index, int col) const { return ParaDat(col, index + 1); }
    const QString &val(int index, int col) const { return UPara(col, index + 1); }
    void setDef(int index, int col, const QString &v) { setParaDat(col, index + 1, v); }
    void setVal(int index, int col, const QString &v) { setUPara(col, index + 1, v); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }

    // Replaces all definitions; the values table gets as many rows, empty
    // until InitValues fills it. Rebuilds the communication-number index.
    void setDefinitions(std::vector<ParaRow> rows);
    void rebuildIndex();
    void resizeValues();

    int IndexOfComNo(const QString &comNo) const;
    // The default of a parameter, following DIndex references. "Error." when
    // DIndex is neither "0" nor "1", when a reference names no parameter or
    // when references loop; the error reporter is told once per call.
    QString ResolveDefault(const QString &comNo) const;
    QString ValueTextOfComNo(const QString &comNo) const;
    // Sets ChangeIndex of the parameter from a comparison of value with its
    // resolved default and returns 1 when they differ, else 0.
    int MarkChanged(const QString &comNo, const QString &value);

    bool is32Bit(int index) const { return def(index, Para::Byte) == QLatin1String("4"); }
    bool isSigned(int index) const;

    // Called with 33 when a default cannot be resolved (Message33).
    std::function<void(int message)> onResolveError;

    // Counters.
    int displayLimit = -1;
    int shownLimit = -1;
    int transferLimit = -1;
    int QuickCount = 0;

    // Capacity lists: first field of each capacity-file line, and ComNo of
    // every parameter whose default refers to one of them.
    QStringList capacityList;
    QStringList capacityRefList;

    // Undo and redo, newest last.
    QStringList UndoComNo;
    QStringList UndoVal;
    QStringList RedoComNo;
    QStringList RedoVal;

    bool MainteFlag = false;
    bool SMainteFlag = false;

    // Parameter-file state.
    bool hasComment = false;
    QString comment;
    int BlindActive = 0;
    int BlindCount = 0;

private:
    std::vector<ParaRow> m_para;
    std::vector<URow> m_upara;
    QHash<QString, int> m_index;
};
