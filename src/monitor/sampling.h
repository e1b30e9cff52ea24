#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QtGlobal>

class ParameterStore;

// The figures and conversions of a monitor run that need no line and no
// window: what a channel reads, how a raw word becomes the value drawn and
// the value shown, how big and how fast a sweep is, and when the level
// trigger fires.
namespace Monitoring {

constexpr int ChannelCount = 10;
// Sample slots a run may fill; more than the largest sweep can reach.
constexpr int SlotCapacity = 11000;

// What one channel (or the alarm word, or the trip code) reads.
struct ChannelSource
{
    int row = -1;     // parameter index; -1 when the number is not in the store
    int size = 2;     // 4: a 32-bit value
    int low = 0;      // negative: the value is signed
    double mul = 1;   // physical = raw / mul
    QString mulText;  // the store's text of mul, which also sets the decimals shown
    int bit = -1;     // a bit item's bit number, else -1
    QString comNo;

    bool isBit() const { return bit >= 0; }
};

// An item key of the information file: "FE00" or, for one bit, "FE01-3".
ChannelSource bindItem(const QString &key, const ParameterStore &store);
ChannelSource bindComNo(const QString &comNo, const ParameterStore &store);

// The drive's word as the item's width and sign read it.
qint64 rawValue(qint64 word, const ChannelSource &source);
// The physical value of a good read; a bit item gives bitLevel or 0.
double physicalValue(qint64 word, const ChannelSource &source, int bitLevel);

// Points of one sweep for k polled items (channels, alarm, trip).
inline int sweepPoints(int recordingPoints, int k) { return k > 0 ? recordingPoints / k : 0; }
// The measured read time rounded to 50 ms steps, plus 50 ms.
inline int minReadTime(int avgReadMs, int marginMs) { return (avgReadMs + marginMs) / 50 * 50 + 50; }
// The least time base (ms per division, five samples each) in which one
// sample of all k items fits.
inline int minTimeBaseMs(int minReadMs, int k) { return minReadMs * k * 5; }
// Five samples per division.
inline float sampleIntervalMs(double timeBaseS) { return float(timeBaseS * 200.0); }

struct ContinuousFigures
{
    int points = 0;     // samples of the whole recording
    int sizeFigure = 0; // what the file will roughly grow to, shown before the start
    int decimation = 1; // one point drawn every so many samples
    int timeBaseS = 0;  // seconds per division of the drawn points
};
ContinuousFigures continuousFigures(int recordMinutes, int sampleSeconds, int sweepPoints);

enum class Slope { Up, Down, Both };

// The level trigger. Values are compared in fixed point (four decimals) so
// that a value exactly on the level is never taken for one above or below
// it. The first value off the level disarms the direction it is already
// past, so firing needs a real crossing.
class LevelTrigger
{
public:
    LevelTrigger(Slope slope, int level, double multi, int offset);
    // True when this physical value fires the trigger.
    bool test(double value);

private:
    Slope m_slope;
    qint64 m_level;
    qint64 m_multi;
    qint64 m_offset;
    bool m_seen = false;
    bool m_armedUp = true;
    bool m_armedDown = true;
};

// The value shown in a channel's box: the free unit for every channel when
// it is on, else amperes or volts for a channel shown in its alternative
// unit "(A)" or "(V)".
struct DisplayUnits
{
    bool freeUnit = false;
    double freeUnitFactor = 1.0;
    double rateA = 0;
    double rateV = 0;
};
double convertForDisplay(double value, const DisplayUnits &units, bool unitChange, const QString &altUnit);
// Decimals from the item's divisor text: "10" one, "100" two, "1000" three.
QString formatForDisplay(double value, const QString &mulText, bool decimalComma);

// A channel's drawn points read back as physical values, (y - offset) /
// multi, the way the printed page lists them: the least and greatest, and
// the points at slot 0 and at the last slot. A figure without its point is
// empty.
struct DrawnFigures
{
    QString min;
    QString max;
    QString start;
    QString stop;
};
DrawnFigures drawnFigures(const QList<QPointF> &points, double multi, int offset, int lastSlot,
                          const QString &mulText, bool decimalComma);

// The voltage base when the store has no FE71: the class digit of the form
// ("-2004" -> 200, "S-4015" -> 400).
double fallbackVoltage(const QString &formName);

} // namespace Monitoring
