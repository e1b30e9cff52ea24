/*
 * Checks the save-as naming rules in SaveTarget, one table row at a time. Each row picks a filter
 * from the current file name and gives a typed path its extension from the chosen filter. It then
 * maps the resulting path to a writer and checks whether that writer becomes the save target.
 * filterFor, withExtension and writerFor are tested as one chain, so each row's path feeds the
 * next step.
 */
#include "files/savetarget.h"

#include <QTest>

using namespace SaveTarget;

class TestSaveTarget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void saveAs_data();
    void saveAs();
};

void TestSaveTarget::saveAs_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("firstFilter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("writer");
    QTest::newRow("no extension, parameter filter") << "" << 0 << "/d/pump" << 0 << "/d/pump.dxk" << int(Writer::Parameter);
    QTest::newRow("no extension, CSV filter") << "a.csv" << 1 << "/d/pump" << 1 << "/d/pump.csv" << int(Writer::Csv);
    QTest::newRow("no extension, configuration filter") << "a.CFG" << 2 << "/d/pump" << 2 << "/d/pump.cfg"
                                                        << int(Writer::Configuration);
    // A known extension, in any case, is kept as typed even when the parameter filter is chosen,
    // and the writer follows that extension.
    QTest::newRow("extension wins over the filter") << "a.dxk" << 0 << "/d/pump.CSV" << 0 << "/d/pump.CSV" << int(Writer::Csv);
    // .txt is not an extension these filters know, so the chosen filter's extension is appended
    // and .txt stays.
    QTest::newRow("other extension gets one added") << "" << 0 << "/d/pump.txt" << 0 << "/d/pump.txt.dxk"
                                                    << int(Writer::Parameter);
}

void TestSaveTarget::saveAs()
{
    QFETCH(QString, current);
    QFETCH(int, firstFilter);
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    QFETCH(QString, written);
    QFETCH(int, writer);
    QCOMPARE(int(filterFor(current)), firstFilter);
    const QString path = withExtension(typed, Filter(chosen));
    QCOMPARE(path, written);
    QCOMPARE(int(writerFor(path)), writer);
    // The CSV writer is the one writer whose path is expected not to become the save target.
    QCOMPARE(becomesSaveTarget(writerFor(path)), writer != int(Writer::Csv));
}

QTEST_GUILESS_MAIN(TestSaveTarget)
#include "tst_savetarget.moc"
