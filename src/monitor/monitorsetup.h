#pragma once

#include "base/entrycheck.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Settings;

namespace Monitoring {

// What the information file of the selected inverter offers to monitor:
// the items with their units, and the names of alarm bits and trip codes.
// Entry k of keys, names, baseUnits and altUnits belongs to one item.
struct MonitorItems
{
    QStringList keys;      // "FE00", "FE01-3"
    QStringList names;
    QStringList baseUnits; // "Hz", "%"
    QStringList altUnits;  // "(A)", "(V)" or "(-)"
    QStringList alarmNames;
    QList<int> tripCodes;
    QStringList tripNames;

    // lang3: the first three letters of the language name ("Eng").
    static MonitorItems load(const QString &infoFile, const QString &type, const QString &lang3);
    bool isEmpty() const { return keys.isEmpty(); }
    bool hasUnits() const { return !altUnits.isEmpty(); }
    QString altUnit(int item) const { return altUnits.value(item, QStringLiteral("(-)")); }
    QString baseUnit(int item) const { return baseUnits.value(item); }
    // The item a user names: by its key ("FE00", "FE01-3"; a bit number
    // with or without its leading zero) or by its name, whatever the case.
    // -1 when there is none.
    int find(const QString &keyOrName) const;
};

struct ChannelSettings
{
    bool use = false;
    int item = 0;
    bool unitChange = false;
    QString multi = QStringLiteral("1");
    QString offset = QStringLiteral("0");
    unsigned colour = 0; // as the settings file stores it: 0x00BBGGRR
};

// The monitor window's setup, kept in section "Monitor" of the settings
// file for one inverter type and CPU version.
struct MonitorSetup
{
    std::array<ChannelSettings, 10> channels;
    QString time = QStringLiteral("25");
    QString max = QStringLiteral("100");
    bool zoom = false;
    bool trigger = false;
    int triggerChannel = 0;
    int slope = 0;
    QString level = QStringLiteral("0");
    QString delay = QStringLiteral("0");

    static MonitorSetup defaults();
    // A section saved for another type or CPU version is erased first.
    static MonitorSetup load(Settings &settings, const QString &type, const QString &cpu);
    bool save(Settings &settings, const QString &type, const QString &form, const QString &cpu) const;
};

// The entries of the window; each gives Message68 or Message42 as
// EntryCheck says. value: the up-down position the entry sets.
EntryCheck checkMultiplier(const QString &text); // positions 1..100, tenths
EntryCheck checkOffset(const QString &text);     // 0..500
EntryCheck checkLevel(const QString &text, int max = 500);
EntryCheck checkDelay(const QString &text);      // 0..100 %
EntryCheck checkMaximum(const QString &text);    // 100..500
// Seconds per division; value in ms, between minMs and 30,000.
EntryCheck checkTimeBase(const QString &text, int minMs);

} // namespace Monitoring
