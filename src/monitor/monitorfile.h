#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Language;

namespace Monitoring {

// What a monitor data file (.mon) keeps of a finished run: the inverter it
// was recorded on, the display and trigger settings, the ten channel rows
// and the physical value of every channel at every slot.
//
// Numbers are written and read with "." whatever the language: a file
// saved in one language must open in any other.
struct MonitorFile
{
    struct Channel
    {
        int item = -1;        // negative: no item; the window binds the first then
        int multiTenths = 10; // the multiplier times ten
        QString offset = QStringLiteral("0");
        bool use = false;
    };

    QString type;
    QString form;
    QString cpu;
    bool alarm = false;    // "Display Alarm"
    bool trip = false;     // "Display Trip"
    bool tripData = false; // "Display Datas at Trip"
    QString max = QStringLiteral("100");
    QString timeBase;      // seconds per division as shown above the chart
    int triggerChannel = 0;
    int slope = 0;
    QString level = QStringLiteral("0");
    QString delay = QStringLiteral("0");
    bool trigger = false;
    QString errors = QStringLiteral("0");
    std::array<Channel, 10> channels;
    QList<qint64> times;                 // one per slot
    std::array<QList<double>, 10> values; // physical values, one per slot

    // Older files, without the "###" marker, keep five channels, no CPU
    // version and no flags; the time base is an up-down position there.
    bool older = false;
    int olderTimePosition = 0;

    // Whether the file belongs to the inverter selected: another type is
    // refused, another CPU version is the user's choice. Older files carry
    // no CPU version.
    enum class Match { Same, OtherType, OtherCpu };
    Match match(const QString &selectedType, const QString &selectedCpu) const;

    QStringList toLines() const;
    // error: why the lines are no monitor file (line number and field).
    static bool fromLines(const QStringList &lines, MonitorFile *file, QString *error);

    bool write(const QString &path, QString *error = nullptr) const;
    static bool read(const QString &path, MonitorFile *file, QString *error);
};

// The CSV export for spreadsheets. With a decimal comma the fields are
// separated by ";" and values keep their shortest text; otherwise "," and
// six decimals. Captions: "Monitoring"/"Multi."/"Offset" row heads, the
// time column's heading and the error-count heading, all from the language.
struct MonitorCsvCaptions
{
    QString items = QStringLiteral("Monitoring");
    QString multi = QStringLiteral("Multi.");
    QString offset = QStringLiteral("Offset");
    QString time;
    QString errors;

    // "PrintMon" "Label3".."Label5", Message56 and Message85.
    static MonitorCsvCaptions fromLanguage(const Language &language);
};
// itemNames: the text of each channel's item box.
QStringList monitorCsvLines(const MonitorFile &data, const QStringList &itemNames, const MonitorCsvCaptions &captions,
                            bool decimalComma);

} // namespace Monitoring
