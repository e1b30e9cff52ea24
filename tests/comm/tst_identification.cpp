// Finding and identifying the connected drive: the probe, the type
// selection's identification paths, the special-setup and type-form
// checks, against virtual drives on pseudo-terminals.
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/driveidentity.h"
#include "comm/driveprobe.h"
#include "comm/seriallink.h"
#include "sim/virtualdrive.h"
#include "loadenv.h"
#include "session/typeselection.h"
#include "testdata.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a virtual drive for one test and starts it, returning null when start fails, so every
// caller checks the pointer with QVERIFY before use. baud and parity are indices into the
// program's tables, not rates, and each entry of silent names a COMNO the drive is set up not to
// answer.
std::unique_ptr<VirtualDrive> startDrive(const QString &type, const QString &cpu, const QString &form, int baud = 4,
                                         int parity = 1, VirtualDrive::Protocol protocol = VirtualDrive::Protocol::Auto,
                                         const QStringList &silent = {})
{
    VirtualDrive::Config c;
    c.baseDir = builtDataDir();
    c.type = type;
    c.cpu = cpu;
    c.form = form;
    c.baudIndex = baud;
    c.parityIndex = parity;
    c.number = 0;
    c.protocol = protocol;
    c.silent = silent;
    auto d = std::make_unique<VirtualDrive>(c);
    return d->start() ? std::move(d) : nullptr;
}

} // namespace

// Each test function builds its own drive, settings and CommSetup, so the cases share nothing but
// the temporary folder that holds the settings file.
class TestIdentification : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void catalogue_data();
    void catalogue();
    void identify_data();
    void identify();
    void noDriveTakesTheFirstEntries();
    void probeSecondPort();
    void probeNamesABusyPort();
    void specialSetupWarnsOncePerTable();
    void typeFormCheck_data();
    void typeFormCheck();
    void cli_data();
    void cli();

private:
    void useSettings(const QByteArray &comms);
    QTemporaryDir m_tmp;
    std::unique_ptr<LoadEnv> m_env;
    SteadyClock m_clock;
    std::unique_ptr<TtySerialLink> m_link;
    std::unique_ptr<CommSetup> m_comm;
};

// Qt Test calls this before every test function. m_comm is dropped first because it is built over
// *m_link and members of m_env, and the next two lines replace both.
void TestIdentification::init()
{
    m_comm.reset();
    m_link = std::make_unique<TtySerialLink>();
    m_env = std::make_unique<LoadEnv>();
    m_env->state.setBaseDir(builtDataDir());
    // The English texts are loaded so that expected prompts can be built from lang.message and
    // lang.builtinMessage.
    m_env->lang.loadBufferFrom(builtDataDir() + QStringLiteral("/lng/English.ini"));
}

// Settings of our own: the build's file is the user's.
void TestIdentification::useSettings(const QByteArray &comms)
{
    const QString path = m_tmp.filePath(QStringLiteral("DXK740R.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Everything in comms lands under the [Comms] header, so each of its lines becomes a key of
    // that section.
    f.write("[Language]\nEnglish=0\nJapanese=0\nGerman=1\n[Comms]\n" + comms);
    f.close();
    m_env->state.settings.load(path);
    // CommSetup is created only here, so a test must call useSettings before it touches m_comm.
    m_comm = std::make_unique<CommSetup>(m_env->state, m_env->lang, m_env->prompter, m_env->store, *m_link, m_clock);
}

// For shared code 33, the live name follows the ident the drive answers. An unknown ident such as
// 9 falls back to QRC5 when live, but gives "Err." from the stored lookup. Code 58 still names
// QRD2 although it has no data folder.
void TestIdentification::catalogue_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("ident");
    QTest::addColumn<QString>("live");   // typeNameOf with the drive answering ident
    QTest::addColumn<QString>("stored"); // typeNameOfStored
    QTest::newRow("plain code") << 21 << qint64(0) << "QRA1" << "QRA1";
    QTest::newRow("shared code, 1") << 33 << qint64(1) << "QRC5" << "QRC5";
    QTest::newRow("shared code, 2") << 33 << qint64(2) << "QRC5E" << "QRC5E";
    QTest::newRow("shared code, unknown value") << 33 << qint64(9) << "QRC5" << "Err.";
    QTest::newRow("unknown code") << 77 << qint64(0) << "Err." << "Err.";
    QTest::newRow("code without a folder") << 58 << qint64(0) << "QRD2" << "QRD2";
}

void TestIdentification::catalogue()
{
    QFETCH(int, code);
    QFETCH(qint64, ident);
    QFETCH(QString, live);
    QFETCH(QString, stored);
    const DriveIdentity id(builtDataDir() + QStringLiteral("/dat/Inverter.ini"));
    QStringList asked;
    // The callback stands in for a read from the drive: it records each COMNO asked for and
    // answers with the row's ident.
    QCOMPARE(id.typeNameOf(code, [&](const QString &no) -> std::optional<qint64> {
        asked << no;
        return ident;
    }),
             live);
    // Only the shared code needs a read, of "0099"; every other code is named from the table
    // without asking the drive.
    QCOMPARE(asked, code == 33 ? QStringList{"0099"} : QStringList{});
    QCOMPARE(id.typeNameOfStored(code, ident), stored);
    // Form names come from type plus form code: QRA1 with 11 gives "-4015", and an unknown code
    // such as 99 gives "Err.".
    QCOMPARE(id.formNameOf(QStringLiteral("QRA1"), 11), QStringLiteral("-4015"));
    QCOMPARE(id.formNameOf(QStringLiteral("QRA1"), 99), QStringLiteral("Err."));
}

// When identification fails, the selection falls back to QRA1(V020)-2004, and the message lists
// what was read, with asterisks where a part was not known. For example, FB07=77 leaves the type
// and form unknown but keeps the CPU: "****(V030)-****". The row "code 0 and FB05 not 65" falls
// back without any message.
void TestIdentification::identify_data()
{
    QTest::addColumn<QString>("drive");      // T(C)F the virtual drive plays
    QTest::addColumn<QStringList>("tweaks"); // COMNO=VALUE set in the drive, or "silent COMNO"
    QTest::addColumn<QString>("chosen");     // T(C)F selected
    QTest::addColumn<QString>("message");    // after Message94, empty for none
    QTest::newRow("plain") << "QRA1(V030)-4015" << QStringList{} << "QRA1(V030)-4015" << "";
    QTest::newRow("other CPU version") << "QRA1(V020)-2007" << QStringList{} << "QRA1(V020)-2007" << "";
    QTest::newRow("shared code through Ident and Typ_") << "QRC5E(V120)-2037" << QStringList{} << "QRC5E(V120)-2037" << "";
    QTest::newRow("shared code, first type") << "QRC5(V110)-4022" << QStringList{} << "QRC5(V110)-4022" << "";
    QTest::newRow("code 65, form from FB58") << "QRH7(V105)-4110" << QStringList{} << "QRH7(V105)-4110" << "";
    QTest::newRow("FB07 silent, FB05 is 65") << "QRH7(V105)-4075" << QStringList{"silent FB07"} << "QRH7(V105)-4075" << "";
    QTest::newRow("FB07 silent, other code") << "QRA1(V030)-2004" << QStringList{"silent FB07"} << "QRA1(V020)-2004"
                                             << "****(V***)-****";
    QTest::newRow("code 0 and FB05 not 65") << "QRA1(V030)-2004" << QStringList{"FB07=0"} << "QRA1(V020)-2004" << "";
    QTest::newRow("unknown type code") << "QRA1(V030)-2004" << QStringList{"FB07=77"} << "QRA1(V020)-2004"
                                       << "****(V030)-****";
    QTest::newRow("type without data folder") << "QRA1(V030)-2004" << QStringList{"FB07=58"} << "QRA1(V020)-2004"
                                              << "QRD2(V030)-2004";
    QTest::newRow("unknown CPU version") << "QRA1(V030)-2004" << QStringList{"FE08=99"} << "QRA1(V020)-2004"
                                         << "QRA1(V099)-2004";
    QTest::newRow("unknown form") << "QRA1(V030)-2004" << QStringList{"FB05=60"} << "QRA1(V020)-2004"
                                  << "QRA1(V030)-****";
}

void TestIdentification::identify()
{
    QFETCH(QString, drive);
    QFETCH(QStringList, tweaks);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    // "QRA1(V030)-4015" splits into type "QRA1", cpu "V030" (the text between the brackets) and
    // form "-4015".
    const QString type = drive.section(u'(', 0, 0);
    const QString cpu = drive.section(u'(', 1).section(u')', 0, 0);
    const QString form = drive.section(u')', 1);
    QStringList silent;
    // "silent X" tweaks must be in the config before start, so they are gathered here. mid(7)
    // drops the seven characters of "silent ".
    for (const QString &t : tweaks)
        if (t.startsWith(QLatin1String("silent ")))
            silent << t.mid(7);
    auto d = startDrive(type, cpu, form, 4, 1, VirtualDrive::Protocol::Auto, silent);
    QVERIFY(d);
    // "X=V" tweaks change values in the running drive, after start.
    for (const QString &t : tweaks)
        if (t.contains(u'='))
            QVERIFY(d->setValue(t.section(u'=', 0, 0), t.section(u'=', 1).toLongLong()));
    // Baud index 4 and parity index 1 match the drive started above.
    useSettings("Commport=0\nBaudrate=4\nParity=1\nPrtocol=0\nDelay=300\n");
    // Fixing the ports keeps identification on this pseudo-terminal, whatever ports the machine
    // has.
    m_comm->setFixedPorts({d->slavePath()});
    TypeSelection selection(m_env->state, m_env->lang, m_env->prompter, m_comm.get());
    QVERIFY(selection.build());
    selection.confirm();
    const InverterChoice &c = m_env->state.choice;
    QCOMPARE(c.typeName + u'(' + c.cpuCode + u')' + c.formName, chosen);
    const QStringList shown = m_env->prompter.texts();
    // A passing row must show no prompt at all. A failing row shows exactly one, built from
    // message 94, a newline and the row's text.
    if (message.isEmpty())
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'|')));
    else
        QCOMPARE(shown, QStringList{m_env->lang.builtinMessage(94) + u'\n' + message});
    // The probe's findings become the line settings of the run.
    const Settings &s = m_env->state.settings;
    // The identified choice and the probed baud index are written back into the settings.
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 4);
    QCOMPARE(s.readInteger(QStringLiteral("Default"), QStringLiteral("InvTypeNo"), -1), c.typeNo);
    QCOMPARE(s.readString(QStringLiteral("Default"), QStringLiteral("InvForm")), c.formName);
}

void TestIdentification::noDriveTakesTheFirstEntries()
{
    // A port with a drive on other line settings: nothing answers; the
    // stored line settings stay as they were.
    auto d = startDrive(QStringLiteral("QRB9"), QStringLiteral("V310"), QStringLiteral("-4037"), 0, 1);
    QVERIFY(d);
    useSettings("Baudrate=5\nParity=2\nPrtocol=1\nDelay=30\n");
    m_comm->setFixedPorts({d->slavePath()});
    TypeSelection selection(m_env->state, m_env->lang, m_env->prompter, m_comm.get());
    QVERIFY(selection.build());
    QCOMPARE(int(selection.lastIdentification().outcome), int(TypeSelection::Identification::Outcome::NoDrive));
    selection.confirm();
    // With no drive answering, the first entry of the type list is chosen.
    QCOMPARE(m_env->state.choice.typeName, selection.types.first());
    const Settings &s = m_env->state.settings;
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Baudrate"), -1), 5);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Parity"), -1), 2);
    QCOMPARE(s.readInteger(QStringLiteral("Comms"), QStringLiteral("Prtocol"), -1), 1);
    QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestIdentification::probeSecondPort()
{
    // The first port's drive runs at 1,200 bps, which no candidate tries.
    auto quiet = startDrive(QStringLiteral("QRA1"), QStringLiteral("V030"), QStringLiteral("-2004"), 0, 1);
    auto target = startDrive(QStringLiteral("QRB9"), QStringLiteral("V310"), QStringLiteral("-4037"), 4, 2,
                             VirtualDrive::Protocol::Modbus);
    QVERIFY(quiet && target);
    useSettings("Delay=100\n");
    // Only Delay is given, so the other line settings come from whatever loadSettings uses when a
    // key is absent.
    m_comm->loadSettings();
    m_comm->setFixedPorts({quiet->slavePath(), target->slavePath()}); // two ports, whatever the machine has
    // The probe walks ports() in order, so the test needs the quiet port directly before the
    // target.
    m_comm->detectPorts();
    const int first = int(m_comm->ports().indexOf(quiet->slavePath()));
    const int second = int(m_comm->ports().indexOf(target->slavePath()));
    QVERIFY(first >= 0 && second == first + 1);
    m_comm->settings.portIndex = first;
    DriveProbe probe(*m_comm);
    QList<QPair<QString, int>> tried;
    // onTry is called once per attempt, with the port and the candidate row tried.
    probe.onTry = [&](const QString &port, int row) { tried.append({port, row}); };
    const DriveProbe::Result r = probe.probe();
    QVERIFY(r.found);
    QCOMPARE(r.portIndex, second);
    QCOMPARE(r.baudIndex, 4);
    QCOMPARE(r.parityIndex, 2);
    QCOMPARE(r.protocol, 1);
    // All 18 candidates on the first port, then candidate 9 on the second.
    QCOMPARE(tried.size(), 18 + 10);
    for (int row = 0; row < 18; ++row)
        QCOMPARE(tried.at(row), qMakePair(quiet->slavePath(), row));
    QCOMPARE(tried.last(), qMakePair(target->slavePath(), 9));
}

void TestIdentification::probeNamesABusyPort()
{
    // Another program holds the port: no setting can answer there, and the
    // user is told so instead of "check the cable".
    auto d = startDrive(QStringLiteral("QRA1"), QStringLiteral("V030"), QStringLiteral("-2004"), 4, 1);
    QVERIFY(d);
    TtySerialLink other;
    // other keeps the slave open for the whole test, so the probe's open fails as busy.
    QVERIFY(other.open(d->slavePath(), LineSettings()));
    useSettings("Delay=100\n");
    m_comm->loadSettings();
    m_comm->setFixedPorts({d->slavePath()});
    m_comm->detectPorts();
    DriveProbe probe(*m_comm);
    int tries = 0;
    probe.onTry = [&](const QString &, int) { ++tries; };
    const DriveProbe::Result r = probe.probe();
    QVERIFY(!r.found);
    // A busy port is left after its first failed open rather than tried with every candidate.
    QCOMPARE(tries, 1); // one open was enough to know
    QCOMPARE(r.unopened.size(), 1);
    QCOMPARE(r.unopened.first().error, SerialLink::OpenError::Busy);
    QCOMPARE(m_comm->noDriveText(r), m_env->lang.message(4) + u'\n' + d->slavePath()
                                         + QStringLiteral(" is in use by another program."));
    // No request reached the drive, because the probe never had the port open.
    QCOMPARE(d->counters().requests, 0u);
}

void TestIdentification::specialSetupWarnsOncePerTable()
{
    auto d = startDrive(QStringLiteral("QRA1"), QStringLiteral("V030"), QStringLiteral("-2004"), 4, 1);
    QVERIFY(d);
    // 0998=3 puts the drive in the special setup that the first check must warn about.
    QVERIFY(d->setValue(QStringLiteral("0998"), 3));
    useSettings(("Ports=" + d->slavePath() + "\nBaudrate=4\nParity=1\nDelay=100\n").toUtf8());
    m_env->choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
                  QStringLiteral("-2004"));
    // Loading the file again after choose makes loadSettings read this test's Comms keys, whatever
    // choose did to the settings.
    m_env->state.settings.load(m_tmp.filePath(QStringLiteral("DXK740R.ini")));
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_comm->loadSettings();
    m_comm->detectPorts();
    m_comm->settings.portIndex = int(m_comm->ports().indexOf(d->slavePath()));
    // These flags are set by hand to play a loaded table whose check is still pending.
    m_comm->tableActive = true;
    m_comm->specialCheckPending = true;
    // The first check warns with messages 100, 102 and 103. Transfer commands are then shut off,
    // while keypad commands stay open.
    m_comm->checkSpecialSetup();
    const QString warning = m_env->lang.message(100) + QStringLiteral("\n\n") + m_env->lang.message(102) + u'\n'
                            + m_env->lang.message(103);
    QCOMPARE(m_env->prompter.texts(), QStringList{warning});
    QVERIFY(m_comm->speciallySetUp);
    QVERIFY(m_comm->specialWarningShown);
    QVERIFY(!m_comm->transferCommandsEnabled());
    QVERIFY(m_comm->keypadCommandsEnabled());
    // The next transfer command: no second warning, still set up specially.
    m_comm->checkSpecialSetup();
    QCOMPARE(m_env->prompter.texts().size(), 1);
    QVERIFY(m_comm->speciallySetUp);
    // A new table warns again; a drive set back is free again.
    m_comm->specialCheckPending = true;
    m_comm->specialWarningShown = false;
    // With 0999 now 5, the second warning uses message 101 in place of 102.
    QVERIFY(d->setValue(QStringLiteral("0999"), 5));
    m_comm->checkSpecialSetup();
    QCOMPARE(m_env->prompter.texts().size(), 2);
    QVERIFY(m_env->prompter.texts().last().startsWith(m_env->lang.message(100) + u'\n' + m_env->lang.message(101)));
    // Once 0998 and 0999 are set back, the check clears the special state and opens transfers
    // again.
    QVERIFY(d->setValue(QStringLiteral("0998"), 1));
    QVERIFY(d->setValue(QStringLiteral("0999"), 2));
    m_comm->checkSpecialSetup();
    QVERIFY(!m_comm->speciallySetUp);
    QVERIFY(m_comm->transferCommandsEnabled());
}

// Each row lists the notes expected in one prompt: 76 for another form, and 75 plus 76 when the
// type differs too.
void TestIdentification::typeFormCheck_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("notes"); // message numbers of the notes
    QTest::newRow("same") << "QRA1(V030)-2004" << QStringList{};
    QTest::newRow("other form") << "QRA1(V030)-4015" << QStringList{"76"};
    QTest::newRow("other type") << "QRB9(V310)-2037" << QStringList{"75", "76"};
}

void TestIdentification::typeFormCheck()
{
    QFETCH(QString, drive);
    QFETCH(QStringList, notes);
    auto d = startDrive(drive.section(u'(', 0, 0), drive.section(u'(', 1).section(u')', 0, 0), drive.section(u')', 1));
    QVERIFY(d);
    // The program is set to QRA1(V030)-2004 before the settings file is written, so no second load
    // is needed, unlike specialSetupWarnsOncePerTable.
    m_env->choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRA1"), QStringLiteral("V030"),
                  QStringLiteral("-2004"));
    useSettings(("Ports=" + d->slavePath() + "\nBaudrate=4\nParity=1\nDelay=100\n").toUtf8());
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_comm->loadSettings();
    m_comm->detectPorts();
    m_comm->settings.portIndex = int(m_comm->ports().indexOf(d->slavePath()));
    // openPort returns 0 on success.
    QCOMPARE(m_comm->openPort(), 0);
    // The check passes only when the drive plays the chosen type and form.
    QCOMPARE(m_comm->checkTypeForm(), notes.isEmpty());
    if (notes.isEmpty()) {
        QVERIFY(m_env->prompter.shown().isEmpty());
        return;
    }
    // value(0) yields an empty string if no prompt was shown, so the next check fails rather than
    // reading past the list.
    const QString text = m_env->prompter.texts().value(0);
    QVERIFY(text.startsWith(m_env->lang.message(79)));
    for (const QString &n : notes)
        QVERIFY2(text.contains(m_env->lang.message(n.toInt())), qPrintable(text));
}

// Exit status 0 means success, 2 that nothing answered and 3 that the type code is unknown. The
// drive runs at baud index 4, parity index 2 on Modbus, which the probe reports as 19200, odd,
// modbus.
void TestIdentification::cli_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("tweaks");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::newRow("probe") << "probe" << QStringList{} << 0 << "protocol=modbus\nbaud=19200\nparity=odd\n";
    QTest::newRow("identify") << "identify" << QStringList{} << 0 << "type=QRB9\nform=-4037\ncpu=V310\n";
    QTest::newRow("identify, unknown code") << "identify" << QStringList{"FB07=77"} << 3 << "";
    QTest::newRow("probe, nothing answers") << "probe" << QStringList{"stopped"} << 2 << "";
    QTest::newRow("identify, nothing answers") << "identify" << QStringList{"stopped"} << 2 << "";
}

void TestIdentification::cli()
{
    QFETCH(QString, command);
    QFETCH(QStringList, tweaks);
    QFETCH(int, status);
    QFETCH(QString, output);
    auto d = startDrive(QStringLiteral("QRB9"), QStringLiteral("V310"), QStringLiteral("-4037"), 4, 2,
                        VirtualDrive::Protocol::Modbus);
    QVERIFY(d);
    const QString port = d->slavePath();
    for (const QString &t : tweaks)
        if (t.contains(u'='))
            QVERIFY(d->setValue(t.section(u'=', 0, 0), t.section(u'=', 1).toLongLong()));
    // Dropping 1000 replies keeps the drive silent for the run, which these rows expect to end
    // with status 2.
    if (tweaks.contains(QStringLiteral("stopped")))
        d->dropReplies(1000);
    const CliOutcome cli = runCli({command, QStringLiteral("--base"), builtDataDir(), QStringLiteral("--port"), port,
                                   QStringLiteral("--timeout"), QStringLiteral("100")});
    const QString &err = cli.err;
    QCOMPARE(cli.status, status);
    QString out = cli.out;
    // The probe's first line names the pseudo-terminal, which changes from run to run, so it is
    // checked and then cut off before the fixed comparison.
    if (command == QLatin1String("probe") && status == 0) {
        QVERIFY(out.startsWith(QStringLiteral("port=") + port + u'\n'));
        out = out.section(u'\n', 1);
    }
    QCOMPARE(out, output);
    // An unknown code must be reported on stderr with message 94 or "Not found".
    if (status == 3)
        QVERIFY2(err.contains(m_env->lang.builtinMessage(94)) || err.contains(QStringLiteral("Not found")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestIdentification)
#include "tst_identification.moc"
