#pragma once

#include <QString>
#include <QStringList>

// The program's user guide: HTML pages in one folder per language code below
// the help folder ("help/en/index.html"). The start page's links, in their
// order, are the contents. A page missing in the user's language is taken
// from the English folder, so a partial translation never hides a page.
class HelpBook
{
public:
    struct Hit
    {
        QString page;  // file name, "files.html"
        QString title; // its <title>
    };

    static constexpr const char *StartPage = "index.html";

    // languageName: as in the settings ("Japanese"); unknown names fall back
    // to English.
    HelpBook(const QString &helpDir, const QString &languageName);

    static QString languageCode(const QString &languageName);

    // A start page exists in the language or in English.
    bool exists() const;
    // The file of a page, in the language's folder or else the English one;
    // empty when neither has it.
    QString pagePath(const QString &page) const;
    // The start page followed by the pages it links to, each once.
    QList<Hit> contents() const;
    // The pages whose text (without markup) holds every word of terms, in
    // contents order; case does not matter.
    QList<Hit> search(const QString &terms) const;

    static QString titleOf(const QString &html);
    static QString plainText(const QString &html);

private:
    static QString read(const QString &path);

    QString m_dir;
    QString m_code;
};
