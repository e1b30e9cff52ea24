// Maintenance access against the virtual drive: which codes open which
// level, what the drive is sent, what the user is told, and what the
// table, the transfer runs and the New command see afterwards.
#include "session/maintenanceaccess.h"
#include "table/parametertablemodel.h"
#include "transfer/transferrun.h"
#include "transferrig.h"

#include <QTest>

namespace {

using Group = MaintenanceAccess::Group;

// Codes of the tests' own. The shared code sits in two groups, the later
// group first in the table: the group order must decide, not the table's.
MaintenanceAccess::CodeTable testCodes()
{
    // Each code is hashed with its group and a salt of its own: 1salt, 2salt and so on. shared1
    // appears first under Privileged and later under UnlockRequired.
    const struct
    {
        Group group;
        const char *code;
    } codes[] = {
        {Group::Privileged, "shared1"}, {Group::Unlocking, "(TEST)"},     {Group::Unlocking, "(test)"},
        {Group::UnlockRequired, "b1b2b3b"}, {Group::UnlockRequired, "shared1"}, {Group::ProgramOnly, "c1c2c3c"},
        {Group::Privileged, "d1d2d3"},  {Group::Privileged, "d1d2d3d"},   {Group::Privileged, "Dlabel"},
    };
    MaintenanceAccess::CodeTable table;
    int n = 0;
    for (const auto &c : codes)
        table.push_back(MaintenanceAccess::hashCode(c.group, QByteArray::number(++n) + "salt", QString::fromUtf8(c.code)));
    return table;
}

// Answering: the connection is checked. Silent: it is checked, then the drive drops its next 1000
// replies. Closed: it is never checked.
enum class Line { Answering, Silent, Closed };

// The text expected on entering with a privileged code; it is used where a data row gives message
// 0.
const char PrivilegedText[] = "Loqbj, oiz rlfdtn.";

} // namespace

Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Prompter::Icon)

class TestMaintenanceAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupOfInput_data();
    void groupOfInput();
    void shippedTable();
    void codeAgainstDrive_data();
    void codeAgainstDrive();
    void tableRebuiltWithMaintenanceParameters();
    void transferRunIncludesThem_data();
    void transferRunIncludesThem();
    void leavingAtNew_data();
    void leavingAtNew();

private:
    void startRig(Line line);
    std::unique_ptr<MaintenanceAccess> access();

    std::unique_ptr<TransferRig> m_rig;
};

void TestMaintenanceAccess::startRig(Line line)
{
    // A fresh rig for each call, so no state from an earlier row is left over.
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    ParameterStore &s = m_rig->env.store;
    // The set must have maintenance parameters for anything here to show.
    QVERIFY(s.displayLimit >= 0 && s.displayLimit < s.lastIndex());
    // Until maintenance is entered, only the ordinary range is shown.
    QCOMPARE(s.shownLimit, s.displayLimit);
    if (line != Line::Closed)
        QVERIFY(m_rig->comm->checkConnection());
    if (line == Line::Silent)
        m_rig->drive->dropReplies(1000);
    // Cleared after the connection check, so the log holds only what MaintenanceAccess sends.
    m_rig->drive->clearRequestLog();
}

std::unique_ptr<MaintenanceAccess> TestMaintenanceAccess::access()
{
    TransferRig &r = *m_rig;
    // Built over the tests' own code table and the rig's language, prompter, store, options and
    // comm. That way submit talks to the virtual drive and changes the same state the test
    // inspects.
    return std::make_unique<MaintenanceAccess>(testCodes(), r.env.lang, r.env.prompter, r.env.store, r.options,
                                               *r.comm);
}

void TestMaintenanceAccess::groupOfInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("group"); // -1: no group

    QTest::newRow("upper-case bracket code") << "(TEST)" << int(Group::Unlocking);
    QTest::newRow("lower-case bracket code") << "(test)" << int(Group::Unlocking);
    // Matching is exact: only the two listed spellings of the bracket code open anything, and
    // other case, added spaces or a prefix give no group.
    QTest::newRow("mixed case") << "(Test)" << -1;
    QTest::newRow("trailing space") << "(TEST) " << -1;
    QTest::newRow("leading space") << " b1b2b3b" << -1;
    QTest::newRow("unlock required") << "b1b2b3b" << int(Group::UnlockRequired);
    QTest::newRow("program only") << "c1c2c3c" << int(Group::ProgramOnly);
    QTest::newRow("privileged, six") << "d1d2d3" << int(Group::Privileged);
    QTest::newRow("privileged, seven") << "d1d2d3d" << int(Group::Privileged);
    QTest::newRow("privileged, letters") << "Dlabel" << int(Group::Privileged);
    QTest::newRow("prefix of a code") << "d1d2d" << -1;
    QTest::newRow("empty") << "" << -1;
    // shared1 is in two groups, and the group order picks UnlockRequired, although the Privileged
    // entry comes first in the table.
    QTest::newRow("earlier group decides") << "shared1" << int(Group::UnlockRequired);
}

void TestMaintenanceAccess::groupOfInput()
{
    QFETCH(QString, input);
    QFETCH(int, group);
    const std::optional<Group> found = MaintenanceAccess::groupOf(testCodes(), input);
    QCOMPARE(found ? int(*found) : -1, group);
}

void TestMaintenanceAccess::shippedTable()
{
    // Two bracket codes, one of each single code, three privileged; every
    // entry a whole SHA-256 with a salt of its own.
    int perGroup[4] = {};
    QSet<QByteArray> salts;
    for (const MaintenanceAccess::CodeHash &c : MaintenanceAccess::shippedCodes()) {
        ++perGroup[int(c.group)];
        // 64 characters that fromHex decodes to something non-empty, so each digest is written as
        // hex.
        QCOMPARE(c.digest.size(), 64);
        QVERIFY(!QByteArray::fromHex(c.digest).isEmpty());
        salts.insert(c.salt);
    }
    QCOMPARE(QList<int>(std::begin(perGroup), std::end(perGroup)), QList<int>({2, 1, 1, 3}));
    // Seven entries with seven distinct salts, so no two entries share a salt.
    QCOMPARE(salts.size(), 7);
    // The tests' codes open nothing in the program.
    for (const char *code : {"(TEST)", "b1b2b3b", "c1c2c3c", "d1d2d3", ""})
        QVERIFY(!MaintenanceAccess::groupOf(MaintenanceAccess::shippedCodes(), QLatin1String(code)));
}

void TestMaintenanceAccess::codeAgainstDrive_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Line>("line");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("message");  // 0: the privileged text
    QTest::addColumn<bool>("notUnlocked"); // Message59 follows
    QTest::addColumn<Prompter::Icon>("icon");
    QTest::addColumn<bool>("privileged");
    QTest::addColumn<int>("unlockWrites");

    using I = Prompter::Icon;
    const struct
    {
        const char *name;
        Line line;
        int writes; // what an unlocking group sends
    } lines[] = {{"answering", Line::Answering, 1}, {"silent", Line::Silent, 1}, {"closed", Line::Closed, 0}};
    for (const auto &l : lines) {
        const bool ok = l.line == Line::Answering;
        auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s, %s", what, l.name); };
        // Example, a bracket code on a silent line: it still closes, message 58 is followed by 59
        // with a warning icon, and one unlock write is sent.
        row("bracket upper") << "(TEST)" << l.line << true << 58 << !ok << (ok ? I::Information : I::Warning) << false << l.writes;
        row("bracket lower") << "(test)" << l.line << true << 58 << !ok << (ok ? I::Information : I::Warning) << false << l.writes;
        if (ok)
            row("unlock required") << "b1b2b3b" << l.line << true << 58 << false << I::Information << false << l.writes;
        else
            row("unlock required") << "b1b2b3b" << l.line << false << 4 << false << I::Warning << false << l.writes;
        // Program only never writes, yet it always enters and adds message 59 with a warning.
        row("program only") << "c1c2c3c" << l.line << true << 58 << true << I::Warning << false << 0;
        for (const char *code : {"d1d2d3", "d1d2d3d", "Dlabel"})
            row(code) << code << l.line << true << 0 << !ok << (ok ? I::Information : I::Warning) << true << l.writes;
        // Wrong input shows message 60 with an error icon; nothing is sent and nothing is entered.
        row("mixed case") << "(TeST)" << l.line << false << 60 << false << I::Error << false << 0;
        row("trailing space") << "c1c2c3c " << l.line << false << 60 << false << I::Error << false << 0;
        row("empty") << "" << l.line << false << 60 << false << I::Error << false << 0;
    }
}

void TestMaintenanceAccess::codeAgainstDrive()
{
    QFETCH(QString, input);
    QFETCH(Line, line);
    QFETCH(bool, closes);
    QFETCH(int, message);
    QFETCH(bool, notUnlocked);
    QFETCH(Prompter::Icon, icon);
    QFETCH(bool, privileged);
    QFETCH(int, unlockWrites);

    startRig(line);
    TransferRig &r = *m_rig;
    ParameterStore &s = r.env.store;
    QVERIFY(!r.options.maintenanceMode());
    std::unique_ptr<MaintenanceAccess> a = access();

    QCOMPARE(a->submit(input), closes);

    const Language &lang = r.env.lang;
    // Message 0 selects PrivilegedText, and message 59 is appended after a newline when the drive
    // was not unlocked.
    QString text = message ? lang.message(message) : QString::fromLatin1(PrivilegedText);
    if (notUnlocked)
        text += u'\n' + lang.message(59);
    // Exactly one message is shown, with the language's caption.
    QCOMPARE(r.env.prompter.shown().size(), 1);
    QCOMPARE(r.env.prompter.shown().at(0).text, text);
    QCOMPARE(r.env.prompter.shown().at(0).caption, lang.caption());
    QCOMPARE(r.env.prompter.shown().at(0).icon, icon);

    int writes = 0;
    // Every logged request must be a P write of 743 to FB91, and the number of them must equal the
    // row's unlock writes.
    for (const VirtualDrive::Seen &seen : r.drive->requestLog()) {
        QVERIFY2(seen.command == 'P' && seen.comNo == QLatin1String("FB91") && seen.value == 743,
                 qPrintable(QStringLiteral("%1 %2").arg(QChar::fromLatin1(seen.command)).arg(seen.comNo)));
        ++writes;
    }
    QCOMPARE(writes, unlockWrites);
    // Only an answering drive holds 743 afterwards.
    if (line == Line::Answering && unlockWrites)
        QCOMPARE(r.drive->value(QStringLiteral("FB91")), std::optional<qint64>(743));

    // Entered, or nothing changed at all.
    QCOMPARE(a->entered(), closes);
    QCOMPARE(r.options.maintenanceMode(), closes);
    QCOMPARE(s.maintenance, closes);
    QCOMPARE(s.privilegedMaintenance, privileged);
    // Entering widens the shown range to the last parameter; a failed code leaves it at
    // displayLimit.
    QCOMPARE(s.shownLimit, closes ? s.lastIndex() : s.displayLimit);
    // The masters page control follows the privileged flag.
    QCOMPARE(r.options.controls().mastersPage, privileged);
    QCOMPARE(r.options.controlInputs().maintenance, closes);
}

void TestMaintenanceAccess::tableRebuiltWithMaintenanceParameters()
{
    startRig(Line::Closed);
    TransferRig &r = *m_rig;
    const ParameterStore &s = r.env.store;
    ParameterTableModel table(r.env.store, *r.conv, r.env.lang, r.env.prompter, r.env.state);
    table.resetTable();
    // Before entering, the table has rows 0 to displayLimit.
    QCOMPARE(table.rowCount(), s.displayLimit + 1);

    std::unique_ptr<MaintenanceAccess> a = access();
    QVERIFY(!a->submit(QStringLiteral("wrong")));
    QVERIFY(!a->takeEntered());
    // takeEntered reports an entry once and then resets; a wrong code leaves it false.
    QVERIFY(a->submit(QStringLiteral("c1c2c3c")));
    QVERIFY(a->takeEntered());
    QVERIFY(!a->takeEntered()); // once
    table.resetTable();
    // After entering and a reset, the table covers every parameter, with row and parameter index
    // matching at both ends of the new range.
    QCOMPARE(table.rowCount(), s.lastIndex() + 1);
    QCOMPARE(table.parameterOfRow(s.displayLimit), s.displayLimit);
    QCOMPARE(table.parameterOfRow(table.rowCount() - 1), s.lastIndex());
}

void TestMaintenanceAccess::transferRunIncludesThem_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("ordinary") << false;
    QTest::newRow("maintenance") << true;
}

void TestMaintenanceAccess::transferRunIncludesThem()
{
    QFETCH(bool, enter);
    startRig(Line::Answering);
    TransferRig &r = *m_rig;
    ParameterStore &s = r.env.store;
    if (enter)
        QVERIFY(access()->submit(QStringLiteral("(TEST)")));
    // Cleared, so the messages and requests that follow come from the run alone.
    r.env.prompter.clear();
    r.drive->clearRequestLog();

    TransferRun run({r.env.state, r.env.lang, r.env.prompter, s, *r.conv, r.options, *r.comm, r.guard});
    QCOMPARE(run.begin(TransferRun::Kind::Compare), TransferRun::Entry::Ready);
    // begin sets transferLimit from the mode: the last parameter in maintenance, displayLimit
    // otherwise.
    QCOMPARE(s.transferLimit, enter ? s.lastIndex() : s.displayLimit);
    run.start();
    run.end();
    QCOMPARE(run.errors(), 0);

    QStringList read;
    for (const VirtualDrive::Seen &seen : r.drive->requestLog())
        if (seen.command == 'R')
            read << seen.comNo;
    const QString last = s.def(s.lastIndex(), Def::ComNo);
    // The last parameter is read only in maintenance; the one at displayLimit is read either way.
    QCOMPARE(read.contains(last), enter);
    QVERIFY(read.contains(s.def(s.displayLimit, Def::ComNo)));
}

void TestMaintenanceAccess::leavingAtNew_data()
{
    QTest::addColumn<QString>("code"); // empty: never entered
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("leaves");

    QTest::newRow("ordinary mode") << "" << true << false;
    QTest::newRow("maintenance kept") << "c1c2c3c" << false << false;
    QTest::newRow("privileged kept") << "Dlabel" << false << false;
    QTest::newRow("maintenance released") << "c1c2c3c" << true << true;
    QTest::newRow("privileged released") << "Dlabel" << true << true;
}

void TestMaintenanceAccess::leavingAtNew()
{
    QFETCH(QString, code);
    QFETCH(bool, release);
    QFETCH(bool, leaves);
    startRig(Line::Closed);
    TransferRig &r = *m_rig;
    ParameterStore &s = r.env.store;
    // An empty code means maintenance is never entered.
    const bool entered = !code.isEmpty();
    if (entered)
        QVERIFY(access()->submit(code));
    const bool privileged = s.privilegedMaintenance;
    // The buffer table is switched on so that leaving can be seen switching it off.
    r.options.setShowBufferTable(true);
    r.options.setReleaseMaintenanceOnNew(release);
    // A new set loads with the ordinary range, as at start-up.
    s.shownLimit = s.displayLimit;

    // applyAtNew leaves only when maintenance was entered and release on New is set. In ordinary
    // mode it returns false even with release set.
    QCOMPARE(MaintenanceAccess::applyAtNew(s, r.options), leaves);

    // Staying keeps maintenance and the privileged flag as they were entered, together with the
    // full shown range.
    const bool stays = entered && !leaves;
    QCOMPARE(s.maintenance, stays);
    QCOMPARE(s.privilegedMaintenance, stays && privileged);
    QCOMPARE(s.shownLimit, stays ? s.lastIndex() : s.displayLimit);
    // After applyAtNew, the transfer range always matches the shown range.
    QCOMPARE(s.transferLimit, s.shownLimit);
    QCOMPARE(r.options.controls().mastersPage, stays && privileged);
    QCOMPARE(r.options.showBufferTable(), !leaves);
    // Entering set "Use Maintenance Mode"; leaving does not take it back.
    QCOMPARE(r.options.maintenanceMode(), entered);
}

QTEST_GUILESS_MAIN(TestMaintenanceAccess)
#include "tst_maintenanceaccess.moc"
