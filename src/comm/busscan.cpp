#include "comm/busscan.h"

#include "comm/transaction.h"

#include <cmath>

namespace {

bool hopeless(Frames::LineError e)
{
    return e == Frames::LineError::PortLost || e == Frames::LineError::NotOpen;
}

// The transaction's addressing as the caller had it.
struct Addressing
{
    explicit Addressing(Transaction &t)
        : m_t(t), protocol(t.protocol), addressed(t.addressed), broadcast(t.broadcast), number(t.driveNumber),
          timeout(t.timeoutMs)
    {
    }
    ~Addressing()
    {
        m_t.protocol = protocol;
        m_t.addressed = addressed;
        m_t.broadcast = broadcast;
        m_t.driveNumber = number;
        m_t.timeoutMs = timeout;
    }
    Addressing(const Addressing &) = delete;
    Addressing &operator=(const Addressing &) = delete;

    Transaction &m_t;
    Frames::Protocol protocol;
    bool addressed, broadcast;
    int number, timeout;
};

} // namespace

BusScan::BusScan(Transaction &transaction, const QString &catalogueFile)
    : m_tr(transaction), m_catalogueFile(catalogueFile)
{
}

int BusScan::addressTimeout(int baud, int configuredMs)
{
    // A read request and its reply, 11 bits a character, and a drive's reaction.
    constexpr int Bytes = 8 + 8;
    constexpr int ReactionMs = 40;
    const int wireMs = int(std::ceil(Bytes * 11 * 1000.0 / qMax(1, baud)));
    return qMin(configuredMs, qMax(80, wireMs + ReactionMs));
}

QString BusScan::hitLine(const Hit &h)
{
    return QStringLiteral("id=%1 type=%2 form=%3 cpu=%4 protocol=%5")
        .arg(h.number)
        .arg(h.typeName, h.formName, h.cpuCode.isEmpty() ? QStringLiteral("-") : h.cpuCode,
             h.protocol == Frames::Protocol::Modbus ? QStringLiteral("modbus") : QStringLiteral("morvane"));
}

bool BusScan::answers(Frames::Protocol protocol, int number)
{
    m_tr.protocol = protocol;
    m_tr.driveNumber = number;
    m_tr.timeoutMs = timeoutMs;
    // A garbled reply is somebody there: it gets a second chance.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Transaction::Result r = m_tr.readNumber(QStringLiteral("0000"));
        // An exception is a drive that lacks the number, but a drive.
        if (r.ok() || r.error == Frames::LineError::Exception)
            return true;
        if (hopeless(r.error)) {
            m_lineError = r.error;
            return false;
        }
        // A drive slower than the scan's time-out answers late: it gets
        // the time-out of the identity reads.
        if (r.error == Frames::LineError::Timeout && !(attempt == 0 && m_tr.settle()))
            return false;
        m_tr.timeoutMs = qMax(timeoutMs, identifyTimeoutMs);
    }
    return false;
}

BusScan::Hit BusScan::identify(Frames::Protocol protocol, int number)
{
    Hit hit;
    hit.protocol = protocol;
    hit.number = number;
    m_tr.timeoutMs = identifyTimeoutMs;
    // The identity reads want the access code; a scan leaves every drive's
    // access as it found it.
    const QString access = QStringLiteral("FB91");
    constexpr qint64 AccessCode = 743;
    const Transaction::Result before = m_tr.readNumber(access);
    m_tr.writeNumber(access, AccessCode, Transaction::Storage::Ram);
    const DriveIdentity catalogue(m_catalogueFile);
    hit.reported = catalogue.ask([this](const QString &comNo) -> std::optional<qint64> {
        const Transaction::Result r = m_tr.readNumber(comNo);
        return r.ok() ? std::optional<qint64>(r.value) : std::nullopt;
    });
    if (before.ok() && before.value != AccessCode)
        m_tr.writeNumber(access, before.value, Transaction::Storage::Ram);
    const DriveIdentity::Reported &rep = hit.reported;
    hit.typeName = rep.typeName.isEmpty() ? QLatin1String(DriveIdentity::Unknown) : rep.typeName;
    hit.formName = rep.formCode ? catalogue.formNameOf(hit.typeName, int(*rep.formCode))
                                : QLatin1String(DriveIdentity::Unknown);
    if (rep.cpuNumber)
        hit.cpuCode = DriveIdentity::cpuCode(*rep.cpuNumber);
    return hit;
}

QList<BusScan::Hit> BusScan::run()
{
    const Addressing saved(m_tr);
    m_tr.addressed = true;
    m_tr.broadcast = false;
    m_lineError = Frames::LineError::None;
    m_stopped = false;
    QList<QPair<Frames::Protocol, int>> addresses;
    for (Frames::Protocol p : std::as_const(protocols))
        for (int n = qMax(first, p == Frames::Protocol::Modbus ? 1 : 0); n <= qMin(last, 63); ++n)
            addresses.append({p, n});
    auto stopping = [this] {
        // A stop also ends the exchange under way, which then looks like a lost port.
        m_stopped = stopRequested && stopRequested();
        if (m_stopped)
            m_lineError = Frames::LineError::None;
        return m_stopped;
    };
    QList<Hit> hits;
    for (int i = 0; i < addresses.size() && !stopping(); ++i) {
        const auto [protocol, number] = addresses.at(i);
        if (onProgress)
            onProgress(protocol, number, i, int(addresses.size()));
        const bool present = answers(protocol, number);
        if (stopping() || m_lineError != Frames::LineError::None)
            break;
        if (!present)
            continue;
        hits.append(identify(protocol, number));
        if (onFound)
            onFound(hits.last());
    }
    return hits;
}
