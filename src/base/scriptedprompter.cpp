/*
 * Answers each Prompter call from the test's queues and records each message and file request. An
 * empty queue is counted in m_unscripted and answered with Cancel, No, Abort, nullopt or an empty
 * path.
 */
#include "base/scriptedprompter.h"

Prompter::Answer ScriptedPrompter::message(const QString &caption, const QString &text, Icon icon, Buttons buttons)
{
    m_shown.append({caption, text, icon, buttons});
    // Queued answers are taken in order whatever buttons the box has, so a test must queue them in
    // the order the questions come.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // With the queue empty, a plain OK box returns Ok without being counted.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        ++m_unscripted;
        return Answer::Cancel;
    case Buttons::YesNo:
        ++m_unscripted;
        return Answer::No;
    case Buttons::AbortRetryIgnore:
        ++m_unscripted;
        return Answer::Abort;
    }
    return Answer::Cancel;
}

void ScriptedPrompter::setBusy(bool busy)
{
    // Depth rises on every true and falls on every false; only the outermost true counts as a
    // start. For example, true, true, false, false gives one start and depth 0.
    if (busy && m_busyDepth++ == 0)
        ++m_busyStarts;
    else if (!busy)
        --m_busyDepth;
}

Prompter::FileAnswer ScriptedPrompter::openFile(const FileRequest &request)
{
    m_fileRequests.append(request);
    if (m_files.isEmpty()) {
        ++m_unscripted;
        // An empty FileAnswer is what callers treat as a cancelled dialog.
        return {};
    }
    return m_files.dequeue();
}

Prompter::FileAnswer ScriptedPrompter::saveFile(const FileRequest &request)
{
    // Save requests share the file queue and the request log with openFile.
    return openFile(request);
}

std::optional<unsigned> ScriptedPrompter::chooseColor(const QString &, unsigned)
{
    if (m_colors.isEmpty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    return m_colors.dequeue();
}

std::optional<Prompter::FontChoice> ScriptedPrompter::chooseFont(const QString &, const FontChoice &)
{
    if (m_fonts.isEmpty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    return m_fonts.dequeue();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

void ScriptedPrompter::clear()
{
    // m_busyDepth is not reset, so a BusyScope still alive across clear() keeps its depth.
    m_answers.clear();
    m_files.clear();
    m_colors.clear();
    m_fonts.clear();
    m_shown.clear();
    m_fileRequests.clear();
    m_unscripted = 0;
    m_busyStarts = 0;
}
