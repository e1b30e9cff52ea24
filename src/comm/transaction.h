#pragma once

#include "comm/frames.h"

#include <QObject>
#include <QTimer>

class Clock;
class ParameterStore;
class SerialLink;

// One request and its reply on the line, as every part of the program
// exchanges values with a drive: build the frame, send it, wait for the
// reply against a deadline, check it, take the value. Failure never
// raises: CommErr is set and lastError says why.
class Transaction : public QObject
{
    Q_OBJECT
public:
    // The line indicator of the main window.
    enum class LineState { Error = 0, Idle = 1, Busy = 2 };

    Transaction(SerialLink &link, Clock &clock, const ParameterStore &store, QObject *parent = nullptr);

    // Settings read at each call.
    Frames::Protocol protocol = Frames::Protocol::Morvane;
    bool AppendNo = false; // frames carry the inverter number
    bool Douhou = false;   // frames carry the broadcast address
    int IdNmb = 0;
    int CommTimeout = 200; // ms; a reply complete exactly then is accepted
    int frameGap = 3;      // ms of quiet after a MODBUS reply

    // State of the last exchange.
    bool CommErr = false;
    Frames::LineError lastError = Frames::LineError::None;
    int DataSize = 2;
    bool BlockRead = false;
    bool OmitLeader = false; // one-shot, for the next ExchangeByNumber

    // A parameter of the store by its index: "R" reads, other letters write
    // the data text (decimal, or "0x" hexadecimal). Returns the raw word of
    // the reply, 0 after an error.
    quint32 Exchange(int index, const QString &data, char command);
    // A communication number outside the store, with the settings Exchange
    // uses; dataSize 4 for a 32-bit value.
    quint32 exchangeNumber(const QString &comNo, int dataSize, const QString &data, char command);
    // A communication number with 2-byte data, no inverter number.
    quint32 ExchangeByNumber(const QString &comNo, const QString &data, bool modbus, char command);

    LineState lineState() const { return m_line; }
    // The port could not be opened: the indicator shows the error.
    void markLineError()
    {
        m_idle.stop();
        setLine(LineState::Error);
    }
    // Milliseconds after the start of the last good exchange before the
    // indicator goes back to idle.
    static constexpr int IdleAfterMs = 300;

    // A data text as a value: decimal, or "0x" hexadecimal; ok=false otherwise.
    static qint64 parseData(const QString &text, bool *ok);

Q_SIGNALS:
    void lineStateChanged(Transaction::LineState state);

private:
    quint32 run(Frames::Request request, const QString &data, bool indicator);
    void setLine(LineState s);

    SerialLink &m_link;
    Clock &m_clock;
    const ParameterStore &m_store;
    QTimer m_idle;
    LineState m_line = LineState::Idle;
    qint64 m_quietUntil = 0;
};
