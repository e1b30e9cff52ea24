// The metafile writer: files a player can walk, whatever is drawn.
#include "metafilecheck.h"
#include "monitor/windowsmetafile.h"

#include <QTest>

using Monitoring::WindowsMetafile;

class TestWindowsMetafile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void structure_data();
    void structure();
};

namespace {
// Each value picks one branch of the switch in structure(); the data rows store it as int.
enum Drawing { Nothing, LongLine, Texts, PenChurn, FarPoints, Shapes };

// Deterministic points: x wraps at 30000, and y steps by 7 and wraps at 1000, so every coordinate
// fits in 16 bits.
QList<QPoint> ramp(int n)
{
    QList<QPoint> pts;
    for (int i = 0; i < n; ++i)
        pts << QPoint(i % 30000, (i * 7) % 1000);
    return pts;
}
} // namespace

void TestWindowsMetafile::structure_data()
{
    QTest::addColumn<int>("drawing");
    QTest::addColumn<int>("polylines");       // records
    QTest::addColumn<int>("polylinePoints");  // in all of them
    QTest::addColumn<QList<QByteArray>>("texts");
    QTest::addColumn<int>("largestTable");    // objects alive at once
    QTest::newRow("nothing drawn") << int(Nothing) << 0 << 0 << QList<QByteArray>() << 0;
    // 20000 points: three records of at most 8000 sharing their ends.
    QTest::newRow("line longer than a record") << int(LongLine) << 3 << 20002 << QList<QByteArray>() << 1;
    QTest::newRow("texts of odd and even length, Windows-1252 and Shift-JIS")
        << int(Texts) << 0 << 0
        << QList<QByteArray>{"abc", "Max.", QByteArray("\xB5s"), QByteArray("\x8F\x6F\x97\xCD")} << 2;
    // A new pen is made before the old one goes: three at most with the brush.
    QTest::newRow("pens replaced, never piled up") << int(PenChurn) << 50 << 100 << QList<QByteArray>() << 3;
    // One record of two points, with the far point expected back clamped.
    QTest::newRow("coordinates beyond 16 bits") << int(FarPoints) << 1 << 2 << QList<QByteArray>() << 1;
    QTest::newRow("filled shapes") << int(Shapes) << 0 << 0 << QList<QByteArray>() << 2;
}

void TestWindowsMetafile::structure()
{
    QFETCH(int, drawing);
    // 9000 by 5000 units at 960 units per inch; the checker reads both back from the file.
    WindowsMetafile m(9000, 5000, 960);
    switch (Drawing(drawing)) {
    case Nothing: break;
    case LongLine:
        m.setPen(0xFF0000, 10);
        m.polyline(ramp(20000));
        break;
    case Texts:
        m.setTextColour(0x000080);
        m.setFont({QStringLiteral("Sans"), 120});
        m.text(QPoint(10, 10), QStringLiteral("abc"));
        m.text(QPoint(10, 200), QStringLiteral("Max."));
        m.text(QPoint(10, 400), QStringLiteral("µs"));
        m.text(QPoint(10, 600), QStringLiteral("出力"));
        break;
    case PenChurn:
        for (int i = 0; i < 50; ++i) {
            // Colour, width and style change on every pass, and the brush alternates between white
            // and none, so each pass makes new objects that must replace the old ones.
            m.setPen(quint32(i * 0x010203), i % 3, i % 2 ? WindowsMetafile::PenStyle::Dot : WindowsMetafile::PenStyle::Solid);
            m.setBrush(i % 2 ? std::optional<quint32>(0xFFFFFF) : std::nullopt);
            m.polyline({QPoint(0, i), QPoint(100, i)});
        }
        break;
    case FarPoints:
        m.setPen(0, 0);
        m.polyline({QPoint(40000, -40000), QPoint(10, 10)});
        break;
    case Shapes:
        m.setPen(0, 0, WindowsMetafile::PenStyle::None);
        m.setBrush(0xC0C0C0);
        m.rectangle(QRect(0, 0, 9000, 5000));
        m.polygon({QPoint(0, 0), QPoint(100, 0), QPoint(50, 80)});
        break;
    }
    const QByteArray file = m.bytes();
    const MetafileCheck c = checkMetafile(file);
    QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
    QCOMPARE(c.box, QRect(0, 0, 9000, 5000));
    QCOMPARE(c.unitsPerInch, 960);
    QTEST(int(c.polylines.size()), "polylines");
    int points = 0;
    for (qsizetype i = 0; i < c.polylines.size(); ++i) {
        points += int(c.polylines.at(i).size());
        // Every record must stay within MaxPoints, whatever the drawing.
        QVERIFY(c.polylines.at(i).size() <= WindowsMetafile::MaxPoints);
        // Only the split long line must join each record's start to the previous record's end.
        if (drawing == LongLine && i > 0)
            QCOMPARE(c.polylines.at(i).first(), c.polylines.at(i - 1).last());
    }
    QTEST(points, "polylinePoints");
    QTEST(c.texts, "texts");
    QTEST(c.largestTable, "largestTable");
    // The table size the file declares must cover the most objects alive at once.
    QVERIFY(c.objectTable >= c.largestTable);
    if (drawing == FarPoints)
        QCOMPARE(c.polylines.first().first(), QPoint(32767, -32768));
    if (drawing == Texts)
        QCOMPARE(c.fontCharsets, (QList<quint8>{0, 128})); // a font made again for Shift-JIS
    if (drawing == Shapes) {
        QCOMPARE(c.count(0x041B), 1);
        QCOMPARE(c.polygons.size(), 1);
    }
}

QTEST_GUILESS_MAIN(TestWindowsMetafile)
#include "tst_windowsmetafile.moc"
