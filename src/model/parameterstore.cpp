/*
 * Keeps the definition and value tables in step and answers lookups by communication number.
 * setDefinitions puts the caption row first, gives the value table the same number of rows and
 * rebuilds the upper-case hash, and indexOfComNo does every lookup through that hash.
 * resolveDefault follows DIndex chains through it. markChanged and differsFromDefault compare a
 * value with the resolved default, as numbers when both parse and as text otherwise.
 */
#include "model/parameterstore.h"

ParameterStore::ParameterStore()
{
    // An empty store still holds the caption row in both tables, so count() is 0 rather than -1.
    setDefinitions({});
}

QStringList ParameterStore::definitionCaptions()
{
    return {QStringLiteral("ComNo"), QStringLiteral("DIndex"), QStringLiteral("Default"), QStringLiteral("FName"),
            QStringLiteral("FTitle"), QStringLiteral("Unit"), QStringLiteral("Byte"), QStringLiteral("Sign"),
            QStringLiteral("HIndex"), QStringLiteral("High"), QStringLiteral("LIndex"), QStringLiteral("Low"),
            QStringLiteral("TMul"), QStringLiteral("Mul"), QStringLiteral("Memory"), QStringLiteral("Flag"),
            QStringLiteral("Quick"), QStringLiteral("Current/VoltIndex"), QStringLiteral("No")};
}

QStringList ParameterStore::valueCaptions()
{
    return {QStringLiteral("Value"), QStringLiteral("HValue"), QStringLiteral("LValue"),
            QStringLiteral("ChangeIndex"), QStringLiteral("WriteIndex"), QStringLiteral("HexIndex"),
            QStringLiteral("BlindIndex"), QStringLiteral("SelectIndex"), QStringLiteral("OneSelectIndex"),
            QStringLiteral("CommErrIndex"), QStringLiteral("No")};
}

void ParameterStore::setDefinitions(std::vector<ParaRow> rows)
{
    // The cut happens before the caption row is inserted, so at most MaxParameters parameters plus
    // one caption row remain.
    if (rows.size() > size_t(MaxParameters))
        rows.resize(size_t(MaxParameters));
    ParaRow captions;
    const QStringList pc = definitionCaptions();
    for (int c = 0; c < Def::ColumnCount; ++c)
        captions[size_t(c)] = pc.at(c);
    rows.insert(rows.begin(), captions);
    m_para = std::move(rows);
    // Sized after m_para so both tables have the same row count; value rows stay empty apart from
    // the captions.
    resizeValues();
    rebuildIndex();
}

void ParameterStore::resizeValues()
{
    m_upara.assign(m_para.size(), URow{});
    const QStringList uc = valueCaptions();
    for (int c = 0; c < Val::ColumnCount; ++c)
        m_upara[0][size_t(c)] = uc.at(c);
}

void ParameterStore::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(count());
    // Keys are upper-cased so lookups ignore case; def(i, ...) starts at table row 1, so the
    // caption row is never indexed.
    for (int i = 0; i < count(); ++i) {
        const QString key = def(i, Def::ComNo).toUpper();
        // When communication numbers repeat, the first parameter keeps the key.
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

int ParameterStore::indexOfComNo(const QString &comNo) const
{
    // An empty number never matches, even if some row has an empty ComNo.
    if (comNo.isEmpty())
        return -1;
    return m_index.value(comNo.toUpper(), -1);
}

QString ParameterStore::resolveDefault(const QString &comNo) const
{
    const QString error = QStringLiteral("Error.");
    QString current = comNo;
    // A chain can visit each parameter once; one step more means it loops.
    for (int steps = 0; steps <= count(); ++steps) {
        // Example: A has DIndex "1" and Default "B", and B has DIndex "0" and Default "50";
        // resolving A gives "50" in two steps.
        const int i = indexOfComNo(current);
        if (i < 0)
            break;
        const QString &dindex = def(i, Def::DIndex);
        // "0" means Default holds the value itself and "1" means it names another parameter; any
        // other DIndex, or a name not found, leaves the loop for the error path.
        if (dindex == QLatin1String("0"))
            return def(i, Def::Default);
        if (dindex != QLatin1String("1"))
            break;
        current = def(i, Def::Default);
    }
    // Reached for an unknown number, an unexpected DIndex or a chain longer than count() steps.
    if (onResolveError)
        onResolveError(33);
    return error;
}

QString ParameterStore::valueTextOfComNo(const QString &comNo) const
{
    const int i = indexOfComNo(comNo);
    return i < 0 ? QString() : val(i, Val::Value);
}

namespace {

// Both texts parse, so "10" equals "10.0"; otherwise trimmed text is compared, which is how an
// "Error." default is compared.
bool differs(const QString &value, const QString &def)
{
    bool okV = false;
    bool okD = false;
    const double v = value.trimmed().toDouble(&okV);
    const double dv = def.trimmed().toDouble(&okD);
    return (okV && okD) ? v != dv : value.trimmed() != def.trimmed();
}

} // namespace

int ParameterStore::markChanged(const QString &comNo, const QString &value)
{
    const int i = indexOfComNo(comNo);
    if (i < 0)
        return 0;
    // If the default cannot be resolved, resolveDefault has already called onResolveError.
    const int changed = differs(value, resolveDefault(comNo)) ? 1 : 0;
    setVal(i, Val::ChangeIndex, changed ? QStringLiteral("1") : QStringLiteral("0"));
    return changed;
}

bool ParameterStore::differsFromDefault(int index) const
{
    return differs(val(index, Val::Value), resolveDefault(def(index, Def::ComNo)));
}

bool ParameterStore::isSigned(int index) const
{
    bool ok = false;
    // Signedness comes from the lower-limit text, not from the Sign column; an unreadable LValue
    // counts as unsigned.
    const qlonglong low = val(index, Val::LValue).toLongLong(&ok);
    return ok && low < 0;
}
