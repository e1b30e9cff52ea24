#pragma once

#include "base/inifile.h"

#include <QStringList>

class Prompter;
class AppState;

// The texts of the chosen language: captions looked up by section and key
// with an English default, and the numbered messages of section "General"
// (the Language Buffer), where message N is the N-th key of that section.
class Language
{
public:
    // Texts shown before a language file is available.
    static QString notFoundText() { return QStringLiteral("Not found Language data file."); }
    static QString notValidText() { return QStringLiteral("Selected Language data file is not valid."); }
    static QString closedText() { return QStringLiteral("DXK740R is closed."); }
    static QString fixedCaption() { return QStringLiteral("Confirmation"); }
    static QString fileFilter() { return QStringLiteral("Language Data (*.ini)|*.ini|All Files (*.*)|*.*"); }

    // Opens the language file for captions (not the Language Buffer).
    void setFile(const QString &path);
    QString file() const { return m_ini.path(); }

    QString text(const QString &section, const QString &key, const QString &def) const;

    // The messages the type selection reads by key, before the Language
    // Buffer exists; each falls back on its built-in English text.
    QString builtinMessage(int n) const;

    // Loads the Language Buffer from state.langFile, asking for another file
    // when it is missing. Sets state.abort and returns false when the user
    // cancels or the file holds no messages.
    bool loadBuffer(AppState &state, Prompter &prompter);
    // Loads the buffer from a file without asking; false when no messages.
    bool loadBufferFrom(const QString &path);
    bool hasBuffer() const { return !m_messages.isEmpty(); }

    QString message(int n) const;
    // Several messages, one per line.
    QString messages(std::initializer_list<int> numbers) const;
    // Caption of every message box (Message1).
    QString caption() const { return m_caption; }
    // Text for a number that cannot be read (Message68).
    QString conversionError() const { return m_conversionError; }

    const QStringList &messageKeys() const { return m_messageKeys; }
    const QStringList &messageList() const { return m_messages; }

private:
    IniFile m_ini;
    QStringList m_messageKeys;
    QStringList m_messages;
    QString m_caption = fixedCaption();
    QString m_conversionError;
};
