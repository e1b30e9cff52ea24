/*
 * Builds the help window from a search field and page list on the left of a splitter and a text
 * browser on the right, all driven by the HelpBook given to setBook. Typing in the field refills
 * the list through search and fillList. Picking a row calls showPage, which resolves a file name
 * through the book and records it in m_page. The browser's own link handling is off, so clicked
 * links reach followLink; it sends them to the book, or sends outside URLs to the desktop.
 */
#include "gui/helpwindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("DXK740R Help"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("HelpSearch"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("HelpContents"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    // With automatic link following off, every click reaches followLink, so page links are
    // resolved through the book and not by the browser.
    m_browser->setOpenLinks(false);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_search);
    leftLayout->addWidget(m_list);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(m_browser);
    // Only the page pane grows when the window is widened.
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(820, 560);

    connect(m_search, &QLineEdit::textChanged, this, &HelpWindow::search);
    // Each list item carries its page's file name in Qt::UserRole; a row of -1 yields no item and
    // is ignored.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (QListWidgetItem *item = m_list->item(row))
            showPage(item->data(Qt::UserRole).toString());
    });
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
}

void HelpWindow::setBook(const HelpBook &book)
{
    m_book = book;
    m_page.clear();
    m_search->clear();
    fillList(m_book.contents());
}

bool HelpWindow::showPage(const QString &page)
{
    const QString path = m_book.pagePath(page);
    // An empty path means the book has no such page; m_page and the browser keep the current page.
    if (path.isEmpty())
        return false;
    m_page = page;
    m_browser->setSource(QUrl::fromLocalFile(path));
    return true;
}

void HelpWindow::search(const QString &terms)
{
    fillList(terms.trimmed().isEmpty() ? m_book.contents() : m_book.search(terms));
}

void HelpWindow::fillList(const QList<HelpBook::Hit> &hits)
{
    // Signals are blocked so that clearing and re-selecting rows does not fire currentRowChanged
    // and reload the page.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const HelpBook::Hit &h : hits) {
        // A hit without a title is listed by its file name.
        auto *item = new QListWidgetItem(h.title.isEmpty() ? h.page : h.title, m_list);
        item->setData(Qt::UserRole, h.page);
        // The page on show is selected again if it is among the hits.
        if (h.page == m_page)
            m_list->setCurrentItem(item);
    }
}

void HelpWindow::followLink(const QUrl &url)
{
    // For a link such as "setup.htm#baud", only the file name is looked up in the book, and the
    // fragment then scrolls the browser.
    if (url.isRelative() || url.isLocalFile()) {
        const QString page = QFileInfo(url.path()).fileName();
        if (showPage(page)) {
            if (!url.fragment().isEmpty())
                m_browser->scrollToAnchor(url.fragment());
            return;
        }
    }
    // A relative or local link that the book lacks is dropped; only other URLs are handed to the
    // desktop.
    if (!url.isRelative() && !url.isLocalFile())
        QDesktopServices::openUrl(url);
}
