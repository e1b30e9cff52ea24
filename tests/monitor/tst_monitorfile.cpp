/*
 * Qt tests for reading and writing monitor data files, the CSV export, and the names and filters
 * offered when saving. The sweep helper builds one MonitorFile with channels 1, 2 and 4 in use and
 * lastSlot + 1 slots spaced 500 apart; roundTripOfASweep writes it to disk and reads it back,
 * refusals corrupts its toLines output, and match and csvExport use it directly. The save-as tests
 * need no file: they check how a typed name and a filter index give the path, the kind and the
 * filter offered next time.
 */
#include "monitor/monitorfile.h"
#include "monitor/monitorsaveas.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Monitoring;

// Monitor data files and the CSV export: what a sweep writes comes back
// the same, older files still open, broken ones are refused with the place.
class TestMonitorFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripOfASweep();
    void olderLayout();
    void refusals_data();
    void refusals();
    void match_data();
    void match();
    void csvExport_data();
    void csvExport();
    void saveAsNames_data();
    void saveAsNames();
    void saveAsFilters();
};

namespace {
// Channels 1, 2 and 4 in use; 3 has an item but is off.
MonitorFile sweep(int lastSlot)
{
    MonitorFile f;
    f.type = QStringLiteral("QRA1");
    f.form = QStringLiteral("-2004");
    f.cpu = QStringLiteral("V030");
    f.alarm = true;
    f.tripData = true;
    f.max = QStringLiteral("150");
    f.timeBase = QStringLiteral("2.5");
    f.triggerChannel = 3;
    f.slope = 2;
    f.level = QStringLiteral("55");
    f.delay = QStringLiteral("20");
    f.trigger = true;
    f.errors = QStringLiteral("2");
    // Each channel is {item, multiplier in tenths, offset, in use}: the export shows 25 as 2.5 and
    // 1 as 0.1. Channel 3 keeps item 7 while it is off.
    f.channels[0] = {0, 10, QStringLiteral("0"), true};
    f.channels[1] = {4, 25, QStringLiteral("100"), true};
    f.channels[2] = {7, 10, QStringLiteral("0"), false};
    f.channels[3] = {12, 1, QStringLiteral("250"), true};
    // Slot j has time j * 500; an in-use channel at index ch holds -12.5 + j * 0.01 + ch and an
    // unused one holds 0. All ten channels get a value.
    for (int j = 0; j <= lastSlot; ++j) {
        f.times << qint64(j) * 500;
        for (int ch = 0; ch < 10; ++ch)
            f.values[size_t(ch)] << (f.channels[size_t(ch)].use ? -12.5 + j * 0.01 + ch : 0.0);
    }
    return f;
}
} // namespace

void TestMonitorFile::roundTripOfASweep()
{
    // Numbers keep "." in a language with a decimal comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    const MonitorFile f = sweep(750);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mon"));
    QVERIFY(f.write(path));
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = raw.readAll().split('\n');
    // The default locale is restored before any check, because a failing QCOMPARE returns at once
    // and would leave German as the default for later tests.
    QLocale::setDefault(before);
    // There are 19 header lines, then the 751 slots from 0 to 750.
    QCOMPARE(lines.size(), 19 + 751 + 1); // the last line feed leaves an empty piece
    QCOMPARE(lines.at(0), QByteArray("###"));
    // Data1 lists the item of each of the ten channels, -1 for the six without one, and 7 for
    // channel 3 although it is off.
    QCOMPARE(lines.at(15), QByteArray("Data1,0,4,7,12,-1,-1,-1,-1,-1,-1"));
    // Data2 holds the multipliers in tenths, with 10 for channels that have none set.
    QCOMPARE(lines.at(16), QByteArray("Data2,10,25,10,1,10,10,10,10,10,10"));
    // Data4 holds the in-use flags, 0 for channel 3.
    QCOMPARE(lines.at(18), QByteArray("Data4,1,1,0,1,0,0,0,0,0,0"));
    // This is the slot with time 500; every value is written with six decimals and a point.
    QCOMPARE(lines.at(20), QByteArray("500,-12.490000,-11.490000,0.000000,-9.490000,0.000000,0.000000,0.000000,"
                                      "0.000000,0.000000,0.000000"));

    MonitorFile back;
    QString error;
    QVERIFY2(MonitorFile::read(path, &back, &error), qPrintable(error));
    QVERIFY(!back.older);
    // toLines covers the header as well as the data, so the whole file must read back the same.
    QCOMPARE(back.toLines(), f.toLines());
    QCOMPARE(back.times.size(), 751);
    QVERIFY(!back.channels[2].use);
    QCOMPARE(back.channels[2].item, 7);
    // -12.5 + 750 * 0.01 + 3 = -2, and it survives the six-decimal text.
    QCOMPARE(back.values[3].at(750), -12.5 + 7.5 + 3);
}

void TestMonitorFile::olderLayout()
{
    // In this layout come the type, the form, three Data rows of five channels, a row holding the
    // time position and the in-use flags, then data rows up to the first empty line.
    const QStringList lines{QStringLiteral("QRA1"), QStringLiteral("-2004"),
                            QStringLiteral("Data1,2,5,\"\",3,1"),
                            QStringLiteral("Data2,200,15,,10,10"),
                            QStringLiteral("Data3,0, 50,0,0,0"),
                            QStringLiteral("12,1,1,0,1,0"),
                            QStringLiteral("0,1.5,2.25,9,-3,9"),
                            QStringLiteral("200,1.75,2.5,9,-4,9"),
                            QString(),
                            QStringLiteral("400,9,9,9,9,9")};
    MonitorFile f;
    QString error;
    QVERIFY2(MonitorFile::fromLines(lines, &f, &error), qPrintable(error));
    QVERIFY(f.older);
    QCOMPARE(f.type, QStringLiteral("QRA1"));
    QCOMPARE(f.form, QStringLiteral("-2004"));
    // Data2's first field is Max. here, so CH1's multiplier falls back to 10.
    QCOMPARE(f.max, QStringLiteral("200"));
    QCOMPARE(f.olderTimePosition, 12);
    QCOMPARE(f.channels[0].multiTenths, 10); // CH1's second row is "Max."
    QCOMPARE(f.channels[1].multiTenths, 15);
    QCOMPARE(f.channels[2].multiTenths, 10); // empty
    // " 50" is read without its space.
    QCOMPARE(f.channels[1].offset, QStringLiteral("50"));
    QCOMPARE(f.channels[2].item, 0);
    QCOMPARE(f.channels[3].item, 3);
    QVERIFY(f.channels[0].use && f.channels[1].use && !f.channels[2].use && f.channels[3].use);
    QVERIFY(!f.channels[4].use && !f.channels[5].use);
    QCOMPARE(f.times, (QList<qint64>{0, 200})); // the empty line ends the data
    QCOMPARE(f.values[1], (QList<double>{2.25, 2.5}));
    // CH3 is off, so its 9s read as 0.
    QCOMPARE(f.values[2], (QList<double>{0, 0}));
    QCOMPARE(f.values[3], (QList<double>{-3, -4}));
    // When the type agrees, a file in this layout matches any cpu.
    QCOMPARE(f.match(QStringLiteral("QRA1"), QStringLiteral("anything")), MonitorFile::Match::Same);
}

void TestMonitorFile::refusals_data()
{
    QTest::addColumn<int>("line"); // 0-based line to replace, -1: cut the file after line 16
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");

    // Keeping 17 lines cuts the file before its data rows.
    QTest::newRow("too short") << -1 << "" << "lines";
    QTest::newRow("item not a number") << 15 << "Data1,x,4,7,12,-1,-1,-1,-1,-1,-1" << "line 16, field 2";
    QTest::newRow("time not a number") << 21 << "1s,1,1,0,1,0,0,0,0,0,0" << "line 22, field 1";
    QTest::newRow("value with a comma") << 20 << "500,\"1,5\",1,0,1,0,0,0,0,0,0" << "line 21, field 2";
}

void TestMonitorFile::refusals()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    // sweep(5) has six data slots, enough to reach index 21.
    QStringList lines = sweep(5).toLines();
    if (line < 0)
        lines = lines.mid(0, 17);
    else
        lines[line] = text;
    MonitorFile f;
    // The type is set first, so the check can show that a failed fromLines leaves the target
    // unchanged.
    f.type = QStringLiteral("untouched");
    QString error;
    QVERIFY(!MonitorFile::fromLines(lines, &f, &error));
    QFETCH(QString, where);
    QVERIFY2(error.contains(where), qPrintable(error));
    QCOMPARE(f.type, QStringLiteral("untouched"));
}

void TestMonitorFile::match_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<int>("match");
    QTest::newRow("same") << "QRA1" << "V030" << int(MonitorFile::Match::Same);
    // When both the type and the cpu differ, the result is OtherType.
    QTest::newRow("other type") << "QRB2" << "V030" << int(MonitorFile::Match::OtherType);
    QTest::newRow("other type and cpu") << "QRB2" << "V031" << int(MonitorFile::Match::OtherType);
    QTest::newRow("other cpu") << "QRA1" << "V031" << int(MonitorFile::Match::OtherCpu);
}

void TestMonitorFile::match()
{
    QFETCH(QString, type);
    QFETCH(QString, cpu);
    QTEST(int(sweep(1).match(type, cpu)), "match");
}

void TestMonitorFile::csvExport_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QStringList>("expected");
    // The first row joins type and form. Channels not in use show "-" even when they have an item,
    // the Multi. row is the tenths divided by 10, and the values keep six decimals.
    QTest::newRow("point") << false
                           << QStringList{"QRA1-2004",
                                          "Monitoring,Out Freq,Current,-,Volt,-,-,-,-,-,-",
                                          "Multi.,1,2.5,1,0.1,1,1,1,1,1,1",
                                          "Offset,0,100,0,250,0,0,0,0,0,0",
                                          "Time,(CH1),(CH2),(CH3),(CH4),(CH5),(CH6),(CH7),(CH8),(CH9),(CH10)",
                                          "Errors:2",
                                          "0,-12.500000,-11.500000,0.000000,-9.500000,0.000000,0.000000,0.000000,"
                                          "0.000000,0.000000,0.000000",
                                          "500,-12.490000,-11.490000,0.000000,-9.490000,0.000000,0.000000,0.000000,"
                                          "0.000000,0.000000,0.000000"};
    // The separator becomes ";" and numbers drop the fixed six decimals: -12.500000 becomes -12,5
    // and 0.000000 becomes 0.
    QTest::newRow("comma") << true
                           << QStringList{"QRA1-2004",
                                          "Monitoring;Out Freq;Current;-;Volt;-;-;-;-;-;-",
                                          "Multi.;1;2,5;1;0,1;1;1;1;1;1;1",
                                          "Offset;0;100;0;250;0;0;0;0;0;0",
                                          "Time;(CH1);(CH2);(CH3);(CH4);(CH5);(CH6);(CH7);(CH8);(CH9);(CH10)",
                                          "Errors:2",
                                          "0;-12,5;-11,5;0;-9,5;0;0;0;0;0;0",
                                          "500;-12,49;-11,49;0;-9,49;0;0;0;0;0;0"};
}

// Only the item names and the two captions come from the test; everything else comes from
// sweep(1).
void TestMonitorFile::csvExport()
{
    QFETCH(bool, comma);
    MonitorCsvCaptions captions;
    captions.time = QStringLiteral("Time");
    captions.errors = QStringLiteral("Errors:");
    const QStringList names{"Out Freq", "Current", "Torque", "Volt"};
    QTEST(monitorCsvLines(sweep(1), names, captions, comma), "expected");
}

// The full filter order is mon, csv, bmp, jpg, wmf, png, svg, pdf; pictures only drops the two
// data kinds and starts at bmp. A known extension in any case is kept and decides the kind; any
// other extension gets the chosen filter's extension appended.
void TestMonitorFile::saveAsNames_data()
{
    QTest::addColumn<bool>("picturesOnly");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter"); // as the user left it, 0-based
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("firstFilter"); // offered next time for this name
    QTest::newRow("no extension, .mon filter") << false << "run" << 0 << "run.mon" << int(SaveKind::Mon) << 0;
    QTest::newRow("no extension, .csv filter") << false << "run" << 1 << "run.csv" << int(SaveKind::Csv) << 1;
    QTest::newRow("no extension, bitmap") << false << "run" << 2 << "run.bmp" << int(SaveKind::Bmp) << 2;
    QTest::newRow("no extension, JPEG") << false << "run" << 3 << "run.jpg" << int(SaveKind::Jpeg) << 3;
    QTest::newRow("no extension, metafile") << false << "run" << 4 << "run.wmf" << int(SaveKind::Wmf) << 4;
    QTest::newRow("no extension, PNG") << false << "run" << 5 << "run.png" << int(SaveKind::Png) << 5;
    QTest::newRow("no extension, SVG") << false << "run" << 6 << "run.svg" << int(SaveKind::Svg) << 6;
    QTest::newRow("no extension, PDF") << false << "run" << 7 << "run.pdf" << int(SaveKind::Pdf) << 7;
    // firstFilter comes from the final name, so .Mon gives 0 although filter 1 was chosen.
    QTest::newRow(".Mon kept whatever the filter") << false << "run.Mon" << 1 << "run.Mon" << int(SaveKind::Mon) << 0;
    QTest::newRow(".WMF kept") << false << "a.b.WMF" << 0 << "a.b.WMF" << int(SaveKind::Wmf) << 4;
    QTest::newRow(".jpeg is JPEG") << false << "x.jpeg" << 0 << "x.jpeg" << int(SaveKind::Jpeg) << 3;
    QTest::newRow("other extension gets the filter's") << false << "x.txt" << 1 << "x.txt.csv" << int(SaveKind::Csv)
                                                        << 1;
    QTest::newRow("pictures only: bitmap first") << true << "rec" << 0 << "rec.bmp" << int(SaveKind::Bmp) << 0;
    QTest::newRow("pictures only: JPEG second") << true << "rec" << 1 << "rec.jpg" << int(SaveKind::Jpeg) << 1;
    QTest::newRow("pictures only: metafile third") << true << "rec" << 2 << "rec.wmf" << int(SaveKind::Wmf) << 2;
    QTest::newRow("pictures only: SVG") << true << "rec" << 4 << "rec.svg" << int(SaveKind::Svg) << 4;
    // .csv is no picture kind, so in pictures-only mode it is treated as an unknown extension.
    QTest::newRow("pictures only: .csv is no picture") << true << "rec.csv" << 0 << "rec.csv.bmp" << int(SaveKind::Bmp)
                                                       << 0;
    QTest::newRow("pictures only: .Jpg kept") << true << "rec.Jpg" << 0 << "rec.Jpg" << int(SaveKind::Jpeg) << 1;
}

// All three checks work from the chosen path, so a kept extension overrides the filter for both
// the kind and the next filter.
void TestMonitorFile::saveAsNames()
{
    QFETCH(bool, picturesOnly);
    QFETCH(QString, typed);
    QFETCH(int, filter);
    const QString path = savePath(typed, filter, picturesOnly);
    QTEST(path, "path");
    QTEST(int(saveKind(path)), "kind");
    QTEST(saveFilterIndex(path, picturesOnly), "firstFilter");
}

void TestMonitorFile::saveAsFilters()
{
    // The language's four kinds, then the metafile and the further pictures.
    const QString all = QStringLiteral("Daten(*.mon)|*.mon|Daten(*.csv)|*.csv|Bild(*.bmp)|*.bmp|Bild(*.jpg)|*.jpg");
    const QStringList full = saveFilter(all, QStringLiteral("Bild(*.bmp)|*.bmp"), false).split(u'|');
    // Entries alternate between caption and pattern, two per kind, so 8 kinds make 16 entries.
    QCOMPARE(full.size(), 16);
    QCOMPARE(full.mid(0, 8), all.split(u'|'));
    QCOMPARE(full.mid(9).join(u'|'), QStringLiteral("*.wmf|Monitor Picture (*.png)|*.png|Monitor Picture (*.svg)|*.svg|"
                                                    "Monitor Picture (*.pdf)|*.pdf"));
    // Pictures only: the language's bitmap and JPEG, then the rest.
    const QStringList pictures = saveFilter(all, QStringLiteral("Bild(*.bmp)|*.bmp"), true).split(u'|');
    // The bitmap and JPEG captions come from the language's list; the metafile gets the usual
    // caption.
    QCOMPARE(pictures.mid(0, 6), (QStringList{"Bild(*.bmp)", "*.bmp", "Bild(*.jpg)", "*.jpg",
                                              "Monitor Picture (*.wmf)", "*.wmf"}));
    // Six picture kinds make 12 entries.
    QCOMPARE(pictures.size(), 12);
    // A language filter short of kinds is filled up with the usual ones, so
    // every index still means its kind.
    const QStringList shortOne = saveFilter(QStringLiteral("Daten(*.mon)|*.mon"), QString(), false).split(u'|');
    QCOMPARE(shortOne.mid(0, 8), (QStringList{"Daten(*.mon)", "*.mon", "Monitor Datas(*.csv)", "*.csv",
                                              "Monitor Picture(*.bmp)", "*.bmp", "Monitor Picture(*.jpg)", "*.jpg"}));
}

QTEST_GUILESS_MAIN(TestMonitorFile)
#include "tst_monitorfile.moc"
