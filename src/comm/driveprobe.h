#pragma once

#include "comm/seriallink.h"

#include <QString>
#include <QStringList>

#include <functional>

class CommSetup;

// Finds the port, baud rate, parity and protocol at which a drive answers:
// 18 candidate settings in a fixed order on the selected port, then on
// every other detected port. The type window's start-up probe tries the
// saved settings on the saved port first; both use this one search.
class DriveProbe
{
public:
    struct Candidate
    {
        int baudIndex;
        int parityIndex;
        int protocol;
    };
    struct Result
    {
        bool found = false;
        int portIndex = 99;
        int baudIndex = 99;
        int parityIndex = 99;
        int protocol = 99;
        QString port;
        // Ports that would not open, and why: no drive could answer there.
        struct Unopened
        {
            QString port;
            SerialLink::OpenError error = SerialLink::OpenError::Other;
            QString detail;
        };
        QList<Unopened> unopened;
    };

    // 9600, 19200, 38400 bps; even, odd, none; each with MORVANE then MODBUS.
    static const QList<Candidate> &candidates();

    explicit DriveProbe(CommSetup &setup) : m_setup(setup) {}

    // Called before each candidate is tried (port, candidate row; row -1
    // for the saved settings), so a window can show progress.
    std::function<void(const QString &port, int row)> onTry;

    // The search; first: a candidate tried before all others (the saved
    // settings), or none. The port stays open with the last candidate tried.
    Result probe(const Candidate *first = nullptr);

private:
    bool tryCandidate(const QString &port, const Candidate &c);

    CommSetup &m_setup;
    QList<Result::Unopened> m_unopened;
};
