#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The operation panel of the virtual drive: the keys a remote key pad sends
// through FA10/FA11 and the display block FC10 it reads back.
//
// Key codes (FA11 while FA10 is 1): the low byte holds one key bit, RUN 0x01,
// STOP 0x02, UP 0x04, DOWN 0x08, MON 0x10, ENT 0x20; the high byte carries
// the sender's cycle time and is ignored. Exactly 0x104 and 0x108 release a
// held UP or DOWN. A low byte with several bits or none is no key.
//
// Display block, ten bytes D0..D9: D1 D0 D3 D2 are the four characters of
// phase A, D5 D4 D7 D6 those of phase B, D9 and D8 the lamps of phase A and
// B. Characters are seven-segment patterns (bit 0 segment a .. bit 6 g,
// bit 7 the decimal point); the fourth character never carries a point.
// What differs between the phases blinks.
//
// What the panel shows: item 0 is the frequency, the output frequency while
// the motor turns or runs, else the frequency command; MON steps through the
// output current "C", the DC voltage "d" and the output voltage "u" (percent)
// and back. UP and DOWN edit the command: phase A shows the command, phase B
// is blank, so it blinks until ENT (or MON) ends the edit. A trip blinks its
// name. Lamps: bit 0 RUN (blinks while the motor runs down after STOP),
// bit 3 MON (an item other than the frequency), bit 4 PRG (editing), bit 6
// (a value in percent).
class VDrivePanel
{
public:
    enum class Key { None, Run, Stop, Up, Down, Mon, Ent, Release };
    struct Press
    {
        Key key = Key::None;
        int step = 0; // UP/DOWN: raw units of the command (0.01 Hz)
    };
    struct View
    {
        bool tripped = false;
        QString tripName;
        bool runCommand = false;
        bool turning = false;
        double outHz = 0;
        double commandHz = 0;
        double currentPct = 0;
        double dcVoltPct = 0;
        double outVoltPct = 0;
    };

    static constexpr int Items = 4;
    static constexpr quint8 LampRun = 0x01;
    static constexpr quint8 LampMon = 0x08;
    static constexpr quint8 LampPrg = 0x10;
    static constexpr quint8 LampPercent = 0x40;

    // Takes one key code; UP and DOWN held over many codes step by 0.10 Hz,
    // after ten codes by 1.00 Hz.
    Press press(quint16 code);
    // The key enable went to 0: a held key is let go.
    void release() { m_hold = 0; }
    void reset();

    int item() const { return m_item; }
    bool editing() const { return m_editing; }

    QByteArray displayBlock(const View &v) const;

    static quint8 segmentsOf(QChar c);
    // Up to four characters, right-aligned; "." lights the point of the
    // character before it.
    static std::array<quint8, 4> segmentText(const QString &text);
    static QString frequencyText(double hz);

private:
    QString itemText(const View &v) const;

    int m_item = 0;
    bool m_editing = false;
    int m_hold = 0;
    Key m_held = Key::None;
};
