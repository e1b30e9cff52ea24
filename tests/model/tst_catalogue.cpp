/*
 * Checks how Catalogue reads a data folder. Type names and codes come from the [Type] section of
 * dat/Inverter.ini, and CPU versions come from folder names of the form TYPE(VERSION). Forms come
 * from the .cap file names in a version folder, and their codes from the type's own section. lists
 * builds a throw-away tree with TestTree, loads it and compares every list. typeOfFolder checks
 * how a folder name is cut down to its type.
 */
#include "model/catalogue.h"
#include "testdata.h"

#include <QTest>

class TestCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lists();
    void typeOfFolder_data();
    void typeOfFolder();
};

void TestCatalogue::lists()
{
    TestTree tree;
    tree.write(QStringLiteral("dat/Inverter.ini"),
               "[Type]\nQRC5=12\nQRC5E=12\nQRA1=3\n[QRA1]\n-2004=1\n-4015=5\nS-4022=9\n");
    // qrz2 has no [Type] entry, so it gets code 99. Neither XQRA1(V040) nor stray.txt is taken as
    // a type folder.
    for (const char *folder : {"QRA1(V020)", "QRA1(V030)", "QRC5(V010)", "QRC5E(V011)", "qrz2(V001)"})
        tree.write(QStringLiteral("dat/%1/Info.ini").arg(QLatin1String(folder)), "[Info]\n");
    tree.write(QStringLiteral("dat/XQRA1(V040)/Info.ini"), "[Info]\n");
    tree.write(QStringLiteral("dat/stray.txt"), "");
    // Form names come from file names: "QRA1-4015.cap" gives "-4015" and "QRA1S-4022.cap" gives
    // "S-4022". notes.txt is not a .cap file and is skipped.
    for (const char *cap : {"QRA1-4015.cap", "QRA1-2004.cap", "QRA1S-4022.cap", "notes.txt"})
        tree.write(QStringLiteral("dat/QRA1(V030)/%1").arg(QLatin1String(cap)), "0001,1\n");

    Catalogue cat;
    cat.load(tree.filePath(QStringLiteral("dat")));
    // "QR" compared in upper case; the folder not starting with it is ignored.
    QCOMPARE(cat.typeNames(), QStringList({"QRA1", "QRC5", "QRC5E", "qrz2"}));
    // The codes follow the order of typeNames.
    QCOMPARE(cat.typeCodes(), QList<int>({3, 12, 12, 99}));
    QCOMPARE(cat.cpuVersions(QStringLiteral("QRA1")), QStringList({"V020", "V030"}));
    // Each CPU number is the digits of its version, so V020 gives 20.
    QCOMPARE(cat.cpuNumbers(QStringLiteral("QRA1")), QList<int>({20, 30}));
    // A type name that is the start of another collects only its own versions.
    QCOMPARE(cat.cpuVersions(QStringLiteral("QRC5")), QStringList({"V010"}));
    QCOMPARE(cat.cpuVersions(QStringLiteral("QRC5E")), QStringList({"V011"}));
    const QStringList forms = cat.forms(QStringLiteral("QRA1"), QStringLiteral("V030"));
    QCOMPARE(forms, QStringList({"-2004", "-4015", "S-4022"}));
    // The codes come from the keys of the [QRA1] section: -2004=1, -4015=5, S-4022=9.
    QCOMPARE(cat.formCodes(QStringLiteral("QRA1"), forms), QList<int>({1, 5, 9}));
    // V020 has no .cap files, so it has no forms.
    QVERIFY(cat.forms(QStringLiteral("QRA1"), QStringLiteral("V020")).isEmpty());
}

void TestCatalogue::typeOfFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("type");
    QTest::newRow("plain") << "QRA1(V030)" << "QRA1";
    // Only the bracketed part is removed, and any text after it stays joined to the type.
    QTest::newRow("text after") << "QRA1(V030)x" << "QRA1x";
    QTest::newRow("no version") << "QRA1" << "QRA1";
    // Inner brackets do not end the version part early: the whole "(V03(1))" is removed.
    QTest::newRow("nested") << "QRA1(V03(1))" << "QRA1";
}

void TestCatalogue::typeOfFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, type);
    QCOMPARE(Catalogue::typeOfFolder(folder), type);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
