/*
 * Checks that every include under src/ keeps to the layer table. qtHeaderModules maps each public
 * Qt header name to its module once per run. layerViolations walks the source files and takes each
 * file's layer from its first folder. It then reports quoted includes that reach a folder the
 * layer may not use, and angle includes of Qt modules the layer does not list. The test class
 * builds the header map first, runs the check on the real tree, then on a throwaway tree per data
 * row to prove each kind of fault yields exactly one message.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The folders of src/ are layers. Each may include from itself and from the
// folders named beside it, and use the Qt modules named beside it; nothing
// else. "" is src/ itself (main.cpp). Later layers add a row here.
struct Layer
{
    const char *folder;
    // Space-separated folder names; a file may also always include from its own folder, so no row
    // lists itself.
    const char *mayInclude;
    // Space-separated module names, compared exactly with the module a header maps to.
    const char *qtModules; // "*": any
};

// Lookups go by folder name, not row order; a folder listed twice would keep only its last row.
static const Layer Layers[] = {
    {"base", "", "QtCore QtSerialPort"},
    {"model", "base", "QtCore QtSerialPort"},
    {"comm", "base model", "QtCore QtSerialPort"},
    {"table", "base model comm", "QtCore QtSerialPort"},
    {"files", "base model comm table", "QtCore QtSerialPort"},
    {"transfer", "base model comm table files", "QtCore QtSerialPort"},
    {"session", "base model comm table files transfer", "QtCore QtSerialPort"},
    {"keypad", "base model comm", "QtCore QtSerialPort"},
    {"monitor", "base model comm", "QtCore QtSerialPort"},
    // Printed reports paint on paged devices: Qt Gui, never Widgets.
    {"print", "base model comm table", "QtCore QtSerialPort QtGui"},
    // The virtual drive's engine: for tools/vdrive and the tests, never for the program.
    {"sim", "base model comm", "QtCore QtSerialPort"},
    {"gui", "base model comm table files transfer session keypad monitor print", "*"},
    {"", "base model comm table files transfer session keypad monitor print gui", "*"},
};

// Which Qt module each public Qt header belongs to ("QWidget" -> "QtWidgets").
static QHash<QString, QString> qtHeaderModules(const QString &headersDir)
{
    QHash<QString, QString> modules;
    const QDir root(headersDir);
    // Only directories whose names start with Qt count as modules; each file in one becomes a key,
    // and a header name found in two modules keeps whichever was inserted later.
    for (const QString &module : root.entryList({QStringLiteral("Qt*")}, QDir::Dirs)) {
        for (const QString &header : QDir(root.filePath(module)).entryList(QDir::Files))
            modules.insert(header, module);
    }
    return modules;
}

// Every include under srcDir that breaks the table, one line each, naming the file.
static QStringList layerViolations(const QString &srcDir, const QHash<QString, QString> &qtModules)
{
    QHash<QString, const Layer *> byFolder;
    for (const Layer &l : Layers)
        byFolder.insert(QString::fromLatin1(l.folder), &l);

    // Group 1 is the opening delimiter, group 2 the name; MultilineOption lets ^ match at each
    // line start, so an indented "  #  include" line is seen too.
    static const QRegularExpression includeRe(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"),
                                              QRegularExpression::MultilineOption);
    QStringList problems;
    const QDir src(srcDir);
    QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        // Only the first segment counts: comm/x/y.cpp belongs to comm, while main.cpp gives the
        // empty folder.
        const QString folder = rel.contains(u'/') ? rel.section(u'/', 0, 0) : QString();
        const Layer *layer = byFolder.value(folder);
        // An unlisted folder is reported once per file, and that file's includes are not checked.
        if (!layer) {
            problems << QStringLiteral("%1: folder '%2' has no place in the layer table").arg(rel, folder);
            continue;
        }
        const QStringList allowed = QString::fromLatin1(layer->mayInclude).split(u' ', Qt::SkipEmptyParts);
        const QString modules = QString::fromLatin1(layer->qtModules);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("%1: cannot be read").arg(rel);
            continue;
        }
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = includeRe.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString target = match.captured(2);
            if (match.captured(1) == QLatin1String("\"")) {
                // Quoted includes must be written from src/ with their folder, e.g. "base/b.h",
                // and must exist there; "b.h" or a path to no file is reported and not judged
                // further.
                if (!target.contains(u'/') || !src.exists(target)) {
                    problems << QStringLiteral("%1: #include \"%2\" names no file by its folder under src/").arg(rel, target);
                    continue;
                }
                const QString to = target.section(u'/', 0, 0);
                if (to != folder && !allowed.contains(to))
                    problems << QStringLiteral("%1: #include \"%2\": %3 may not include from %4")
                                    .arg(rel, target, folder.isEmpty() ? QStringLiteral("src/") : folder, to);
            } else if (modules != QLatin1String("*")) {
                // A path form like <QtGui/QColor> names its module by its first segment. A bare
                // name is looked up in the header map, and an unknown one such as <vector> yields
                // an empty module.
                const QString module = target.contains(u'/') ? target.section(u'/', 0, 0)
                                                             : qtModules.value(target);
                // Only names starting with Qt are judged, so a system header like <sys/types.h>,
                // giving "sys", is never reported.
                if (module.startsWith(QLatin1String("Qt")) && !modules.split(u' ').contains(module))
                    problems << QStringLiteral("%1: #include <%2> is %3, which %4 does not link")
                                    .arg(rel, target, module, folder);
            }
        }
    }
    return problems;
}

class TestLayers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_qt = qtHeaderModules(QLibraryInfo::path(QLibraryInfo::HeadersPath));
        // Without a working map every bare Qt header maps to nothing and is never reported, so the
        // tree check would pass vacuously.
        QVERIFY2(m_qt.value(QStringLiteral("QWidget")) == QLatin1String("QtWidgets"),
                 "the Qt headers must be found to tell a Widgets include");
    }

    void sourceTreeKeepsItsLayers()
    {
        // DXK_SOURCE_DIR must expand to a string literal, joined at compile time with "/src".
        const QStringList problems = layerViolations(QStringLiteral(DXK_SOURCE_DIR "/src"), m_qt);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The check itself: a small tree with one fault of each kind.
    void faultsAreNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected"); // part of the message; empty: no problem

        QTest::newRow("down is fine") << "comm/a.cpp" << "#include \"base/b.h\"\n" << "";
        QTest::newRow("same folder") << "comm/a.cpp" << "#include \"comm/c.h\"\n" << "";
        // The full message form: relative path, the include as written, then the including and the
        // included folder.
        QTest::newRow("upward") << "model/a.cpp" << "#include \"comm/c.h\"\n" << "model/a.cpp: #include \"comm/c.h\": model may not include from comm";
        QTest::newRow("core uses gui") << "transfer/a.h" << "#include \"gui/w.h\"\n" << "transfer may not include from gui";
        // The file sits at the tree root, so its folder is empty and the message names it src/.
        QTest::newRow("program uses sim") << "main.cpp" << "  #  include \"sim/s.h\"\n" << "src/ may not include from sim";
        QTest::newRow("sim above comm") << "sim/a.cpp" << "#include \"comm/c.h\"\n" << "";
        QTest::newRow("no folder") << "comm/a.cpp" << "#include \"c.h\"\n" << "names no file by its folder";
        QTest::newRow("widgets in core") << "table/a.cpp" << "#include <QWidget>\n" << "is QtWidgets, which table does not link";
        QTest::newRow("module path in core") << "base/a.cpp" << "#include <QtGui/QColor>\n" << "is QtGui";
        // <vector> maps to no module, so only <QString>, a QtCore header, is judged.
        QTest::newRow("core module in core") << "base/a.cpp" << "#include <QString>\n#include <vector>\n" << "";
        QTest::newRow("widgets in gui") << "gui/a.cpp" << "#include <QWidget>\n#include \"session/x.h\"\n" << "";
        // <QPainter> is QtGui, which print lists, so only the Widgets include is reported.
        QTest::newRow("widgets in print") << "print/a.cpp" << "#include <QPainter>\n#include <QWidget>\n" << "is QtWidgets, which print does not link";
        // The helper headers all sit in listed folders, so the unknown folder is the only problem.
        QTest::newRow("unknown folder") << "extra/a.cpp" << "" << "folder 'extra' has no place";
    }

    void faultsAreNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        // A new directory per row, removed with dir, so rows never see each other's files.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        // Empty headers let the rows' quoted includes pass the existence check without adding
        // problems of their own.
        for (const char *f : {"base/b.h", "comm/c.h", "gui/w.h", "sim/s.h", "session/x.h"}) {
            QVERIFY(root.mkpath(QFileInfo(root.filePath(QLatin1String(f))).path()));
            QFile header(root.filePath(QLatin1String(f)));
            QVERIFY(header.open(QIODevice::WriteOnly));
        }
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        f.close();

        const QStringList problems = layerViolations(dir.path(), m_qt);
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        } else {
            // Exactly one message, so a row also fails if an unexpected second fault appears.
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(expected), qPrintable(problems.first()));
            // Messages begin with the path relative to the tree root, which equals the row's file.
            QVERIFY2(problems.first().startsWith(file), qPrintable(problems.first()));
        }
    }

private:
    QHash<QString, QString> m_qt;
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
