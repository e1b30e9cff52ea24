// The whole-table runs against the virtual drive on a pseudo-terminal,
// in both protocols: what reaches the table, what reaches the drive, and
// what the report and the progress window say.
#include "transfer/transferrun.h"
#include "transferrig.h"

#include <QFile>
#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace {

// The reply troubles faultBefore can set on the virtual drive. faults() pairs Drop, Corrupt and
// WrongEcho with a prompter answer. lineFaults() uses Late and Vanish, where no question is
// expected.
enum class Fault { Drop, Corrupt, WrongEcho, Late, Vanish };
using Kind = ResultReport::Kind;

// Keeps every logged request whose command is not 'R' and whose comNo is not FB91. FB91 is what
// begin() sends with value 0 in export, so what remains are the run's own writes. entryChecks can
// therefore expect an empty list even after begin() has spoken to the drive.
QList<VirtualDrive::Seen> writesOf(const VirtualDrive &drive)
{
    QList<VirtualDrive::Seen> writes;
    for (const VirtualDrive::Seen &s : drive.requestLog())
        if (s.command != 'R' && s.comNo != QLatin1String("FB91"))
            writes << s;
    return writes;
}

// Every row's value and flag: what an aborted import must leave alone.
QStringList valuesAndFlags(const ParameterStore &store)
{
    // One "value/flag" string per row, in row order. Comparing two such lists with QCOMPARE shows
    // the first row that moved.
    QStringList rows;
    for (int i = 0; i < store.count(); ++i)
        rows << store.val(i, Val::Value) + u'/' + store.def(i, Def::Flag);
    return rows;
}

} // namespace

// Declared so QTest::addColumn and QFETCH can carry these types as data columns.
// TransferRun::Entry is not among them, which is why entryChecks passes it as an int.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Prompter::Answer)
Q_DECLARE_METATYPE(ResultReport::Kind)
Q_DECLARE_METATYPE(VirtualDrive::BlockReads)

class TestTransferRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each slot has a _data partner that QTest runs first to build its rows. The slot then runs
    // once per row.
    void importWholeTable_data();
    void importWholeTable();
    void signedSixteenBit_data();
    void signedSixteenBit();
    void faults_data();
    void faults();
    void lineFaults_data();
    void lineFaults();
    void exportSendsWhatTheRulesAsk_data();
    void exportSendsWhatTheRulesAsk();
    void exportRefusedValueIsAnError_data();
    void exportRefusedValueIsAnError();
    void comparisonReport_data();
    void comparisonReport();
    void differenceBox_data();
    void differenceBox();
    void endTexts_data();
    void endTexts();
    void entryChecks_data();
    void entryChecks();
    void qrb9FixUp_data();
    void qrb9FixUp();
    void automaticSave_data();
    void automaticSave();
    void fastImport_data();
    void fastImport();

private:
    // Builds a fresh rig and drops the previous one, so every data row starts from a new drive,
    // table, prompter and guard. If start() fails, QVERIFY2 reports the rig's own reason text.
    void startRig(bool modbus, const VirtualDrive::Config &config = TransferRig::driveConfig());
    // Every TransferRun in a test is built from these same references. Successive runs therefore
    // share one store, drive, prompter and guard, and a later run sees what an earlier one left.
    TransferRun::Parts parts();
    // Sets a fault for the reply to the row after the one whose request
    // the drive saw last, once.
    void faultBefore(TransferRun &run, const QString &comNo, Fault fault);

    // Owned here and replaced whole by each startRig call.
    std::unique_ptr<TransferRig> m_rig;
};

void TestTransferRun::startRig(bool modbus, const VirtualDrive::Config &config)
{
    // Replacing the pointer destroys the previous rig before the new one starts.
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(modbus, config, &why), qPrintable(why));
}

TransferRun::Parts TestTransferRun::parts()
{
    TransferRig &r = *m_rig;
    // The order of the brace list must follow the members of TransferRun::Parts.
    return {r.env.state, r.env.lang, r.env.prompter, r.env.store, *r.conv, r.options, *r.comm, r.guard};
}

// Arms a one-shot fault through run.pump, which replaces any pump set before. The fault is set on
// the first pump call at which the drive's last logged request is for the row just before comNo.
// That way it hits the reply to comNo's own request. comNo must not be the first row, or there is
// no row before it.
void TestTransferRun::faultBefore(TransferRun &run, const QString &comNo, Fault fault)
{
    VirtualDrive &drive = *m_rig->drive;
    const ParameterStore &store = m_rig->env.store;
    // The neighbour is taken by table order, not by number. For "0011" it is whatever row sits one
    // index above FH.
    const QString previous = store.def(store.indexOfComNo(comNo) - 1, Def::ComNo);
    // Shared, so every copy the pump callable makes sees the same flag. The fault is set once even
    // though the pump keeps being called.
    auto done = std::make_shared<bool>(false);
    run.pump = [&drive, previous, fault, done] {
        const QList<VirtualDrive::Seen> log = drive.requestLog();
        // Nothing happens until the drive has seen the neighbour's request. Nothing happens after
        // the fault has been set once.
        if (*done || log.isEmpty() || log.last().comNo != previous)
            return;
        *done = true;
        switch (fault) {
        case Fault::Drop: drive.dropReplies(1); break;
        case Fault::Corrupt: drive.corruptReplies(1); break;
        case Fault::WrongEcho: drive.wrongEchoReplies(1); break;
        // A 130 ms delay: with lineFaults' 100 ms time-out, the reply comes 30 ms too late.
        case Fault::Late: drive.delayReplies(1, 130); break;
        // vanishAfter(1): lineFaults then expects the run to stop at the row after FH, 0012.
        case Fault::Vanish: drive.vanishAfter(1); break;
        }
    };
}

void TestTransferRun::importWholeTable_data()
{
    // Every row of this test runs once per protocol.
    QTest::addColumn<bool>("modbus");
    QTest::newRow("morvane") << false;
    QTest::newRow("modbus") << true;
}

void TestTransferRun::importWholeTable()
{
    QFETCH(bool, modbus);
    startRig(modbus);
    TransferRig &r = *m_rig;
    // Three rows with telling values. FH gets 6000. 0210 gets a negative value. 0009 gets 123456,
    // which is wider than 16 bits.
    QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    QVERIFY(r.drive->setValue(QStringLiteral("0210"), -100));
    QVERIFY(r.drive->setValue(QStringLiteral("0009"), 123456));
    TransferRun run(parts());
    QList<int> percents;
    // Records the progress percentage each time the run calls its pump. The list later shows that
    // progress only rises and ends at 100.
    run.pump = [&] { percents << run.progress().percent; };
    // A ready begin() takes the guard and leaves it held until end().
    QCOMPARE(run.begin(Kind::Import), TransferRun::Entry::Ready);
    QVERIFY(r.guard.busy());
    QCOMPARE(run.progress().label, r.env.lang.message(62));
    // An import covers the whole table, not just the rows on display.
    QCOMPARE(r.env.store.transferLimit, r.env.store.lastIndex());
    // Cleared after begin(), so the log holds only the run's reads and none of begin()'s entry
    // requests.
    r.drive->clearRequestLog();
    run.start();
    // end() releases the guard taken by begin().
    run.end();
    QVERIFY(!r.guard.busy());
    QCOMPARE(run.errors(), 0);
    QVERIFY(!run.aborted());
    QCOMPARE(r.value("0011"), QStringLiteral("6000"));
    QCOMPARE(r.value("0210"), QStringLiteral("-100"));
    // MODBUS carries the low 16 bits of a 32-bit parameter.
    QCOMPARE(r.value("0009"), modbus ? QString::number(123456 & 0xFFFF) : QStringLiteral("123456"));
    // FH was read as 6000, and its change mark is "1" afterwards.
    QCOMPARE(r.env.store.val(r.indexOf("0011"), Val::ChangeIndex), QStringLiteral("1"));
    // One read per row, in row order.
    const QList<VirtualDrive::Seen> log = r.drive->requestLog();
    // Exactly store.count() requests, each an 'R' for the row at the same index.
    QCOMPARE(log.size(), r.env.store.count());
    for (int i = 0; i < log.size(); ++i) {
        QCOMPARE(log.at(i).command, 'R');
        QCOMPARE(log.at(i).comNo, r.env.store.def(i, Def::ComNo));
    }
    // The pump is called more often than there are rows, and the percentages never fall.
    QVERIFY(percents.size() > r.env.store.count());
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);
    // MODBUS carries 16 bits: the rows whose limits reach past them are named.
    QStringList report{QStringLiteral("* Communication Error Parameters")};
    if (modbus)
        report << QString() << QStringLiteral("* Read as 16 bits over MODBUS (the drive may hold a larger value)");
    QCOMPARE(run.report().lines.mid(0, report.size()), report);
    // Over MODBUS, row 0009 (ACC) is listed in the 16-bit section because it was read as 16 bits.
    QCOMPARE(run.report().lines.contains(QStringLiteral("ACC: Acceleration time 1")), modbus);
    // With no failure the result is shown only when the 16-bit section gives it something to say.
    QCOMPARE(run.showResult(), modbus);
}

void TestTransferRun::signedSixteenBit_data()
{
    // Each row gives the bit pattern on the drive, the row's lower limit (LValue), and the text
    // the table must hold afterwards.
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("lvalue");
    QTest::addColumn<QString>("expected");
    // 0xFF9C as a signed 16-bit number is -100. With a negative lower limit the row is read as
    // signed.
    QTest::newRow("16-bit signed") << "0210" << qint64(0xFF9C) << "-100" << "-100";
    // The same bits with lower limit 0 are read as unsigned 65436.
    QTest::newRow("16-bit unsigned") << "0210" << qint64(0xFF9C) << "0" << "65436";
    // The sign of a 32-bit value comes from the lower limit too, in every run.
    QTest::newRow("32-bit signed") << "0009" << qint64(0xFFFFFF9C) << "-100" << "-100";
    // 0xFFFFFF9C is -100 as a signed 32-bit number, or 4294967196 as an unsigned one.
    QTest::newRow("32-bit unsigned") << "0009" << qint64(0xFFFFFF9C) << "0" << "4294967196";
}

void TestTransferRun::signedSixteenBit()
{
    QFETCH(QString, comNo);
    QFETCH(qint64, raw);
    QFETCH(QString, lvalue);
    QFETCH(QString, expected);
    // Only the MORVANE protocol is used here, since 0009 keeps its full 32 bits there.
    startRig(false);
    TransferRig &r = *m_rig;
    QVERIFY(r.drive->setValue(comNo, raw));
    const int i = r.env.store.indexOfComNo(comNo);
    // The lower limit is set before any run, so both the import and the comparison decode with it.
    r.env.store.setVal(i, Val::LValue, lvalue);
    {
        // Run inside its own block, so the import run is gone before the comparison run is built
        // and begun. end() is not called on it.
        TransferRun run(parts());
        QCOMPARE(run.begin(Kind::Import), TransferRun::Entry::Ready);
        run.start();
        QCOMPARE(r.env.store.val(i, Val::Value), expected);
    }
    // Read the same way, the comparison finds no difference.
    TransferRun compare(parts());
    QCOMPARE(compare.begin(Kind::Compare), TransferRun::Entry::Ready);
    compare.start();
    // Zero differences means the comparison decoded the raw value the same way the import stored
    // it.
    QCOMPARE(compare.differences(), 0);
}

void TestTransferRun::faults_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Prompter::Answer>("answer");
    // Three small name/value tables. The nested loops give 2 × 3 × 3 × 3 = 54 rows, named like
    // "modbus import, dropped reply, Retry".
    const struct
    {
        const char *name;
        Fault fault;
    } faults[] = {{"dropped", Fault::Drop}, {"corrupted", Fault::Corrupt}, {"wrong echo", Fault::WrongEcho}};
    const struct
    {
        const char *name;
        Kind kind;
    } kinds[] = {{"import", Kind::Import}, {"export", Kind::Export}, {"comparison", Kind::Compare}};
    const struct
    {
        const char *name;
        Prompter::Answer answer;
    } answers[] = {{"Ignore", Prompter::Answer::Ignore}, {"Retry", Prompter::Answer::Retry}, {"Abort", Prompter::Answer::Abort}};
    for (bool modbus : {false, true})
        for (const auto &k : kinds)
            for (const auto &f : faults)
                for (const auto &a : answers)
                    QTest::addRow("%s %s, %s reply, %s", modbus ? "modbus" : "morvane", k.name, f.name, a.name)
                        << modbus << k.kind << f.fault << a.answer;
}

void TestTransferRun::faults()
{
    QFETCH(bool, modbus);
    QFETCH(Kind, kind);
    QFETCH(Fault, fault);
    QFETCH(Prompter::Answer, answer);
    startRig(modbus);
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    const int fh = r.indexOf("0011");
    // FH holds 6000 on the drive. An import or retry that succeeds must bring that number back.
    QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    if (kind == Kind::Export)
        store.setVal(fh, Val::Value, QStringLiteral("9000"));
    // Export every row, so FH is sent whatever its change mark.
    r.options.setExportChangedOnly(false);
    // With this on, a failed row asks the prompter which way to go.
    r.options.setShowCommErrors(true);
    r.env.prompter.queueAnswer(answer);
    // A row that failed in an earlier run and reads well in this one.
    store.setDef(r.indexOf("0006"), Def::Flag, QStringLiteral("2"));
    // Snapshot taken before the run, for the Abort case's check that an import left the table
    // alone.
    const QStringList before = valuesAndFlags(store);

    TransferRun run(parts());
    QCOMPARE(run.begin(kind), TransferRun::Entry::Ready);
    faultBefore(run, QStringLiteral("0011"), fault);
    // The prompter is cleared after begin() and the answer queued again. shown() then counts only
    // the run's own question, and exactly one answer waits for it.
    r.env.prompter.clear();
    r.env.prompter.queueAnswer(answer);
    run.start();
    run.end();

    // The question names the row and offers the three ways out.
    const Language &l = r.env.lang;
    // One question, because the fault is set once.
    QCOMPARE(r.env.prompter.shown().size(), 1);
    QCOMPARE(r.env.prompter.shown().first().buttons, Prompter::Buttons::AbortRetryIgnore);
    // The text joins message 68, a newline, message 69, " FH", a blank line, and messages 70 to
    // 72.
    QCOMPARE(r.env.prompter.shown().first().text,
             l.message(68) + u'\n' + l.message(69) + QStringLiteral(" FH\n\n") + l.messages({70, 71, 72}));
    const QString errorLine = QStringLiteral("FH: Maximum frequency");
    switch (answer) {
    case Prompter::Answer::Ignore:
        QCOMPARE(run.errors(), 1);
        QCOMPARE(run.failures().front().comNo, QStringLiteral("0011"));
        // Ignore keeps FH's failure flag at "2" and names it in the report.
        QCOMPARE(store.def(fh, Def::Flag), QStringLiteral("2"));
        QVERIFY(run.report().lines.contains(errorLine));
        if (kind == Kind::Import)
            QCOMPARE(store.val(fh, Val::Value), store.def(fh, Def::Default));
        if (kind == Kind::Export)
            QCOMPARE(r.drive->value(QStringLiteral("0011")).value_or(-1), 9000);
        if (kind == Kind::Compare)
            QCOMPARE(run.report().lines.mid(run.report().lines.indexOf(QString()), 3),
                     (QStringList{QString(), QStringLiteral("* Communication Error Parameters"), errorLine}));
        QVERIFY(run.showResult());
        break;
    case Prompter::Answer::Retry: {
        QCOMPARE(run.errors(), 0);
        // Exactly that row again, at once.
        QStringList order;
        for (const VirtualDrive::Seen &s : r.drive->requestLog())
            order << s.comNo;
        const qsizetype first = order.indexOf(QStringLiteral("0011"));
        QCOMPARE(order.count(QStringLiteral("0011")), 2);
        QCOMPARE(order.value(first + 1), QStringLiteral("0011"));
        QCOMPARE(store.def(fh, Def::Flag), QStringLiteral("0"));
        if (kind == Kind::Import)
            QCOMPARE(store.val(fh, Val::Value), QStringLiteral("6000"));
        if (kind == Kind::Export) {
            QCOMPARE(r.drive->value(QStringLiteral("0011")).value_or(-1), 9000);
            // After a good retry, FH's communication-error mark is "0".
            QCOMPARE(store.val(fh, Val::CommErrIndex), QStringLiteral("0"));
        }
        break;
    }
    default:
        // Abort counts no error, shows no result, and lets the window close.
        QVERIFY(run.aborted());
        QCOMPARE(run.errors(), 0);
        QVERIFY(!run.showResult());
        QVERIFY(!run.keepsWindowOpen());
        if (kind == Kind::Import) {
            // An aborted import leaves every value and flag as it was before the run.
            QCOMPARE(valuesAndFlags(store), before);
            QVERIFY(!run.tableTouched());
        }
        // Nothing after the failed row was sent.
        QCOMPARE(r.drive->requestLog().last().comNo, QStringLiteral("0011"));
        break;
    }
    if (!run.aborted())
        QCOMPARE(store.def(r.indexOf("0006"), Def::Flag), QStringLiteral("0"));
    // The guard is free again after every answer.
    QVERIFY(!r.guard.busy());
}

void TestTransferRun::lineFaults_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Fault>("fault");
    // Four rows per protocol: a late reply in import and comparison, a lost port in import and
    // export.
    for (bool modbus : {false, true}) {
        const char *p = modbus ? "modbus" : "morvane";
        QTest::addRow("%s import, late reply", p) << modbus << Kind::Import << Fault::Late;
        QTest::addRow("%s comparison, late reply", p) << modbus << Kind::Compare << Fault::Late;
        QTest::addRow("%s import, port lost", p) << modbus << Kind::Import << Fault::Vanish;
        QTest::addRow("%s export, port lost", p) << modbus << Kind::Export << Fault::Vanish;
    }
}

void TestTransferRun::lineFaults()
{
    QFETCH(bool, modbus);
    QFETCH(Kind, kind);
    QFETCH(Fault, fault);
    startRig(modbus);
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    r.comm->settings.timeoutMs = 100; // the late reply comes 30 ms after it
    // Copies the new settings into the transaction, so the 100 ms time-out takes effect for this
    // run.
    r.comm->applyToTransaction();
    r.options.setExportChangedOnly(false);
    // A lost port asks nothing even when failed rows would; late rows are recorded quietly.
    r.options.setShowCommErrors(fault == Fault::Vanish);
    // Neighbours that hold values of their own, so a shifted one shows.
    const QList<QPair<const char *, int>> drive = {{"0011", 4321}, {"0012", 4000}, {"0013", 1234}, {"0014", 5555}};
    for (const auto &[no, v] : drive) {
        QVERIFY(r.drive->setValue(QLatin1String(no), v));
        // For comparison, the table is set to match the drive. A shifted reply would then be the
        // only source of a difference.
        if (kind == Kind::Compare)
            store.setVal(r.indexOf(no), Val::Value, QString::number(v));
    }
    const QStringList before = valuesAndFlags(store);

    TransferRun run(parts());
    QCOMPARE(run.begin(kind), TransferRun::Entry::Ready);
    faultBefore(run, QStringLiteral("0011"), fault);
    r.env.prompter.clear();
    // Times the whole run, to show that a lost port stops it at once.
    QElapsedTimer timer;
    timer.start();
    run.start();
    run.end();
    QVERIFY(r.env.prompter.shown().isEmpty());
    QVERIFY(!r.guard.busy());

    if (fault == Fault::Vanish) {
        // At once, without a question or a time-out per row, and nothing stored.
        QVERIFY(run.aborted());
        // The run records that the line stopped it, the row where it stopped, and the reason text.
        // The progress label shows the same reason.
        QVERIFY(run.stoppedByLine());
        QCOMPARE(run.abortedAt().comNo, QStringLiteral("0012"));
        QCOMPARE(run.abortedAt().reason, Transaction::reasonText(r.env.lang, Frames::LineError::PortLost));
        QCOMPARE(run.progress().label, run.abortedAt().reason);
        // Under five time-outs (500 ms here), so the run did not wait out a time-out for every
        // remaining row.
        QVERIFY(timer.elapsed() < 5 * r.comm->settings.timeoutMs);
        // Only an export may have touched the table before the port was lost.
        QVERIFY(!run.tableTouched() || kind == Kind::Export);
        if (kind == Kind::Import)
            QCOMPARE(valuesAndFlags(store), before);
        // The transaction's line state stays at Error after the run.
        QCOMPARE(r.comm->transaction().lineState(), Transaction::LineState::Error);
        return;
    }
    // The late row may fail, and the one after it; never does a row take
    // another's value.
    QVERIFY(!run.aborted());
    // The late reply may cost FH and, if it is taken as the next row's reply, 0012 too. No other
    // row may fail.
    QVERIFY(run.errors() >= 1 && run.errors() <= 2);
    for (const TransferRun::Failure &f : run.failures())
        QVERIFY2(f.comNo == QLatin1String("0011") || f.comNo == QLatin1String("0012"), qPrintable(f.comNo));
    if (kind == Kind::Compare) {
        // Zero differences: no row in the comparison was given a neighbour's value.
        QCOMPARE(run.differences(), 0);
        return;
    }
    const QString at0012 = r.value("0012");
    // 0012 holds its own 4000 unless it was counted as failed.
    QVERIFY2(at0012 == QLatin1String("4000") || run.failures().size() == 2, qPrintable(at0012));
    // Rows further on are untouched by the late reply.
    QCOMPARE(r.value("0013"), QStringLiteral("1234"));
    QCOMPARE(r.value("0014"), QStringLiteral("5555"));
}

void TestTransferRun::exportSendsWhatTheRulesAsk_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<bool>("eeprom");
    QTest::addColumn<bool>("changedOnly");
    // Eight rows: protocol × EEPROM or RAM option × changed-only or all.
    for (bool modbus : {false, true})
        for (bool eeprom : {false, true})
            for (bool changedOnly : {false, true})
                QTest::addRow("%s, %s, %s", modbus ? "modbus" : "morvane", eeprom ? "EEPROM" : "RAM",
                              changedOnly ? "changed only" : "all")
                    << modbus << eeprom << changedOnly;
}

void TestTransferRun::exportSendsWhatTheRulesAsk()
{
    QFETCH(bool, modbus);
    QFETCH(bool, eeprom);
    QFETCH(bool, changedOnly);
    startRig(modbus);
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    // A changed EEPROM row, a changed RAM row and a changed row that may never be written.
    const struct
    {
        const char *comNo;
        const char *value;
    } changes[] = {{"0011", "9000"}, {"0002", "1"}, {"0007", "2"}};
    for (const auto &c : changes)
        store.setVal(r.indexOf(c.comNo), Val::Value, QLatin1String(c.value));
    // Every row goes through markChanged with its current value. This gives the edited rows their
    // change marks, which changed-only export then follows.
    for (int i = 0; i < store.count(); ++i)
        store.markChanged(store.def(i, Def::ComNo), store.val(i, Val::Value));
    // Checks on the rig's table: 0007 has flag "1" and 0002 lives in RAM.
    QCOMPARE(store.def(r.indexOf("0007"), Def::Flag), QStringLiteral("1"));
    QCOMPARE(store.def(r.indexOf("0002"), Def::Memory), QStringLiteral("RAM"));
    r.options.setExportToEeprom(eeprom);
    r.options.setExportChangedOnly(changedOnly);

    TransferRun run(parts());
    QCOMPARE(run.begin(Kind::Export), TransferRun::Entry::Ready);
    // The progress note is shown only in changed-only export.
    QCOMPARE(run.progress().noteVisible, changedOnly);
    // Without maintenance mode the drive is locked and the run stops at the display limit.
    QCOMPARE(store.transferLimit, store.displayLimit);
    const QList<VirtualDrive::Seen> entry = r.drive->requestLog();
    // The last entry request is FB91 with value 0. writesOf leaves this out.
    QCOMPARE(entry.last().comNo, QStringLiteral("FB91"));
    QCOMPARE(entry.last().value, 0u);
    r.drive->clearRequestLog();
    run.start();
    QCOMPARE(run.errors(), 0);

    QStringList expected;
    QStringList sent;
    // The expected writes, built from the table. Walk rows up to the display limit, skip flag "1",
    // and skip unmarked rows when changed-only is on. MORVANE to EEPROM sends 'W' for non-RAM
    // rows; every other write is 'P'. MORVANE with EEPROM thus expects "W 0011" but "P 0002".
    for (int i = 0; i <= store.displayLimit; ++i) {
        if (store.def(i, Def::Flag) == QLatin1String("1"))
            continue;
        if (changedOnly && store.val(i, Val::ChangeIndex) == QLatin1String("0"))
            continue;
        // MODBUS has one write function; the drive sees every write alike.
        const bool ram = store.def(i, Def::Memory) == QLatin1String("RAM");
        expected << QStringLiteral("%1 %2").arg(QChar::fromLatin1(!modbus && eeprom && !ram ? 'W' : 'P'),
                                                store.def(i, Def::ComNo));
    }
    for (const VirtualDrive::Seen &s : writesOf(*r.drive))
        sent << QStringLiteral("%1 %2").arg(QChar::fromLatin1(s.command), s.comNo);
    QCOMPARE(sent, expected);
    QVERIFY(!sent.join(u' ').contains(QLatin1String("0007")));
    QCOMPARE(sent.contains(QStringLiteral("P 0002")), true);
    QCOMPARE(r.drive->value(QStringLiteral("0011")).value_or(-1), 9000);
    if (!modbus)
        QCOMPARE(r.drive->eepromValue(QStringLiteral("0011")).value_or(-1), eeprom ? 9000 : 8000);
    if (changedOnly)
        QCOMPARE(sent.size(), 2);
}

void TestTransferRun::exportRefusedValueIsAnError_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("driveKeeps");
    QTest::addColumn<bool>("sent");
    // Above the limit: the drive keeps its value (MORVANE echoes it, MODBUS raises an exception).
    QTest::newRow("morvane, above the limit") << false << "0011" << "60000" << 8000 << true;
    QTest::newRow("modbus, above the limit") << true << "0011" << "60000" << 8000 << true;
    // A 32-bit value past the 16 bits of a MODBUS register is never sent cut.
    QTest::newRow("modbus, 32-bit past 16 bits") << true << "0009" << "100000" << 1000 << false;
}

void TestTransferRun::exportRefusedValueIsAnError()
{
    QFETCH(bool, modbus);
    QFETCH(QString, comNo);
    QFETCH(QString, value);
    QFETCH(int, driveKeeps);
    QFETCH(bool, sent);
    startRig(modbus);
    TransferRig &r = *m_rig;
    const int i = r.env.store.indexOfComNo(comNo);
    r.env.store.setVal(i, Val::Value, value);
    // A WriteIndex of "1" is kept after the refusal (checked below), as is the table value.
    r.env.store.setVal(i, Val::WriteIndex, QStringLiteral("1"));
    r.options.setExportChangedOnly(false);
    TransferRun run(parts());
    QCOMPARE(run.begin(Kind::Export), TransferRun::Entry::Ready);
    r.drive->clearRequestLog();
    run.start();
    QCOMPARE(run.errors(), 1);
    QCOMPARE(run.failures().front().comNo, comNo);
    // Only a refusal before sending names TooWide as its reason.
    if (!sent)
        QCOMPARE(run.failures().front().reason, Transaction::reasonText(r.env.lang, Frames::LineError::TooWide));
    QCOMPARE(r.env.store.val(i, Val::WriteIndex), QStringLiteral("1"));
    QCOMPARE(r.env.store.val(i, Val::Value), value);
    QCOMPARE(r.drive->value(comNo).value_or(-1), driveKeeps);
    // True if any logged request was for the refused row.
    bool reached = false;
    for (const VirtualDrive::Seen &s : r.drive->requestLog())
        reached = reached || s.comNo == comNo;
    QCOMPARE(reached, sent);
    QVERIFY(r.env.prompter.shown().isEmpty()); // the option to ask is off
}

void TestTransferRun::comparisonReport_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<bool>("mainte");
    // The plain table over each protocol, then MORVANE at maintenance level, where rows past the
    // display limit are compared too.
    QTest::newRow("morvane") << false << false;
    QTest::newRow("modbus") << true << false;
    QTest::newRow("maintenance level") << false << true;
}

void TestTransferRun::comparisonReport()
{
    QFETCH(bool, modbus);
    QFETCH(bool, mainte);
    startRig(modbus);
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    // Maintenance mode is on in every row. store.maintenance alone decides whether UL, past the
    // display limit, is compared.
    r.options.setMaintenanceMode(true);
    store.maintenance = mainte;
    // The table shows rows up to 0011; 0012 lies beyond.
    store.displayLimit = r.indexOf("0011");
    QVERIFY(r.drive->setValue(QStringLiteral("0006"), 600));
    QVERIFY(r.drive->setValue(QStringLiteral("0009"), 1000));
    QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    QVERIFY(r.drive->setValue(QStringLiteral("0012"), 5000));
    // This value is overwritten by the import just below and set again after it.
    store.setVal(r.indexOf("0009"), Val::Value, QStringLiteral("555"));
    // The table as the drive holds it elsewhere, so only the rows above differ.
    TransferRun import(parts());
    QCOMPARE(import.begin(Kind::Import), TransferRun::Entry::Ready);
    import.start();
    import.end();
    QCOMPARE(import.errors(), 0);
    store.setVal(r.indexOf("0006"), Val::Value, QStringLiteral("512"));
    store.setVal(r.indexOf("0009"), Val::Value, QStringLiteral("555"));
    store.setVal(r.indexOf("0011"), Val::Value, QStringLiteral("8000"));
    store.setVal(r.indexOf("0012"), Val::Value, QStringLiteral("6000"));

    TransferRun run(parts());
    QCOMPARE(run.begin(Kind::Compare), TransferRun::Entry::Ready);
    // Drops the reply to FB05, so the report also gets a communication-error section.
    faultBefore(run, QStringLiteral("FB05"), Fault::Drop);
    run.start();

    // Drive values 1000 and 555 for ACC are shown with two decimals as 10.00 and 5.55. FM has
    // none, so 600 and 512 stand as they are.
    QStringList expected{
        QStringLiteral("* Different Value Parameters"),
        QStringLiteral("        Inverter     DXK740R  Title"),
        QStringLiteral("  FM:        600 ,       512  (Meter adjustment)"),
        QStringLiteral(" ACC:      10.00 ,      5.55  (Acceleration time 1)"),
        QStringLiteral("  FH:      60.00 ,     80.00  (Maximum frequency)"),
    };
    if (mainte)
        expected << QStringLiteral("  UL:      50.00 ,     60.00  (Upper limit frequency)");
    // The title given for FB05 depends on the maintenance level.
    expected << QString() << QStringLiteral("* Communication Error Parameters")
             << (mainte ? QStringLiteral("Fb05: Inverter form code") : QStringLiteral("Fb05: Maintenance Parameter"));
    // Last, over MODBUS: the rows it could read only as 16 bits.
    if (modbus)
        expected << QString() << QStringLiteral("* Read as 16 bits over MODBUS (the drive may hold a larger value)");
    QCOMPARE(run.report().lines.mid(0, expected.size()), expected);
    // Over MODBUS further lines follow, listing ACC among the 16-bit rows.
    QCOMPARE(run.report().lines.size() > expected.size(), modbus);
    QCOMPARE(run.report().lines.mid(expected.size()).contains(QStringLiteral("ACC: Acceleration time 1")), modbus);
    // UL makes the fourth difference at maintenance level.
    QCOMPARE(run.differences(), mainte ? 4 : 3);
    QCOMPARE(run.errors(), 1);
    // Comparing changes no value.
    QCOMPARE(r.value("0009"), QStringLiteral("555"));
}

void TestTransferRun::differenceBox_data()
{
    QTest::addColumn<QList<Prompter::Answer>>("answers");
    // How many requests the drive saw for FH.
    QTest::addColumn<int>("reads");       // of the differing row
    QTest::addColumn<int>("differences");
    QTest::addColumn<bool>("aborted");
    using A = Prompter::Answer;
    QTest::newRow("Ignore records it") << QList<A>{A::Ignore} << 1 << 1 << false;
    // Retry reads FH once more; the second box, answered Ignore, records the difference.
    QTest::newRow("Retry reads again") << QList<A>{A::Retry, A::Ignore} << 2 << 1 << false;
    // Abort records nothing and ends the run.
    QTest::newRow("Abort ends the run") << QList<A>{A::Abort} << 1 << 0 << true;
}

void TestTransferRun::differenceBox()
{
    QFETCH(QList<Prompter::Answer>, answers);
    QFETCH(int, reads);
    QFETCH(int, differences);
    QFETCH(bool, aborted);
    startRig(false);
    TransferRig &r = *m_rig;
    // With this on, each difference asks the prompter.
    r.options.setShowCompareMessage(true);
    // 6000 on the drive against the table's value, shown as 80.00, makes FH differ.
    QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    TransferRun run(parts());
    QCOMPARE(run.begin(Kind::Compare), TransferRun::Entry::Ready);
    r.drive->clearRequestLog();
    for (Prompter::Answer a : answers)
        r.env.prompter.queueAnswer(a);
    run.start();
    const Language &l = r.env.lang;
    const QString box = l.message(73) + u'\n' + l.message(74) + QStringLiteral(" FH\n\n") + l.messages({70, 71, 72});
    // One box per queued answer, each with the same text.
    QCOMPARE(r.env.prompter.texts(), QStringList(answers.size(), box));
    int seen = 0;
    for (const VirtualDrive::Seen &s : r.drive->requestLog())
        seen += s.comNo == QLatin1String("0011") ? 1 : 0;
    QCOMPARE(seen, reads);
    QCOMPARE(run.differences(), differences);
    QCOMPARE(run.aborted(), aborted);
    // An aborted comparison shows no result, and FH's line is not in the report.
    QCOMPARE(run.showResult(), !aborted);
    QCOMPARE(run.report().lines.contains(QStringLiteral("  FH:      60.00 ,     80.00  (Maximum frequency)")),
             !aborted);
}

void TestTransferRun::endTexts_data()
{
    QTest::addColumn<Kind>("kind");
    // paraResult sets ShowCommResult and compResult sets ShowCompareResult. failRow drops FH's
    // reply, and differ makes FH differ from the table.
    QTest::addColumn<bool>("paraResult");
    QTest::addColumn<bool>("compResult");
    QTest::addColumn<bool>("failRow");
    QTest::addColumn<bool>("differ");
    QTest::addColumn<bool>("keepsOpen");
    QTest::addColumn<bool>("noteVisible");
    QTest::addColumn<bool>("showResult");
    // A clean import keeps the window open with its finished label. An import error shows the
    // result only when paraResult is on.
    QTest::newRow("import, no error") << Kind::Import << true << true << false << false << true << false << false;
    QTest::newRow("import, error") << Kind::Import << true << true << true << false << false << false << true;
    QTest::newRow("import, error, no result display") << Kind::Import << false << true << true << false << false << false << false;
    QTest::newRow("import, quiet") << Kind::Import << false << true << false << false << false << false << false;
    // A comparison with nothing found keeps the window open. The note shows only when compResult
    // is on.
    QTest::newRow("comparison, nothing found") << Kind::Compare << true << true << false << false << true << true << false;
    QTest::newRow("comparison, nothing found, no result display") << Kind::Compare << true << false << false << false << true << false << false;
    QTest::newRow("comparison, difference") << Kind::Compare << true << true << false << true << true << false << true;
    QTest::newRow("comparison, difference, no comm. result") << Kind::Compare << false << true << false << true << false << false << true;
    QTest::newRow("comparison, error") << Kind::Compare << true << true << true << false << false << false << true;
}

void TestTransferRun::endTexts()
{
    QFETCH(Kind, kind);
    QFETCH(bool, paraResult);
    QFETCH(bool, compResult);
    QFETCH(bool, failRow);
    QFETCH(bool, differ);
    QFETCH(bool, keepsOpen);
    QFETCH(bool, noteVisible);
    QFETCH(bool, showResult);
    startRig(false);
    TransferRig &r = *m_rig;
    r.options.setShowCommResult(paraResult);
    r.options.setShowCompareResult(compResult);
    // Only with differ does the drive hold a value unlike the table's FH.
    if (differ)
        QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    TransferRun run(parts());
    QCOMPARE(run.begin(kind), TransferRun::Entry::Ready);
    if (failRow)
        faultBefore(run, QStringLiteral("0011"), Fault::Drop);
    run.start();
    QCOMPARE(run.keepsWindowOpen(), keepsOpen);
    QCOMPARE(run.progress().noteVisible, noteVisible);
    QCOMPARE(run.showResult(), showResult);
    // A window kept open shows the finished text and hides its start and cancel buttons.
    if (keepsOpen) {
        QCOMPARE(run.progress().label, QStringLiteral("Communication was finished without error."));
        QVERIFY(!run.progress().startVisible && !run.progress().cancelVisible);
    }
    if (noteVisible)
        QCOMPARE(run.progress().note, QStringLiteral("No Different Value."));
    if (kind == Kind::Compare && !differ && !failRow)
        QCOMPARE(run.report().lines.last(), QStringLiteral("No Item."));
}

void TestTransferRun::entryChecks_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<int>("entry");
    // Entry is passed as an int because it has no declared metatype.
    QTest::newRow("specially set up") << "special" << int(TransferRun::Entry::SpecialSetup);
    QTest::newRow("no answer") << "silent" << int(TransferRun::Entry::NoConnection);
    QTest::newRow("line busy") << "busy" << int(TransferRun::Entry::Busy);
}

void TestTransferRun::entryChecks()
{
    QFETCH(QString, drive);
    QFETCH(int, entry);
    VirtualDrive::Config config = TransferRig::driveConfig();
    config.special = drive == QLatin1String("special");
    // The silent drive does not answer 0000, so begin() finds no connection.
    if (drive == QLatin1String("silent"))
        config.silent = QStringList{QStringLiteral("0000")};
    startRig(false, config);
    TransferRig &r = *m_rig;
    // A short time-out keeps the silent drive's check to about 100 ms.
    r.comm->settings.timeoutMs = 100;
    r.comm->applyToTransaction();
    if (drive == QLatin1String("busy"))
        QVERIFY(r.guard.tryAcquire());
    TransferRun run(parts());
    QCOMPARE(int(run.begin(Kind::Import)), entry);
    // After a refused begin(), the guard is held only by the busy case's own acquire.
    QCOMPARE(r.guard.busy(), drive == QLatin1String("busy"));
    // Nothing was written to the drive; only the missing drive is told.
    QVERIFY(writesOf(*r.drive).isEmpty());
    // Only the missing drive is reported, with message 4.
    QCOMPARE(r.env.prompter.texts(), drive == QLatin1String("silent") ? QStringList{r.env.lang.message(4)} : QStringList());
    if (drive == QLatin1String("busy"))
        QVERIFY(r.drive->requestLog().isEmpty());
}

void TestTransferRun::qrb9FixUp_data()
{
    QTest::addColumn<int>("fe08");
    QTest::addColumn<QString>("expected0630");
    // Compared as numbers: version 1000 is not below 300, though "1000" sorts before "300".
    QTest::newRow("1000") << 1000 << "40";
    QTest::newRow("500") << 500 << "40";
    QTest::newRow("300") << 300 << "40";
    QTest::newRow("299") << 299 << "0";
    QTest::newRow("50") << 50 << "0";
    // -1: the fix-up's own read of FE08 fails.
    QTest::newRow("FE08 read fails") << -1 << "40";
}

void TestTransferRun::qrb9FixUp()
{
    QFETCH(int, fe08);
    QFETCH(QString, expected0630);
    // A drive configured as "QRB9", the model that gets the fix-up run on import.
    startRig(false, TransferRig::driveConfig(QStringLiteral("QRB9")));
    TransferRig &r = *m_rig;
    QVERIFY(r.drive->setValue(QStringLiteral("0630"), 40));
    QVERIFY(r.drive->setValue(QStringLiteral("FE08"), fe08 < 0 ? 250 : fe08));
    TransferRun run(parts());
    QCOMPARE(run.begin(Kind::Import), TransferRun::Entry::Ready);
    if (fe08 < 0) {
        // Every row read well; the read after them gets no reply.
        const ParameterStore &store = r.env.store;
        // The last row the run reads is the lesser of the transfer limit and the table's last
        // index.
        const QString last = store.def(qMin(store.transferLimit, store.lastIndex()), Def::ComNo);
        VirtualDrive &drive = *r.drive;
        // Once the last row's request is logged, drop one reply: the fix-up's own FE08 read that
        // follows. The mutable captured flag keeps this to a single drop.
        run.pump = [&drive, last, done = false]() mutable {
            const QList<VirtualDrive::Seen> log = drive.requestLog();
            if (!done && !log.isEmpty() && log.last().comNo == last) {
                drive.dropReplies(1);
                done = true;
            }
        };
    }
    run.start();
    if (fe08 < 0) {
        // The failed fix-up read counts as the run's one error, under FE08.
        QCOMPARE(run.errors(), 1);
        QCOMPARE(run.failures().front().comNo, QStringLiteral("FE08"));
        QVERIFY(run.showResult());
    } else {
        QCOMPARE(run.errors(), 0);
        QCOMPARE(r.value("FE08"), QString::number(fe08));
    }
    QCOMPARE(r.value("0630"), expected0630);
}

void TestTransferRun::automaticSave_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("saved") << true;
    QTest::newRow("folder gone") << false;
}

void TestTransferRun::automaticSave()
{
    QFETCH(bool, folderWritable);
    startRig(false);
    TransferRig &r = *m_rig;
    if (!folderWritable)
        r.env.state.userDir = r.tmp.filePath(QStringLiteral("removed"));
    // The result is not shown, so only the automatic save reports the run.
    r.options.setShowCommResult(false);
    r.options.setSaveResult(true);
    QVERIFY(r.options.active(EnvironmentOptions::Check::SaveResult));
    TransferRun run(parts());
    QCOMPARE(run.begin(Kind::Import), TransferRun::Entry::Ready);
    // A spoiled FH reply gives the report an error line to save.
    faultBefore(run, QStringLiteral("0011"), Fault::Corrupt);
    r.env.prompter.clear();
    run.start();
    QCOMPARE(run.errors(), 1);
    if (!folderWritable) {
        // Said so, with the folder, instead of a report nobody finds.
        QVERIFY(run.savedPath().isEmpty());
        // The error names the folder in native separators and is shown once as a warning.
        QVERIFY(run.saveError().contains(QDir::toNativeSeparators(r.env.state.userDir)));
        QCOMPARE(r.env.prompter.texts(), QStringList{run.saveError()});
        QCOMPARE(r.env.prompter.shown().first().icon, Prompter::Icon::Warning);
        return;
    }
    QVERIFY(run.saveError().isEmpty());
    const QFileInfo saved(run.savedPath());
    // With the folder in place, the report lands in the rig's temporary folder.
    QCOMPARE(saved.absolutePath(), QFileInfo(r.tmp.path()).absoluteFilePath());
    // The name is one- or two-digit day, hour, minute and second fields, each followed by its
    // letter, then ".txt".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}d\\d{1,2}h\\d{1,2}m\\d{1,2}s\\.txt$")).match(saved.fileName()).hasMatch(),
             qPrintable(saved.fileName()));
    QFile file(saved.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file holds the report lines, each followed by a newline.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("* Communication Error Parameters\nFH: Maximum frequency\n"));
    // Saving asked for no file name.
    QVERIFY(r.env.prompter.fileRequests().isEmpty());
}

void TestTransferRun::fastImport_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::addColumn<bool>("option");
    QTest::addColumn<VirtualDrive::BlockReads>("drive");
    QTest::addColumn<int>("blockRequests"); // -1: more than one
    QTest::addColumn<bool>("dropped");
    using B = VirtualDrive::BlockReads;
    // Blocks answered: more than one block request, none dropped.
    QTest::newRow("modbus, blocks answered") << true << true << B::Answer << -1 << false;
    // The drive refuses the first block: one by one after it.
    QTest::newRow("modbus, blocks refused") << true << true << B::Refuse << 1 << true;
    // The first block differs from the single reads that check it.
    QTest::newRow("modbus, blocks differ") << true << true << B::Shifted << 1 << true;
    // With the option off, or over MORVANE, no block request is made.
    QTest::newRow("modbus, option off") << true << false << B::Answer << 0 << false;
    QTest::newRow("morvane, option on") << false << true << B::Answer << 0 << false;
}

// Block reads must give the table that single reads give, to the last
// mark and report line; only the number of requests may differ.
void TestTransferRun::fastImport()
{
    QFETCH(bool, modbus);
    QFETCH(bool, option);
    QFETCH(VirtualDrive::BlockReads, drive);
    QFETCH(int, blockRequests);
    QFETCH(bool, dropped);
    startRig(modbus);
    TransferRig &r = *m_rig;
    // The rig starts with fast import off.
    QVERIFY(!r.options.fastModbusImport()); // off unless asked for
    QVERIFY(r.drive->setValue(QStringLiteral("0003"), 4321));
    QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    // Runs one import with the option set as asked. The log is cleared after begin(), so it counts
    // only that run's requests. end() releases the guard before the next run begins.
    auto import = [&](bool fast, TransferRun &run) {
        r.options.setFastModbusImport(fast);
        QCOMPARE(run.begin(Kind::Import), TransferRun::Entry::Ready);
        r.drive->clearRequestLog();
        run.start();
        run.end();
        QCOMPARE(run.errors(), 0);
    };
    TransferRun single(parts());
    import(false, single);
    // Values, flags and report from single reads: the target for the fast run.
    const QStringList expected = valuesAndFlags(r.env.store);
    const QStringList expectedReport = single.report().lines;
    const int singleRequests = int(r.drive->requestLog().size());
    // Every value is zeroed, so the fast run must fill every row itself.
    for (int i = 0; i < r.env.store.count(); ++i)
        r.env.store.setVal(i, Val::Value, QStringLiteral("0"));

    r.drive->setBlockReads(drive);
    TransferRun fast(parts());
    import(option, fast);
    QCOMPARE(valuesAndFlags(r.env.store), expected);
    QCOMPARE(fast.report().lines, expectedReport);
    QCOMPARE(r.value("0003"), QStringLiteral("4321"));
    int blocks = 0;
    for (const VirtualDrive::Seen &s : r.drive->requestLog()) {
        // No request asks for more than Transaction::MaxBlockRegisters registers.
        QVERIFY(s.quantity <= Transaction::MaxBlockRegisters);
        // The display block FC10 asks five registers of its own.
        blocks += s.quantity > 1 && s.comNo != QLatin1String("FC10") ? 1 : 0;
    }
    QCOMPARE(fast.blockReadsDropped(), dropped);
    if (blockRequests >= 0) {
        QCOMPARE(blocks, blockRequests);
        return;
    }
    QVERIFY(blocks > 1);
    // The run's own count of block reads matches the block requests the drive saw.
    QCOMPARE(fast.blockReads(), blocks);
    // The first block is checked row by row; the others save their rows' requests.
    QVERIFY2(r.drive->requestLog().size() < singleRequests / 2, "block reads take fewer requests");
}

QTEST_GUILESS_MAIN(TestTransferRun)
#include "tst_transferrun.moc"
