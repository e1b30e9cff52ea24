/*
 * Tests inverterReport, which builds inverter information and trip text from an info section of
 * label and number pairs plus the monitor items, reading each number through a MonitorLine. A
 * scripted line answers from a word table keyed by store row and logs every read and write. Tests
 * use it to make one number fail, see where the failure text appears, and confirm that the access
 * write comes before any read. A last test runs a sweep on the virtual drive until a trip ends it,
 * then checks the report taken afterwards.
 */
#include "monitor/inverterreport.h"
#include "monitor/monitorrun.h"
#include "monitor/monitorsetup.h"
#include "storefill.h"
#include "transferrig.h"

#include <QHash>
#include <QTest>

using namespace Monitoring;

namespace {

// Scripted words by row; a row without a word fails its read.
class ScriptLine : public MonitorLine
{
public:
    // Words are keyed by store row index, as returned by indexOfComNo.
    QHash<int, qint64> words;
    QStringList log; // "W FB91=743", "R 3"

    std::optional<qint64> read(int row) override
    {
        log << QStringLiteral("R %1").arg(row);
        if (!words.contains(row))
            return std::nullopt;
        return words.value(row);
    }
    // Every write succeeds and is only logged.
    bool write(const QString &comNo, qint64 value) override
    {
        log << QStringLiteral("W %1=%2").arg(comNo).arg(value);
        return true;
    }
};

// Store lines for the numbers the section and items read; FE99 has no line, so the Missing and
// Nowhere entries print -.
const QStringList kLines = {
    "FB91,0,0,I,Fb91,-,2,0,0,65535,0,0,#,1,,0,0",
    "FE00,0,0,I,Fe00,Hz,2,0,0,65535,0,0,#.##,100,,0,0",
    "FE01,0,0,I,Fe01,-,2,0,0,65535,0,0,#,1,,0,0",
    "FE03,0,0,I,Fe03,%,2,0,0,32767,0,-32768,#.#,10,,0,0",
    "FE10,0,0,I,Fe10,-,2,0,0,255,0,0,#,1,,0,0",
    "FE11,0,0,I,Fe11,-,2,0,0,255,0,0,#,1,,0,0",
    "FE14,0,0,I,Fe14,-,2,0,0,65535,0,0,#,1,,0,0",
    "FE73,0,0,I,Fe73,-,2,0,0,65535,0,0,#,1,,0,0",
};

// Keys and values pair up by position. The two values starting with * are headers, printed in the
// order ReportHeader then Header. A - value gives an empty line, and each remaining value is the
// number whose reading follows its label.
InfoSection section()
{
    InfoSection s;
    s.keys = QStringList{"Header", "ReportHeader", "ROM (hex) :", "cr1", "Latest trip :", "2nd trip :",
                         "Hours :", "Missing :", "Frequency :"};
    s.values = QStringList{"* Info", "* At Trip", "FE73", "-", "FE10", "FE11", "FE14", "FE99", "FE00"};
    return s;
}

MonitorItems items()
{
    MonitorItems m;
    m.keys = QStringList{"FE00", "FE03", "FE01-3", "FE01-12", "FE99"};
    m.names = QStringList{"Output frequency", "Output current", "Reverse", "Ready", "Nowhere"};
    // Code 16 has a name, so FE10's 16 prints as OH Overheat while FE11's 99 prints as the bare
    // number.
    m.tripCodes = {0, 16};
    m.tripNames = {"nErr", "OH Overheat"};
    return m;
}

} // namespace

// The inverter information and trip display, against a scripted line and
// then against the virtual drive after a trip.
class TestInverterReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void report_data();
    void report();
    void missingSection();
    void afterATripOnTheVirtualDrive();

private:
    ParameterStore m_store;
    ScriptLine m_line;
};

void TestInverterReport::init()
{
    fillStore(m_store, kLines);
    // A fresh line clears the log and words left by the previous row.
    m_line = ScriptLine();
    const auto row = [this](const char *no) { return m_store.indexOfComNo(QLatin1String(no)); };
    // FE03's 0xFF9C is -100 in its signed range, so -10.0 at Mul 10. FE01 of 0b1000 has bit 3 set
    // and bit 12 clear, giving Reverse ON and Ready OFF. FE00 of 6012 at Mul 100 is 60.12.
    m_line.words = {{row("FE00"), 6012}, {row("FE01"), 0b1000}, {row("FE03"), 0xFF9C}, {row("FE10"), 16},
                    {row("FE11"), 99}, {row("FE14"), 12}, {row("FE73"), 0xBEEF}};
}

void TestInverterReport::report_data()
{
    QTest::addColumn<QString>("failing"); // a number whose read fails
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QStringList>("expected");
    // Expected lines: both headers, the section lines, an empty line, then one line per monitor
    // item.
    const QStringList good{"* At Trip", "* Info", "ROM (hex) :BEEF", "", "Latest trip :OH Overheat",
                           "2nd trip :99", "Hours :1200", "Missing :-", "Frequency :60.12", "",
                           "Output frequency : 60.12", "Output current : -10.0", "Reverse : ON", "Ready : OFF",
                           "Nowhere : -"};
    QTest::newRow("all read") << QString() << false << good;
    QStringList comma = good;
    comma[8] = "Frequency :60,12";
    comma[10] = "Output frequency : 60,12";
    comma[11] = "Output current : -10,0";
    QTest::newRow("decimal comma") << QString() << true << comma;
    QStringList freq = good;
    // A failing number prints - with the failure text on every line that reads it, both in the
    // section and among the items.
    freq[8] = "Frequency :- (failed)";
    freq[10] = "Output frequency : - (failed)";
    QTest::newRow("frequency fails") << "FE00" << false << freq;
    QStringList status = good;
    status[12] = "Reverse : - (failed)";
    status[13] = "Ready : - (failed)";
    QTest::newRow("status fails") << "FE01" << false << status;
    QStringList trip = good;
    trip[4] = "Latest trip :- (failed)";
    QTest::newRow("trip history fails") << "FE10" << false << trip;
}

void TestInverterReport::report()
{
    QFETCH(QString, failing);
    QFETCH(bool, comma);
    if (!failing.isEmpty())
        m_line.words.remove(m_store.indexOfComNo(failing));
    ReportInputs in;
    in.section = section();
    in.decimalComma = comma;
    const InverterReport r = inverterReport(m_line, m_store, items(), in);
    QVERIFY(!r.sectionMissing);
    QTEST(r.text(QStringLiteral("(failed)")), "expected");
    // The access write comes before the first read.
    QCOMPARE(m_line.log.value(0), QStringLiteral("W FB91=743"));
}

void TestInverterReport::missingSection()
{
    // Without a section, the report holds two empty lines followed by the item lines, and the
    // access write is never sent.
    const InverterReport r = inverterReport(m_line, m_store, items(), ReportInputs());
    QVERIFY(r.sectionMissing);
    QCOMPARE(r.text(QString()), (QStringList{"", "", "Output frequency : 60.12", "Output current : -10.0",
                                             "Reverse : ON", "Ready : OFF", "Nowhere : -"}));
    QVERIFY(!m_line.log.contains(QStringLiteral("W FB91=743")));
}

void TestInverterReport::afterATripOnTheVirtualDrive()
{
    TransferRig rig;
    QString why;
    QVERIFY2(rig.start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    QCOMPARE(rig.comm->openPort(), 0);
    TransactionLine line(rig.comm->transaction());
    const MonitorItems found = MonitorItems::load(rig.env.state.infoFile, QStringLiteral("QRA1"), QStringLiteral("Eng"));
    QVERIFY(!found.isEmpty());

    // An earlier trip, reset; then a sweep sees the next one and ends.
    rig.drive->setTrip(13);
    rig.drive->clearTrip();
    RunSetup s;
    s.points = 50;
    s.timeBaseS = 0.1;
    s.channels[0].used = true;
    s.channels[0].source = bindItem(QStringLiteral("FE00"), rig.env.store);
    s.trip = bindComNo(QStringLiteral("FC90"), rig.env.store);
    s.tripCodes = found.tripCodes;
    s.tripNames = found.tripNames;
    s.tripEndsRun = true;
    MonitorRun run(line, rig.clock);
    int samples = 0;
    // The second sample raises trip 16 on the drive; with tripEndsRun set, the run stops once it
    // reads the trip.
    connect(&run, &MonitorRun::valueShown, this, [&] {
        if (++samples == 2)
            rig.drive->setTrip(16);
    });
    QVERIFY(run.run(s));
    QVERIFY(run.tripped());

    ReportInputs in;
    in.section = InfoSection::load(rig.env.state.langFile);
    in.catalogueFile = rig.env.state.catalogueFile;
    const QStringList text = inverterReport(line, rig.env.store, found, in).text(QStringLiteral("(failed)"));
    // The trip is cleared only after the report has been read, so the report sees the tripped
    // drive.
    rig.drive->clearTrip();
    const QString all = text.join(u'\n');
    QCOMPARE(text.value(0), QStringLiteral("* Inverter Data at Trip"));
    QCOMPARE(text.value(1), QStringLiteral("* Inverter Information"));
    QVERIFY2(text.contains(QStringLiteral("Inverter type      :QRA1")), qPrintable(all));
    QVERIFY2(text.contains(QStringLiteral("Inverter form      :-2004")), qPrintable(all));
    QVERIFY2(text.contains(QStringLiteral("Latest trip        :OH Overheat")), qPrintable(all));
    // The trip set and cleared before the run appears as the second latest.
    QVERIFY2(text.contains(QStringLiteral("2nd latest trip    :OL1 Inverter overload")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("(failed)")), qPrintable(all));
    // Every monitor item, on a channel or not; the drive is no longer ready.
    QCOMPARE(text.size(), 2 + 11 + 1 + found.keys.size());
    QVERIFY2(text.contains(QStringLiteral("Status: ready for operation : OFF")), qPrintable(all));
    QVERIFY2(text.contains(QStringLiteral("Output frequency : 0.00")), qPrintable(all));
}

QTEST_GUILESS_MAIN(TestInverterReport)
#include "tst_inverterreport.moc"
