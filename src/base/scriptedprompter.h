#pragma once

#include "base/prompter.h"

#include <QList>
#include <QQueue>

// A Prompter for tests: answers come from queues filled by the test, and
// every message and dialog is recorded so the test can check what the user
// would have seen. A message box with only an OK button needs no scripted
// answer; any other question that finds its queue empty is answered with the
// safest choice (Cancel, No or Abort) and counted in unscripted().
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
    };

    void queueAnswer(Answer a) { m_answers.enqueue(a); }
    void queueFile(const QString &path, int filterIndex = 0) { m_files.enqueue({path, filterIndex}); }
    void queueColor(std::optional<unsigned> c) { m_colors.enqueue(c); }
    void queueFont(std::optional<FontChoice> f) { m_fonts.enqueue(f); }

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    FileAnswer openFile(const FileRequest &request) override;
    FileAnswer saveFile(const FileRequest &request) override;
    std::optional<unsigned> chooseColor(const QString &title, unsigned initial) override;
    std::optional<FontChoice> chooseFont(const QString &title, const FontChoice &initial) override;
    void setBusy(bool busy) override;

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    const QList<FileRequest> &fileRequests() const { return m_fileRequests; }
    int unscripted() const { return m_unscripted; }
    // How often a busy time began, and how deep it is now (0 when balanced).
    int busyStarts() const { return m_busyStarts; }
    int busyDepth() const { return m_busyDepth; }
    void clear();

private:
    QQueue<Answer> m_answers;
    QQueue<FileAnswer> m_files;
    QQueue<std::optional<unsigned>> m_colors;
    QQueue<std::optional<FontChoice>> m_fonts;
    QList<Shown> m_shown;
    QList<FileRequest> m_fileRequests;
    int m_unscripted = 0;
    int m_busyStarts = 0;
    int m_busyDepth = 0;
};
