#pragma once

#include "comm/frames.h"

#include <QObject>
#include <QTimer>

class Clock;
class Language;
class ParameterStore;
class SerialLink;

// One request and its reply on the line, as every part of the program
// exchanges values with a drive: build the frame, send it, wait for the
// reply against a deadline, check it, take the value. Failure never
// raises: the result says why there is no value.
class Transaction : public QObject
{
    Q_OBJECT
public:
    // The line indicator of the main window.
    enum class LineState { Error = 0, Idle = 1, Busy = 2 };
    // Where a write goes: the drive's working memory or its EEPROM as well.
    enum class Storage { Ram, Eeprom };
    // The drive's raw 16- or 32-bit word, or the reason there is none.
    using Result = Frames::Reply;

    Transaction(SerialLink &link, Clock &clock, const ParameterStore &store, QObject *parent = nullptr);

    // Line settings, read at each exchange.
    Frames::Protocol protocol = Frames::Protocol::Morvane;
    bool addressed = false; // frames carry the drive number
    bool broadcast = false; // frames carry the broadcast address
    int driveNumber = 0;
    int timeoutMs = 200;    // a reply complete exactly then is accepted
    int frameGapMs = 3;     // silence that ends a frame; kept after every reply
    // After a MODBUS broadcast no drive answers: the request is given this
    // long to be acted on before the next one.
    int broadcastTurnaroundMs = 100;

    // A parameter of the store by its index, with its own width. Over
    // MODBUS a 32-bit parameter travels as 16 bits: a value outside them is
    // not sent (TooWide), and what comes back is widened as the drive
    // widens it (sign from the lower limit).
    Result read(int index);
    Result write(int index, qint64 value, Storage storage);
    // A communication number outside the store, with the same settings;
    // dataSize 4 for a 32-bit value.
    Result readNumber(const QString &comNo, int dataSize = 2);
    Result writeNumber(const QString &comNo, qint64 value, Storage storage, int dataSize = 2);
    // The key pad's read of the display block FC10: the ten bytes in
    // Result::block, the reply checked whole. A MORVANE drive is given twice
    // the time-out to build it.
    Result readDisplay();
    // The probe's exchanges: 2-byte data, no drive number, MODBUS address
    // 251, and no effect on the line indicator. omitLeader leaves out the
    // first byte of a MORVANE frame (a retry after a failed first read).
    Result readFixed(const QString &comNo, Frames::Protocol protocol, bool omitLeader = false);
    // Rows first .. first+count-1 of the store, whose communication numbers
    // follow each other, in one MODBUS read of count registers (at most
    // MaxBlockRegisters). values gets each row's value, widened as read()
    // widens it; on failure it stays empty and the result says why.
    Result readBlock(int first, int count, QList<Result> *values);
    static constexpr int MaxBlockRegisters = 16;

    // What the line did since the port was last opened: the transaction
    // finds every one of these faults anyway, and counting them tells a
    // noisy line from a silent drive.
    struct Counters
    {
        quint64 exchanges = 0;
        quint64 timeouts = 0;
        quint64 checksumErrors = 0;
        quint64 echoMismatches = 0;
        quint64 lateReplies = 0; // listened out before the next request and dropped
        quint64 strayBytes = 0;  // skipped before a reply
        bool operator==(const Counters &) const = default;
    };
    // Zero again once the port is opened anew.
    Counters counters() const;
    // After a failed exchange: listens out a reply that may still be on its
    // way now rather than before the next request; true when one came (a
    // drive that answered, only too late).
    bool settle() { return awaitRecovery(); }
    Result writeFixed(const QString &comNo, qint64 value, Frames::Protocol protocol, Storage storage);

    LineState lineState() const { return m_line; }
    // The port could not be opened: the indicator shows the error.
    void markLineError(Frames::LineError reason = Frames::LineError::NotOpen);
    // The port is back: the indicator leaves its error.
    void clearLineError();
    // Milliseconds after the start of the last good exchange before the
    // indicator goes back to idle.
    static constexpr int IdleAfterMs = 300;

    // The command letter of a write.
    static char writeCommand(Storage storage) { return storage == Storage::Eeprom ? 'W' : 'P'; }
    // Why an exchange failed, in the user's language.
    static QString reasonText(const Language &language, Frames::LineError error);
    // A write the drive answered with another value: it refused the value.
    static QString refusedText(const Language &language, const QString &echoed, const QString &sent);

Q_SIGNALS:
    // reason: why the line failed, with LineState::Error; None otherwise.
    void lineStateChanged(Transaction::LineState state, Frames::LineError reason);

private:
    Frames::Request request(const QString &comNo, int dataSize, char command) const;
    Frames::Request fixedRequest(const QString &comNo, Frames::Protocol protocol, char command) const;
    Result run(const Frames::Request &request, bool indicator, int waitMs = -1);
    Result missingParameter();
    Result widened(int index, Result result) const;
    // After a failure the drive's reply may still be on its way: the next
    // request first listens it out, so it is never taken for its own.
    void expectLateReply();
    bool awaitRecovery();
    void setLine(LineState s, Frames::LineError reason = Frames::LineError::None);
    void countFailure(Frames::LineError error);
    Counters &liveCounters();

    SerialLink &m_link;
    Clock &m_clock;
    const ParameterStore &m_store;
    QTimer m_idle;
    LineState m_line = LineState::Idle;
    qint64 m_recoverUntil = 0; // a failed exchange's reply may still come until then
    int m_recoverSession = -1; // ... on the port opened that time
    bool m_lineEchoes = false; // the line hears our own requests (RS-485 adapters)
    Counters m_counters;
    int m_countedSession = 0; // the port's open the counters belong to
};
