/*
 * Checks two SystemInfo helpers: the memory load worked out from meminfo text, and the list of
 * data folders under a directory.
 */
#include "base/systeminfo.h"
#include "testdata.h"

#include <QTest>

class TestSystemInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoryLoad_data();
    void memoryLoad();
    void dataFolders();
};

// Load is used memory over MemTotal, where used is MemTotal minus MemAvailable, rounded. So
// 4000/16000 gives 25, and 2/3 gives 66.7, rounded to 67. MemFree does not stand in for a missing
// MemAvailable. A zero total, or a key that only ends a longer name, gives no value.
void TestSystemInfo::memoryLoad_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<int>("load"); // -1: unknown
    QTest::newRow("quarter used") << QByteArray("MemTotal:  16000 kB\nMemFree: 1 kB\nMemAvailable: 12000 kB\n") << 25;
    QTest::newRow("rounded") << QByteArray("MemTotal: 3 kB\nMemAvailable: 1 kB\n") << 67;
    QTest::newRow("no MemAvailable (old kernel)") << QByteArray("MemTotal: 100 kB\nMemFree: 10 kB\n") << -1;
    QTest::newRow("nonsense") << QByteArray("MemTotal: 0 kB\nMemAvailable: 5 kB\n") << -1;
    QTest::newRow("name inside another") << QByteArray("XMemTotal: 10 kB\nMemAvailable: 5 kB\n") << -1;
}

void TestSystemInfo::memoryLoad()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(int, load);
    QCOMPARE(SystemInfo::memoryLoad(meminfo).value_or(-1), load);
}

// QRC5(V110) has no Info.ini and is left out. backup has one and is left out too, so the file
// alone does not decide. The result comes back sorted, with QRA1 before QRB9 although QRA1 was
// written second.
void TestSystemInfo::dataFolders()
{
    TestTree tree;
    tree.write(QStringLiteral("dat/QRB9(V310)/Info.ini"), "[Info]\n");
    tree.write(QStringLiteral("dat/QRA1(V030)/Info.ini"), "[Info]\n");
    tree.write(QStringLiteral("dat/QRC5(V110)/notes.txt"), "no information file");
    tree.write(QStringLiteral("dat/backup/Info.ini"), "[Info]\n");
    QCOMPARE(SystemInfo::dataFolders(tree.filePath(QStringLiteral("dat"))), (QStringList{"QRA1(V030)", "QRB9(V310)"}));
}

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
