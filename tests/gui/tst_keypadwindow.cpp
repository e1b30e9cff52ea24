// The key pad window against the virtual drive: the loop starts when the
// window is active, the keyboard reaches the keys, direct input survives a
// refused entry, and the panel is drawn at two screen scales.
#include "gui/keypadwindow.h"
#include "transferrig.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <QTimer>

class TestKeypadWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keyboardAndPicture();
    void refusedEntryStaysForCorrection();
    void displayPhases_data();
    void displayPhases();

private:
    // Runs work inside the poll loop once it runs, then waits until the
    // loop is over; false when it never ran.
    bool whileRunning(const std::function<void()> &work);
    static int litPixels(const QImage &image);

    std::unique_ptr<TransferRig> m_rig;
    std::unique_ptr<KeypadWindow> m_window;
};

void TestKeypadWindow::init()
{
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    TransferRig &r = *m_rig;
    m_window = std::make_unique<KeypadWindow>(r.env.state, r.env.lang, r.env.prompter, r.env.store, *r.conv, r.options,
                                              *r.comm, r.guard, r.clock);
}

void TestKeypadWindow::cleanup()
{
    m_window.reset();
    m_rig.reset();
}

bool TestKeypadWindow::whileRunning(const std::function<void()> &work)
{
    bool ran = false;
    QMetaObject::Connection c = connect(&m_window->loop(), &KeypadLoop::displayRead, this, [&] {
        if (ran)
            return;
        ran = true;
        work();
    });
    // Whatever happens, the loop ends.
    QTimer::singleShot(8000, m_window.get(), [this] { m_window->loop().stop(); });
    const bool over = QTest::qWaitFor([&] { return ran && !m_window->loop().running(); }, 10000);
    disconnect(c);
    return ran && over;
}

int TestKeypadWindow::litPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 220 && c.green() < 80 && c.blue() < 80;
        }
    return n;
}

void TestKeypadWindow::keyboardAndPicture()
{
    KeypadWindow &w = *m_window;
    PanelView *panel = w.panel();
    QVERIFY(!panel->keysShown());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QImage one;
    QImage two;
    bool keysShown = false;
    QString shown;
    const bool ran = whileRunning([&] {
        keysShown = panel->keysShown();
        // The drive shows its frequency command, 0.00 Hz.
        shown = panel->displayText();
        one = w.grab().toImage();
        QPixmap pm(panel->size() * 2);
        pm.setDevicePixelRatio(2);
        pm.fill(Qt::white);
        panel->render(&pm);
        two = pm.toImage();
        // R is RUN, held auto-repeat included; the loop ends with the next cycle.
        QTest::keyClick(&w, Qt::Key_R);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"), true);
        QCoreApplication::sendEvent(&w, &repeat);
        QTimer::singleShot(0, &w, [&w] { w.loop().stop(); });
    });
    QVERIFY(ran);
    QVERIFY(keysShown);
    QCOMPARE(shown, QStringLiteral(" =00"));
    QVERIFY(m_rig->drive->runCommand());
    int runCodes = 0;
    for (const VirtualDrive::Seen &s : m_rig->drive->requestLog())
        runCodes += s.comNo == QLatin1String("FA11") && (s.value & 0xFF) == 0x01;
    QCOMPARE(runCodes, 1);
    QVERIFY(!panel->keysShown());
    QCOMPARE(panel->displayText(), QStringLiteral("    "));

    const QDir bin(QStringLiteral(DXK_BIN_DIR));
    QVERIFY(one.save(bin.filePath(QStringLiteral("tkeypad.png"))));
    QVERIFY(two.save(bin.filePath(QStringLiteral("tkeypad@2x.png"))));
    qInfo("key pad pictures: %s, tkeypad@2x.png", qPrintable(bin.filePath(QStringLiteral("tkeypad.png"))));
    // The lit segments scale with the picture, not as a blown-up bitmap.
    QCOMPARE(two.size(), panel->size() * 2);
    const int lit1 = litPixels(one);
    const int lit2 = litPixels(two);
    QVERIFY2(lit1 > 200, qPrintable(QString::number(lit1)));
    QVERIFY2(lit2 > 3 * lit1, qPrintable(QStringLiteral("%1 %2").arg(lit1).arg(lit2)));
    w.closePad();
}

void TestKeypadWindow::refusedEntryStaysForCorrection()
{
    KeypadWindow &w = *m_window;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(whileRunning([&w] { w.toggleDirectInput(); }));
    QVERIFY(w.directInput());
    QCOMPARE(w.entry().text(), QStringLiteral("fc  "));

    // 1234 Hz is above the limit: Message42, and the entry stays.
    QTest::keyClicks(&w, QStringLiteral("1234"));
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(m_rig->env.prompter.texts(), QStringList{m_rig->env.lang.message(42)});
    // Closing the box activates the window again: no polling meanwhile.
    bool restarted = false;
    connect(&w.loop(), &KeypadLoop::runningChanged, this, [&](bool on) {
        restarted |= on;
        w.loop().stop();
    });
    QEvent activated(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&w, &activated);
    QTest::qWait(400);
    QVERIFY(!restarted);
    QVERIFY(w.directInput());
    QCOMPARE(w.entry().text(), QStringLiteral("1234"));

    // Corrected: 50. is 5000 in hundredths of a hertz.
    m_rig->drive->clearRequestLog();
    QTest::keyClick(&w, Qt::Key_Delete);
    QTest::keyClicks(&w, QStringLiteral("50."));
    QCOMPARE(w.entry().text(), QStringLiteral("5="));
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(m_rig->drive->value(QStringLiteral("FA01")).value_or(-1), 5000);
    // Three blinks, then polling again.
    QVERIFY(QTest::qWaitFor([&] { return !w.directInput(); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return restarted; }, 3000));
    QCOMPARE(m_rig->env.prompter.texts().size(), 1);
    w.closePad();
}

void TestKeypadWindow::displayPhases_data()
{
    QTest::addColumn<int>("ledMs");
    QTest::addColumn<bool>("blinks");
    QTest::newRow("LED Display Timer 60") << 60 << true;
    // 0 would be a timer that spins: phase A stays.
    QTest::newRow("LED Display Timer 0") << 0 << false;
}

void TestKeypadWindow::displayPhases()
{
    QFETCH(int, ledMs);
    QFETCH(bool, blinks);
    m_rig->options.setLedDisplayTime(ledMs);
    // A trip: its name in phase A, blanks in phase B.
    m_rig->drive->setTrip(1);
    const PanelFont::Display block = PanelFont::decode(m_rig->drive->displayBlock());
    QVERIFY(block.a.text != block.b.text);
    KeypadWindow &w = *m_window;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSet<QString> seen;
    QTimer sample;
    connect(&sample, &QTimer::timeout, this, [&] { seen << w.panel()->displayText(); });
    QVERIFY(whileRunning([&] {
        sample.start(15);
        QTimer::singleShot(500, &w, [&] {
            sample.stop();
            w.loop().stop();
        });
    }));
    QVERIFY(seen.contains(block.a.text));
    QCOMPARE(seen.contains(block.b.text), blinks);
    w.closePad();
}

QTEST_MAIN(TestKeypadWindow)
#include "tst_keypadwindow.moc"
