#pragma once

#include <QByteArray>
#include <QString>

// Line settings of a serial port.
struct LineSettings
{
    enum class Parity { None, Even, Odd };
    enum class StopBits { One, OneAndHalf, Two };
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::Even;
    StopBits stopBits = StopBits::One;
    // How an RS-485 adapter learns when to drive the line: as before (RTS
    // raised around each exchange), RTS raised only while bytes go out, or
    // the kernel's RS-485 mode where the driver offers it.
    enum class Direction { AroundExchange, RtsWhileSending, KernelRs485 };
    Direction direction = Direction::AroundExchange;
};

// The serial line as the transaction needs it. The real one is a tty
// (UART, USB adapter, pseudo-terminal); tests may put their own behind it.
class SerialLink
{
public:
    enum class OpenError { None, NotFound, Permission, Busy, Settings, Other };

    virtual ~SerialLink() = default;

    virtual bool open(const QString &path, const LineSettings &settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString path() const = 0;
    virtual OpenError openError() const = 0;
    virtual QString errorString() const = 0;

    // Discards what waits to be sent and what was received.
    virtual void purge() = 0;
    // Writes the bytes and returns once they have left (or failed).
    virtual bool write(const QByteArray &bytes) = 0;
    // Waits at most timeoutMs for bytes to arrive; true when some wait.
    virtual bool waitReadable(int timeoutMs) = 0;
    // The bytes waiting now, without blocking.
    virtual QByteArray readAvailable() = 0;
    // RTS around a request; a device without modem lines has none.
    virtual void setRts(bool on) = 0;
    virtual bool hasRts() const = 0;
    // The device went away (USB adapter unplugged): nothing more will pass
    // until it is opened again.
    virtual bool lost() const { return false; }
    // Counts the opens, so a caller knows the line was emptied since.
    virtual int session() const { return 0; }
};

// A tty: opened exclusively, raw, with the line settings applied in one
// step (a pseudo-terminal refuses a repeated even-parity setting).
class TtySerialLink : public SerialLink
{
public:
    ~TtySerialLink() override;

    bool open(const QString &path, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    QString path() const override { return m_path; }
    OpenError openError() const override { return m_openError; }
    QString errorString() const override { return m_error; }

    void purge() override;
    bool write(const QByteArray &bytes) override;
    bool waitReadable(int timeoutMs) override;
    QByteArray readAvailable() override;
    void setRts(bool on) override;
    bool hasRts() const override { return m_hasRts; }
    bool lost() const override { return m_lost; }
    int session() const override { return m_session; }

private:
    bool fail(OpenError kind, const QString &what, int err);
    void noteError(int err);
    bool writeAll(const QByteArray &bytes);
    void driveRts(bool on);

    int m_fd = -1;
    QString m_path;
    OpenError m_openError = OpenError::None;
    QString m_error;
    bool m_hasRts = true;
    bool m_lost = false;
    int m_session = 0;
    LineSettings::Direction m_direction = LineSettings::Direction::AroundExchange;
};
