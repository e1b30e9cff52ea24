#pragma once

#include "model/parameterstore.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ValueConversion;

// The parameter memory of the virtual drive: one RAM and one EEPROM value
// per parameter of the definition file, starting from the resolved defaults
// of the chosen form. The drive runs on RAM; EEPROM is what survives a power
// cycle. A parameter whose Memory is "RAM" has no EEPROM cell.
//
// Writes from the line are checked as a drive checks them: the number must
// exist, the value must lie within the limits (referenced limits follow the
// current RAM values), values the drive computes itself are read-only, and
// the maintenance parameters (those after the display limit) that are kept
// in EEPROM stay locked until the access code 743 is in FB91.
class VDriveRegisters
{
public:
    enum class WriteResult { Ok, Unknown, clamped, ReadOnly, Locked };
    static constexpr qint64 AccessCode = 743;
    static constexpr quint16 AccessNumber = 0xFB91;

    VDriveRegisters();
    ~VDriveRegisters();
    VDriveRegisters(const VDriveRegisters &) = delete;
    VDriveRegisters &operator=(const VDriveRegisters &) = delete;

    // Loads definitions, capacity file and defaults of the data directory's
    // inverter as the program's loaders do. dataFolder holds Inverter.ini and
    // the type folders.
    bool load(const QString &dataFolder, const QString &type, const QString &cpu, const QString &form,
              const QString &language, QString *error);

    const ParameterStore &store() const { return *m_store; }
    QString dataDir() const { return m_dataDir; }

    bool contains(quint16 comNo) const { return m_index.contains(comNo); }
    bool is32Bit(quint16 comNo) const;
    bool isSigned(quint16 comNo) const;
    bool isRamOnly(quint16 comNo) const;
    bool isMaintenance(quint16 comNo) const;
    std::optional<qint64> ram(quint16 comNo) const;
    std::optional<qint64> eeprom(quint16 comNo) const;
    qint64 ramOr(quint16 comNo, qint64 fallback) const { return ram(comNo).value_or(fallback); }
    // RAM value divided by the parameter's Mul.
    double physical(quint16 comNo, double fallback) const;
    // The limits in force now, as raw values.
    std::optional<std::pair<qint64, qint64>> limits(quint16 comNo) const;

    WriteResult write(quint16 comNo, qint64 value, bool toEeprom);
    // RAM and EEPROM without the line's checks (identity, test set-up).
    bool set(quint16 comNo, qint64 value);
    // A value the drive computes: RAM only, held within the limits.
    void setLive(quint16 comNo, qint64 value);
    // The same from a physical value, scaled by the parameter's Mul.
    void setLivePhysical(quint16 comNo, double value);
    void setReadOnly(quint16 comNo);
    bool unlocked() const { return ramOr(AccessNumber, 0) == AccessCode; }

    // RAM takes the EEPROM values back; RAM-only parameters their defaults.
    void powerCycle();

    // A word from a frame as this parameter's value: sign-extended for a
    // signed parameter, else taken as unsigned.
    qint64 fromWord(quint16 comNo, quint32 word, int bytes) const;

    static QString text(quint16 comNo);
    static std::optional<quint16> parse(const QString &comNo);

private:
    struct Cell
    {
        int index = -1;
        qint64 ram = 0;
        qint64 eeprom = 0;
        qint64 initial = 0;
        bool ramOnly = false;
        bool readOnly = false;
        bool maintenance = false;
    };
    void storeRam(Cell &c, qint64 value);

    std::unique_ptr<ParameterStore> m_store;
    std::unique_ptr<ValueConversion> m_conv;
    std::vector<Cell> m_cells;
    QHash<quint16, int> m_index; // communication number -> cell
    QString m_dataDir;
};
