/*
 * Turns drive words into drawn and displayed values, and sizes sweeps and continuous recordings.
 * bindItem and bindComNo read a channel's width, sign and divisor from the parameter store once,
 * and rawValue and physicalValue apply them to each word read. LevelTrigger keeps state between
 * calls, so one instance must see a channel's values in order.
 */
#include "monitor/sampling.h"

#include "model/parameterstore.h"

#include <algorithm>
#include <cmath>

namespace Monitoring {

ChannelSource bindComNo(const QString &comNo, const ParameterStore &store)
{
    ChannelSource s;
    s.comNo = comNo;
    s.row = store.indexOfComNo(comNo);
    if (s.row < 0)
        return s;
    s.size = store.def(s.row, Def::Byte).toInt();
    s.low = store.def(s.row, Def::Low).trimmed().toInt();
    s.mulText = store.def(s.row, Def::Mul).trimmed();
    bool ok = false;
    const double mul = s.mulText.toDouble(&ok);
    // A divisor of 0, or text that is not a number, becomes 1, so physicalValue never divides by
    // zero.
    s.mul = ok && mul != 0 ? mul : 1.0;
    return s;
}

ChannelSource bindItem(const QString &key, const ParameterStore &store)
{
    ChannelSource s = bindComNo(key.left(4), store);
    if (key.mid(4, 1) == QLatin1String("-")) {
        bool ok = false;
        // At most two digits after the dash are read: "FE01-3" gives bit 3, and a bit outside
        // 0..31 leaves the item a whole-value one.
        const int bit = key.mid(5, 2).toInt(&ok);
        s.bit = ok && bit >= 0 && bit < 32 ? bit : -1;
    }
    return s;
}

qint64 rawValue(qint64 word, const ChannelSource &source)
{
    const bool sign = source.low < 0;
    // Example: word 0xFFFF reads as -1 when low is negative and as 65535 otherwise; any size but 4
    // is read as 16 bits.
    if (source.size == 4)
        return sign ? qint64(qint32(quint32(word))) : qint64(quint32(word));
    return sign ? qint64(qint16(quint16(word))) : qint64(quint16(word));
}

double physicalValue(qint64 word, const ChannelSource &source, int bitLevel)
{
    const qint64 raw = rawValue(word, source);
    if (source.isBit())
        return (quint64(raw) >> source.bit) & 1 ? bitLevel : 0;
    return double(raw) / source.mul;
}

ContinuousFigures continuousFigures(int recordMinutes, int sampleSeconds, int sweepPoints)
{
    ContinuousFigures f;
    // Example: 10 minutes at 1 s gives 600 points and a size figure of (66000 - 17930) / 1000 =
    // 48; with 1000 sweep points the loop stops at decimation 2, since 5 * 1 * 2 * 1000 = 10000
    // exceeds 10 * 600, giving a 10 s time base.
    f.points = sampleSeconds > 0 ? recordMinutes * 60 / sampleSeconds : 0;
    f.sizeFigure = (110 * f.points - 17930) / 1000;
    // A negative figure is shown as 1; a figure of exactly 0 stays 0.
    if (f.sizeFigure < 0)
        f.sizeFigure = 1;
    // The least d with 5 * sample * d > time * n / N, kept in integers.
    const qint64 need = qint64(recordMinutes) * f.points;
    f.decimation = 1;
    if (sweepPoints > 0 && sampleSeconds > 0)
        while (qint64(5) * sampleSeconds * f.decimation * sweepPoints <= need)
            ++f.decimation;
    f.timeBaseS = 5 * sampleSeconds * f.decimation;
    return f;
}

LevelTrigger::LevelTrigger(Slope slope, int level, double multi, int offset)
    : m_slope(slope), m_level(qint64(level) * 10000), m_multi(std::llround(multi * 10000.0)),
      m_offset(qint64(offset) * 10000)
{
}

bool LevelTrigger::test(double value)
{
    // Example: level 100, multi 1.0 and offset 0 give m_level 1,000,000. A first value of 105
    // disarms up; then 95 re-arms up and, with down still armed, fires for Down or Both.
    const qint64 y = std::llround(value * 10000.0) * m_multi / 10000 + m_offset;
    if (y > m_level) {
        if (m_seen)
            m_armedDown = true;
        else
            m_armedUp = false;
        m_seen = true;
    } else if (y < m_level) {
        if (m_seen)
            m_armedUp = true;
        else
            m_armedDown = false;
        m_seen = true;
    }
    if (m_armedUp && y > m_level && m_slope != Slope::Down)
        return true;
    return m_armedDown && y < m_level && m_slope != Slope::Up;
}

double convertForDisplay(double value, const DisplayUnits &units, bool unitChange, const QString &altUnit)
{
    if (units.freeUnit)
        return value * units.freeUnitFactor;
    // The rates are percentages: a value of 50 with rateA 200 shows 100.
    if (unitChange && altUnit == QLatin1String("(A)"))
        return value * units.rateA * 0.01;
    if (unitChange && altUnit == QLatin1String("(V)"))
        return value * units.rateV * 0.01;
    return value;
}

DrawnFigures drawnFigures(const QList<QPointF> &points, double multi, int offset, int lastSlot,
                          const QString &mulText, bool decimalComma)
{
    DrawnFigures f;
    // A zero multi would divide by zero in text, so all four figures stay empty.
    if (points.isEmpty() || multi == 0)
        return f;
    const auto text = [&](double y) { return formatForDisplay((y - offset) / multi, mulText, decimalComma); };
    double low = points.first().y();
    double high = low;
    for (const QPointF &p : points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    f.min = text(low);
    f.max = text(high);
    // Slots are whole numbers; the points of a slot are found by it, not
    // by their place in the list.
    for (const QPointF &p : points) {
        // The slot is the rounded x, so x 0.4 counts as slot 0; start keeps the first such point,
        // and stop the last point in the list at lastSlot.
        if (qRound(p.x()) == 0 && f.start.isEmpty())
            f.start = text(p.y());
        if (qRound(p.x()) == lastSlot)
            f.stop = text(p.y());
    }
    return f;
}

QString formatForDisplay(double value, const QString &mulText, bool decimalComma)
{
    const int decimals = mulText == QLatin1String("10")     ? 1
                         : mulText == QLatin1String("100")  ? 2
                         : mulText == QLatin1String("1000") ? 3
                                                             : 0;
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    if (decimalComma && point >= 0)
        text[point] = u',';
    return text;
}

double fallbackVoltage(const QString &formName)
{
    // A form name without a digit at that place gives 0.
    const int at = formName.startsWith(u'S') ? 2 : 1;
    return formName.mid(at, 1).toInt() * 100.0;
}

} // namespace Monitoring
