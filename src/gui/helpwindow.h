#pragma once

#include "base/helpbook.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QUrl;

// The program's help window: the contents (or the pages a search found) on
// the left, the page on the right. Links between pages go through the book,
// so a page missing in the user's language opens in English.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void setBook(const HelpBook &book);
    const HelpBook &book() const { return m_book; }

    // Shows a page by file name; a page the book lacks changes nothing.
    bool showPage(const QString &page);
    QString currentPage() const { return m_page; }
    // Lists the pages holding every word; empty terms list the contents.
    void search(const QString &terms);

private:
    void fillList(const QList<HelpBook::Hit> &hits);
    void followLink(const QUrl &url);

    HelpBook m_book{QString(), QString()};
    QString m_page;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QTextBrowser *m_browser = nullptr;
};
