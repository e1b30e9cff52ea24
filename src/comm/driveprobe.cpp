/*
 * Searches the serial ports for an answering drive. candidates() is a fixed table of baud, parity
 * and protocol settings. tryCandidate() opens a port through the shared CommSetup with one row and
 * sends a fixed read of "0000". probe() walks the ports and rows in order and stops at the first
 * reply. m_unopened collects ports that failed to open for reasons other than their settings.
 * probe() skips those ports and returns the list when nothing answers.
 */
#include "comm/driveprobe.h"

#include "comm/commsetup.h"
#include "comm/seriallink.h"

const QList<DriveProbe::Candidate> &DriveProbe::candidates()
{
    static const QList<Candidate> list = [] {
        QList<Candidate> l;
        // Parity varies slowest and protocol fastest. Row 0 is baud 3, parity 1, protocol 0 and
        // row 1 switches to protocol 1. Row 6 starts parity 2, giving 18 rows.
        for (int parity : {1, 2, 0})
            for (int baud : {3, 4, 5})
                for (int protocol : {0, 1})
                    l.append({baud, parity, protocol});
        return l;
    }();
    return list;
}

bool DriveProbe::tryCandidate(const QString &port, const Candidate &c)
{
    LineSettings line;
    line.baud = CommSettings::baudOf(c.baudIndex);
    line.parity = CommSettings::parityOf(c.parityIndex);
    line.dataBits = 8;
    line.stopBits = LineSettings::StopBits::One;
    if (!m_setup.openQuietly(port, line)) {
        const SerialLink &link = m_setup.link();
        // A settings failure says nothing about the port itself. Only other open errors mark the
        // port as unusable.
        if (!port.isEmpty() && link.openError() != SerialLink::OpenError::Settings)
            m_unopened.append({port, link.openError(), link.errorString()});
        return false;
    }
    Transaction &t = m_setup.transaction();
    t.frameGapMs = CommSettings::frameGapOf(c.baudIndex);
    const Frames::Protocol protocol = CommSettings::protocolOf(c.protocol);
    if (t.readFixed(QStringLiteral("0000"), protocol).ok())
        return true;
    // Some drives need a frame without its first byte to get back in step.
    t.readFixed(QStringLiteral("0000"), protocol, true);
    return false;
}

DriveProbe::Result DriveProbe::probe(const Candidate *first)
{
    Result r;
    m_unopened.clear();
    const QStringList ports = m_setup.ports();
    if (ports.isEmpty())
        return r;
    // The saved index is clamped into range, so a stale index still picks a real port. That port
    // is searched first.
    const int selected = qBound(0, m_setup.settings.portIndex, int(ports.size()) - 1);
    QList<int> order{selected};
    for (int i = 0; i < ports.size(); ++i)
        if (i != selected)
            order << i;
    // A port that will not open cannot answer at any setting.
    auto opens = [&](const QString &port) {
        for (const Result::Unopened &u : std::as_const(m_unopened))
            if (u.port == port)
                return false;
        return true;
    };
    auto found = [&](int portIndex, const Candidate &c) {
        r.found = true;
        r.portIndex = portIndex;
        r.port = ports.at(portIndex);
        r.baudIndex = c.baudIndex;
        r.parityIndex = c.parityIndex;
        r.protocol = c.protocol;
        return r;
    };
    if (first) {
        if (onTry)
            onTry(ports.at(selected), -1);
        // The saved settings are tried only on the selected port. If they fail, the full table
        // still runs there.
        if (tryCandidate(ports.at(selected), *first))
            return found(selected, *first);
    }
    for (int portIndex : std::as_const(order)) {
        // A port's rows stop as soon as one try has failed to open it.
        for (int row = 0; row < candidates().size() && opens(ports.at(portIndex)); ++row) {
            if (onTry)
                onTry(ports.at(portIndex), row);
            if (tryCandidate(ports.at(portIndex), candidates().at(row)))
                return found(portIndex, candidates().at(row));
        }
    }
    r.unopened = m_unopened;
    return r;
}
