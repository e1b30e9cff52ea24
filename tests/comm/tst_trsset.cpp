/*
 * Drives the communication-settings window (TRSset) through Qt Test with simulated keys and
 * clicks, and checks what ends up in the prompter, the settings store and the CommSetup
 * transaction. Each test starts from a fresh temporary install tree and a fresh LoadEnv, CommSetup
 * and window built in init. The settings are seeded with a port pattern and an ID of 7, and
 * LoadSettings runs before the window is built, so the window opens on those stored values. Only
 * the window is torn down in cleanup; the other owned objects are replaced on the next init.
 */
#include "app/numberedit.h"
#include "comm/clock.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "comm/trsset_window.h"
#include "loadenv.h"
#include "testdata.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestTRSset : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void numberField_data();
    void numberField();
    void timeoutTextRefusesClosing();
    void setNumberAndBroadcastExclude();
    void cancelRestoresAndStillWrites();
    void okWritesTheKeys();
    void portsFromSettings();

private:
    void typeInto(NumberEdit *edit, const QString &text);
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
    // The link and clock are plain members that outlive every per-test CommSetup, which takes them
    // by reference in init.
    TtySerialLink m_link;
    SteadyClock m_clock;
    std::unique_ptr<CommSetup> m_setup;
    // Declared last, so the window is destroyed before the CommSetup it was built on.
    std::unique_ptr<TRSset> m_win;
};

void TestTRSset::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->writeMinimalInstall();
    // Two empty plain files that the port pattern below will match; they are not serial devices,
    // which portsFromSettings relies on.
    m_tree->write(QStringLiteral("tty-a"), "");
    m_tree->write(QStringLiteral("tty-b"), "");
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
    // The Ports value is a wildcard path, so the port list comes from matching files in the
    // temporary tree, tty-a and tty-b here.
    m_env->state.settings.writeString(QStringLiteral("Comms"), QStringLiteral("Ports"),
                                      m_tree->filePath(QStringLiteral("tty-*")));
    m_env->state.settings.writeInteger(QStringLiteral("Comms"), QStringLiteral("ID"), 7);
    m_setup = std::make_unique<CommSetup>(m_env->state, m_env->lang, m_env->prompter, m_env->store, m_link, m_clock);
    // Must run before the window is constructed so the window's fields start from the stored
    // values, e.g. ID 7 and Baudrate 3.
    m_setup->LoadSettings();
    m_win = std::make_unique<TRSset>(*m_setup, m_env->lang, m_env->prompter);
    m_win->show();
    // Mouse and key events are only delivered reliably once the window is actually exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

// m_win is reset here so each test's window is gone before init builds the next one against a new
// CommSetup.
void TestTRSset::cleanup()
{
    m_win.reset();
}

// Types text into a NumberEdit and commits it, so the edit's own validation and messages run just
// as for a user.
void TestTRSset::typeInto(NumberEdit *edit, const QString &text)
{
    // IdNmb starts disabled (AppendNo unchecked), and key clicks would be ignored on a disabled
    // widget.
    edit->setEnabled(true);
    edit->setFocus();
    // Selecting everything first makes the typed text replace the current value instead of being
    // inserted into it.
    edit->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
    // Return commits the entry; without it the typed text would not be checked or reformatted.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Each row gives the text typed into IdNmb, the one prompter message expected (empty for none) and
// the text left in the field.
void TestTRSset::numberField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << "12" << QString() << "12";
    // Out-of-range input is clamped to the nearest bound and reported: 70 shows 63 and -1 shows 0,
    // both with M42.
    QTest::newRow("above") << "70" << "M42" << "63";
    QTest::newRow("below") << "-1" << "M42" << "0";
    // Unparsable text is reported with M68 but is left in the field as typed.
    QTest::newRow("not a number") << "x1" << "M68" << "x1";
    // A fraction is rounded to the nearest integer with no message: 5.6 becomes 6.
    QTest::newRow("rounded") << "5.6" << QString() << "6";
}

void TestTRSset::numberField()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    auto *id = m_win->findChild<NumberEdit *>(QStringLiteral("IdNmb"));
    typeInto(id, typed);
    // The prompter records every shown text, so an empty list proves no message was raised for
    // valid input.
    QCOMPARE(m_env->prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(id->text(), shown);
}

// OK must not close the window while Edit1 holds text that is not a number or is out of range, and
// nothing is written to Delay until it is valid.
void TestTRSset::timeoutTextRefusesClosing()
{
    auto *edit1 = m_win->findChild<NumberEdit *>(QStringLiteral("Edit1"));
    edit1->findChild<QLineEdit *>()->setText(QStringLiteral("abc"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(m_win->isVisible());
    QCOMPARE(m_env->prompter.texts().last(), QStringLiteral("M68"));
    // hasKey, not readInteger, so a default could not hide an unwanted write.
    QVERIFY(!m_env->state.settings.hasKey(QStringLiteral("Comms"), QStringLiteral("Delay")));
    edit1->findChild<QLineEdit *>()->setText(QStringLiteral("9000"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(m_win->isVisible()); // the bound is written back, the check must pass again
    // 9000 is above the bound, so the field is clamped to 5000 and M42 is shown while the window
    // stays open.
    QCOMPARE(edit1->text(), QStringLiteral("5000"));
    QCOMPARE(m_env->prompter.texts().last(), QStringLiteral("M42"));
    // The third click meets a valid 5000, so the window closes and Delay is written.
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    QCOMPARE(m_env->state.settings.readInteger(QStringLiteral("Comms"), QStringLiteral("Delay"), 0), 5000);
}

// AppendNo and Douhou exclude each other, and IdNmb is enabled only while AppendNo is checked.
void TestTRSset::setNumberAndBroadcastExclude()
{
    auto *appendNo = m_win->findChild<QCheckBox *>(QStringLiteral("AppendNo"));
    auto *douhou = m_win->findChild<QCheckBox *>(QStringLiteral("Douhou"));
    auto *id = m_win->findChild<NumberEdit *>(QStringLiteral("IdNmb"));
    QVERIFY(!id->isEnabled());
    QTest::mouseClick(appendNo, Qt::LeftButton);
    QVERIFY(appendNo->isChecked());
    QVERIFY(id->isEnabled());
    // Checking Douhou clears AppendNo and with it disables the ID field.
    QTest::mouseClick(douhou, Qt::LeftButton);
    QVERIFY(douhou->isChecked());
    QVERIFY(!appendNo->isChecked());
    QVERIFY(!id->isEnabled());
    // The exclusion works both ways: checking AppendNo again clears Douhou.
    QTest::mouseClick(appendNo, Qt::LeftButton);
    QVERIFY(!douhou->isChecked());
}

// Cancel discards the edits but still writes the keys: the stored values come back, and the
// defaults passed to the reads (-1, true) differ from them, so a missing write would fail.
void TestTRSset::cancelRestoresAndStillWrites()
{
    auto *speed = m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"));
    speed->setCurrentIndex(5);
    QTest::mouseClick(m_win->findChild<QCheckBox *>(QStringLiteral("Douhou")), Qt::LeftButton);
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("CancelBtn")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    const Settings &s = m_env->state.settings;
    // Index 5 chosen above is dropped; the stored Baudrate of 3 is written back.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 3);
    QCOMPARE(s.readBool(QStringLiteral("Comms"), QStringLiteral("Douhou"), true), false);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("ID"), -1), 7);
    // The transaction is rebuilt from the restored settings, so its FrameGap matches the stored
    // speed, not the discarded one.
    QCOMPARE(m_setup->transaction().FrameGap, 3);
}

// OK stores each combo index and the ID as integers and pushes them into the CommSetup
// transaction.
void TestTRSset::okWritesTheKeys()
{
    m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"))->setCurrentIndex(0);
    m_win->findChild<QComboBox *>(QStringLiteral("CommParity"))->setCurrentIndex(2);
    m_win->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(1);
    QTest::mouseClick(m_win->findChild<QCheckBox *>(QStringLiteral("AppendNo")), Qt::LeftButton);
    // AppendNo is checked first so the ID field is enabled for typing.
    typeInto(m_win->findChild<NumberEdit *>(QStringLiteral("IdNmb")), QStringLiteral("12"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    const Settings &s = m_env->state.settings;
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 0);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Parity"), -1), 2);
    // ComboBox1 is the port list, so its index is written as Commport.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), -1), 1);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("ID"), -1), 12);
    QCOMPARE(s.readBool(QStringLiteral("Comms"), QStringLiteral("AppendNo"), false), true);
    // Speed index 0 gives a FrameGap of 24, against 3 at the stored index 3, so the transaction
    // was recomputed from the new speed.
    QCOMPARE(m_setup->transaction().FrameGap, 24);
    QCOMPARE(m_setup->transaction().IdNmb, 12);
    QVERIFY(m_setup->transaction().AppendNo);
    // A valid set of values must pass without any message.
    QVERIFY(m_env->prompter.shown().isEmpty());
}

// The port combo is filled from the Ports pattern, and opening a matched file that is not a serial
// port fails without breaking the connection state.
void TestTRSset::portsFromSettings()
{
    // When DXK_SHOTS names a directory, a screenshot of the window is saved there as trsset.png;
    // otherwise this step is skipped.
    const QString shots = qEnvironmentVariable("DXK_SHOTS");
    if (!shots.isEmpty())
        m_win->grab().save(shots + QStringLiteral("/trsset.png"));
    auto *ports = m_win->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    const QStringList listed = m_setup->ports();
    QVERIFY(listed.contains(m_tree->filePath(QStringLiteral("tty-a"))));
    QVERIFY(listed.contains(m_tree->filePath(QStringLiteral("tty-b"))));
    // One combo entry per listed port, so the window shows exactly what CommSetup found.
    QCOMPARE(ports->count(), listed.size());
    // Opening a file that is no serial port fails with Message3, once.
    m_setup->settings.commport = int(listed.indexOf(m_tree->filePath(QStringLiteral("tty-a"))));
    QCOMPARE(m_setup->OpenPort(), 1);
    // The second failing open still returns 1, but the texts checked next hold M3 only once.
    QCOMPARE(m_setup->OpenPort(), 1);
    QCOMPARE(m_env->prompter.texts(), QStringList{QStringLiteral("M3")});
    // After the failed open, the connection check fails, transfer commands stay disabled and the
    // line state reports Error.
    QVERIFY(!m_setup->CheckConnection());
    QVERIFY(!m_setup->transferCommandsEnabled());
    QCOMPARE(m_setup->transaction().lineState(), Transaction::LineState::Error);
}

QTEST_MAIN(TestTRSset)
#include "tst_trsset.moc"
