/*
 * Checks how help pages on disk are found and shown. A HelpBook is built from a help folder and a
 * language name. It turns page names into file paths, taking a page from the English folder when
 * the chosen language lacks it, and lists its contents from the start page. A HelpWindow shows the
 * book, with a search field and a page list. Most cases read the help built beside the program
 * through builtDataDir(). languageFallBack writes its own small tree, and the last case checks
 * that ParameterHelp::locate finds a topic file by title or by communication number.
 */
#include "base/helpbook.h"
#include "gui/helpwindow.h"
#include "table/parameterhelp.h"
#include "testdata.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

// The user guide and the parameter help pages as they are built beside the
// program, and the help window that shows them.
class TestHelpWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageFallBack_data();
    void languageFallBack();
    void shippedGuideIsWhole();
    void searchFindsTerms_data();
    void searchFindsTerms();
    void missingPageDoesNothing();
    void parameterHelpPages_data();
    void parameterHelpPages();
};

namespace {
// Builds a minimal HTML page from a title and a body. Inside languageFallBack it is called as
// ::page, because the fetched column named page hides it there.
QByteArray page(const char *title, const char *body = "")
{
    return QByteArray("<html><head><title>") + title + "</title></head><body>" + body + "</body></html>";
}
// The built help folder. Every case except languageFallBack depends on these built pages.
QString helpDir()
{
    return builtDataDir() + QStringLiteral("/help");
}
} // namespace

void TestHelpWindow::languageFallBack_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("folder");
    // Each row names the folder the page is expected in. German has its own a.html but no b.html,
    // so b.html comes from en. Japanese and unknown languages have no folder in the tree and fall
    // back to en.
    QTest::newRow("translated page") << "German" << "a.html" << "de";
    QTest::newRow("page missing in German") << "German" << "b.html" << "en";
    QTest::newRow("no Japanese folder") << "Japanese" << "a.html" << "en";
    QTest::newRow("unknown language") << "Klingon" << "a.html" << "en";
    // An empty folder column means pagePath must return a null QString: c.html exists in no
    // folder.
    QTest::newRow("no such page") << "German" << "c.html" << "";
    // A relative path that climbs out of the English folder must not resolve, even though
    // help/de/a.html exists.
    QTest::newRow("outside the folder") << "English" << "../de/a.html" << "";
}

void TestHelpWindow::languageFallBack()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(QString, folder);
    TestTree t;
    t.write(QStringLiteral("help/en/index.html"), ::page("Start", "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a>"));
    t.write(QStringLiteral("help/en/a.html"), ::page("A"));
    t.write(QStringLiteral("help/en/b.html"), ::page("B"));
    t.write(QStringLiteral("help/de/a.html"), ::page("A de"));
    // exists() must hold in every row, even for unknown languages, because the en folder is
    // present.
    const HelpBook book(t.filePath(QStringLiteral("help")), language);
    QVERIFY(book.exists());
    // For example, German with b.html expects <tree>/help/en/b.html.
    const QString expected = folder.isEmpty() ? QString() : t.filePath(QStringLiteral("help/") + folder + u'/' + page);
    QCOMPARE(book.pagePath(page), expected);
}

void TestHelpWindow::shippedGuideIsWhole()
{
    const HelpBook book(helpDir(), QStringLiteral("English"));
    QVERIFY2(book.exists(), qPrintable(helpDir()));
    const QList<HelpBook::Hit> contents = book.contents();
    // The start page and every page it promises, each with a title.
    QCOMPARE(contents.value(0).page, QStringLiteral("index.html"));
    // The start page plus at least eight pages it links to.
    QVERIFY(contents.size() >= 9);
    for (const HelpBook::Hit &h : contents)
        QVERIFY2(!h.title.isEmpty(), qPrintable(h.page));
    QFile index(book.pagePath(QStringLiteral("index.html")));
    QVERIFY(index.open(QIODevice::ReadOnly));
    // Each href on the start page must match one contents entry, so the link count equals the
    // entry count minus the start page itself.
    QCOMPARE(index.readAll().count("href=\""), contents.size() - 1);
    // Japanese has no pages of its own yet: the English ones stand in.
    QCOMPARE(HelpBook(helpDir(), QStringLiteral("Japanese")).contents().size(), contents.size());
}

void TestHelpWindow::searchFindsTerms_data()
{
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("one word") << "dialout" << QStringList{"serial.html"};
    QTest::newRow("any case, every word") << "DIALOUT adduser" << QStringList{"serial.html"};
    // All words must occur on one page. These occur only on different pages, so the list is empty.
    QTest::newRow("words on different pages only") << "dialout FC Direct" << QStringList{};
    // Search looks at page text, not tags: href occurs in the markup but must find nothing.
    QTest::newRow("markup is no text") << "href" << QStringList{};
    QTest::newRow("words of one page") << "DXK740R user guide Contents" << QStringList{"index.html"};
}

void TestHelpWindow::searchFindsTerms()
{
    QFETCH(QString, terms);
    QFETCH(QStringList, pages);
    HelpWindow w;
    // The search field and the page list are found by object name, so renaming them inside
    // HelpWindow breaks this case.
    w.setBook(HelpBook(helpDir(), QStringLiteral("English")));
    auto *search = w.findChild<QLineEdit *>(QStringLiteral("HelpSearch"));
    auto *list = w.findChild<QListWidget *>(QStringLiteral("HelpContents"));
    QVERIFY(search && list);
    // Setting the text alone must run the search, with no Return key. Each list item carries its
    // page name under Qt::UserRole.
    search->setText(terms);
    QStringList found;
    for (int i = 0; i < list->count(); ++i)
        found << list->item(i)->data(Qt::UserRole).toString();
    QCOMPARE(found, pages);
    // Clicking a hit shows it; clearing the field brings the contents back.
    if (!pages.isEmpty()) {
        list->setCurrentRow(0);
        QCOMPARE(w.currentPage(), pages.first());
    }
    search->clear();
    // With the field empty, the list holds one item per contents entry again.
    QCOMPARE(list->count(), w.book().contents().size());
}

void TestHelpWindow::missingPageDoesNothing()
{
    HelpWindow w;
    w.setBook(HelpBook(helpDir(), QStringLiteral("English")));
    QVERIFY(w.showPage(QStringLiteral("files.html")));
    // showPage returns whether the page was found. A failed call leaves files.html as the current
    // page.
    QVERIFY(!w.showPage(QStringLiteral("no-such-page.html")));
    QCOMPARE(w.currentPage(), QStringLiteral("files.html"));
    // A program without any help folder has no book to show.
    QVERIFY(!HelpBook(QStringLiteral("/nonexistent/help"), QStringLiteral("English")).exists());
}

void TestHelpWindow::parameterHelpPages_data()
{
    QTest::addColumn<bool>("winHelp");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<QString>("shows");
    QTest::newRow("by title") << false << "ACC" << "0009" << "0.10 to 6000.00 s";
    QTest::newRow("by title, any case") << false << "aCc" << "" << "Acceleration time 1";
    // winHelp picks lookup by communication number instead of by title, and the title is then left
    // empty.
    QTest::newRow("by communication number") << true << "" << "0009" << "ACC: Acceleration time 1";
}

void TestHelpWindow::parameterHelpPages()
{
    QFETCH(bool, winHelp);
    QFETCH(QString, title);
    QFETCH(QString, comNo);
    QFETCH(QString, shows);
    const QString file = builtDataDir() + QStringLiteral("/dat/QRA1(V030)/QRA1(Eng).chm");
    const ParameterHelp::Target t = ParameterHelp::locate(file, winHelp, title, comNo);
    // Every row must resolve to a topic, and its path must be a file that opens and contains the
    // expected text.
    QCOMPARE(t.kind, ParameterHelp::Kind::Topic);
    QFile topic(t.path);
    QVERIFY2(topic.open(QIODevice::ReadOnly), qPrintable(t.path));
    QVERIFY(QString::fromUtf8(topic.readAll()).contains(shows));
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
