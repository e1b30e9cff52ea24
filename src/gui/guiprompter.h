#pragma once

#include "base/prompter.h"

class QWidget;

// The desktop program's answers: Qt message boxes and dialogs.
class GuiPrompter : public Prompter
{
public:
    explicit GuiPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    FileAnswer openFile(const FileRequest &request) override;
    FileAnswer saveFile(const FileRequest &request) override;
    std::optional<unsigned> chooseColor(const QString &title, unsigned initial) override;
    std::optional<FontChoice> chooseFont(const QString &title, const FontChoice &initial) override;
    // The wait cursor, over every window of the program.
    void setBusy(bool busy) override;

private:
    FileAnswer fileDialog(const FileRequest &request, bool save);
    QWidget *m_parent;
};
