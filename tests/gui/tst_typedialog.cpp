/*
 * Tests the type dialog on a TypeSelection built from a temporary tree made of a settings file
 * written by lastChoice, two language files and a link to the built dat directory. The open helper
 * builds the selection first and then shows the dialog on it, while showAsAtStartUp uses
 * createOnShow so the selection is built only once the window is on screen, with the comm setup
 * limited to one port where a virtual drive listens. Tests move the combo boxes named I_TypeForm,
 * I_CpuForm, I_CapaForm and LangForm and read the outcome from the selection's indices, the
 * confirmed choice in the state and the stored settings.
 */
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/seriallink.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "gui/typedialog.h"
#include "session/typeselection.h"
#include "testdata.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The shipped sample types, with settings and language files of our own.
void writeSampleTree(const TestTree &tree, const QByteArray &settings)
{
    // Two languages are listed, and the caller's settings text is appended after them.
    tree.write(QStringLiteral("DXK740R.ini"), "[Language]\nEnglish=0\nJapanese=0\n" + settings);
    tree.write(QStringLiteral("lng/English.ini"), TestTree::languageFile(110));
    tree.write(QStringLiteral("lng/Japanese.ini"), TestTree::languageFile(110));
    // The sample type data is linked, not copied; the result of the link is not checked.
    QFile::link(QDir(builtDataDir()).filePath(QStringLiteral("dat")), tree.filePath(QStringLiteral("dat")));
}

// Writes the last choice as names with every stored index 0. For example, ("QRA1", "V030",
// "-2022") gives InvType=QRA1, InvCpu=V030 and InvForm=-2022, and the tests expect the lists to
// select those names.
QByteArray lastChoice(const QString &type, const QString &cpu, const QString &form, int langNo = 0)
{
    return QStringLiteral("[Options]\nCheckInv=1\nCheckLang=1\n[Default]\nLangNo=%1\nInvTypeNo=0\nInvFormNo=0\n"
                          "InvCpuNo=0\nInvType=%2\nInvCpu=%3\nInvForm=%4\n")
        .arg(langNo)
        .arg(type, cpu, form)
        .toUtf8();
}

// The entries in list order, for comparing with the selection's lists.
QStringList items(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace

class TestTypeDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listsShowTheSelection_data();
    void listsShowTheSelection();
    void typeChangeRebuildsCpuAndForms_data();
    void typeChangeRebuildsCpuAndForms();
    void cpuChangeRebuildsForms();
    void languageListForNew_data();
    void languageListForNew();
    void everyCloseTakesTheChoice_data();
    void everyCloseTakesTheChoice();
    void probeProgress();
    void showsTheDriveFound();
    void createdOnceShown();
    void createdOnceShownWithoutData();
    void searchBesideTheWindow_data();
    void searchBesideTheWindow();
    void okWithoutWaitingForTheSearch();

private:
    void open(const QByteArray &settings, bool languageEnabled = true, CommSetup *comm = nullptr);
    // The window as start-up shows it: built once on screen, the line on port.
    void showAsAtStartUp(const QByteArray &settings, CommSetup &comm, const QString &port);
    QComboBox *list(const char *name) const { return m_win->findChild<QComboBox *>(QLatin1String(name)); }

    // Members are destroyed in reverse order, so the dialog goes before the selection it was built
    // on.
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
    std::unique_ptr<TypeSelection> m_sel;
    std::unique_ptr<TypeDialog> m_win;
};

// Each test gets a fresh tree and environment.
void TestTypeDialog::init()
{
    m_tree = std::make_unique<TestTree>();
    m_env = std::make_unique<LoadEnv>();
}

// The dialog is released before the selection because it holds the selection and clears the
// selection's progress callback when destroyed.
void TestTypeDialog::cleanup()
{
    m_win.reset();
    m_sel.reset();
}

// A null comm means the selection has no line to probe.
void TestTypeDialog::open(const QByteArray &settings, bool languageEnabled, CommSetup *comm)
{
    writeSampleTree(*m_tree, settings);
    m_env->state.setBaseDir(m_tree->path());
    m_sel = std::make_unique<TypeSelection>(m_env->state, m_env->lang, m_env->prompter, comm);
    m_sel->languageEnabled = languageEnabled;
    // The selection is built before the dialog, so the dialog starts with filled lists.
    QVERIFY(m_sel->build());
    m_win = std::make_unique<TypeDialog>(*m_sel);
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

void TestTypeDialog::showAsAtStartUp(const QByteArray &settings, CommSetup &comm, const QString &port)
{
    writeSampleTree(*m_tree, settings);
    m_env->state.setBaseDir(m_tree->path());
    // The probe may only try the drive's port.
    comm.setFixedPorts({port});
    m_sel = std::make_unique<TypeSelection>(m_env->state, m_env->lang, m_env->prompter, &comm);
    m_win = std::make_unique<TypeDialog>(*m_sel);
    // No build here: createOnShow defers it until the window is shown.
    m_win->createOnShow();
    m_win->show();
}

void TestTypeDialog::listsShowTheSelection_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("langNo");
    QTest::newRow("second CPU version") << "QRA1" << "V030" << "-2022" << 0;
    // QRC5E extends QRC5's name; selecting it must not stop at the shorter type.
    QTest::newRow("type that extends another's name") << "QRC5E" << "V120" << "-4037" << 1;
    // langNo 1 selects the second language, Japanese.
    QTest::newRow("S form, last type") << "QRB9" << "V310" << "S-4022" << 1;
}

void TestTypeDialog::listsShowTheSelection()
{
    QFETCH(QString, type);
    QFETCH(QString, cpu);
    QFETCH(QString, form);
    QFETCH(int, langNo);
    open(lastChoice(type, cpu, form, langNo));
    QVERIFY(m_env->prompter.shown().isEmpty());
    QCOMPARE(items(list("LangForm")), m_sel->languages);
    QCOMPARE(items(list("I_TypeForm")), m_sel->types);
    QCOMPARE(items(list("I_CpuForm")), m_sel->cpuVersions);
    QCOMPARE(items(list("I_CapaForm")), m_sel->forms);
    QCOMPARE(list("LangForm")->currentText(), m_sel->languages.value(langNo));
    QCOMPARE(list("I_TypeForm")->currentText(), type);
    QCOMPARE(list("I_CpuForm")->currentText(), cpu);
    QCOMPARE(list("I_CapaForm")->currentText(), form);
    QVERIFY(list("LangForm")->isEnabled());
}

void TestTypeDialog::typeChangeRebuildsCpuAndForms_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("cpus");
    QTest::addColumn<QStringList>("forms");
    QTest::newRow("two CPU versions: the first one's forms")
        << "QRA1" << QStringList{"V020", "V030"} << QStringList{"-2004", "-2007", "-2015", "-4015"};
    QTest::newRow("prefix of another type") << "QRC5" << QStringList{"V110"}
                                            << QStringList{"-2007", "-2015", "-2037", "-4022"};
    QTest::newRow("S form sorted last") << "QRB9" << QStringList{"V310"}
                                        << QStringList{"-2037", "-4037", "-4055", "S-4022"};
}

void TestTypeDialog::typeChangeRebuildsCpuAndForms()
{
    QFETCH(QString, type);
    QFETCH(QStringList, cpus);
    QFETCH(QStringList, forms);
    // Start away from the first entries, so selecting them is visible.
    open(lastChoice(QStringLiteral("QRH7"), QStringLiteral("V105"), QStringLiteral("-4110")));
    // -4110 is the third form of QRH7, so its index is 2.
    QCOMPARE(list("I_CapaForm")->currentIndex(), 2);
    QComboBox *types = list("I_TypeForm");
    // Changing the type rebuilds both lists and resets the CPU and form indices to 0.
    types->setCurrentIndex(types->findText(type));
    QCOMPARE(items(list("I_CpuForm")), cpus);
    QCOMPARE(items(list("I_CapaForm")), forms);
    QCOMPARE(list("I_CpuForm")->currentIndex(), 0);
    QCOMPARE(list("I_CapaForm")->currentIndex(), 0);
    QCOMPARE(m_sel->types.value(m_sel->typeIndex), type);
    QCOMPARE(m_sel->cpuIndex, 0);
    QCOMPARE(m_sel->formIndex, 0);
}

void TestTypeDialog::cpuChangeRebuildsForms()
{
    open(lastChoice(QStringLiteral("QRA1"), QStringLiteral("V020"), QStringLiteral("-2015")));
    QComboBox *cpus = list("I_CpuForm");
    cpus->setFocus();
    // Down moves from V020 to V030. The form list is rebuilt and its index goes to 0, even though
    // -2015 is also in the new list, at index 2.
    QTest::keyClick(cpus, Qt::Key_Down);
    QCOMPARE(cpus->currentText(), QStringLiteral("V030"));
    QCOMPARE(items(list("I_CapaForm")), (QStringList{"-2004", "-2007", "-2015", "-2022", "-4015"}));
    QCOMPARE(list("I_CapaForm")->currentIndex(), 0);
    QCOMPARE(m_sel->cpuIndex, 1);
    QCOMPARE(m_sel->formIndex, 0);
    QCOMPARE(list("I_TypeForm")->currentText(), QStringLiteral("QRA1"));
}

void TestTypeDialog::languageListForNew_data()
{
    QTest::addColumn<bool>("newCommand");
    QTest::newRow("start-up") << false;
    QTest::newRow("New command") << true;
}

void TestTypeDialog::languageListForNew()
{
    QFETCH(bool, newCommand);
    // The run's language is Japanese while the stored LangNo 0 gives English.
    m_env->state.choice.language = QStringLiteral("Japanese");
    // The New command disables the language list.
    open(lastChoice(QStringLiteral("QRA1"), QStringLiteral("V030"), QStringLiteral("-2004"), 0), !newCommand);
    QComboBox *languages = list("LangForm");
    QCOMPARE(languages->isEnabled(), !newCommand);
    // New keeps the language of the run; start-up shows the stored one.
    QCOMPARE(languages->currentText(), newCommand ? QStringLiteral("Japanese") : QStringLiteral("English"));
}

void TestTypeDialog::everyCloseTakesTheChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("title bar") << "close";
    QTest::newRow("Escape") << "escape";
}

void TestTypeDialog::everyCloseTakesTheChoice()
{
    QFETCH(QString, how);
    open(lastChoice(QStringLiteral("QRA1"), QStringLiteral("V020"), QStringLiteral("-2004")));
    // QRC5E offers only V120; form index 2 is -4022, and language index 1 is Japanese.
    list("I_TypeForm")->setCurrentIndex(list("I_TypeForm")->findText(QStringLiteral("QRC5E")));
    list("I_CapaForm")->setCurrentIndex(2);
    list("LangForm")->setCurrentIndex(1);
    if (how == QLatin1String("ok"))
        QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    else if (how == QLatin1String("close"))
        m_win->close();
    else
        QTest::keyClick(m_win.get(), Qt::Key_Escape);
    QVERIFY(!m_win->isVisible());
    // Every way of closing counts as accepted, so the choice is always taken.
    QCOMPARE(m_win->result(), int(QDialog::Accepted));
    // confirm copies the dialog's choice into the state and into the settings.
    m_sel->confirm();
    const InverterChoice &c = m_env->state.choice;
    QCOMPARE(c.typeName + u'(' + c.cpuCode + u')' + c.formName, QStringLiteral("QRC5E(V120)-4022"));
    QCOMPARE(c.language, QStringLiteral("Japanese"));
    QCOMPARE(m_env->state.settings.readString(QStringLiteral("Default"), QStringLiteral("InvForm")),
             QStringLiteral("-4022"));
}

void TestTypeDialog::probeProgress()
{
    open(lastChoice(QStringLiteral("QRA1"), QStringLiteral("V020"), QStringLiteral("-2004")));
    // Three step labels, matched by name prefix.
    const auto labels = m_win->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^ProbeLabel")));
    QCOMPARE(labels.size(), 3);
    // No probe ran: every step is still grey.
    for (QLabel *l : labels)
        QVERIFY2(!l->isEnabled(), qPrintable(l->text()));
    QVERIFY(m_sel->onProgress);
    // The port message goes to the third label only; the second stays disabled.
    m_sel->onProgress(QStringLiteral("Checked Port: /dev/ttyX"));
    auto *port = m_win->findChild<QLabel *>(QStringLiteral("ProbeLabel3"));
    QVERIFY(port->isEnabled());
    QCOMPARE(port->text(), QStringLiteral("Checked Port: /dev/ttyX"));
    QVERIFY(!m_win->findChild<QLabel *>(QStringLiteral("ProbeLabel2"))->isEnabled());
    // The selection outlives the window and must not call into it.
    m_win.reset();
    QVERIFY(!m_sel->onProgress);
}

void TestTypeDialog::showsTheDriveFound()
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V030");
    c.form = QStringLiteral("-2015");
    // Baud 4 and parity 2 match the saved Baudrate=4 and Parity=2 below, so the first probe
    // attempt reaches the drive.
    c.baudIndex = 4;
    c.parityIndex = 2;
    VirtualDrive drive(c);
    QVERIFY2(drive.start(), qPrintable(drive.errorString()));
    const QString slave = drive.slavePath();

    TtySerialLink link;
    SteadyClock clock;
    CommSetup comm(m_env->state, m_env->lang, m_env->prompter, m_env->store, link, clock);
    comm.setFixedPorts({slave});
    // Saved settings that fit the drive, so the probe's first try answers.
    open("[Comms]\nCommport=0\nBaudrate=4\nParity=2\nPrtocol=1\nDelay=500\n", true, &comm);
    QCOMPARE(list("I_TypeForm")->currentText(), QStringLiteral("QRA1"));
    QCOMPARE(list("I_CpuForm")->currentText(), QStringLiteral("V030"));
    QCOMPARE(list("I_CapaForm")->currentText(), QStringLiteral("-2015"));
    for (const char *name : {"ProbeLabel1", "ProbeLabel2", "ProbeLabel3"})
        QVERIFY2(m_win->findChild<QLabel *>(QLatin1String(name))->isEnabled(), name);
    QCOMPARE(m_win->findChild<QLabel *>(QStringLiteral("ProbeLabel3"))->text(), QStringLiteral("Checked Port: ") + slave);
    // A screenshot is saved only when the environment variable names a directory.
    const QString shots = qEnvironmentVariable("DXK_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(m_win->grab().save(shots + QStringLiteral("/ttype.png")));
    // Dialog, then selection, then the link, so nothing still refers to the port when it closes.
    m_win.reset();
    m_sel.reset();
    link.close();
}

void TestTypeDialog::createdOnceShown()
{
    // Start-up builds the selection once the window is on screen.
    writeSampleTree(*m_tree, QByteArray());
    m_env->state.setBaseDir(m_tree->path());
    m_sel = std::make_unique<TypeSelection>(m_env->state, m_env->lang, m_env->prompter, nullptr);
    m_win = std::make_unique<TypeDialog>(*m_sel);
    m_win->createOnShow();
    QVERIFY(m_sel->types.isEmpty());
    m_win->show();
    // The build runs from the event loop after show; QTRY keeps processing events for up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sel->types.isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(list("I_TypeForm")->count(), int(m_sel->types.size()), 10000);
    QVERIFY(m_win->isVisible());
}

void TestTypeDialog::createdOnceShownWithoutData()
{
    // An inverter file with no types: the dialog closes itself, sets abort and shows exactly one
    // message.
    m_tree->write(QStringLiteral("DXK740R.ini"), "[Language]\nEnglish=0\n");
    m_tree->write(QStringLiteral("dat/Inverter.ini"), "[Type]\n");
    m_env->state.setBaseDir(m_tree->path());
    m_sel = std::make_unique<TypeSelection>(m_env->state, m_env->lang, m_env->prompter, nullptr);
    m_win = std::make_unique<TypeDialog>(*m_sel);
    m_win->createOnShow();
    m_win->show();
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isVisible(), 10000);
    QVERIFY(m_env->state.abort);
    QCOMPARE(m_env->prompter.texts().size(), 1);
}

namespace {

// Returns null when the drive cannot start, so callers check it with QVERIFY.
std::unique_ptr<VirtualDrive> startDrive(int baudIndex, int parityIndex, VirtualDrive::Protocol protocol,
                                         const QStringList &silent = {})
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = QStringLiteral("QRA1");
    c.cpu = QStringLiteral("V030");
    c.form = QStringLiteral("-2015");
    c.baudIndex = baudIndex;
    c.parityIndex = parityIndex;
    c.protocol = protocol;
    c.silent = silent;
    auto drive = std::make_unique<VirtualDrive>(c);
    // The conditional operator yields an lvalue, so the move is needed to return the unique_ptr.
    return drive->start() ? std::move(drive) : nullptr;
}

} // namespace

void TestTypeDialog::searchBesideTheWindow_data()
{
    QTest::addColumn<bool>("byHand");
    QTest::newRow("the drive found is preselected") << false;
    QTest::newRow("a choice by hand stays") << true;
}

void TestTypeDialog::searchBesideTheWindow()
{
    QFETCH(bool, byHand);
    // Found after several candidates: 38,400 bps, MODBUS; the saved settings differ.
    auto drive = startDrive(5, 0, VirtualDrive::Protocol::Modbus);
    QVERIFY(drive);
    TtySerialLink link;
    SteadyClock clock;
    CommSetup comm(m_env->state, m_env->lang, m_env->prompter, m_env->store, link, clock);
    // Saved Baudrate=3 and Prtocol=0 differ from the drive's settings, so the probe has to search.
    showAsAtStartUp("[Comms]\nCommport=0\nBaudrate=3\nParity=2\nPrtocol=0\nDelay=300\n", comm, drive->slavePath());
    // The lists are there and OK is usable while the line is still asked.
    QTRY_VERIFY(list("I_TypeForm")->count() > 0);
    // The lists are filled and OK is enabled while the search still runs, and the type stays at
    // index 0 until a drive is found.
    QVERIFY(m_win->searching());
    QVERIFY(m_win->findChild<QPushButton *>(QStringLiteral("ok"))->isEnabled());
    QCOMPARE(list("I_TypeForm")->currentIndex(), 0);
    if (byHand)
        list("I_TypeForm")->setCurrentIndex(list("I_TypeForm")->findText(QStringLiteral("QRB9")));
    // The search tries several candidates, hence the long wait.
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->searching(), 60000);
    const QString chosen = list("I_TypeForm")->currentText() + u'(' + list("I_CpuForm")->currentText() + u')'
                           + list("I_CapaForm")->currentText();
    // Without a hand choice, the found drive's QRA1, V030 and -2015 are selected; by hand, QRB9
    // comes with its first CPU and first form.
    QCOMPARE(chosen, byHand ? QStringLiteral("QRB9(V310)-2037") : QStringLiteral("QRA1(V030)-2015"));
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    m_sel->confirm();
    // Either way the drive answered, so its line settings are the run's.
    const Settings &s = m_env->state.settings;
    // Baudrate and Prtocol are the values the drive answered with, not the saved 3 and 0.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 5);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Prtocol"), -1), 1);
    // InvType is the type part of the chosen text, before the opening parenthesis.
    QCOMPARE(s.readString(QStringLiteral("Default"), QStringLiteral("InvType")), chosen.section(u'(', 0, 0));
    QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestTypeDialog::okWithoutWaitingForTheSearch()
{
    // A drive that never answers and a long time-out: the search would run
    // for many seconds. OK ends it and takes what the lists show.
    auto drive = startDrive(4, 1, VirtualDrive::Protocol::Auto, {QStringLiteral("0000")});
    QVERIFY(drive);
    TtySerialLink link;
    SteadyClock clock;
    CommSetup comm(m_env->state, m_env->lang, m_env->prompter, m_env->store, link, clock);
    showAsAtStartUp("[Comms]\nCommport=0\nBaudrate=5\nParity=2\nPrtocol=1\nDelay=1000\n", comm, drive->slavePath());
    // Wait until the search runs and has reached the port step before clicking.
    QTRY_VERIFY(m_win->searching());
    QTRY_VERIFY(m_win->findChild<QLabel *>(QStringLiteral("ProbeLabel3"))->isEnabled());
    // OK closes the window at once and ends the search without waiting for it.
    QTest::mouseClick(m_win->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    QVERIFY(!m_win->isVisible());
    QVERIFY(!m_win->searching());
    m_sel->confirm();
    // Nothing was found, so the choice is the first type the list showed.
    QCOMPARE(m_env->state.choice.typeName, m_sel->types.first());
    QVERIFY(!m_sel->lastIdentification().probe.found);
    // Nothing answered: the stored line settings stay.
    const Settings &s = m_env->state.settings;
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 5);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Parity"), -1), 2);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Prtocol"), -1), 1);
    // The port is free again for the run.
    QVERIFY(link.open(drive->slavePath(), LineSettings()));
    link.close();
}

QTEST_MAIN(TestTypeDialog)
#include "tst_typedialog.moc"
