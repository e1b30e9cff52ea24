#pragma once

#include "comm/portentry.h"
#include "comm/seriallink.h"
#include "comm/telnetcodec.h"

// A drive behind a serial device server, reached over TCP: "tcp://HOST:PORT"
// passes the line's bytes as they are (the server's own line settings
// apply), "rfc2217://HOST:PORT" speaks Telnet with the COM-PORT option and
// sets baud rate, data bits, parity and stop bits on the server when it
// opens. Waiting polls the socket with a deadline, as the tty link does.
//
// There is no RTS here: the server drives its own line, whatever direction
// setting was chosen. The server closing the connection counts as the
// port going away.
class NetworkSerialLink : public SerialLink
{
public:
    // How long a connection and the server's answer to the line settings may take.
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int SettingsTimeoutMs = 2000;

    ~NetworkSerialLink() override;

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
    void setRts(bool) override {}
    bool hasRts() const override { return false; }
    bool lost() const override { return m_lost; }
    int session() const override { return m_session; }

private:
    bool fail(OpenError kind, const QString &what);
    bool connectTo(const PortEntry &entry);
    bool applyLineSettings(const LineSettings &settings);
    // Reads what the socket holds now into m_rx, answering Telnet requests.
    void receive();
    bool sendRaw(const QByteArray &bytes);
    // Waits for the socket until the deadline (steady milliseconds); false at the deadline.
    bool pollUntil(short events, qint64 deadline);

    int m_fd = -1;
    bool m_telnet = false;
    TelnetCodec m_codec;
    QByteArray m_rx;
    QString m_path;
    OpenError m_openError = OpenError::None;
    QString m_error;
    bool m_lost = false;
    int m_session = 0;
};
