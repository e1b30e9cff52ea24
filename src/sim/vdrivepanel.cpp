/*
 * Models the drive's keypad and four-digit display. press decodes a key code into a key and a
 * frequency step, and tracks the hold count, the monitor item and whether the frequency is being
 * edited. itemText picks the text for the current item, and displayBlock renders it as two
 * four-cell segment images plus two lamp bytes in a 10-byte block. The only state is m_item,
 * m_editing, m_hold and m_held, which reset clears.
 */
#include "sim/vdrivepanel.h"

#include <QHash>

#include <cmath>

namespace {

// The release codes are compared with the full 16-bit code, before press masks off the low byte.
constexpr quint16 kReleaseUp = 0x104;
constexpr quint16 kReleaseDown = 0x108;
// Steps are in hundredths of a hertz: the first ten presses of one key step by 0.10 Hz, the
// eleventh onward by 1.00 Hz.
constexpr int kFineSteps = 10;
constexpr int kFineStep = 10;    // 0.10 Hz
constexpr int kCoarseStep = 100; // 1.00 Hz
constexpr quint8 kPoint = 0x80;

// Built once on first use; characters absent from it are handled by segmentsOf.
const QHash<QChar, quint8> &segmentTable()
{
    static const QHash<QChar, quint8> table = {
        {u'0', 0x3F}, {u'1', 0x06}, {u'2', 0x5B}, {u'3', 0x4F}, {u'4', 0x66}, {u'5', 0x6D}, {u'6', 0x7D},
        {u'7', 0x07}, {u'8', 0x7F}, {u'9', 0x6F}, {u'A', 0x77}, {u'b', 0x7C}, {u'C', 0x39}, {u'c', 0x58},
        {u'd', 0x5E}, {u'E', 0x79}, {u'F', 0x71}, {u'G', 0x3D}, {u'H', 0x76}, {u'h', 0x74}, {u'I', 0x06},
        {u'J', 0x1E}, {u'L', 0x38}, {u'n', 0x54}, {u'N', 0x37}, {u'o', 0x5C}, {u'O', 0x3F}, {u'P', 0x73},
        {u'q', 0x67}, {u'r', 0x50}, {u'S', 0x6D}, {u't', 0x78}, {u'U', 0x3E}, {u'u', 0x1C}, {u'y', 0x6E},
        {u'-', 0x40}, {u'_', 0x08}, {u' ', 0x00},
    };
    return table;
}

QString percentText(QChar prefix, double pct)
{
    // Clamped to 0..999 and rounded into three right-justified places, e.g. ('C', 59.04) gives "C
    // 59".
    const long v = std::lround(qBound(0.0, pct, 999.0));
    return prefix + QString::number(v).rightJustified(3, u' ');
}

} // namespace

// Tries the character as given, then upper case, then lower case; anything else is a blank cell.
quint8 VDrivePanel::segmentsOf(QChar c)
{
    const QHash<QChar, quint8> &t = segmentTable();
    if (t.contains(c))
        return t.value(c);
    // Letters the panel has in only one case.
    if (t.contains(c.toUpper()))
        return t.value(c.toUpper());
    return t.value(c.toLower(), 0x00);
}

std::array<quint8, 4> VDrivePanel::segmentText(const QString &text)
{
    QList<quint8> cells;
    for (QChar c : text) {
        // A point sets kPoint in the previous cell instead of taking a cell of its own; a leading
        // point gets an empty cell first.
        if (c == u'.') {
            if (cells.isEmpty())
                cells << 0;
            cells.last() |= kPoint;
            continue;
        }
        cells << segmentsOf(c);
    }
    // More than four cells keeps the first four; fewer are right-aligned with blank cells on the
    // left, e.g. "5.00" gives three cells and a pad of 1.
    if (cells.size() > 4)
        cells = cells.mid(0, 4);
    std::array<quint8, 4> out{};
    const qsizetype pad = 4 - cells.size();
    for (qsizetype i = 0; i < cells.size(); ++i)
        out[size_t(pad + i)] = cells.at(i);
    return out;
}

QString VDrivePanel::frequencyText(double hz)
{
    // Four digits with the point where it fits: 5.00, 50.00, 120.0, 1000.
    if (hz < 99.995)
        return QString::number(std::max(hz, 0.0), 'f', 2);
    if (hz < 999.95)
        return QString::number(hz, 'f', 1);
    return QString::number(std::min(hz, 9999.0), 'f', 0);
}

void VDrivePanel::reset()
{
    m_item = 0;
    m_editing = false;
    m_hold = 0;
    m_held = Key::None;
}

VDrivePanel::Press VDrivePanel::press(quint16 code)
{
    Press p;
    // A release resets the hold count but keeps m_held, so pressing the same key again counts from
    // 1.
    if (code == kReleaseUp || code == kReleaseDown) {
        m_hold = 0;
        p.key = Key::Release;
        return p;
    }
    // The low byte picks the key; an unknown code returns the default Press without touching the
    // state.
    switch (code & 0xFF) {
    case 0x01: p.key = Key::Run; break;
    case 0x02: p.key = Key::Stop; break;
    case 0x04: p.key = Key::Up; break;
    case 0x08: p.key = Key::Down; break;
    case 0x10: p.key = Key::Mon; break;
    case 0x20: p.key = Key::Ent; break;
    default: return p;
    }
    if (p.key == Key::Up || p.key == Key::Down) {
        // Repeated presses of the same key count up, and a different key restarts at 1, e.g. the
        // eleventh Up in a row gets a step of 100.
        m_hold = m_held == p.key ? m_hold + 1 : 1;
        m_held = p.key;
        p.step = m_hold > kFineSteps ? kCoarseStep : kFineStep;
        m_editing = true;
        // Up and Down always return to the frequency item and start editing.
        m_item = 0;
        return p;
    }
    m_hold = 0;
    m_held = Key::None;
    if (p.key == Key::Mon) {
        // Mon cycles through the items and leaves editing.
        m_item = (m_item + 1) % Items;
        m_editing = false;
    } else if (p.key == Key::Ent) {
        m_editing = false;
    }
    return p;
}

QString VDrivePanel::itemText(const View &v) const
{
    switch (m_item) {
    case 1: return percentText(u'C', v.currentPct);
    case 2: return percentText(u'd', v.dcVoltPct);
    case 3: return percentText(u'u', v.outVoltPct);
    default: break;
    }
    // While editing or stopped the command frequency is shown, otherwise the output frequency.
    const bool showOutput = !m_editing && (v.runCommand || v.turning);
    return frequencyText(showOutput ? v.outHz : v.commandHz);
}

QByteArray VDrivePanel::displayBlock(const View &v) const
{
    QString a;
    QString b;
    quint8 lampA = 0;
    quint8 lampB = 0;
    // A trip shows only the first four characters of its name, blanks the second image and lights
    // no lamps.
    if (v.tripped) {
        a = v.tripName.left(4);
        b = QStringLiteral("    ");
    } else {
        a = itemText(v);
        b = m_editing ? QStringLiteral("    ") : a;
        if (v.runCommand || v.turning)
            lampA |= LampRun;
        if (m_item != 0)
            lampA |= LampMon | LampPercent;
        if (m_editing)
            lampA |= LampPrg;
        lampB = lampA;
        // The two lamp bytes differ only while the motor still turns without a run command: lampB
        // then drops Run and lampA keeps it.
        if (!v.runCommand && v.turning)
            lampB &= quint8(~LampRun);
    }
    std::array<quint8, 4> sa = segmentText(a);
    std::array<quint8, 4> sb = segmentText(b);
    // The last cell never shows a point.
    sa[3] &= quint8(~kPoint);
    sb[3] &= quint8(~kPoint);
    QByteArray d(10, '\0');
    // Each pair of cells is stored swapped, the first cell in byte 1 and the second in byte 0, and
    // lampA goes to byte 9, lampB to byte 8.
    d[1] = char(sa[0]);
    d[0] = char(sa[1]);
    d[3] = char(sa[2]);
    d[2] = char(sa[3]);
    d[5] = char(sb[0]);
    d[4] = char(sb[1]);
    d[7] = char(sb[2]);
    d[6] = char(sb[3]);
    d[9] = char(lampA);
    d[8] = char(lampB);
    return d;
}
