// The key pad's poll loop against the virtual drive: what the drive
// receives for each key, what the display shows, and how the loop ends.
#include "keypad/keypadloop.h"
#include "transferrig.h"

#include <QTest>

using Key = KeypadLoop::Key;

namespace {

// The cycle time the key codes carry, stepped by the test.
class StepClock : public Clock
{
public:
    qint64 now = 5000;
    qint64 nowMs() const override { return now; }
    // Time never advances by itself: only sleepMs and the test scripts move it, so every cycle
    // length in the tests is exact.
    void sleepMs(int ms) override { now += ms; }
};

// One non-read request as the drive saw it. The key tests compare these in order.
struct Write
{
    QString comNo;
    quint32 value;
    bool operator==(const Write &o) const { return comNo == o.comNo && value == o.value; }
};

// Joins the writes as "comNo=value" pairs separated by spaces, the form used by the expected
// strings in keyWrites_data.
QString describe(const QList<Write> &writes)
{
    QStringList parts;
    for (const Write &w : writes)
        parts << QStringLiteral("%1=%2").arg(w.comNo).arg(w.value);
    return parts.join(u' ');
}

} // namespace

class TestKeypadLoop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cycleByte_data();
    void cycleByte();
    void keyWrites_data();
    void keyWrites();
    void displayFollowsTheKeys();
    void displayRead_data();
    void displayRead();
    void failedReadsBlinkAndGoOn();
    void lostPortEndsTheLoop();
    void noDriveAtTheStart();
    void lineHeldElsewhere();

private:
    bool start(bool modbus, const VirtualDrive::Config &config = TransferRig::driveConfig());
    // Runs the loop; script(cycle) is called in each cycle's pump, from 1.
    KeypadLoop::End runLoop(const std::function<void(int cycle)> &script);
    QList<Write> writes() const;

    std::unique_ptr<TransferRig> m_rig;
    std::unique_ptr<KeypadLoop> m_loop;
    StepClock m_clock;
};

void TestKeypadLoop::init()
{
    QVERIFY(start(false));
}

bool TestKeypadLoop::start(bool modbus, const VirtualDrive::Config &config)
{
    // The old loop holds references into the old rig's comm, store and guard, so it is destroyed
    // before the rig is replaced.
    m_loop.reset();
    m_rig = std::make_unique<TransferRig>();
    QString why;
    if (!m_rig->start(modbus, config, &why)) {
        qWarning() << why;
        return false;
    }
    m_loop = std::make_unique<KeypadLoop>(*m_rig->comm, m_rig->env.store, m_rig->guard, m_clock);
    return true;
}

KeypadLoop::End TestKeypadLoop::runLoop(const std::function<void(int cycle)> &script)
{
    int cycle = 0;
    // pump is called once per cycle and runs the script first. Past 60 cycles it stops the loop,
    // so a test whose script never stops it still finishes.
    m_loop->pump = [&] {
        ++cycle;
        script(cycle);
        if (cycle > 60) // a loop that would not end
            m_loop->stop();
    };
    const KeypadLoop::End end = m_loop->run();
    return end;
}

// Reads ('R') are the display polls, so only the other commands count as key writes.
QList<Write> TestKeypadLoop::writes() const
{
    QList<Write> out;
    for (const VirtualDrive::Seen &s : m_rig->drive->requestLog())
        if (s.command != 'R')
            out << Write{s.comNo, s.value};
    return out;
}

void TestKeypadLoop::cycleByte_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("byte");
    QTest::newRow("none") << 0 << 0;
    // The byte is the elapsed time divided by 4, cut to a whole number: 100/4 = 25, 7/4 = 1,
    // 1023/4 = 255.
    QTest::newRow("100 ms") << 100 << 25;
    QTest::newRow("just under a step") << 7 << 1;
    QTest::newRow("last that fits") << 1023 << 255;
    // From 1024 ms on, the quotient no longer fits a byte, so it is held at 255.
    QTest::newRow("1024 ms would overflow") << 1024 << 255;
    QTest::newRow("a stalled line") << 60000 << 255;
}

void TestKeypadLoop::cycleByte()
{
    QFETCH(int, elapsed);
    QTEST(int(KeypadLoop::cycleByte(elapsed)), "byte");
}

void TestKeypadLoop::keyWrites_data()
{
    // Keys of each cycle from 1: r s m e click, U D press, u d release.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("stepMs"); // each cycle's length from cycle 2 on
    QTest::addColumn<QString>("sent");
    const QStringList run{QString(), QStringLiteral("r")};
    // The code written to FA11 is the cycle byte times 256 plus the key's bit. So 6401 = 25·256 +
    // 1 for RUN in a 100 ms cycle, and with 40 ms cycles MON gives 2576 = 10·256 + 16.
    QTest::newRow("RUN in a 100 ms cycle") << run << 100 << "FA11=0 FA10=1 FA11=6401 FA10=0";
    QTest::newRow("STOP") << QStringList{QString(), QStringLiteral("s")} << 100 << "FA11=0 FA10=1 FA11=6402 FA10=0";
    QTest::newRow("MON") << QStringList{QString(), QStringLiteral("m")} << 40 << "FA11=0 FA10=1 FA11=2576 FA10=0";
    QTest::newRow("ENT") << QStringList{QString(), QStringLiteral("e")} << 40 << "FA11=0 FA10=1 FA11=2592 FA10=0";
    // A held key writes its code in each cycle it is down. On release it writes one last code with
    // high byte 1 (260 = 256 + 4). FA11=0 and FA10=1 come before these codes and FA10=0 after
    // them.
    QTest::newRow("UP held three cycles") << QStringList{{}, QStringLiteral("U"), {}, {}, QStringLiteral("u")} << 40
                                          << "FA11=0 FA10=1 FA11=2564 FA11=2564 FA11=2564 FA11=260 FA10=0";
    QTest::newRow("DOWN held two cycles") << QStringList{{}, QStringLiteral("D"), {}, QStringLiteral("d")} << 40
                                          << "FA11=0 FA10=1 FA11=2568 FA11=2568 FA11=264 FA10=0";
    // Let go before its first cycle, a press still steps once.
    QTest::newRow("UP tapped") << QStringList{{}, QStringLiteral("Uu")} << 40 << "FA11=0 FA10=1 FA11=2564 FA11=260 FA10=0";
    // Two keys in one cycle: two codes, each with one bit.
    QTest::newRow("RUN and MON together") << QStringList{{}, QStringLiteral("rm")} << 100
                                          << "FA11=0 FA11=0 FA10=1 FA11=6401 FA10=0 FA10=1 FA11=6416 FA10=0";
    // A 2000 ms cycle saturates the byte: 65281 = 255·256 + 1.
    QTest::newRow("a slow cycle") << run << 2000 << "FA11=0 FA10=1 FA11=65281 FA10=0";
}

void TestKeypadLoop::keyWrites()
{
    QFETCH(QStringList, keys);
    QFETCH(int, stepMs);
    QFETCH(QString, sent);
    // Each pump first moves the clock on by stepMs, so the cycle in which a key is sent has a
    // known length.
    const KeypadLoop::End end = runLoop([&](int cycle) {
        m_clock.now += stepMs;
        // The log is cleared in cycle 1, whose key string is always empty, so requests sent before
        // it are left out of the comparison.
        if (cycle == 1)
            m_rig->drive->clearRequestLog();
        // Once the script runs past the last key string, it stops the loop, and the loop must then
        // end with Stopped.
        if (cycle > keys.size()) {
            m_loop->stop();
            return;
        }
        for (QChar c : keys.at(cycle - 1)) {
            switch (c.unicode()) {
            case 'r': m_loop->click(Key::Run); break;
            case 's': m_loop->click(Key::Stop); break;
            case 'm': m_loop->click(Key::Mon); break;
            case 'e': m_loop->click(Key::Ent); break;
            case 'U': m_loop->press(Key::Up); break;
            case 'D': m_loop->press(Key::Down); break;
            case 'u': m_loop->release(Key::Up); break;
            case 'd': m_loop->release(Key::Down); break;
            default: break;
            }
        }
    });
    QCOMPARE(int(end), int(KeypadLoop::End::Stopped));
    QCOMPARE(describe(writes()), sent);
    // After the loop has ended, the line guard must be free again.
    QVERIFY(!m_rig->guard.busy());
}

void TestKeypadLoop::displayFollowsTheKeys()
{
    // RUN starts the motor; MON goes to the next item and lights its lamp.
    QList<PanelFont::Phase> seen;
    // Each display read records phase A (phase(false)) of what the loop shows at that moment.
    connect(m_loop.get(), &KeypadLoop::displayRead, this, [&] { seen << m_loop->phase(false); });
    runLoop([&](int cycle) {
        if (cycle == 1)
            m_loop->click(Key::Run);
        else if (cycle == 3)
            m_loop->click(Key::Mon);
        else if (cycle == 5)
            m_loop->stop();
    });
    QVERIFY(m_rig->drive->runCommand());
    // Stopping in cycle 5 gives five reads. Read 0 comes before RUN takes effect, read 2 after
    // RUN, and read 4 after MON.
    QCOMPARE(seen.size(), 5);
    QVERIFY(!(seen.at(0).lamps & PanelFont::Run));
    QVERIFY(seen.at(2).lamps & PanelFont::Run);
    QVERIFY(!(seen.at(2).lamps & PanelFont::Monitor));
    QVERIFY(seen.at(4).lamps & PanelFont::Monitor);
    QCOMPARE(seen.at(4).text.left(1), QStringLiteral("c")); // the output current
}

void TestKeypadLoop::displayRead_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<bool>("addressed");
    QTest::newRow("MORVANE") << false << false;
    // The reply carries the number byte: 16 bytes.
    QTest::newRow("MORVANE with number") << false << true;
    QTest::newRow("MODBUS") << true << false;
    QTest::newRow("MODBUS with number") << true << true;
}

void TestKeypadLoop::displayRead()
{
    QFETCH(bool, modbus);
    QFETCH(bool, addressed);
    VirtualDrive::Config config = TransferRig::driveConfig();
    // The drive and the link both use number 1, so the addressed rows send the number and must
    // accept a reply that carries it.
    config.number = 1;
    QVERIFY(start(modbus, config));
    m_rig->comm->settings.addressed = addressed;
    m_rig->comm->settings.driveNumber = 1;
    // applyToTransaction is called after the settings change so that the transaction uses the new
    // values.
    m_rig->comm->applyToTransaction();
    // The drive shows its frequency command with a point: phase A and B alike.
    QVERIFY(m_rig->drive->setValue(QStringLiteral("FA01"), 1234));
    bool ok = false;
    // The script stops the loop in the first pump, once one display read has happened.
    runLoop([&](int) {
        ok = m_loop->readOk();
        m_loop->stop();
    });
    QVERIFY(ok);
    const PanelFont::Display shown = PanelFont::decode(m_rig->drive->displayBlock());
    QCOMPARE(shown.a.text, QStringLiteral("1+34")); // 12.34, the point on the 2
    // Both phases the loop shows must equal a decode of the drive's own display block.
    QCOMPARE(m_loop->display().a, shown.a);
    QCOMPARE(m_loop->display().b, shown.b);
}

void TestKeypadLoop::failedReadsBlinkAndGoOn()
{
    VirtualDrive::Config config = TransferRig::driveConfig();
    // The drive never answers FC10. The 40 ms timeout keeps each failed read short.
    config.silent = QStringList{QStringLiteral("FC10")};
    QVERIFY(start(false, config));
    m_rig->comm->settings.timeoutMs = 40;
    m_rig->comm->applyToTransaction();
    QStringList a;
    QStringList b;
    runLoop([&](int cycle) {
        a << m_loop->phase(false).text;
        b << m_loop->phase(true).text;
        if (cycle == 1) {
            m_rig->drive->clearRequestLog();
            m_loop->click(Key::Run);
        }
        if (cycle == 3)
            m_loop->stop();
    });
    // In every cycle phase A shows "coMe" and phase B is blank, so the message blinks. The RUN key
    // is still written, with FA11=1 carrying cycle byte 0.
    QCOMPARE(a, QStringList(3, QStringLiteral("coMe")));
    QCOMPARE(b, QStringList(3, QStringLiteral("    ")));
    QCOMPARE(describe(writes()), QStringLiteral("FA11=0 FA10=1 FA11=1 FA10=0"));
    QVERIFY(m_rig->drive->runCommand());
}

void TestKeypadLoop::lostPortEndsTheLoop()
{
    // vanishAfter(3) makes the drive go away during the run. The loop must notice the lost port
    // and end by itself before the fifth pump.
    m_rig->drive->vanishAfter(3);
    int cycles = 0;
    bool sawRunning = false;
    // sawRunning shows the loop had started running before the port was lost.
    connect(m_loop.get(), &KeypadLoop::runningChanged, this, [&](bool on) { sawRunning |= on; });
    const KeypadLoop::End end = runLoop([&](int cycle) { cycles = cycle; });
    QCOMPARE(int(end), int(KeypadLoop::End::Stopped));
    QVERIFY(sawRunning);
    QVERIFY2(cycles < 5, qPrintable(QString::number(cycles)));
    QVERIFY(!m_loop->running());
    QVERIFY(!m_rig->guard.busy());
}

void TestKeypadLoop::noDriveAtTheStart()
{
    VirtualDrive::Config config = TransferRig::driveConfig();
    // With a drive that never answers 0000, run returns NoConnection before any pump, so cycles
    // stays 0.
    config.silent = QStringList{QStringLiteral("0000")};
    QVERIFY(start(false, config));
    m_rig->comm->settings.timeoutMs = 40;
    m_rig->comm->applyToTransaction();
    int cycles = 0;
    QCOMPARE(int(runLoop([&](int cycle) { cycles = cycle; })), int(KeypadLoop::End::NoConnection));
    QCOMPARE(cycles, 0);
    QVERIFY(!m_rig->guard.busy());
}

void TestKeypadLoop::lineHeldElsewhere()
{
    // Another holder keeps the line for the whole run, so the loop ends with LineBusy without
    // sending a single request.
    LineGuard::Hold other(m_rig->guard);
    QCOMPARE(int(runLoop([](int) {})), int(KeypadLoop::End::LineBusy));
    QCOMPARE(m_rig->drive->counters().requests, quint64(0));
}

QTEST_GUILESS_MAIN(TestKeypadLoop)
#include "tst_keypadloop.moc"
