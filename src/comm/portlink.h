#pragma once

#include "comm/seriallink.h"

#include <memory>

// The link a port entry needs: a tty for a device path, a network link for
// "tcp://" and "rfc2217://" entries.
std::unique_ptr<SerialLink> createSerialLink(const QString &entry);

// The program's serial link for whatever port is chosen: each open() takes
// the kind of link the entry names (see createSerialLink()) and every call
// goes to it, so the transaction, the probe and the CLI need not know
// whether the drive hangs on a cable or behind a device server.
class PortLink : public SerialLink
{
public:
    bool open(const QString &path, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_link && m_link->isOpen(); }
    QString path() const override { return m_link ? m_link->path() : QString(); }
    OpenError openError() const override { return m_link ? m_link->openError() : OpenError::None; }
    QString errorString() const override { return m_link ? m_link->errorString() : QString(); }

    void purge() override;
    bool write(const QByteArray &bytes) override { return m_link && m_link->write(bytes); }
    bool waitReadable(int timeoutMs) override { return m_link && m_link->waitReadable(timeoutMs); }
    QByteArray readAvailable() override { return m_link ? m_link->readAvailable() : QByteArray(); }
    void setRts(bool on) override;
    bool hasRts() const override { return m_link && m_link->hasRts(); }
    bool lost() const override { return m_link && m_link->lost(); }
    // Counts every open, whichever link took it.
    int session() const override { return m_session; }

private:
    std::unique_ptr<SerialLink> m_link;
    bool m_network = false;
    int m_session = 0;
};
