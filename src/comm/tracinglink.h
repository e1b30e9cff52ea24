#pragma once

#include "comm/seriallink.h"

class TrafficLog;

// A serial link that passes everything through to another one and writes
// what passes into a TrafficLog: requests as sent, replies as received,
// opens and closes. The bytes of one reply arrive in pieces; they are
// joined into one RX line until the line falls quiet or the next request
// goes out, so each frame reads as one line.
class TracingLink : public SerialLink
{
public:
    TracingLink(SerialLink &inner, TrafficLog &log);
    ~TracingLink() override;

    bool open(const QString &path, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_inner.isOpen(); }
    QString path() const override { return m_inner.path(); }
    OpenError openError() const override { return m_inner.openError(); }
    QString errorString() const override { return m_inner.errorString(); }

    void purge() override;
    bool write(const QByteArray &bytes) override;
    bool waitReadable(int timeoutMs) override;
    QByteArray readAvailable() override;
    void setRts(bool on) override { m_inner.setRts(on); }
    bool hasRts() const override { return m_inner.hasRts(); }
    bool lost() const override { return m_inner.lost(); }
    int session() const override { return m_inner.session(); }

    // "9600 8E1".
    static QString settingsText(const LineSettings &settings);

private:
    void flushReceived();

    SerialLink &m_inner;
    TrafficLog &m_log;
    QByteArray m_received;
    qint64 m_receivedAt = 0;
};
