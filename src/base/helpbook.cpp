/*
 * Finds the guide's pages for one language with an English fallback, lists them from the start
 * page's links and searches their text. pagePath is the only place a page name becomes a file, and
 * exists, contents and search all go through it. contents reads the start page and then each
 * linked page once. search reads every listed page again and strips its markup with plainText.
 * Nothing is cached, so each call reads the files afresh.
 */
#include "base/helpbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

HelpBook::HelpBook(const QString &helpDir, const QString &languageName)
    : m_dir(helpDir), m_code(languageCode(languageName))
{
}

QString HelpBook::languageCode(const QString &languageName)
{
    // Only the first three letters, lowercased, count: "Japanese" gives "jap" and so "ja",
    // "German" or "Deutsch" gives "de", and any other name, empty included, gives "en".
    const QString l = languageName.left(3).toLower();
    if (l == QLatin1String("jap"))
        return QStringLiteral("ja");
    if (l == QLatin1String("ger") || l == QLatin1String("deu"))
        return QStringLiteral("de");
    return QStringLiteral("en");
}

bool HelpBook::exists() const
{
    return !pagePath(QLatin1String(StartPage)).isEmpty();
}

QString HelpBook::pagePath(const QString &page) const
{
    // Only plain file names: a link cannot reach outside the help folder.
    if (page.isEmpty() || page.contains(u'/') || page.contains(u'\\') || page.startsWith(u'.'))
        return QString();
    // The language folder is tried before English; when m_code is already "en" the same folder is
    // simply checked twice.
    for (const QString &code : {m_code, QStringLiteral("en")}) {
        const QString path = QDir(m_dir).filePath(code + u'/' + page);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString HelpBook::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // An unreadable page reads as empty, so its title and text come out empty rather than as an
    // error.
    return QString::fromUtf8(f.readAll());
}

QString HelpBook::titleOf(const QString &html)
{
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    // The lazy match takes the first title element; a page without one gets an empty title.
    return plainText(title.match(html).captured(1));
}

QString HelpBook::plainText(const QString &html)
{
    static const QRegularExpression head(QStringLiteral("<head>.*?</head>"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // The head goes first so its title and style text never count as page text, and each tag
    // becomes a space so words on either side of a tag stay apart.
    text.remove(head).replace(tag, QStringLiteral(" "));
    // "&amp;" is replaced last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.simplified();
}

QList<HelpBook::Hit> HelpBook::contents() const
{
    QList<Hit> list;
    const QString start = pagePath(QLatin1String(StartPage));
    if (start.isEmpty())
        return list;
    const QString html = read(start);
    list.append({QLatin1String(StartPage), titleOf(html)});
    // Only hrefs ending in ".html" with no '#' or ':' match, so "files.html#top", "http:" and
    // "mailto:" links are not listed.
    static const QRegularExpression link(QStringLiteral("<a\\s[^>]*href=\"([^\"#:]+\\.html)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList seen{QLatin1String(StartPage)};
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString page = it.next().captured(1);
        const QString path = pagePath(page);
        // Repeated links and pages found in neither folder are skipped; pagePath also rejects
        // "sub/a.html", so only top-level pages appear.
        if (seen.contains(page) || path.isEmpty())
            continue;
        seen.append(page);
        list.append({page, titleOf(read(path))});
    }
    return list;
}

QList<HelpBook::Hit> HelpBook::search(const QString &terms) const
{
    // Only spaces separate words; a tab stays inside a word.
    const QStringList words = terms.split(u' ', Qt::SkipEmptyParts);
    QList<Hit> hits;
    if (words.isEmpty())
        return hits;
    for (const Hit &h : contents()) {
        const QString text = plainText(read(pagePath(h.page)));
        // A page matches when every word appears somewhere in it, in any order and not necessarily
        // together: "save file" matches a page with "file … save".
        const bool all = std::all_of(words.cbegin(), words.cend(), [&text](const QString &w) {
            return text.contains(w, Qt::CaseInsensitive);
        });
        if (all)
            hits.append(h);
    }
    return hits;
}
