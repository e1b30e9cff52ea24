// What the line did, counted and logged: the transaction's counters after
// faults the virtual drive plays, and the raw traffic log of TracingLink,
// in the program and in the CLI's --trace file.
#include "base/clock.h"
#include "comm/commsettings.h"
#include "comm/seriallink.h"
#include "comm/tracinglink.h"
#include "comm/trafficlog.h"
#include "comm/transaction.h"
#include "transferrig.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The open lines in the traces show this as "19200 8E1", so the other fields keep 8 data bits and
// 1 stop bit.
LineSettings line19200()
{
    LineSettings s;
    s.baud = 19200;
    s.parity = LineSettings::Parity::Even;
    return s;
}

// The order matches the expected lists below: exchanges, time-outs, checksum errors, echo
// mismatches, late replies, stray bytes.
QList<quint64> values(const Transaction::Counters &c)
{
    return {c.exchanges, c.timeouts, c.checksumErrors, c.echoMismatches, c.lateReplies, c.strayBytes};
}

} // namespace

class TestLineDiagnostics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void countersAfterFaults_data();
    void countersAfterFaults();
    void countersStartAgainOnOpen();
    void tracedExchange_data();
    void tracedExchange();
    void cliTrace_data();
    void cliTrace();
    void cliTraceFileRefused();

private:
    QTemporaryDir m_tmp;
    LoadEnv m_env;
    SteadyClock m_clock;
    TtySerialLink m_link;
    std::unique_ptr<VirtualDrive> m_drive;
};

// Every test gets a fresh drive and a closed link. The parameters are loaded so that the store can
// resolve FB07 to an index.
void TestLineDiagnostics::init()
{
    m_drive.reset();
    m_link.close();
    m_env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
                 QStringLiteral("-2004"));
    QCOMPARE(m_env.loader().loadAll(), ParameterLoader::Result::Ok);
    m_drive = std::make_unique<VirtualDrive>(TransferRig::driveConfig());
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errorString()));
}

// Every case runs once per protocol.
void TestLineDiagnostics::countersAfterFaults_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::newRow("morvane") << false;
    QTest::newRow("modbus") << true;
}

// One fault after the other, each followed by what the next exchange meets.
void TestLineDiagnostics::countersAfterFaults()
{
    QFETCH(bool, modbus);
    QVERIFY(m_link.open(m_drive->slavePath(), line19200()));
    Transaction t(m_link, m_clock, m_env.store);
    t.protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    t.timeoutMs = 100;
    t.frameGapMs = 2;
    const int fb07 = m_env.store.indexOfComNo(QStringLiteral("FB07"));
    using E = Frames::LineError;
    auto read = [&](E expected) {
        const Transaction::Result r = t.read(fb07);
        QCOMPARE(r.error, expected);
    };
    // Eight reads give 8 exchanges: time-outs come from the delayed and the dropped reply (2), and
    // one each from noise, corruption, wrong echo and the late reply.
    read(E::None);
    m_drive->noiseBeforeReplies(1);
    read(E::None); // one stray byte, skipped
    m_drive->corruptReplies(1);
    read(E::Checksum);
    m_drive->wrongEchoReplies(1);
    read(E::EchoMismatch);
    // A delay of 130 ms outlasts timeoutMs of 100, so this read times out. The reply then arrives
    // during the next read, which counts it as late and still succeeds.
    m_drive->delayReplies(1, 130);
    read(E::Timeout);
    read(E::None); // after the late reply was listened out and dropped
    m_drive->dropReplies(1);
    read(E::Timeout);
    read(E::None);
    // exchanges, time-outs, checksum errors, echo mismatches, late replies, stray bytes
    QCOMPARE(values(t.counters()), (QList<quint64>{8, 2, 1, 1, 1, 1}));
}

// Reopening the link clears the counters, even though the Transaction object is the same one.
void TestLineDiagnostics::countersStartAgainOnOpen()
{
    QVERIFY(m_link.open(m_drive->slavePath(), line19200()));
    Transaction t(m_link, m_clock, m_env.store);
    t.timeoutMs = 100;
    const int fb07 = m_env.store.indexOfComNo(QStringLiteral("FB07"));
    m_drive->dropReplies(1);
    QCOMPARE(t.read(fb07).error, Frames::LineError::Timeout);
    QCOMPARE(values(t.counters()), (QList<quint64>{1, 1, 0, 0, 0, 0}));
    m_link.close();
    QVERIFY(m_link.open(m_drive->slavePath(), line19200()));
    QCOMPARE(values(t.counters()), (QList<quint64>{0, 0, 0, 0, 0, 0}));
    QVERIFY(t.read(fb07).ok());
    QCOMPARE(values(t.counters()), (QList<quint64>{1, 0, 0, 0, 0, 0}));
}

// After the open, the TX, RX and close lines fall on the next ticks: 2, 3 and 4 ms.
void TestLineDiagnostics::tracedExchange_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<QStringList>("lines"); // after the open
    QTest::newRow("morvane") << false
                             << QStringList{"0.002000 TX 2F 52 FB 07 83", "0.003000 RX 2F 52 FB 07 00 15 98",
                                            "0.004000 -- close"};
    QTest::newRow("modbus") << true
                            << QStringList{"0.002000 TX FB 03 FB 07 00 01 10 B5", "0.003000 RX FB 03 02 00 15 A1 9F",
                                           "0.004000 -- close"};
}

// On a clock that moves 1 ms at each look, every line is known exactly:
// the reply, however it arrived, is one RX line.
void TestLineDiagnostics::tracedExchange()
{
    QFETCH(bool, modbus);
    QFETCH(QStringList, lines);
    qint64 micros = 0;
    // Each call adds 1000 µs, so the open is stamped 0.001000 and every later entry one
    // millisecond on.
    TrafficLog log([&micros] { return micros += 1000; });
    log.setEnabled(true);
    TracingLink traced(m_link, log);
    QVERIFY(traced.open(m_drive->slavePath(), line19200()));
    Transaction t(traced, m_clock, m_env.store);
    t.protocol = modbus ? Frames::Protocol::Modbus : Frames::Protocol::Morvane;
    t.timeoutMs = 300;
    QCOMPARE(t.read(m_env.store.indexOfComNo(QStringLiteral("FB07"))).value, 21u);
    traced.close();
    QStringList got;
    for (const TrafficLog::Entry &e : log.since(0))
        got << TrafficLog::lineOf(e);
    // The open line carries the port path, which varies, so it is built here and the rest comes
    // from the row.
    QCOMPARE(got.value(0), QStringLiteral("0.001000 -- open %1 19200 8E1").arg(m_drive->slavePath()));
    QCOMPARE(got.mid(1), lines);
}

// The real CLI stamps lines from its own clock, so only the text after each stamp is compared,
// with PORT standing for the drive's path.
void TestLineDiagnostics::cliTrace_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QStringList>("lines"); // without their time stamps
    QTest::newRow("morvane") << "morvane"
                             << QStringList{"-- open PORT 19200 8E1", "TX 2F 52 FB 07 83", "RX 2F 52 FB 07 00 15 98"};
    QTest::newRow("modbus") << "modbus"
                            << QStringList{"-- open PORT 19200 8E1", "TX FB 03 FB 07 00 01 10 B5",
                                           "RX FB 03 02 00 15 A1 9F"};
}

void TestLineDiagnostics::cliTrace()
{
    QFETCH(QString, protocol);
    QFETCH(QStringList, lines);
    // One trace file per protocol, so the rows do not read each other's output.
    const QString trace = m_tmp.filePath(QStringLiteral("trace-%1.log").arg(protocol));
    QProcess cli;
    cli.start(builtDataDir() + QStringLiteral("/dxk740r-cli"),
              {QStringLiteral("read"), QStringLiteral("FB07"), QStringLiteral("--trace"), trace, QStringLiteral("--base"),
               builtDataDir(), QStringLiteral("--type"), QStringLiteral("QRA1"), QStringLiteral("--cpu"),
               QStringLiteral("V030"), QStringLiteral("--form"), QStringLiteral("-2004"), QStringLiteral("--port"),
               m_drive->slavePath(), QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--parity"),
               QStringLiteral("even"), QStringLiteral("--protocol"), protocol});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), QStringLiteral("FB07=21\n"));
    QCOMPARE(cli.exitCode(), 0);
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A stamp such as "2.000150" becomes 2 × 1000000 + 150 = 2000150 µs, and each stamp must be no
    // less than the one before it.
    static const QRegularExpression stamped(QStringLiteral("^(\\d+)\\.(\\d{6}) (.*)$"));
    QStringList texts;
    qint64 before = 0;
    for (const QString &l : got) {
        const QRegularExpressionMatch m = stamped.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        const qint64 at = m.captured(1).toLongLong() * 1000000 + m.captured(2).toLongLong();
        QVERIFY2(at >= before, "time stamps of the monotonic clock never go back");
        before = at;
        texts << m.captured(3);
    }
    lines.replaceInStrings(QStringLiteral("PORT"), m_drive->slavePath());
    QCOMPARE(texts, lines);
}

// The trace path points into a folder that does not exist. The CLI must exit with 3, name --trace
// on stderr and send no request to the drive.
void TestLineDiagnostics::cliTraceFileRefused()
{
    QProcess cli;
    cli.start(builtDataDir() + QStringLiteral("/dxk740r-cli"),
              {QStringLiteral("read"), QStringLiteral("FB07"), QStringLiteral("--trace"),
               m_tmp.filePath(QStringLiteral("no-such-folder/trace.log")), QStringLiteral("--base"), builtDataDir(),
               QStringLiteral("--port"), m_drive->slavePath()});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 3);
    QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("--trace")));
    QCOMPARE(m_drive->counters().requests, 0u);
}

QTEST_GUILESS_MAIN(TestLineDiagnostics)
#include "tst_linediagnostics.moc"
