/*
 * Keeps one RAM, one EEPROM and one default value per communication number, filled from the loaded
 * parameter store and found through a hash from number to cell. Before the first successful load
 * the hash is empty, so every lookup answers as for an unknown number. Every RAM change goes
 * through storeRam, which also writes the value text back into the store, so that limits
 * ValueConversion derives from other parameters see it. Line writes pass the checks in write,
 * while set, setLive and powerCycle change values without them.
 */
#include "sim/vdriveregisters.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "model/valueconversion.h"
#include "model/parameterloader.h"

#include <cmath>

namespace {

// Reads a value text as a raw integer. An integer text is taken as it is; otherwise a decimal text
// is rounded to the nearest integer, so "12.6" gives 13 and "-2.5" gives -3. Text that is neither,
// or not finite, gives 0.
qint64 toRaw(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok)
        return v;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? qint64(std::llround(d)) : 0;
}

} // namespace

VDriveRegisters::VDriveRegisters()
    : m_store(std::make_unique<ParameterStore>()), m_conv(std::make_unique<ValueConversion>(*m_store))
{
}

VDriveRegisters::~VDriveRegisters() = default;

QString VDriveRegisters::text(quint16 comNo)
{
    // Four upper-case hex digits with leading zeros: 0xB5 gives "00B5", which parse reads back.
    return QStringLiteral("%1").arg(comNo, 4, 16, QLatin1Char('0')).toUpper();
}

std::optional<quint16> VDriveRegisters::parse(const QString &comNo)
{
    bool ok = false;
    // Hex of at most four characters after trimming. "FA01" gives 0xFA01, "10000" fails the length
    // test, and anything toUInt cannot read as hex gives nullopt.
    const uint v = comNo.trimmed().toUInt(&ok, 16);
    if (!ok || comNo.trimmed().size() > 4 || v > 0xFFFF)
        return std::nullopt;
    return quint16(v);
}

bool VDriveRegisters::load(const QString &dataFolder, const QString &type, const QString &cpu, const QString &form,
                           const QString &language, QString *error)
{
    // A private AppState carries the chosen type, CPU, form and language to the program's loaders.
    // The data directory is the folder named type(cpu) under dataFolder.
    AppState state;
    state.choice.language = language;
    state.choice.lang3 = language.left(3);
    state.choice.typeName = type;
    state.choice.cpuCode = cpu;
    state.choice.formName = form;
    state.dataDir = joinPath(dataFolder, type + u'(' + cpu + u')');
    state.infoFile = joinPath(state.dataDir, QStringLiteral("Info.ini"));
    Language lang;
    ScriptedPrompter prompter; // a missing file is not asked for again: the load fails
    ParameterLoader loader(state, lang, prompter, *m_store);
    // An empty store also fails. A failed load returns before m_cells and m_index are cleared, so
    // they stay as they were.
    if (loader.loadAll() != ParameterLoader::Result::Ok || m_store->count() == 0) {
        *error = QStringLiteral("no definition or capacity file for %1(%2)%3 in %4")
                     .arg(type, cpu, form, state.dataDir);
        return false;
    }
    m_dataDir = state.dataDir;
    m_cells.clear();
    m_index.clear();
    const ParameterStore &s = *m_store;
    // One cell per parameter with a readable communication number. A number seen before keeps its
    // first parameter, and a parameter without a number gets no cell. RAM and EEPROM start at the
    // store's value text, read by toRaw.
    for (int i = 0; i < s.count(); ++i) {
        const std::optional<quint16> no = parse(s.def(i, Def::ComNo));
        if (!no || m_index.contains(*no))
            continue;
        Cell c;
        c.index = i;
        c.initial = toRaw(s.val(i, Val::Value));
        c.ram = c.initial;
        c.eeprom = c.initial;
        c.ramOnly = s.def(i, Def::Memory).trimmed().compare(QLatin1String("RAM"), Qt::CaseInsensitive) == 0;
        // Parameters with a store index past displayLimit are the maintenance ones that write may
        // lock.
        c.maintenance = i > s.displayLimit;
        m_index.insert(*no, int(m_cells.size()));
        m_cells.push_back(c);
    }
    return true;
}

bool VDriveRegisters::is32Bit(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    return c >= 0 && m_store->is32Bit(m_cells[size_t(c)].index);
}

bool VDriveRegisters::isSigned(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    return c >= 0 && m_store->isSigned(m_cells[size_t(c)].index);
}

bool VDriveRegisters::isRamOnly(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    return c >= 0 && m_cells[size_t(c)].ramOnly;
}

bool VDriveRegisters::isMaintenance(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    return c >= 0 && m_cells[size_t(c)].maintenance;
}

std::optional<qint64> VDriveRegisters::ram(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    if (c < 0)
        return std::nullopt;
    return m_cells[size_t(c)].ram;
}

std::optional<qint64> VDriveRegisters::eeprom(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    if (c < 0 || m_cells[size_t(c)].ramOnly)
        return std::nullopt;
    return m_cells[size_t(c)].eeprom;
}

double VDriveRegisters::physical(quint16 comNo, double fallback) const
{
    const int c = m_index.value(comNo, -1);
    if (c < 0)
        return fallback;
    const Cell &cell = m_cells[size_t(c)];
    // Raw over the multiplier: a RAM value of 5000 with mulOf 100 gives 50.0.
    return double(cell.ram) / m_conv->mulOf(cell.index);
}

std::optional<std::pair<qint64, qint64>> VDriveRegisters::limits(quint16 comNo) const
{
    const int c = m_index.value(comNo, -1);
    if (c < 0)
        return std::nullopt;
    const int i = m_cells[size_t(c)].index;
    // Limits come from ValueConversion as doubles and are rounded to raw integers. They are asked
    // for at each call, so they reflect the RAM values at that moment.
    return std::make_pair(qint64(std::llround(m_conv->lowerLimit(i))), qint64(std::llround(m_conv->upperLimit(i))));
}

void VDriveRegisters::storeRam(Cell &c, qint64 value)
{
    c.ram = value;
    // Referenced limits of other parameters read the store's value text.
    m_store->setVal(c.index, Val::Value, QString::number(value));
}

VDriveRegisters::WriteResult VDriveRegisters::write(quint16 comNo, qint64 value, bool toEeprom)
{
    // The checks run in this order and the first that fails decides: unknown number, read-only,
    // locked, then range. A RAM-only maintenance parameter is never locked. A value outside the
    // limits is refused, and neither RAM nor EEPROM changes.
    const int at = m_index.value(comNo, -1);
    if (at < 0)
        return WriteResult::Unknown;
    Cell &c = m_cells[size_t(at)];
    if (c.readOnly)
        return WriteResult::ReadOnly;
    if (c.maintenance && !c.ramOnly && !unlocked())
        return WriteResult::Locked;
    const auto [low, high] = *limits(comNo);
    if (value < low || value > high)
        return WriteResult::clamped;
    storeRam(c, value);
    // EEPROM changes only on request and never for a RAM-only cell.
    if (toEeprom && !c.ramOnly)
        c.eeprom = value;
    return WriteResult::Ok;
}

bool VDriveRegisters::set(quint16 comNo, qint64 value)
{
    const int at = m_index.value(comNo, -1);
    if (at < 0)
        return false;
    Cell &c = m_cells[size_t(at)];
    storeRam(c, value);
    // Unlike write, set also moves a RAM-only cell's default, so powerCycle brings this value
    // back.
    c.eeprom = value;
    c.initial = c.ramOnly ? value : c.initial;
    return true;
}

void VDriveRegisters::setLive(quint16 comNo, qint64 value)
{
    const int at = m_index.value(comNo, -1);
    if (at < 0)
        return;
    const auto [low, high] = *limits(comNo);
    Cell &c = m_cells[size_t(at)];
    // Clamped into the current limits: 7000 with limits 0..6000 stores 6000. An unchanged value
    // skips storeRam and its text update.
    const qint64 v = qBound(low, value, high);
    if (v != c.ram)
        storeRam(c, v);
}

void VDriveRegisters::setLivePhysical(quint16 comNo, double value)
{
    const int at = m_index.value(comNo, -1);
    // Non-finite values are dropped. Others are scaled by mulOf and rounded, so 49.996 with mulOf
    // 100 becomes 5000.
    if (at >= 0 && std::isfinite(value))
        setLive(comNo, qint64(std::llround(value * m_conv->mulOf(m_cells[size_t(at)].index))));
}

void VDriveRegisters::setReadOnly(quint16 comNo)
{
    const int at = m_index.value(comNo, -1);
    if (at >= 0)
        m_cells[size_t(at)].readOnly = true;
}

void VDriveRegisters::powerCycle()
{
    // RAM-only cells go back to their default and all others to their EEPROM value; readOnly marks
    // stay.
    for (Cell &c : m_cells)
        storeRam(c, c.ramOnly ? c.initial : c.eeprom);
}

qint64 VDriveRegisters::fromWord(quint16 comNo, quint32 word, int bytes) const
{
    // With two bytes only the low 16 bits of word count: 0xFFFF is -1 for a signed parameter and
    // 65535 otherwise. With four bytes, 0xFFFFFFFE is -2 when signed. A number without a cell
    // counts as unsigned.
    const bool sign = isSigned(comNo);
    if (bytes == 4)
        return sign ? qint64(qint32(word)) : qint64(word);
    return sign ? qint64(qint16(quint16(word))) : qint64(quint16(word));
}
