#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// Columns of the definition table.
namespace Def {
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

// Columns of the value and mark table.
namespace Val {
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

    using ParaRow = std::array<QString, Def::ColumnCount>;
    using URow = std::array<QString, Val::ColumnCount>;

    ParameterStore();

    static QStringList definitionCaptions();
    static QStringList valueCaptions();

    // Number of parameters (rows less the caption row).
    int count() const { return int(m_para.size()) - 1; }
    int lastIndex() const { return count() - 1; }

    // Cell access by table row (row 0 = captions), as the system addresses it.
    const QString &defCell(int col, int row) const { return m_para[size_t(row)][size_t(col)]; }
    const QString &valCell(int col, int row) const { return m_upara[size_t(row)][size_t(col)]; }
    void setDefCell(int col, int row, const QString &v) { m_para[size_t(row)][size_t(col)] = v; }
    void setValCell(int col, int row, const QString &v) { m_upara[size_t(row)][size_t(col)] = v; }

    // The same by parameter index.
    const QString &def(int index, int col) const { return defCell(col, index + 1); }
    const QString &val(int index, int col) const { return valCell(col, index + 1); }
    void setDef(int index, int col, const QString &v) { setDefCell(col, index + 1, v); }
    void setVal(int index, int col, const QString &v) { setValCell(col, index + 1, v); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }

    // Replaces all definitions; the values table gets as many rows, empty
    // until initValues fills it. Rebuilds the communication-number index.
    void setDefinitions(std::vector<ParaRow> rows);
    void rebuildIndex();
    void resizeValues();

    int indexOfComNo(const QString &comNo) const;
    // The default of a parameter, following DIndex references. "Error." when
    // DIndex is neither "0" nor "1", when a reference names no parameter or
    // when references loop; the error reporter is told once per call.
    QString resolveDefault(const QString &comNo) const;
    QString valueTextOfComNo(const QString &comNo) const;
    // Sets ChangeIndex of the parameter from a comparison of value with its
    // resolved default and returns 1 when they differ, else 0.
    int markChanged(const QString &comNo, const QString &value);
    // The same comparison for the stored value, without touching the mark:
    // ChangeIndex is settled only for the rows the table shows.
    bool differsFromDefault(int index) const;

    bool is32Bit(int index) const { return def(index, Def::Byte) == QLatin1String("4"); }
    bool isSigned(int index) const;

    // Called with 33 when a default cannot be resolved (Message33).
    std::function<void(int message)> onResolveError;

    // Counters.
    int displayLimit = -1;
    int shownLimit = -1;
    int transferLimit = -1;
    int quickCount = 0;

    // Capacity lists: first field of each capacity-file line, and ComNo of
    // every parameter whose default refers to one of them.
    QStringList capacityList;
    QStringList capacityRefList;

    // Undo and redo, newest last.
    QStringList undoComNos;
    QStringList undoValues;
    QStringList redoComNos;
    QStringList redoValues;

    bool maintenance = false;
    bool privilegedMaintenance = false;

    // Parameter-file state.
    bool hasComment = false;
    QString comment;
    int blindActive = 0;
    int blindCount = 0;

private:
    std::vector<ParaRow> m_para;
    std::vector<URow> m_upara;
    QHash<QString, int> m_index;
};
