#pragma once

#include "comm/seriallink.h"

#include <atomic>
#include <memory>

// A link for work on a thread of its own (the drive search, the bus scan)
// that gives up as soon as its stop flag is set: opens and writes fail,
// waits are cut into short slices that look at the flag, and the line
// counts as gone, so nothing waits out a time-out any more.
class StoppableLink : public SerialLink
{
public:
    StoppableLink(std::unique_ptr<SerialLink> inner, std::shared_ptr<std::atomic<bool>> stop);

    bool open(const QString &path, const LineSettings &settings) override;
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    QString path() const override { return m_inner->path(); }
    OpenError openError() const override { return stopped() ? OpenError::Other : m_inner->openError(); }
    QString errorString() const override { return m_inner->errorString(); }
    void purge() override { m_inner->purge(); }
    bool write(const QByteArray &bytes) override { return !stopped() && m_inner->write(bytes); }
    bool waitReadable(int timeoutMs) override;
    QByteArray readAvailable() override { return m_inner->readAvailable(); }
    void setRts(bool on) override { m_inner->setRts(on); }
    bool hasRts() const override { return m_inner->hasRts(); }
    bool lost() const override { return stopped() || m_inner->lost(); }
    int session() const override { return m_inner->session(); }

private:
    bool stopped() const { return m_stop->load(); }

    std::unique_ptr<SerialLink> m_inner;
    std::shared_ptr<std::atomic<bool>> m_stop;
};
