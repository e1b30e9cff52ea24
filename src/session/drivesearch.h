#pragma once

#include "session/typeselection.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// The type window's search for the drive on the line, run beside the window
// so that its lists and OK stay usable meanwhile. The search works on line
// objects of its own (port, clock, transaction) on a thread of its own; the
// window's thread only ever sees the outcome. Stopping it makes every
// further open and wait fail at once, so the thread ends within a few
// milliseconds.
class DriveSearch : public QObject
{
    Q_OBJECT
public:
    DriveSearch(AppState &state, Language &language, Prompter &prompter, QObject *parent = nullptr);
    ~DriveSearch() override;

    // Searches the ports of setup (its settings and port list as they are
    // now; its own port is closed so that the search may open it).
    void start(CommSetup &setup, const QString &catalogueFile, int savedPort);
    // Ends the search and waits for its thread; no outcome is reported then.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

Q_SIGNALS:
    // Progress texts of TypeSelection::onProgress, on this object's thread.
    void progress(const QString &text);
    void finished();

public:
    // The outcome, once finished() was emitted.
    const TypeSelection::Identification &result() const { return m_result; }

private:
    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    int m_generation = 0;
    TypeSelection::Identification m_result;
};
