#pragma once

#include "comm/driveidentity.h"
#include "comm/frames.h"

#include <QList>
#include <QString>

#include <functional>

class Transaction;

// Finds every drive on one RS-485 line: each inverter number is asked in
// each protocol with a short time-out, and a drive that answers is asked
// for its identity. The port must be open with the line's settings; the
// transaction's addressing is put back afterwards.
//
// MODBUS address 0 is the broadcast, which no drive answers, so MODBUS
// covers 1..63 and MORVANE 0..63.
class BusScan
{
public:
    struct Hit
    {
        Frames::Protocol protocol = Frames::Protocol::Morvane;
        int number = 0;
        DriveIdentity::Reported reported;
        QString typeName; // "Err." when the catalogue does not know the drive
        QString formName; // "Err." likewise
        QString cpuCode;  // "V030", or empty when the drive did not say
    };

    BusScan(Transaction &transaction, const QString &catalogueFile);

    QList<Frames::Protocol> protocols{Frames::Protocol::Morvane, Frames::Protocol::Modbus};
    int first = 0;
    int last = 63;
    // Per address: long enough for the frames at the line's speed and a
    // drive's reaction, short enough that 127 silent addresses pass quickly.
    int timeoutMs = 80;
    // The identity reads of a drive that answered: the configured time-out.
    int identifyTimeoutMs = 200;

    // Each address before it is asked: done of total.
    std::function<void(Frames::Protocol protocol, int number, int done, int total)> onProgress;
    std::function<void(const Hit &hit)> onFound;
    // Looked at between addresses; true ends the scan.
    std::function<bool()> stopRequested;

    QList<Hit> run();
    // Why the scan ended early: the port was lost or not open; None otherwise.
    Frames::LineError lineError() const { return m_lineError; }
    bool stopped() const { return m_stopped; }

    // The per-address time-out for a baud rate: the wire time of a request
    // and its reply plus a reaction time, never more than the configured one.
    static int addressTimeout(int baud, int configuredMs);
    // "id=5 type=QRA1 form=-2004 cpu=V030 protocol=modbus"
    static QString hitLine(const Hit &hit);

private:
    bool answers(Frames::Protocol protocol, int number);
    Hit identify(Frames::Protocol protocol, int number);

    Transaction &m_tr;
    QString m_catalogueFile;
    Frames::LineError m_lineError = Frames::LineError::None;
    bool m_stopped = false;
};
