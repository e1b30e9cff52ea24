#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ParameterStore;

namespace Monitoring {

class MonitorLine;
struct MonitorItems;

// The language file's "InverterInfo" section, in file order: entry 0 the
// heading of the information block, entry 1 the heading of the report,
// then a label (with its own separator) and the communication number to
// read, or a key starting with "cr" for an empty line.
struct InfoSection
{
    QStringList keys;
    QStringList values;

    static InfoSection load(const QString &languageFile);
    bool isEmpty() const { return keys.isEmpty(); }
};

// The drive's state as the trip display and "Inverter Info." show it: the
// information block (type, form, versions, trip history) and the value of
// every monitor item of the information file.
struct InverterReport
{
    struct Line
    {
        QString label;       // with its separator, as shown
        QString value;
        bool failed = false; // the read failed: value "-" and why after it

        // The label without its separator and the blanks before it.
        QString bareLabel() const;
        // A heading or an empty line: nothing was read for it.
        bool isValue() const { return !value.isEmpty() || failed; }
    };
    QList<Line> lines;
    bool sectionMissing = false; // no "InverterInfo": Message9

    // failedNote: what follows "-" on a line whose read failed.
    QStringList text(const QString &failedNote) const;
};

struct ReportInputs
{
    InfoSection section;
    QString catalogueFile; // Inverter.ini: the type and form names
    bool decimalComma = false;
};

// Writes 743 to FB91 first, as the identification does. A number the
// store lacks shows "-"; a read that fails shows "-" marked failed, never
// a value.
InverterReport inverterReport(MonitorLine &line, const ParameterStore &store, const MonitorItems &items,
                              const ReportInputs &in);

} // namespace Monitoring
