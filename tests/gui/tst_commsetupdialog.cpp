/*
 * Drives the communication setup dialog through its widgets and checks what reaches the Comms
 * settings and the CommSetup transaction. init builds a minimal install with two empty tty files
 * matched by the Ports pattern and stored ID 7, and shows the window. openSample replaces that
 * whole fixture with a loaded sample inverter for tests that need parameter data. The probe and
 * scan tests talk to virtual drives over a pseudo line. Widgets are found by object name,
 * shownFields and writtenFields compare five positions in one order, and blueFields reads palettes
 * to see which fields are marked as changed.
 */
#include "gui/numberedit.h"
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "comm/seriallink.h"
#include "gui/commsetupdialog.h"
#include "sim/virtualdrive.h"
#include "model/valueconversion.h"
#include "loadenv.h"
#include "testdata.h"
#include "transferrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>

namespace {

// The shipped sample types, with settings and language files of our own.
void writeSampleTree(const TestTree &tree)
{
    // The settings file selects English, and the language file is whatever TestTree::languageFile
    // builds for it.
    tree.write(QStringLiteral("DXK740R.ini"), "[Language]\nEnglish=0\n");
    tree.write(QStringLiteral("lng/English.ini"), TestTree::languageFile(110));
    // The dat directory is a symbolic link to the built data directory, so the sample inverter
    // types are read from there without copying.
    QFile::link(QDir(builtDataDir()).filePath(QStringLiteral("dat")), tree.filePath(QStringLiteral("dat")));
}

// Records whether the wait cursor was up when a message was shown.
class CursorSpyPrompter : public ScriptedPrompter
{
public:
    // One entry per message, true when the override cursor was the wait cursor at that moment;
    // probeFindsNoDrive expects exactly one true.
    QList<bool> waiting;
    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override
    {
        // overrideCursor is null when no override is set, which counts as not waiting.
        const QCursor *c = QApplication::overrideCursor();
        waiting << (c && c->shape() == Qt::WaitCursor);
        return ScriptedPrompter::message(caption, text, icon, buttons);
    }
};

// The fields whose changes are painted blue, labels included.
const char *const kMarkable[] = {"ProtocolGr1", "addressed", "driveNumber",     "port", "Label41",
                                 "CommSpeed",   "BpsLabel", "Label42",   "CommParity"};

// Starts a virtual QRA1(V020)-2004 drive from the built data at the given baud and parity
// positions. It logs the error string and returns null when start fails, so callers QVERIFY the
// pointer.
std::unique_ptr<VirtualDrive> startDrive(int baudIndex, int parityIndex, VirtualDrive::Protocol protocol)
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V020");
    c.form = QStringLiteral("-2004");
    c.baudIndex = baudIndex;
    c.parityIndex = parityIndex;
    c.protocol = protocol;
    auto drive = std::make_unique<VirtualDrive>(c);
    if (!drive->start()) {
        qWarning() << drive->errorString();
        return nullptr;
    }
    return drive;
}

// The line-setting widgets with their labels, in the same order as kMarkable, so this list
// compares directly with blueFields; probeFindsTheDrive inserts port at position 1 to match that
// order.
const QStringList kLineFields = {"ProtocolGr1", "Label41", "CommSpeed", "BpsLabel", "Label42", "CommParity"};

} // namespace

// The test object lives for the whole run, so m_link and m_clock are shared by every CommSetup
// built, while the pointers are rebuilt by init or openSample.
class TestCommSetupDialog : public QObject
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
    void typedPort_data();
    void typedPort();
    void buttonsEnabled_data();
    void buttonsEnabled();
    void fillFromDefaults_data();
    void fillFromDefaults();
    void buttonKeepsTheOtherEdits();
    void fillFromTable_data();
    void fillFromTable();
    void probeFindsTheDrive();
    void probeFindsNoDrive();
    void scanPicksADrive();

private:
    void typeInto(NumberEdit *edit, const QString &text);
    // Replaces the fixture by one sample inverter, "QRA1(V020)-2004", window not shown.
    void openSample(const QString &inverter);
    void showWindow();
    // Protocol, baud-rate and parity positions, inverter number, "Set number".
    void setFields(const QList<int> &fields);
    QList<int> shownFields() const;
    QList<int> writtenFields() const;
    QStringList blueFields() const;
    void click(const char *button);

    // Member order matters: destruction runs in reverse, tearing down the window before the setup,
    // and the setup before the prompter, link, clock and environment it was built from.
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
    TtySerialLink m_link;
    SteadyClock m_clock;
    // Set only by openSample, so a CommSetup built there reports through it while the dialog keeps
    // reporting through m_env->prompter.
    std::unique_ptr<CursorSpyPrompter> m_commPrompter;
    std::unique_ptr<CommSetup> m_setup;
    // Null until a test creates it, and the fillFromTable button stays disabled until the dialog
    // is given one through setConversion.
    std::unique_ptr<ValueConversion> m_conversion;
    std::unique_ptr<CommSetupDialog> m_win;
};

void TestCommSetupDialog::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->writeMinimalInstall();
    // Two empty files that the tty-* pattern stored as Ports below will match, so the port list
    // holds at least these two.
    m_tree->write(QStringLiteral("tty-a"), "");
    m_tree->write(QStringLiteral("tty-b"), "");
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
    m_env->state.settings.writeString(QStringLiteral("Comms"), QStringLiteral("Ports"),
                                      m_tree->filePath(QStringLiteral("tty-*")));
    // The stored drive number that cancelRestoresAndStillWrites expects to survive a cancel.
    m_env->state.settings.writeInteger(QStringLiteral("Comms"), QStringLiteral("ID"), 7);
    m_setup = std::make_unique<CommSetup>(m_env->state, m_env->lang, m_env->prompter, m_env->store, m_link, m_clock);
    // Settings are loaded before the dialog is built from the setup.
    m_setup->loadSettings();
    m_win = std::make_unique<CommSetupDialog>(*m_setup, m_env->lang, m_env->prompter);
    m_win->show();
    // A failed QVERIFY here fails init, and QTest then skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

void TestCommSetupDialog::cleanup()
{
    // Only the window is reset, because the next init replaces the rest; the logging filter set by
    // probeFindsTheDrive is cleared so later tests log normally.
    m_win.reset();
    QLoggingCategory::setFilterRules(QString());
}

void TestCommSetupDialog::typeInto(NumberEdit *edit, const QString &text)
{
    // Enabled first because driveNumber starts disabled until Set number is ticked. Select all
    // makes the typed text replace the old value, and Return makes the edit check the value and
    // react.
    edit->setEnabled(true);
    edit->setFocus();
    edit->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestCommSetupDialog::numberField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << "12" << QString() << "12";
    // 70 is above the range, so M42 is shown and the bound 63 is written back; -1 gives 0 the same
    // way. A non-number gets M68 and stays as typed, and 5.6 rounds to 6 with no message.
    QTest::newRow("above") << "70" << "M42" << "63";
    QTest::newRow("below") << "-1" << "M42" << "0";
    QTest::newRow("not a number") << "x1" << "M68" << "x1";
    QTest::newRow("rounded") << "5.6" << QString() << "6";
}

void TestCommSetupDialog::numberField()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    auto *id = m_win->findChild<NumberEdit *>(QStringLiteral("driveNumber"));
    typeInto(id, typed);
    // Either exactly one message or none at all.
    QCOMPARE(m_env->prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(id->text(), shown);
}

void TestCommSetupDialog::timeoutTextRefusesClosing()
{
    auto *edit1 = m_win->findChild<NumberEdit *>(QStringLiteral("timeout"));
    // setText skips key handling, so the value is only checked when OK is clicked.
    edit1->findChild<QLineEdit *>()->setText(QStringLiteral("abc"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(m_win->isVisible());
    QCOMPARE(m_env->prompter.texts().last(), QStringLiteral("M68"));
    // A refused OK writes nothing to Delay.
    QVERIFY(!m_env->state.settings.hasKey(QStringLiteral("Comms"), QStringLiteral("Delay")));
    // 9000 is above the 5000 bound, so OK shows M42 and keeps the window open; a third OK then
    // passes and writes 5000.
    edit1->findChild<QLineEdit *>()->setText(QStringLiteral("9000"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(m_win->isVisible()); // the bound is written back, the check must pass again
    QCOMPARE(edit1->text(), QStringLiteral("5000"));
    QCOMPARE(m_env->prompter.texts().last(), QStringLiteral("M42"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    QCOMPARE(m_env->state.settings.readInteger(QStringLiteral("Comms"), QStringLiteral("Delay"), 0), 5000);
}

void TestCommSetupDialog::setNumberAndBroadcastExclude()
{
    auto *addressed = m_win->findChild<QCheckBox *>(QStringLiteral("addressed"));
    auto *broadcast = m_win->findChild<QCheckBox *>(QStringLiteral("broadcast"));
    auto *id = m_win->findChild<NumberEdit *>(QStringLiteral("driveNumber"));
    // Set number starts unticked, so the number edit is disabled.
    QVERIFY(!id->isEnabled());
    QTest::mouseClick(addressed, Qt::LeftButton);
    QVERIFY(addressed->isChecked());
    QVERIFY(id->isEnabled());
    // Broadcast and Set number exclude each other, and ticking broadcast disables the number
    // again.
    QTest::mouseClick(broadcast, Qt::LeftButton);
    QVERIFY(broadcast->isChecked());
    QVERIFY(!addressed->isChecked());
    QVERIFY(!id->isEnabled());
    QTest::mouseClick(addressed, Qt::LeftButton);
    QVERIFY(!broadcast->isChecked());
}

void TestCommSetupDialog::cancelRestoresAndStillWrites()
{
    auto *speed = m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"));
    // Index 5 instead of the stored 3, plus broadcast ticked, then Cancel.
    speed->setCurrentIndex(5);
    QTest::mouseClick(m_win->findChild<QCheckBox *>(QStringLiteral("broadcast")), Qt::LeftButton);
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("CancelBtn")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    const Settings &s = m_env->state.settings;
    // init never wrote Baudrate, so reading 3 rather than the -1 default shows that Cancel wrote
    // the restored values.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 3);
    QCOMPARE(s.readBool(QStringLiteral("Comms"), QStringLiteral("Douhou"), true), false);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("ID"), -1), 7);
    // The frame gap follows the baud position: 3 ms at position 3 here, 24 ms at position 0 in
    // okWritesTheKeys.
    QCOMPARE(m_setup->transaction().frameGapMs, 3);
}

void TestCommSetupDialog::okWritesTheKeys()
{
    // Baud position 0, parity 2, the second port and Set number with 12. OK writes each to its own
    // key and hands number, addressing and frame gap to the transaction.
    m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"))->setCurrentIndex(0);
    m_win->findChild<QComboBox *>(QStringLiteral("CommParity"))->setCurrentIndex(2);
    m_win->findChild<QComboBox *>(QStringLiteral("port"))->setCurrentIndex(1);
    QTest::mouseClick(m_win->findChild<QCheckBox *>(QStringLiteral("addressed")), Qt::LeftButton);
    typeInto(m_win->findChild<NumberEdit *>(QStringLiteral("driveNumber")), QStringLiteral("12"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    const Settings &s = m_env->state.settings;
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 0);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Parity"), -1), 2);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), -1), 1);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("ID"), -1), 12);
    QCOMPARE(s.readBool(QStringLiteral("Comms"), QStringLiteral("AppendNo"), false), true);
    QCOMPARE(m_setup->transaction().frameGapMs, 24);
    QCOMPARE(m_setup->transaction().driveNumber, 12);
    QVERIFY(m_setup->transaction().addressed);
    // A valid OK shows no message at all.
    QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestCommSetupDialog::portsFromSettings()
{
    // When DXK_SHOTS is set, a screenshot of the window is saved there.
    const QString shots = qEnvironmentVariable("DXK_SHOTS");
    if (!shots.isEmpty())
        m_win->grab().save(shots + QStringLiteral("/trsset.png"));
    auto *ports = m_win->findChild<QComboBox *>(QStringLiteral("port"));
    const QStringList listed = m_setup->ports();
    QVERIFY(listed.contains(m_tree->filePath(QStringLiteral("tty-a"))));
    QVERIFY(listed.contains(m_tree->filePath(QStringLiteral("tty-b"))));
    QCOMPARE(ports->count(), listed.size());
    // Opening a file that is no serial port fails with Message3, once.
    m_setup->settings.portIndex = int(listed.indexOf(m_tree->filePath(QStringLiteral("tty-a"))));
    // Both calls fail with the same code, but only the first is expected to report it.
    QCOMPARE(m_setup->openPort(), 1);
    QCOMPARE(m_setup->openPort(), 1);
    // Message3 says why: the system's reason for that port.
    QCOMPARE(m_env->prompter.texts().size(), 1);
    QCOMPARE(m_env->prompter.texts().first(),
             QStringLiteral("M3\n") + m_tree->filePath(QStringLiteral("tty-a"))
                 + QStringLiteral(" could not be opened: not a serial port: ") + QString::fromLocal8Bit(strerror(ENOTTY)));
    // After the failed open, the connection check fails, transfer commands stay disabled and the
    // transaction line is in the Error state.
    QVERIFY(!m_setup->checkConnection());
    QVERIFY(!m_setup->transferCommandsEnabled());
    QCOMPARE(m_setup->transaction().lineState(), Transaction::LineState::Error);
}

void TestCommSetupDialog::typedPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Text typed into the editable port box: a URL with host and port is accepted and written as
    // CommportName. A URL with no port, or a name not among the listed ports, gets M68 and keeps
    // the window open.
    QTest::newRow("serial device server") << "rfc2217://10.1.2.3:4001" << true;
    QTest::newRow("server without a port") << "tcp://10.1.2.3" << false;
    QTest::newRow("no such port") << "ttyUSB9" << false;
}

void TestCommSetupDialog::typedPort()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    auto *port = m_win->findChild<QComboBox *>(QStringLiteral("port"));
    port->setFocus();
    port->lineEdit()->selectAll();
    QTest::keyClicks(port->lineEdit(), typed);
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    QCOMPARE(m_win->isVisible(), !accepted);
    const Settings &s = m_env->state.settings;
    if (!accepted) {
        QCOMPARE(m_env->prompter.texts().last(), QStringLiteral("M68"));
        QVERIFY(!s.hasKey(QStringLiteral("Comms"), QStringLiteral("CommportName")));
        return;
    }
    QVERIFY(m_env->prompter.texts().isEmpty());
    QCOMPARE(s.readString(QStringLiteral("Comms"), QStringLiteral("CommportName")), typed);
    // Next time the window opens the server is listed and chosen again.
    m_setup->loadSettings();
    m_win->show();
    QCOMPARE(port->currentText(), typed);
    QCOMPARE(m_setup->selectedPort(), typed);
    // Commport holds the position of the typed entry in the reloaded port list.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), -1), int(m_setup->ports().indexOf(typed)));
}

void TestCommSetupDialog::openSample(const QString &inverter)
{
    // Window first, then conversion and setup, then the shared link is closed, all before the tree
    // and environment they were built from are replaced.
    m_win.reset();
    m_conversion.reset();
    m_setup.reset();
    m_link.close();
    m_tree = std::make_unique<TestTree>();
    writeSampleTree(*m_tree);
    // For QRA1(V020)-2004, open is 4 and close is 9, giving type QRA1, cpu mid(5, 4) = V020 and
    // form mid(10) = -2004.
    const int open = int(inverter.indexOf(u'('));
    const int close = int(inverter.indexOf(u')'));
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), inverter.left(open),
                  inverter.mid(open + 1, close - open - 1), inverter.mid(close + 1));
    // The parameter data must load fully, because the fill buttons read it.
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_commPrompter = std::make_unique<CursorSpyPrompter>();
    m_setup = std::make_unique<CommSetup>(m_env->state, m_env->lang, *m_commPrompter, m_env->store, m_link, m_clock);
    m_setup->loadSettings();
    m_conversion = std::make_unique<ValueConversion>(m_env->store);
    // The conversion is created but not handed to the dialog; each test calls setConversion where
    // it needs one.
    m_win = std::make_unique<CommSetupDialog>(*m_setup, m_env->lang, m_env->prompter);
}

void TestCommSetupDialog::showWindow()
{
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

void TestCommSetupDialog::setFields(const QList<int> &fields)
{
    // Written straight into the setup's settings before the window is shown; fillFromDefaults
    // checks with shownFields that the window opens with them.
    CommSettings &s = m_setup->settings;
    s.protocol = fields.at(0);
    s.baudIndex = fields.at(1);
    s.parityIndex = fields.at(2);
    s.driveNumber = fields.at(3);
    s.addressed = fields.at(4) != 0;
    // Broadcast is cleared because it excludes Set number, which fields[4] sets.
    s.broadcast = false;
}

QList<int> TestCommSetupDialog::shownFields() const
{
    // Protocol reads as 1 when ProtocolItem2 is checked, else 0, matching the first position of
    // setFields.
    return {m_win->findChild<QRadioButton *>(QStringLiteral("ProtocolItem2"))->isChecked() ? 1 : 0,
            m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"))->currentIndex(),
            m_win->findChild<QComboBox *>(QStringLiteral("CommParity"))->currentIndex(),
            m_win->findChild<NumberEdit *>(QStringLiteral("driveNumber"))->text().toInt(),
            m_win->findChild<QCheckBox *>(QStringLiteral("addressed"))->isChecked() ? 1 : 0};
}

QList<int> TestCommSetupDialog::writtenFields() const
{
    const Settings &s = m_env->state.settings;
    const QString comms = QStringLiteral("Comms");
    // A missing key reads as -1, or 0 for Set number, so an unwritten row shows up in the
    // comparison.
    return {s.readInteger(comms, QStringLiteral("Prtocol"), -1), s.readInteger(comms, QStringLiteral("Baudrate"), -1),
            s.readInteger(comms, QStringLiteral("Parity"), -1), s.readInteger(comms, QStringLiteral("ID"), -1),
            s.readBool(comms, QStringLiteral("AppendNo"), false) ? 1 : 0};
}

QStringList TestCommSetupDialog::blueFields() const
{
    // Lists names in kMarkable order, so the expected lists must follow that order too.
    QStringList out;
    const QColor blue(Qt::blue);
    for (const char *name : kMarkable) {
        const QWidget *w = m_win->findChild<QWidget *>(QLatin1String(name));
        if (!w) {
            out << QStringLiteral("missing ") + QLatin1String(name);
            continue;
        }
        // Labels, lists and edits draw their text in different roles.
        const QPalette p = w->palette();
        // Counts how many of the three text roles are blue. All three lists the name, one or two
        // lists it with " partly", and none leaves it out; a missing widget is listed as "missing
        // name" so the comparison fails visibly.
        const int roles = int(p.color(QPalette::WindowText) == blue) + int(p.color(QPalette::Text) == blue)
                          + int(p.color(QPalette::ButtonText) == blue);
        if (roles == 3)
            out << QLatin1String(name);
        else if (roles != 0)
            out << QLatin1String(name) + QStringLiteral(" partly");
    }
    return out;
}

void TestCommSetupDialog::click(const char *button)
{
    auto *b = m_win->findChild<QPushButton *>(QLatin1String(button));
    // QVERIFY2 fails with the object name when the button is absent or disabled; it returns from
    // click only, and QTest records the failure for the running test.
    QVERIFY2(b && b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestCommSetupDialog::buttonsEnabled_data()
{
    QTest::addColumn<QString>("inverter");
    QTest::addColumn<bool>("button1");
    QTest::addColumn<bool>("button2");
    // An empty inverter keeps init's minimal install, which has no Def Comms section. The sample
    // types cover every key, a missing Baudrate, all Para_ entries "-", and some "-".
    QTest::newRow("no Def Comms section") << QString() << false << false;
    QTest::newRow("every key") << "QRA1(V020)-2004" << true << true;
    QTest::newRow("Baudrate missing") << "QRC5(V110)-2007" << false << true;
    QTest::newRow("every Para_ is -") << "QRC5E(V120)-2015" << true << false;
    QTest::newRow("some Para_ are -") << "QRB9(V310)-2037" << true << true;
}

void TestCommSetupDialog::buttonsEnabled()
{
    QFETCH(QString, inverter);
    QFETCH(bool, button1);
    QFETCH(bool, button2);
    if (!inverter.isEmpty()) {
        openSample(inverter);
        showWindow();
    } else {
        // Only the conversion is made, over the minimal install's store, and the window from init
        // is kept.
        m_conversion = std::make_unique<ValueConversion>(m_env->store);
    }
    auto *b1 = m_win->findChild<QPushButton *>(QStringLiteral("fillFromDefaults"));
    auto *b2 = m_win->findChild<QPushButton *>(QStringLiteral("fillFromTable"));
    QCOMPARE(b1->isEnabled(), button1);
    QVERIFY(!b2->isEnabled()); // no conversion yet
    m_win->setConversion(m_conversion.get());
    QCOMPARE(b2->isEnabled(), button2);
    QCOMPARE(b1->text(), QStringLiteral("Use the Default value of selected drive"));
    QCOMPARE(b2->text(), QStringLiteral("Use the Parameter Table value"));
    QCOMPARE(m_win->findChild<QPushButton *>(QStringLiteral("probe"))->text(),
             QStringLiteral("Check the value with connected drive"));
}

void TestCommSetupDialog::fillFromDefaults_data()
{
    QTest::addColumn<QString>("inverter");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QStringList>("blue");
    // before and after are protocol, baud position, parity position, number and Set number; only
    // the fields that change, with their labels, are expected blue.
    QTest::newRow("only the baud rate differs")
        << "QRA1(V020)-2004" << QList<int>{0, 3, 1, 0, 0} << QList<int>{0, 4, 1, 0, 0}
        << QStringList{"Label41", "CommSpeed", "BpsLabel"};
    QTest::newRow("already the defaults")
        << "QRA1(V020)-2004" << QList<int>{0, 4, 1, 0, 0} << QList<int>{0, 4, 1, 0, 0} << QStringList();
    QTest::newRow("number 0 unticks Set number")
        << "QRA1(V020)-2004" << QList<int>{0, 4, 1, 7, 1} << QList<int>{0, 4, 1, 0, 0}
        << QStringList{"addressed", "driveNumber"};
    QTest::newRow("every field differs")
        << "QRH7(V105)-4055" << QList<int>{0, 3, 1, 0, 0} << QList<int>{1, 5, 0, 1, 1}
        << QStringList{"ProtocolGr1", "addressed", "driveNumber", "Label41", "CommSpeed", "BpsLabel", "Label42", "CommParity"};
}

void TestCommSetupDialog::fillFromDefaults()
{
    QFETCH(QString, inverter);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QStringList, blue);
    openSample(inverter);
    setFields(before);
    showWindow();
    QCOMPARE(shownFields(), before);
    QCOMPARE(blueFields(), QStringList());
    click("fillFromDefaults");
    QCOMPARE(shownFields(), after);
    QCOMPARE(blueFields(), blue);
    const QString shots = qEnvironmentVariable("DXK_SHOTS");
    // The screenshot is taken only for the row in which eight fields turn blue.
    if (!shots.isEmpty() && blue.size() == 8)
        QVERIFY(m_win->grab().save(shots + QStringLiteral("/trsset-buttons.png")));
    click("OkBtn");
    QVERIFY(!m_win->isVisible());
    // OK writes exactly the filled values to the Comms keys.
    QCOMPARE(writtenFields(), after);
    // Shown again, the new values are what changes are measured against.
    showWindow();
    QCOMPARE(shownFields(), after);
    QCOMPARE(blueFields(), QStringList());
}

void TestCommSetupDialog::buttonKeepsTheOtherEdits()
{
    openSample(QStringLiteral("QRA1(V020)-2004"));
    // Port files are written into the sample tree and added as extra ports, so the box has at
    // least two entries to switch between.
    m_tree->write(QStringLiteral("tty-a"), "");
    m_tree->write(QStringLiteral("tty-b"), "");
    m_setup->settings.extraPorts = {m_tree->filePath(QStringLiteral("tty-*"))};
    setFields({0, 3, 1, 0, 0});
    showWindow();
    auto *ports = m_win->findChild<QComboBox *>(QStringLiteral("port"));
    // Picks whichever entry is not current, so the port always changes.
    const int other = ports->currentIndex() == 0 ? 1 : 0;
    ports->setCurrentIndex(other);
    // A timeout edit that the fill button must not overwrite.
    typeInto(m_win->findChild<NumberEdit *>(QStringLiteral("timeout")), QStringLiteral("500"));
    click("fillFromDefaults");
    QCOMPARE(m_win->findChild<NumberEdit *>(QStringLiteral("timeout"))->text(), QStringLiteral("500"));
    QCOMPARE(ports->currentIndex(), other);
    // Painted against what the window showed when it opened, whoever changed it.
    QCOMPARE(blueFields(), (QStringList{"port", "Label41", "CommSpeed", "BpsLabel"}));
}

void TestCommSetupDialog::fillFromTable_data()
{
    QTest::addColumn<QString>("inverter");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QStringList>("blue");
    // QRA1 takes all four from 0807, 0800 (+3), 0801, 0802.
    QTest::newRow("all four from the table")
        << "QRA1(V020)-2004" << QStringList{"0807=1", "0800=2", "0801=2", "0802=12"} << QList<int>{0, 3, 1, 0, 0}
        << QList<int>{1, 5, 2, 12, 1}
        << QStringList{"ProtocolGr1", "addressed", "driveNumber", "Label41", "CommSpeed", "BpsLabel", "Label42", "CommParity"};
    // Number 0 from 0802 unticks Set number, and 0800=0 gives baud position 3 through the +3
    // offset.
    QTest::newRow("number 0 unticks Set number")
        << "QRA1(V020)-2004" << QStringList{"0807=0", "0800=0", "0801=1", "0802=0"} << QList<int>{0, 3, 1, 7, 1}
        << QList<int>{0, 3, 1, 0, 0} << QStringList{"addressed", "driveNumber"};
    // QRH7: protocol "Fixed" (1 applied), parity "Fixed(none)" with 0 (left as it is).
    QTest::newRow("Fixed entries")
        << "QRH7(V105)-4055" << QStringList{"0807=0", "0800=1", "0801=1", "0802=3"} << QList<int>{0, 3, 2, 0, 0}
        << QList<int>{1, 4, 2, 3, 1}
        << QStringList{"ProtocolGr1", "addressed", "driveNumber", "Label41", "CommSpeed", "BpsLabel"};
    // QRB9: no parameter for the number ("-"), so 0802 is not read.
    QTest::newRow("a - entry leaves its field")
        << "QRB9(V310)-2037" << QStringList{"0807=1", "0800=0", "0801=0", "0802=9"} << QList<int>{0, 4, 1, 5, 1}
        << QList<int>{1, 3, 0, 5, 1} << kLineFields;
}

void TestCommSetupDialog::fillFromTable()
{
    QFETCH(QString, inverter);
    QFETCH(QStringList, values);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QStringList, blue);
    openSample(inverter);
    for (const QString &v : values) {
        // Each entry is comNo=value; for example 0800=2 sets that row's value to 2, which fills
        // baud position 5. An unknown comNo fails with the entry as message.
        const int row = m_env->store.indexOfComNo(v.section(u'=', 0, 0));
        QVERIFY2(row >= 0, qPrintable(v));
        m_env->store.setVal(row, Val::Value, v.section(u'=', 1));
    }
    // Given before the window is shown, so fillFromTable is enabled.
    m_win->setConversion(m_conversion.get());
    setFields(before);
    showWindow();
    click("fillFromTable");
    QCOMPARE(shownFields(), after);
    QCOMPARE(blueFields(), blue);
    // Filling from the table shows no message.
    QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestCommSetupDialog::probeFindsTheDrive()
{
    // 9,600 bps, even parity, MODBUS-RTU: the second candidate, on the second port tried.
    auto drive = startDrive(3, 1, VirtualDrive::Protocol::Modbus);
    QVERIFY(drive);
    openSample(QStringLiteral("QRA1(V020)-2004"));
    const QString notATty = m_tree->filePath(QStringLiteral("not-a-tty"));
    // An empty file that is not a terminal, so opening it as a port fails.
    m_tree->write(QStringLiteral("not-a-tty"), "");
    // It fails to open, and says so, for each of the 18 candidates.
    QLoggingCategory::setFilterRules(QStringLiteral("dxk.comm.warning=false"));
    // The slave path becomes index 0 and the plain file index 1, which portIndex selects, so the
    // window opens on the plain file.
    m_setup->setFixedPorts({drive->slavePath(), notATty});
    m_setup->settings.timeoutMs = 500; // only one candidate waits for it
    // Hands the new timeout to the transaction before probing.
    m_setup->applyToTransaction();
    m_setup->detectPorts();
    m_setup->settings.portIndex = 1;
    setFields({0, 5, 0, 0, 0});
    showWindow();
    auto *ports = m_win->findChild<QComboBox *>(QStringLiteral("port"));
    QCOMPARE(ports->currentText(), notATty);

    click("probe");
    // The probe finds protocol 1, baud position 3 and parity 1, leaves the number 0 with Set
    // number unticked, and switches the port to the slave path.
    QCOMPARE(shownFields(), (QList<int>{1, 3, 1, 0, 0}));
    QCOMPARE(ports->currentText(), drive->slavePath());
    QStringList blue = kLineFields;
    blue.insert(1, QStringLiteral("port"));
    QCOMPARE(blueFields(), blue);
    QVERIFY(m_commPrompter->shown().isEmpty());
    // The wait cursor is removed once the probe ends.
    QVERIFY(!QApplication::overrideCursor());
    click("OkBtn");
    QCOMPARE(writtenFields(), (QList<int>{1, 3, 1, 0, 0}));
    // The found port is at index 0 of the fixed list.
    QCOMPARE(m_env->state.settings.readInteger(QStringLiteral("Comms"), QStringLiteral("Commport"), -1), 0);
    // Window destroyed and shared link closed before the local drive goes out of scope at the end
    // of the function.
    m_win.reset();
    m_link.close();
}

void TestCommSetupDialog::probeFindsNoDrive()
{
    // A drive at 1,200 bps, which no candidate tries.
    auto drive = startDrive(0, 1, VirtualDrive::Protocol::Auto);
    QVERIFY(drive);
    openSample(QStringLiteral("QRA1(V020)-2004"));
    m_setup->setFixedPorts({drive->slavePath()});
    // A short timeout keeps the failing probe quick.
    m_setup->settings.timeoutMs = 30;
    m_setup->applyToTransaction();
    setFields({1, 5, 2, 3, 1});
    showWindow();
    click("probe");
    // Exactly one warning, M4, shown while the wait cursor was still up. Afterwards the cursor is
    // gone and no field has changed.
    QCOMPARE(m_commPrompter->texts(), QStringList{QStringLiteral("M4")});
    QCOMPARE(m_commPrompter->shown().first().icon, Prompter::Icon::Warning);
    QCOMPARE(m_commPrompter->waiting, QList<bool>{true});
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(shownFields(), (QList<int>{1, 5, 2, 3, 1}));
    QCOMPARE(blueFields(), QStringList());
    m_win.reset();
    m_link.close();
}

// Two drives on the line at 19,200 bps: the scan runs beside the window,
// holds the line, stops on a second click, and a drive picked from its list
// gives the window its number and protocol.
void TestCommSetupDialog::scanPicksADrive()
{
    // TransferRig's drive settings with drive number 3 and Morvane protocol, plus a second station
    // numbered 12 with its own type, cpu and form.
    VirtualDrive::Config c = TransferRig::driveConfig();
    c.cpu = QStringLiteral("V020");
    c.number = 3;
    c.protocol = VirtualDrive::Protocol::Morvane;
    c.stations = {{12, QStringLiteral("QRC5"), QStringLiteral("V110"), QStringLiteral("-2007")}};
    VirtualDrive drive(c);
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    openSample(QStringLiteral("QRA1(V020)-2004"));
    LineGuard guard;
    // The guard's busy flag shows whether the scan holds the line; the second argument is left
    // null.
    m_win->setLine(&guard, nullptr);
    m_setup->setFixedPorts({drive.slavePath()});
    m_setup->detectPorts();
    m_setup->settings.timeoutMs = 30;
    setFields({1, 4, 1, 0, 0});
    showWindow();

    click("scan");
    QVERIFY(m_win->isScanning());
    QVERIFY(guard.busy());
    QVERIFY(!m_win->findChild<QPushButton *>(QStringLiteral("probe"))->isEnabled());
    QVERIFY(!m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"))->isEnabled());
    auto *list = m_win->findChild<QTreeWidget *>(QStringLiteral("scanList"));
    QVERIFY(list->isVisible());
    // Waits up to 20 s for both stations to be listed.
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 2, 20000);
    // The second click stops the scan, frees the line and enables the line fields again.
    click("scan");
    QVERIFY(!m_win->isScanning());
    QVERIFY(!guard.busy());
    QVERIFY(m_win->findChild<QComboBox *>(QStringLiteral("CommSpeed"))->isEnabled());
    // Columns 0, 2, 3 and 4: number, type, form and cpu; column 1 is not checked.
    auto row = [list](int i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        return QStringList{item->text(0), item->text(2), item->text(3), item->text(4)};
    };
    QCOMPARE(row(0), (QStringList{"3", "QRA1", "-2004", "V020"}));
    QCOMPARE(row(1), (QStringList{"12", "QRC5", "-2007", "V110"}));

    // Picking station 12 sets number 12, ticks Set number and sets protocol 0. Baud and parity are
    // left alone, so only those three fields turn blue.
    list->setCurrentItem(list->topLevelItem(1));
    QCOMPARE(shownFields(), (QList<int>{0, 4, 1, 12, 1}));
    QCOMPARE(blueFields(), (QStringList{"ProtocolGr1", "addressed", "driveNumber"}));
    click("OkBtn");
    // OK writes the picked station's values.
    QCOMPARE(writtenFields(), (QList<int>{0, 4, 1, 12, 1}));
    m_win.reset();
    m_link.close();
}

QTEST_MAIN(TestCommSetupDialog)
#include "tst_commsetupdialog.moc"
