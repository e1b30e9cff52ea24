/*
 * Tests the monitor window against a virtual drive that `TransferRig` starts afresh in `init` and
 * drops in `cleanup`. Every window is built by `makeWindow` over the rig's state, language,
 * prompter, store, options, link, guard and clock, so two windows in one test share whatever the
 * first leaves in that state. `runningDrive` adds the steps a sweep needs: options, setup,
 * `refreshForRun`, a frequency command and the window's own run command. Tests work the window
 * through named children (`Button1` starts, `Button2` stops, `Button3` opens, `Button4` saves,
 * `Button5` prints). The prompter stands in for dialogs, so files and answers are queued before a
 * click and its texts are read after. A click on Start returns only when the run has ended, so a
 * single-shot timer armed beforehand is what stops it.
 */
#include "gui/monitorwindow.h"
#include "gui/numberedit.h"
#include "gui/printpreviewwindow.h"
#include "gui/resultwindow.h"
#include "gui/trendchart.h"
#include "model/environmentoptions.h"
#include "print/monitorreport.h"
#include "transferrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include "gui/customplot.h"
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Monitoring;

// The monitor window over the virtual drive, offscreen.
class TestMonitorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void freshSetup();
    void keptSetupIsErasedUnlessKept_data();
    void keptSetupIsErasedUnlessKept();
    void leastTimeBaseFollowsTheChannels();
    void closeRefusedOnBadEntry();
    void sweepDrawsTheDrive();
    void triggerRunDrawsTheHistory();
    void continuousRecordingAsksForAFile();
    void saveAsAndOpen();
    void tripShowsTheReport_data();
    void tripShowsTheReport();
    void noItemsMakesTheWindowUnusable();
    void tabChangeMovesTheFocus_data();
    void tabChangeMovesTheFocus();
    void chartColoursFollowTheOptions();
    void cursorSaysWhatAClickDoes();
    void printsTheRun_data();
    void printsTheRun();

private:
    // A new window over the rig's shared objects; it holds references into `m_rig`, so it must be
    // destroyed before the rig is reset.
    std::unique_ptr<MonitorWindow> makeWindow();
    // Takes the setup by value because it is only handed on to `applySetup`.
    std::unique_ptr<MonitorWindow> runningDrive(MonitorSetup setup);
    // Rebuilt by `init` for each test, so the options, state and drive start fresh every time.
    std::unique_ptr<TransferRig> m_rig;
};

void TestMonitorWindow::init()
{
    m_rig = std::make_unique<TransferRig>();
    QString why;
    // The drive must start, or the test fails at once with the rig's reason; nothing after this
    // could run without a link.
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    // English texts, so item names such as "Output frequency" and report lines can be compared as
    // literal strings.
    m_rig->env.state.choice.lang3 = QStringLiteral("Eng");
}

void TestMonitorWindow::cleanup()
{
    // The windows are locals of each test and are already gone here, so the objects they
    // referenced go last.
    m_rig.reset();
}

std::unique_ptr<MonitorWindow> TestMonitorWindow::makeWindow()
{
    TransferRig &r = *m_rig;
    return std::make_unique<MonitorWindow>(r.env.state, r.env.lang, r.env.prompter, r.env.store, r.options, *r.comm,
                                           r.guard, r.clock);
}

// A shown window with this setup, no
// alarm or trip polls, the least time base, and the drive ramping to 60 Hz
// by the window's own run command.
std::unique_ptr<MonitorWindow> TestMonitorWindow::runningDrive(MonitorSetup setup)
{
    TransferRig &r = *m_rig;
    // Alarm and trip polls are turned off, so CH9 and CH10 stay available and no extra polls take
    // sweep time.
    r.options.setShowAlarm(false);
    r.options.setShowTrip(false);
    r.options.setSpeedMargin(0);
    // Lets the window's own run and stop commands drive the drive, which `driveCommand` below
    // relies on.
    r.options.setMonitorRunStop(true);
    auto w = makeWindow();
    w->resize(900, 520);
    w->show();
    // The setup goes in before `refreshForRun`, so the refresh sees which channels are in use.
    w->applySetup(setup);
    w->refreshForRun();
    // 6000 stands for the 60 Hz of the comment above. A refused command only warns; the ramp
    // checks in the callers then fail instead.
    if (!r.comm->transaction().writeNumber(QStringLiteral("FA01"), 6000, Transaction::Storage::Ram).ok())
        qWarning("the frequency command was not taken");
    w->driveCommand(true);
    return w;
}

void TestMonitorWindow::freshSetup()
{
    auto w = makeWindow();
    // A fresh window is usable: the default type has monitor items.
    QVERIFY(w->usable());
    const MonitorSetup s = w->currentSetup();
    for (int ch = 0; ch < 10; ++ch) {
        // Out of the box the first five channels are on and the last five off; channel n shows
        // item n with multiplier 1.0 and offset 0.
        QCOMPARE(s.channels[size_t(ch)].use, ch < 5);
        QCOMPARE(s.channels[size_t(ch)].item, ch);
        QCOMPARE(s.channels[size_t(ch)].multi, QStringLiteral("1.0"));
        QCOMPARE(s.channels[size_t(ch)].offset, QStringLiteral("0"));
        QCOMPARE(w->valueText(ch), QStringLiteral("0"));
    }
    QCOMPARE(s.max, QStringLiteral("100"));
    // Item 0 is the output frequency, so CH1's combo shows it.
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Item1"))->currentText(), QStringLiteral("Output frequency"));
}

void TestMonitorWindow::keptSetupIsErasedUnlessKept_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept") << true;
    QTest::newRow("not kept") << false;
}

void TestMonitorWindow::keptSetupIsErasedUnlessKept()
{
    QFETCH(bool, keep);
    {
        // In its own scope, so the first window is closed and destroyed before the second one
        // reads the setup back.
        auto w = makeWindow();
        MonitorSetup s = w->currentSetup();
        s.channels[0].item = 3;
        w->applySetup(s);
        w->close();
    }
    // `monDir` is set only between the two windows, to show that loading the kept setup leaves it
    // alone.
    m_rig->env.state.monDir = QStringLiteral("/somewhere");
    // The option is set after the first window is gone, yet it still decides, so it is read when
    // the next window loads its setup.
    m_rig->options.setKeepMonitorSetup(keep);
    auto w = makeWindow();
    // Kept, CH1 comes back with item 3 as applied above; not kept, it falls back to the default
    // item 0.
    QCOMPARE(w->currentSetup().channels[0].item, keep ? 3 : 0);
    // The monitor folder lives in the same section: it is kept in memory and written at exit.
    QCOMPARE(m_rig->env.state.monDir, QStringLiteral("/somewhere"));
}

void TestMonitorWindow::leastTimeBaseFollowsTheChannels()
{
    m_rig->options.setShowAlarm(false);
    m_rig->options.setShowTrip(false);
    auto w = makeWindow();
    // The port is open before `refreshForRun`, and the least time base computed then is positive.
    QCOMPARE(m_rig->comm->openPort(), 0);
    w->refreshForRun();
    const int five = w->leastTimeBaseMs();
    QVERIFY(five > 0);
    // With five channels in use and no polls, a sweep holds a fifth of the recording points.
    QCOMPARE(w->sweepPoints(), m_rig->options.recordingPoints() / 5);
    w->findChild<QCheckBox *>(QStringLiteral("Use5"))->setChecked(false);
    // Unchecking CH5 leaves four items, so the least time base shrinks in proportion, e.g. 50 ms
    // becomes 50 / 5 × 4 = 40 ms. The integer division comes first, as in the window.
    QCOMPARE(w->leastTimeBaseMs(), five / 5 * 4);
    // The time base follows the least one down when it was at the least.
    QCOMPARE(w->timeBaseMs(), w->leastTimeBaseMs());
    QVERIFY(w->readTimeText().contains(QStringLiteral("x 4 items")));
    // With alarm and trip shown, CH9 and CH10 go and the two polls count.
    m_rig->options.setShowAlarm(true);
    m_rig->options.setShowTrip(true);
    w->refreshForRun();
    QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("Use9"))->isHidden());
    QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("Use10"))->isHidden());
    // CH5 is still off and CH9 and CH10 are hidden, but the alarm and trip polls add two, so 4 + 2
    // = 6 items share the points.
    QCOMPARE(w->sweepPoints(), m_rig->options.recordingPoints() / 6);
}

void TestMonitorWindow::closeRefusedOnBadEntry()
{
    auto w = makeWindow();
    w->show();
    auto *multi = w->findChild<NumberEdit *>(QStringLiteral("Multi2"));
    // Only the shown text changes to something that is not a number; the value stays.
    multi->showValue(multi->value(), QStringLiteral("abc"));
    m_rig->env.prompter.clear();
    // Close is refused, and message 68 says why.
    QVERIFY(!w->close());
    QVERIFY(m_rig->env.prompter.texts().contains(m_rig->env.lang.message(68)));
    // Out of range: the bound is put in, and this close is refused too.
    multi->showValue(multi->value(), QStringLiteral("0.05"));
    QVERIFY(!w->close());
    QVERIFY(m_rig->env.prompter.texts().contains(m_rig->env.lang.message(42)));
    // The bound now stands in the field, so the next close is accepted.
    QCOMPARE(w->currentSetup().channels[1].multi, QStringLiteral("0.1"));
    QVERIFY(w->close());
}

void TestMonitorWindow::sweepDrawsTheDrive()
{
    TransferRig &r = *m_rig;
    MonitorSetup s = MonitorSetup::defaults();
    s.channels[3].use = s.channels[4].use = false;
    // The first field turns the channel on and the second picks the item; multiplier and offset
    // are given as text.
    s.channels[0] = {true, 0, false, "1", "0", 255};              // output frequency
    s.channels[1] = {true, 2, false, "1", "0", 16711680};         // output current
    s.channels[2] = {true, 18, false, "2", "10", 32768};          // status: running (bit)
    auto w = runningDrive(s);
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Item3"))->currentText(), QStringLiteral("Status: running"));
    bool sawRunning = false;
    // Connected before the click, because the click does not return until the run is over.
    connect(w.get(), &MonitorWindow::runningChanged, this, [&](bool on) { sawRunning |= on; });
    // Six seconds of the ramp, then Stop.
    QTimer::singleShot(6000, w.get(), [&] {
        QVERIFY(r.env.state.running);
        // A run keeps the keys on the tabs, away from the controls it disabled.
        auto *tabs = w->findChild<QTabWidget *>();
        // Going to the other tab and back forces a tab change even though tab 0 was already
        // current.
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QVERIFY(qobject_cast<QTabBar *>(w->focusWidget()));
        // `checkConnection` fails while the run holds the line.
        QVERIFY(!r.comm->checkConnection()); // a run holds the line
        w->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    });
    // Returns only after the timer above has clicked Stop.
    w->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QVERIFY(sawRunning);
    QVERIFY(!r.env.state.running);
    QCOMPARE(w->run().errors(), 0);
    const QList<QPointF> &hz = w->run().points(0);
    QVERIFY2(hz.size() > 10, qPrintable(QString::number(hz.size())));
    // The ramp toward 60 Hz lifts the frequency more than 5 Hz within six seconds.
    QVERIFY(hz.last().y() > hz.first().y() + 5);
    // CH3's last sample is expected at 15 × 2 + 10 = 40: the running bit's on level with the
    // channel's multiplier and offset applied.
    QCOMPARE(w->run().points(2).last().y(), 15 * 2.0 + 10);
    QVERIFY(w->valueText(0).toDouble() > 0);
    // For looking at: DXK_MONITOR_PNG names where the window's picture goes.
    // The readout of a point: CH2 at slot 4, five samples per division.
    r.env.prompter.clear();
    // Emitting the chart's signal directly stands in for a mouse click on CH2 at slot 4.
    Q_EMIT w->chart()->seriesClicked(1, 4);
    const QString readout = r.env.prompter.texts().value(0);
    QVERIFY2(readout.startsWith(QStringLiteral("CH2 : Output current\n\nValue : ")), qPrintable(readout));
    // Each slot is a fifth of a division, so with a 500 ms time base slot 4 reads 4 × 0.5 × 0.2 =
    // 0.4 seconds, printed as "0.4".
    const QString passed = QString::number(4 * w->timeBaseMs() / 1000.0 * 0.2, 'f', 1);
    QVERIFY2(readout.endsWith(QStringLiteral("Passed Time : %1 (s) ").arg(passed)), qPrintable(readout));
    // The arrows rescale what is drawn: twice up is 1.2, then 5 more offset.
    const double drawn = w->chart()->point(1, 4).y();
    auto *multi = w->findChild<NumberEdit *>(QStringLiteral("Multi2"));
    // Each step up adds 0.1, so two steps take 1.0 to 1.2.
    multi->onStep(1);
    multi->onStep(1);
    QCOMPARE(multi->text(), QStringLiteral("1.2"));
    w->findChild<NumberEdit *>(QStringLiteral("Offset2"))->onStep(5);
    // The point was drawn at multiplier 1 and offset 0, so it is now redrawn at drawn × 1.2 + 5.
    QCOMPARE(w->chart()->point(1, 4).y(), drawn * 1.2 + 5);
    QCOMPARE(w->run().points(1)[4].y(), drawn); // the run's buffers stay as sampled
    const QString png = qEnvironmentVariable("DXK_MONITOR_PNG");
    if (!png.isEmpty())
        QVERIFY(w->grab().save(png));
    // Stops the drive that `runningDrive` started.
    w->driveCommand(false);
}

void TestMonitorWindow::triggerRunDrawsTheHistory()
{
    MonitorSetup s = MonitorSetup::defaults();
    // Every channel off first, so CH1 is the only one in use.
    for (ChannelSettings &c : s.channels)
        c.use = false;
    s.channels[0] = {true, 0, false, "1", "0", 255};
    s.trigger = true;
    // The level is in the frequency's units; the checks below expect the crossing of 20 Hz.
    s.level = QStringLiteral("20");
    s.delay = QStringLiteral("10");
    auto w = runningDrive(s);
    bool waited = false;
    // Counts only if the waiting label is actually visible when waiting begins.
    connect(&w->run(), &MonitorRun::waitingForTrigger, this, [&](bool on) {
        waited |= on && w->chart()->waitingLabel()->isVisible();
    });
    connect(&w->run(), &MonitorRun::triggered, this, [&] {
        // Lets 1.5 s of the run follow the trigger before stopping.
        QTimer::singleShot(1500, w.get(), [&] { w->stop(); });
    });
    // Should the drive never cross the level, Stop ends the wait.
    QTimer::singleShot(20000, w.get(), [&] { w->stop(); });
    w->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QVERIFY(waited);
    // The points kept from before the trigger; they open the list.
    const int ring = w->run().ringCount();
    QVERIFY2(ring > 0, "the drive needs a while to reach 20 Hz");
    const QList<QPointF> &hz = w->run().points(0);
    QVERIFY(hz.size() > ring + 1);
    // Slots are numbered from 0 with no gaps.
    for (int x = 0; x < hz.size(); ++x)
        QCOMPARE(hz[x].x(), double(x));
    // The trigger falls on the first point above the level: the last ring point is still at or
    // under 20 Hz, the next is above it.
    QVERIFY(hz[ring - 1].y() <= 20.0);
    QVERIFY(hz[ring].y() > 20.0);
    const QString png = qEnvironmentVariable("DXK_MONITOR_TRIGGER_PNG");
    if (!png.isEmpty())
        QVERIFY(w->grab().save(png));
    w->driveCommand(false);
}

void TestMonitorWindow::continuousRecordingAsksForAFile()
{
    TransferRig &r = *m_rig;
    // With continuous recording on, Start asks for a file before anything runs.
    r.options.setContinuousMonitoring(true);
    auto w = makeWindow();
    w->show();
    w->refreshForRun();
    auto *start = w->findChild<QPushButton *>(QStringLiteral("Button1"));
    // The figures first, then the file; Cancel ends it there.
    r.env.prompter.clear();
    // Nothing is queued, so the file request ends like Cancel: there is one request, no run and no
    // points.
    start->click();
    const QString notice = r.env.prompter.texts().value(0);
    // The notice gives the recording length and the interval between points before the file is
    // asked for.
    QVERIFY2(notice.startsWith(r.env.lang.message(51) + QStringLiteral("120(min)\n") + r.env.lang.message(52)
                               + QStringLiteral("10(s/point)")),
             qPrintable(notice));
    QVERIFY(notice.contains(r.env.lang.message(54) + QStringLiteral("61") + r.env.lang.message(55)));
    QCOMPARE(r.env.prompter.fileRequests().size(), 1);
    QVERIFY(!r.env.state.running);
    QCOMPARE(w->run().points(0).size(), 0);

    // A name without ".csv" gets it; the header is written before the first sample.
    const QString path = r.tmp.filePath(QStringLiteral("record"));
    // The name is queued without an extension; the window appends ".csv".
    r.env.prompter.queueFile(path);
    // Armed before the blocking click; half a second is enough for the header and a first sample.
    QTimer::singleShot(500, w.get(), [&] { w->stop(); });
    start->click();
    QFile f(path + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Five non-empty lines, the first being the type and form joined by a dash.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("QRA1-2004"));
    QVERIFY(lines[3].startsWith(r.env.lang.message(56) + QStringLiteral(",Output frequency,")));
    // The chosen file's folder becomes the monitor folder.
    QCOMPARE(r.env.state.monDir, r.tmp.path());
}

void TestMonitorWindow::saveAsAndOpen()
{
    TransferRig &r = *m_rig;
    MonitorSetup s = MonitorSetup::defaults();
    for (ChannelSettings &c : s.channels)
        c.use = false;
    s.channels[0] = {true, 0, false, "1", "0", 255};
    // CH2 has a non-default multiplier and offset, and CH3 is off, so Open has something to
    // restore and something to leave undrawn.
    s.channels[1] = {true, 2, false, "2.5", "20", 16711680};
    s.channels[2] = {false, 4, false, "1", "0", 32768};
    // Saved with the file; cleared before Open to show that Open brings it back.
    r.options.setCheck(EnvironmentOptions::Check::ShowTripData, true);
    auto w = runningDrive(s);
    auto *open = w->findChild<QPushButton *>(QStringLiteral("Button3"));
    auto *saveAs = w->findChild<QPushButton *>(QStringLiteral("Button4"));
    QVERIFY(open->isEnabled());
    // Save As waits for a sweep.
    QVERIFY(!saveAs->isEnabled()); // nothing to save yet
    QTimer::singleShot(2000, w.get(), [&] { w->stop(); });
    w->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    w->driveCommand(false);
    QVERIFY(saveAs->isEnabled());
    // `lastSlot` counts from 0, so the slot count is one more.
    const int slots = w->run().lastSlot() + 1;
    QVERIFY(slots > 3);

    // No extension: the filter's is appended; ".Mon" is kept whatever its case.
    r.env.prompter.queueFile(r.tmp.filePath(QStringLiteral("sweep")), 1);
    saveAs->click();
    r.env.prompter.queueFile(r.tmp.filePath(QStringLiteral("sweep.Mon")), 1);
    // The same filter with a ".Mon" name keeps that extension and writes the monitor format.
    saveAs->click();
    QVERIFY(QFile::exists(r.tmp.filePath(QStringLiteral("sweep.csv"))));
    QFile mon(r.tmp.filePath(QStringLiteral("sweep.Mon")));
    QVERIFY(mon.open(QIODevice::ReadOnly));
    // 19 fixed lines plus one per slot, e.g. 23 for four slots.
    QCOMPARE(mon.readAll().count('\n'), 19 + slots);
    QVERIFY(w->windowTitle().endsWith(r.env.lang.message(2) + QStringLiteral("sweep.Mon")));
    const double drawn = w->chart()->point(1, 2).y();

    // Another setup and other display options, then Open brings the file's back.
    r.options.setCheck(EnvironmentOptions::Check::ShowTripData, false);
    MonitorSetup other = MonitorSetup::defaults();
    // A different setup and a cleared chart, so whatever appears after Open comes from the file.
    w->applySetup(other);
    w->chart()->clear();
    r.env.prompter.queueFile(mon.fileName());
    open->click();
    const MonitorSetup back = w->currentSetup();
    QVERIFY(back.channels[0].use && back.channels[1].use && !back.channels[2].use && !back.channels[3].use);
    QCOMPARE(back.channels[1].item, 2);
    QCOMPARE(back.channels[1].multi, QStringLiteral("2.5"));
    QCOMPARE(back.channels[1].offset, QStringLiteral("20"));
    QCOMPARE(back.channels[2].item, 4);
    QCOMPARE(w->chart()->pointCount(1), slots);
    // CH3 was off when saved, so its stored zeros are not drawn.
    QCOMPARE(w->chart()->pointCount(2), 0); // off: its zeros are not drawn
    QVERIFY(qAbs(w->chart()->point(1, 2).y() - drawn) < 1e-5);
    // Open restores the display options saved with the file: trip data on and the alarm still off.
    QVERIFY(r.options.check(EnvironmentOptions::Check::ShowTripData));
    QVERIFY(!r.options.check(EnvironmentOptions::Check::ShowAlarm));
    QVERIFY(w->windowTitle().endsWith(QStringLiteral("sweep.Mon (QRA1-2004)")));

    // Another CPU version opens only after OK; another type never.
    MonitorFile file;
    QString error;
    QVERIFY(MonitorFile::read(mon.fileName(), &file, &error));
    // Another CPU, and the alarm flag set, to see whether the option follows the file once it
    // opens.
    file.cpu = QStringLiteral("V999");
    file.alarm = true;
    const QString otherCpu = r.tmp.filePath(QStringLiteral("cpu.mon"));
    QVERIFY(file.write(otherCpu));
    r.env.prompter.clear();
    r.env.prompter.queueFile(otherCpu);
    // Cancel at the CPU question (message 15) leaves the file unopened, and the alarm option keeps
    // its value.
    r.env.prompter.queueAnswer(Prompter::Answer::Cancel);
    open->click();
    QVERIFY(r.env.prompter.texts().value(0).startsWith(r.env.lang.message(15)));
    QVERIFY(!r.options.check(EnvironmentOptions::Check::ShowAlarm));
    r.env.prompter.queueFile(otherCpu);
    // With OK the file opens and its alarm flag turns the option on.
    r.env.prompter.queueAnswer(Prompter::Answer::Ok);
    open->click();
    QVERIFY(r.options.check(EnvironmentOptions::Check::ShowAlarm));

    // Another type is refused outright with message 10, the file's type, form and CPU, and message
    // 87.
    file.type = QStringLiteral("QRB9");
    const QString otherType = r.tmp.filePath(QStringLiteral("type.mon"));
    QVERIFY(file.write(otherType));
    w->applySetup(other);
    r.env.prompter.clear();
    r.env.prompter.queueFile(otherType);
    open->click();
    QCOMPARE(r.env.prompter.texts().value(0), r.env.lang.message(10) + QStringLiteral("\nQRB9-2004 (V999) ")
                                                  + r.env.lang.message(87));
    // The refused file changed nothing, so CH2's offset is still the default "0" of `other`.
    QCOMPARE(w->currentSetup().channels[1].offset, QStringLiteral("0"));
}

void TestMonitorWindow::tripShowsTheReport_data()
{
    QTest::addColumn<bool>("dataAtTrip");
    QTest::newRow("Display Datas at Trip") << true;
    QTest::newRow("without") << false;
}

void TestMonitorWindow::tripShowsTheReport()
{
    QFETCH(bool, dataAtTrip);
    TransferRig &r = *m_rig;
    r.options.setShowAlarm(false);
    r.options.setShowTrip(true);
    r.options.setCheck(EnvironmentOptions::Check::ShowTripData, dataAtTrip);
    // With the trip shown, the check box alone decides whether the option is active.
    QCOMPARE(r.options.active(EnvironmentOptions::Check::ShowTripData), dataAtTrip);
    auto w = makeWindow();
    w->show();
    w->refreshForRun();
    // Whatever result window comes up is read and closed.
    QStringList shown;
    // The report dialog is modal and comes up inside the blocking run, so a timer polls every 50
    // ms for it, records title and text, and accepts it.
    QTimer catcher;
    connect(&catcher, &QTimer::timeout, this, [&] {
        if (auto *result = qobject_cast<ResultWindow *>(QApplication::activeModalWidget())) {
            shown << result->windowTitle() + u'\n' + result->reportView()->toPlainText();
            result->accept();
        }
    });
    catcher.start(50);
    // The trip comes 600 ms into the run.
    QTimer::singleShot(600, w.get(), [&] { r.drive->setTrip(16); });
    // A fallback stop after 15 s.
    QTimer::singleShot(15000, w.get(), [&] { w->stop(); });
    w->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    // The run notes the trip either way; only the report depends on the option.
    QVERIFY(w->run().tripped());
    if (!dataAtTrip) {
        QVERIFY(shown.isEmpty());
        return;
    }
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(QStringLiteral("Latest trip        :OH Overheat\n")), qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral("Status: ready for operation : OFF\n")), qPrintable(shown[0]));
    // "Inverter Info." reads the same report on demand.
    r.drive->clearTrip();
    QVERIFY(w->showInverterInfo());
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].contains(QStringLiteral("Inverter type      :QRA1\n")), qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("Status: ready for operation : ON\n")), qPrintable(shown[1]));
}

void TestMonitorWindow::noItemsMakesTheWindowUnusable()
{
    TransferRig &r = *m_rig;
    r.env.state.choice.typeName = QStringLiteral("XRZ3");
    // A type whose info file gives the monitor no items.
    r.env.state.infoFile = builtDataDir() + QStringLiteral("/dat/XRZ3(V010)/Info.ini");
    auto w = makeWindow();
    QVERIFY(!w->usable());
    // Message 9 says so, and Start stays disabled.
    QVERIFY(r.env.prompter.texts().contains(r.env.lang.message(9)));
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("Button1"))->isEnabled());
}


void TestMonitorWindow::tabChangeMovesTheFocus_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Display: Start") << 0 << QStringList() << QStringList() << "Button1";
    QTest::newRow("Display: Stop when Start cannot") << 0 << QStringList{"Button1"} << QStringList{"Button2"}
                                                      << "Button2";
    QTest::newRow("Display: Max. when neither") << 0 << QStringList{"Button1", "Button2"} << QStringList()
                                                << "XValMax";
    QTest::newRow("Setting: CH1's item") << 1 << QStringList() << QStringList() << "Item1";
    QTest::newRow("Setting: CH1's check box") << 1 << QStringList{"Item1"} << QStringList() << "Use1";
}

void TestMonitorWindow::tabChangeMovesTheFocus()
{
    QFETCH(int, tab);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, enabled);
    QFETCH(QString, focus);
    auto w = makeWindow();
    w->show();
    w->refreshForRun();
    // Widgets are disabled or enabled after `refreshForRun`, so the refresh does not undo it.
    for (const QString &name : disabled)
        w->findChild<QWidget *>(name)->setEnabled(false);
    for (const QString &name : enabled)
        w->findChild<QWidget *>(name)->setEnabled(true);
    auto *tabs = w->findChild<QTabWidget *>();
    // Selecting the index that is already current emits no change in Qt, so the other tab is
    // selected first.
    tabs->setCurrentIndex(1 - tab);
    tabs->setCurrentIndex(tab);
    QVERIFY(w->focusWidget());
    QCOMPARE(w->focusWidget()->objectName(), focus);
}

void TestMonitorWindow::chartColoursFollowTheOptions()
{
    TransferRig &r = *m_rig;
    // Stored colours are 0x00BBGGRR.
    r.options.setChartTimeColour(0x0000FF);
    r.options.setChartErrorColour(0xFF0000);
    r.options.setWaitingColour(0x00FF00);
    auto w = makeWindow();
    w->refreshForRun();
    auto colour = [&](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(w->chart()->timeLabel()), QColor(255, 0, 0));
    QCOMPARE(colour(w->chart()->errorLabel()), QColor(0, 0, 255));
    QCOMPARE(colour(w->chart()->waitingLabel()), QColor(0, 255, 0));
    // The next activation takes a changed option.
    r.options.setChartTimeColour(0x000080);
    w->refreshForRun();
    QCOMPARE(colour(w->chart()->timeLabel()), QColor(128, 0, 0));
}

// Over the background the zoom mode shows the magnifier; over a line the
// pointer shows whether a click gives a readout.
void TestMonitorWindow::cursorSaysWhatAClickDoes()
{
    // A chart on its own, without a monitor window.
    TrendChart chart;
    chart.resize(600, 400);
    chart.show();
    QList<QPointF> flat;
    // A flat line at 50 from x = 0 to 100.
    for (int x = 0; x <= 100; ++x)
        flat << QPointF(x, 50);
    chart.setPoints(0, flat);
    // Drawn now, so the axes' pixel mapping below matches what is on screen.
    chart.replotNow();
    QCustomPlot *plot = chart.plot();
    const QPointF onLine(plot->xAxis->coordToPixel(40), plot->yAxis->coordToPixel(50));
    // Same x as the line, but at 85, well away from it.
    const QPointF off(onLine.x(), plot->yAxis->coordToPixel(85));
    auto shapeAt = [&](const QPointF &pos) {
        // A move with no button pressed is enough for the chart to update the pointer.
        QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        return plot->cursor().shape();
    };
    QCOMPARE(chart.seriesAt(onLine), 0);
    QCOMPARE(chart.seriesAt(off), -1);
    QCOMPARE(shapeAt(onLine), Qt::WhatsThisCursor);
    QCOMPARE(shapeAt(off), Qt::ArrowCursor);
    chart.setZoomMode(true);
    // Zoom mode shows the magnifier straight away, because the last move was off the line.
    QCOMPARE(plot->cursor().shape(), Qt::BitmapCursor); // the pointer stayed off the line
    QCOMPARE(plot->cursor().pixmap().toImage(), chart.zoomCursor().pixmap().toImage());
    // In zoom mode a line gives no readout, so over it the pointer is the plain arrow.
    QCOMPARE(shapeAt(onLine), Qt::ArrowCursor);
    QCOMPARE(shapeAt(off), Qt::BitmapCursor);
    chart.setZoomMode(false);
    QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);
    // A hidden channel's line gives nothing.
    chart.setChannelShown(0, false);
    chart.replotNow();
    QCOMPARE(shapeAt(onLine), Qt::ArrowCursor);
}

void TestMonitorWindow::printsTheRun_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("trip");
    QTest::addColumn<int>("rows");
    QTest::newRow("ten channels") << false << false << 10;
    QTest::newRow("alarm in use") << true << false << 9;
    QTest::newRow("alarm and trip in use") << true << true << 8;
}

void TestMonitorWindow::printsTheRun()
{
    QFETCH(bool, alarm);
    QFETCH(bool, trip);
    QFETCH(int, rows);
    TransferRig &r = *m_rig;
    auto w = makeWindow();
    w->resize(900, 520);
    w->show();
    // A recorded sweep of four slots, opened from its file.
    MonitorFile f;
    // The file names the type, form and CPU currently chosen, so Open asks no questions.
    f.type = r.env.state.choice.typeName;
    f.form = r.env.state.choice.formName;
    f.cpu = r.env.state.choice.cpuCode;
    f.alarm = alarm;
    f.trip = trip;
    f.timeBase = QStringLiteral("0.5");
    f.times = {0, 100, 200, 300};
    f.channels[0] = {0, 10, QStringLiteral("0"), true};
    f.values[0] = {10, 30, 5, 40};
    // The second field is in tenths: 25 prints as multiplier "2.5" and 10 as "1.0".
    f.channels[1] = {2, 25, QStringLiteral("20"), true};
    f.values[1] = {1, 2, 3, 4};
    f.channels[2] = {4, 10, QStringLiteral("0"), false};
    const QString mon = r.tmp.filePath(QStringLiteral("printed.mon"));
    QVERIFY(f.write(mon));
    r.env.prompter.queueFile(mon);
    w->findChild<QPushButton *>(QStringLiteral("Button3"))->click();
    QCOMPARE(w->chart()->pointCount(0), 4);

    auto *print = w->findChild<QPushButton *>(QStringLiteral("Button5"));
    QVERIFY(print->isEnabled());
    print->click();
    PrintPreviewWindow *preview = w->printWindow();
    QVERIFY(preview && preview->isVisible());
    // Four slots fit on one page.
    QCOMPARE(preview->pageCount(), 1);

    const std::unique_ptr<MonitorReport> report = w->printout();
    const auto printed = report->rows();
    // Ten channel rows, less one each for alarm and trip when they are in use.
    QCOMPARE(int(printed.size()), rows);
    const auto figures = [](const MonitorReport::Row &row) {
        return QList<double>{row[5].toDouble(), row[6].toDouble(), row[7].toDouble(), row[8].toDouble()};
    };
    QCOMPARE(printed[0][1], QStringLiteral("ON"));
    QCOMPARE(printed[0][2], QStringLiteral("Output frequency"));
    // For 10, 30, 5, 40 the figures are 5, 40, 10, 40, which fits least, greatest, first and last;
    // CH2's 1, 2, 3, 4 gives 1, 4, 1, 4.
    QCOMPARE(figures(printed[0]), (QList<double>{5, 40, 10, 40}));
    QCOMPARE(printed[1][3], QStringLiteral("2.5"));
    QCOMPARE(printed[1][4], QStringLiteral("20"));
    QCOMPARE(figures(printed[1]), (QList<double>{1, 4, 1, 4}));
    QCOMPARE(printed[2][1], QStringLiteral("OFF"));
    QCOMPARE(printed[2][2], w->findChild<QComboBox *>(QStringLiteral("Item3"))->currentText());
    // An off channel prints "-" in place of figures.
    QCOMPARE(printed[2][5], QStringLiteral("-"));
    QCOMPARE(report->settingsLines().mid(0, 3),
             (QStringList{"Time: 0.5(s/div)", "Zoom: 100(%)", "Trigger Sourse: -"}));

    // The PDF part needs the text extractor; without it the test ends here.
    if (!hasPdfText())
        return;
    const QString pdf = r.tmp.filePath(QStringLiteral("monitor.pdf"));
    r.env.prompter.queueFile(pdf);
    preview->findChild<QPushButton *>(QStringLiteral("Pdf"))->click();
    QString text = pdfText(pdf);
    // With spaces gone, the row runs together as number 1, "ON", the item name, then multiplier
    // "1.0" and offset "0", which reads "1.00".
    text.remove(u' ');
    QVERIFY2(text.contains(QStringLiteral("1ONOutputfrequency1.00")), qPrintable(text));
    // Only CH1 and CH2 are on, so every other printed row says OFF.
    QCOMPARE(text.count(QStringLiteral("OFF")), rows - 2);
    // No extra row is numbered after the last one.
    QVERIFY(!text.contains(QStringLiteral("\n%1OFF").arg(rows + 1)));
    // For looking at: DXK_MONITOR_PRINT_PNG names where the page's picture goes.
    const QString png = qEnvironmentVariable("DXK_MONITOR_PRINT_PNG");
    if (!png.isEmpty()) {
        QFile::remove(png);
        QVERIFY(QFile::copy(pdfPagePng(pdf, 100), png));
    }
}

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitorwindow.moc"
