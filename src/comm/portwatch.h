#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class CommSetup;
class Language;
class LineGuard;
class Prompter;

// Watches the chosen serial device while nothing is on the line. When it
// goes away (a USB adapter unplugged) the line indicator shows "port lost"
// and a message says so at once; when it is back under the same name (its
// /dev/serial/by-id link) it is opened again, so work goes on without a
// restart. A look is a stat() of the path and never waits on the line; a
// device that is back but not ready yet (udev, a modem manager probing it)
// is tried again at the next look. A loop that holds the line finds a loss
// by its own exchanges, so looks rest meanwhile. Serial device servers are
// not watched: a closed connection shows at the next exchange, and the
// next command connects again.
class PortWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 300;

    PortWatch(CommSetup &setup, const LineGuard &guard, const Language &language, Prompter &prompter,
              QObject *parent = nullptr);

    void start(int intervalMs = IntervalMs);
    void stop() { m_timer.stop(); }
    // One look; the timer calls it.
    void check();
    bool isGone() const { return m_gone; }

Q_SIGNALS:
    void portLost(const QString &port);
    void portBack(const QString &port);

private:
    // Returns the port whose loss is to be told, or nothing.
    QString look();
    void comeBack(const QString &port);

    CommSetup &m_setup;
    const LineGuard &m_guard;
    const Language &m_lang;
    Prompter &m_prompter;
    QTimer m_timer;
    QString m_port;
    bool m_present = false;
    bool m_gone = false;
    bool m_reopen = false;
    bool m_looking = false;
    // An exchange already reported the loss (a run ending with "port lost").
    bool m_lossReported = false;
};
