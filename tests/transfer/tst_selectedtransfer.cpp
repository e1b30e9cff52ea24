// Selected-parameter import and export against the virtual drive: what the
// table shows afterwards and what the drive received.
#include "transfer/selectedtransfer.h"
#include "transferrig.h"

#include <QTest>

using Col = ParameterTableModel::Column;

// Each test gets a fresh rig, made of a virtual drive, a parameter store and a communication link,
// plus a table model built on it.
class TestSelectedTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and before each data row, so no row sees values
    // left by another.
    void init();
    void importSelected_data();
    void importSelected();
    void exportSelected_data();
    void exportSelected();
    void exportSkipsRefusedRows();
    void exportSendsStoredValuesNotTheirRounding();
    void exportEntry_data();
    void exportEntry();

private:
    // The drive never answers this number.
    void silence(const QString &comNo);
    SelectedTransfer transfer();
    // Maps a communication number to its store index, and then to the table row showing that
    // index.
    int rowOf(const char *comNo) const { return m_table->rowShowing(m_rig->indexOf(comNo)); }
    // A one-cell range covering only the SetValue column of the given row.
    ParameterTableModel::Range rangeOf(int row) const { return {row, row, Col::SetValue, Col::SetValue}; }

    std::unique_ptr<TransferRig> m_rig;
    std::unique_ptr<ParameterTableModel> m_table;
};

void TestSelectedTransfer::init()
{
    // The table was built from the old rig's store, converter, language, prompter and state. It is
    // released before the rig is replaced, so it never outlives them.
    m_table.reset();
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    TransferRig &r = *m_rig;
    m_table = std::make_unique<ParameterTableModel>(r.env.store, *r.conv, r.env.lang, r.env.prompter, r.env.state);
    m_table->resetTable();
}

// Restarts the rig with a drive that never answers comNo, then shortens the timeout to 100 ms so
// the failing request ends quickly. applyToTransaction() is what makes the changed timeout take
// effect. The table is rebuilt against the new rig, as in init().
void TestSelectedTransfer::silence(const QString &comNo)
{
    m_table.reset();
    VirtualDrive::Config config = TransferRig::driveConfig();
    config.silent = QStringList{comNo};
    QString why;
    QVERIFY2(m_rig->start(false, config, &why), qPrintable(why));
    TransferRig &r = *m_rig;
    r.comm->settings.timeoutMs = 100;
    r.comm->applyToTransaction();
    m_table = std::make_unique<ParameterTableModel>(r.env.store, *r.conv, r.env.lang, r.env.prompter, r.env.state);
    m_table->resetTable();
}

// A new SelectedTransfer is built on every call, so after silence() it uses the restarted link and
// the new table.
SelectedTransfer TestSelectedTransfer::transfer()
{
    TransferRig &r = *m_rig;
    return SelectedTransfer({{r.env.state, r.env.lang, r.env.prompter, r.env.store, *r.conv, r.options, *r.comm, r.guard},
                             *m_table});
}

// flag is the parameter's flag before the read, and flagAfter is the flag afterwards. A flag of 2
// is cleared by a good read, while a flag of 1 stays. The "failed read" row keeps 7500, sets the
// error mark to 1 and keeps the write mark of 1.
void TestSelectedTransfer::importSelected_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("commErr");
    QTest::addColumn<QString>("flagAfter");
    QTest::addColumn<QString>("writeAfter"); // the bold "not yet written" mark
    QTest::newRow("read") << false << "0" << "6000" << "   60.00" << "0" << "0" << "0";
    QTest::newRow("read after a failure") << false << "2" << "6000" << "   60.00" << "0" << "0" << "0";
    // A failed read keeps the table's value and its marks instead of putting 0 there.
    QTest::newRow("failed read") << true << "0" << "7500" << "   75.00" << "1" << "0" << "1";
    QTest::newRow("never written") << false << "1" << "6000" << "   60.00" << "0" << "1" << "0";
}

void TestSelectedTransfer::importSelected()
{
    QFETCH(bool, fails);
    QFETCH(QString, flag);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, commErr);
    QFETCH(QString, flagAfter);
    QFETCH(QString, writeAfter);
    if (fails)
        silence(QStringLiteral("0011"));
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    const int fh = r.indexOf("0011");
    const int acc = r.indexOf("0009");
    // The drive holds 6000 while the store holds 7500, so a good read visibly changes the cell:
    // 6000 is shown as "   60.00".
    QVERIFY(r.drive->setValue(QStringLiteral("0011"), 6000));
    QVERIFY(r.drive->setValue(QStringLiteral("0009"), 1234));
    store.setVal(fh, Val::Value, QStringLiteral("7500"));
    store.setDef(fh, Def::Flag, flag);
    store.setVal(fh, Val::WriteIndex, QStringLiteral("1"));
    // ACC is not the current row, but its Select mark makes it part of the import, as the checks
    // on its value show.
    store.setVal(acc, Val::SelectIndex, QStringLiteral("1")); // marked with Select
    m_table->fillTable();
    m_table->currentRow = rowOf("0011");
    // An empty range means the current row is the selection.
    QVERIFY(transfer().importSelected({}));
    QCOMPARE(store.val(fh, Val::Value), value);
    QCOMPARE(m_table->text(rowOf("0011"), Col::SetValue), shown);
    QCOMPARE(store.val(fh, Val::CommErrIndex), commErr);
    QCOMPARE(store.def(fh, Def::Flag), flagAfter);
    QCOMPARE(store.val(fh, Val::WriteIndex), writeAfter);
    QCOMPARE(store.val(fh, Val::OneSelectIndex), QStringLiteral("0"));
    // The Changed column shows message 31 even when the read failed.
    QCOMPARE(m_table->text(rowOf("0011"), Col::Changed), r.env.lang.message(31));
    // The Select mark stays; the row was read too.
    QCOMPARE(store.val(acc, Val::Value), QStringLiteral("1234"));
    QCOMPARE(store.val(acc, Val::SelectIndex), QStringLiteral("1"));
    // No message box is raised, and the busy guard is released once the transfer returns.
    QVERIFY(r.env.prompter.shown().isEmpty());
    QVERIFY(!r.guard.busy());
}

// With EEPROM on, the drive receives 'W'; with it off, it receives 'P'. Text typed with an h or H
// prefix is hexadecimal: "h1F4" becomes 500, the digits are shown in upper case, the prefix keeps
// its case, and the hex mark is set to 1. In both fault rows the drive keeps 8000 and the cell
// returns to "   80.00".
void TestSelectedTransfer::exportSelected_data()
{
    QTest::addColumn<QString>("comNo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("eeprom");
    QTest::addColumn<QString>("fault"); // "silent": no reply; "refused": the drive keeps its value
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("driveValue");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hexIndex");
    QTest::newRow("decimal") << "0011" << "75.5" << true << "" << "W" << qint64(7550) << "   75.50" << "0";
    QTest::newRow("to RAM") << "0011" << "75.5" << false << "" << "P" << qint64(7550) << "   75.50" << "0";
    QTest::newRow("hexadecimal") << "0006" << "h1F4" << true << "" << "W" << qint64(500) << "h1F4" << "1";
    QTest::newRow("capital H kept") << "0006" << "H1f4" << true << "" << "W" << qint64(500) << "H1F4" << "1";
    // No "RAM" rule for selected exports.
    QTest::newRow("RAM parameter") << "0002" << "1" << true << "" << "W" << qint64(1) << "       1" << "0";
    QTest::newRow("failed write") << "0011" << "75.5" << true << "silent" << "W" << qint64(8000) << "   80.00" << "0";
    // The drive's echo of its old value is no success, and not the value typed.
    QTest::newRow("refused by the drive") << "0011" << "600" << true << "refused" << "W" << qint64(8000) << "   80.00"
                                          << "0";
}

void TestSelectedTransfer::exportSelected()
{
    QFETCH(QString, comNo);
    QFETCH(QString, typed);
    QFETCH(bool, eeprom);
    QFETCH(QString, fault);
    QFETCH(QString, command);
    QFETCH(qint64, driveValue);
    QFETCH(QString, shown);
    QFETCH(QString, hexIndex);
    // A silent drive and a refused value both count as failures for the store checks below.
    const bool fails = !fault.isEmpty();
    if (fault == QLatin1String("silent"))
        silence(comNo);
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    const int i = store.indexOfComNo(comNo);
    const int row = m_table->rowShowing(i);
    // The stored value is captured first, so a failure can be shown to leave it untouched.
    const QString before = store.val(i, Val::Value);
    r.options.setExportToEeprom(eeprom);
    m_table->setText(row, Col::SetValue, typed);
    m_table->currentRow = row;
    // The log is cleared so that its last entry is the export's own request.
    r.drive->clearRequestLog();
    QVERIFY(transfer().exportSelected({}));
    const QList<VirtualDrive::Seen> log = r.drive->requestLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(QString(QChar::fromLatin1(log.last().command)), command);
    QCOMPARE(log.last().comNo, comNo);
    QCOMPARE(r.drive->value(comNo).value_or(-1), driveValue);
    QCOMPARE(m_table->text(row, Col::SetValue), shown);
    QCOMPARE(store.val(i, Val::HexIndex), hexIndex);
    // On success the store takes the drive's value, and the write and error marks drop to 0. On
    // failure the old value stays, and both marks are set to 1.
    QCOMPARE(store.val(i, Val::Value), fails ? before : QString::number(driveValue));
    QCOMPARE(store.val(i, Val::WriteIndex), fails ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(store.val(i, Val::CommErrIndex), fails ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(store.val(i, Val::OneSelectIndex), QStringLiteral("0"));
    QVERIFY(r.env.prompter.shown().isEmpty());
}

// In the range, 0007 is skipped because of its flag of 1, and 0009 is skipped because its cell is
// empty. Only 0008, 0010 and 0011 are written. Message 47 is raised first, with the error icon,
// and then message 41. The "70" typed into 0011 reaches the drive as 7000.
void TestSelectedTransfer::exportSkipsRefusedRows()
{
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    // A range over 0007 (never written), 0008, 0009 (empty entry), 0010 and 0011.
    const int top = rowOf("0007");
    const int bottom = rowOf("0011");
    QCOMPARE(store.def(r.indexOf("0007"), Def::Flag), QStringLiteral("1"));
    m_table->setText(rowOf("0009"), Col::SetValue, QString());
    m_table->setText(rowOf("0011"), Col::SetValue, QStringLiteral("70"));
    m_table->currentRow = bottom;
    r.drive->clearRequestLog();
    QVERIFY(transfer().exportSelected({top, bottom, Col::SetValue, Col::SetValue}));
    // Only requests other than reads are collected, so the list shows what was written.
    QStringList written;
    for (const VirtualDrive::Seen &s : r.drive->requestLog())
        if (s.command != 'R')
            written << s.comNo;
    QCOMPARE(written, (QStringList{QStringLiteral("0008"), QStringLiteral("0010"), QStringLiteral("0011")}));
    QCOMPARE(r.env.prompter.texts(), (QStringList{r.env.lang.message(47), r.env.lang.message(41)}));
    QCOMPARE(r.env.prompter.shown().first().icon, Prompter::Icon::Error);
    QCOMPARE(r.drive->value(QStringLiteral("0011")).value_or(-1), 7000);
    // The empty cell shows the table's value again.
    QCOMPARE(m_table->text(rowOf("0009"), Col::SetValue), r.conv->normalText(r.value("0009"), r.indexOf("0009")));
    QCOMPARE(store.val(r.indexOf("0007"), Val::OneSelectIndex), QStringLiteral("0"));
}

void TestSelectedTransfer::exportSendsStoredValuesNotTheirRounding()
{
    // tHr1 = 99 % of a 3.3 A drive shows as 3.3 A; 150 as 4.9 A. What was
    // not typed goes to the drive as stored.
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    const int thr = r.indexOf("0017");
    // The row must have a current/voltage index, or toggling the display would not show it in
    // amperes.
    QVERIFY(!store.def(thr, Def::CurrentVoltIndex).isEmpty());
    r.conv->ratedCurrent = 3.3;
    store.setVal(thr, Val::Value, QStringLiteral("99"));
    m_table->setCurrentVoltageAvailable(true);
    m_table->toggleCurrentVoltage();
    QCOMPARE(m_table->text(rowOf("0017"), Col::SetValue), QStringLiteral("3.3A"));
    m_table->currentRow = rowOf("0017");
    r.drive->clearRequestLog();
    QVERIFY(transfer().exportSelected({}));
    // The untyped cell shows "3.3A" but sends the stored 99, not a value converted back from the
    // rounded text.
    QCOMPARE(r.drive->value(QStringLiteral("0017")).value_or(-1), 99);
    QCOMPARE(store.val(thr, Val::Value), QStringLiteral("99"));
    QCOMPARE(m_table->text(rowOf("0017"), Col::SetValue), QStringLiteral("3.3A"));
    // A typed text is still taken as typed.
    m_table->setText(rowOf("0017"), Col::SetValue, QStringLiteral("1.65A"));
    QVERIFY(transfer().exportSelected({}));
    QCOMPARE(r.drive->value(QStringLiteral("0017")).value_or(-1), 50);
}

// message is the language message expected in the prompt, and 0 means no prompt. Typing 600
// exceeds the limit: the outcome is clamped, message 42 is raised and the drive keeps 8000. "6-0"
// is dropped with message 43. An empty text or a lone "h" is dropped with message 41.
void TestSelectedTransfer::exportEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("message");
    QTest::addColumn<qint64>("driveValue");
    QTest::newRow("in range") << "60" << int(SelectedTransfer::EntryOutcome::Written) << 0 << qint64(6000);
    QTest::newRow("above the limit") << "600" << int(SelectedTransfer::EntryOutcome::clamped) << 42 << qint64(8000);
    QTest::newRow("not a number") << "6-0" << int(SelectedTransfer::EntryOutcome::Dropped) << 43 << qint64(8000);
    QTest::newRow("empty") << "" << int(SelectedTransfer::EntryOutcome::Dropped) << 41 << qint64(8000);
    QTest::newRow("lone h") << "h" << int(SelectedTransfer::EntryOutcome::Dropped) << 41 << qint64(8000);
}

void TestSelectedTransfer::exportEntry()
{
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    QFETCH(int, message);
    QFETCH(qint64, driveValue);
    TransferRig &r = *m_rig;
    ParameterStore &store = r.env.store;
    const int row = rowOf("0011");
    m_table->currentRow = row;
    const QString original = m_table->text(row, Col::SetValue);
    m_table->setText(row, Col::SetValue, typed);
    r.drive->clearRequestLog();
    // exportEntry takes the typed text and the cell's previous text, and returns how the entry was
    // handled.
    QCOMPARE(int(transfer().exportEntry(typed, original)), outcome);
    QCOMPARE(r.drive->value(QStringLiteral("0011")).value_or(-1), driveValue);
    QCOMPARE(r.env.prompter.texts(), message ? QStringList{r.env.lang.message(message)} : QStringList());
    if (outcome == int(SelectedTransfer::EntryOutcome::Written)) {
        QCOMPARE(r.value("0011"), QStringLiteral("6000"));
        // A write records one undo entry for 0011, holding its value before the write, 8000.
        QCOMPARE(store.undoComNos, QStringList{QStringLiteral("0011")});
        QCOMPARE(store.undoValues, QStringList{QStringLiteral("8000")});
        QCOMPARE(m_table->text(row, Col::Changed), r.env.lang.message(31));
    } else {
        QVERIFY(store.undoComNos.isEmpty());
        // Any outcome other than Written may read from the drive but must send no write.
        bool wrote = false;
        for (const VirtualDrive::Seen &s : r.drive->requestLog())
            wrote = wrote || s.command != 'R';
        QVERIFY(!wrote);
    }
    // A dropped entry restores the previous text in the cell; clamped rows are not checked here.
    if (outcome == int(SelectedTransfer::EntryOutcome::Dropped))
        QCOMPARE(m_table->text(row, Col::SetValue), original);
}

QTEST_GUILESS_MAIN(TestSelectedTransfer)
#include "tst_selectedtransfer.moc"
