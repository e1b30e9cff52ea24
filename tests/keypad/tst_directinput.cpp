// Direct frequency input: the typing as the panel font shows it, and the
// write of the entry to the drive's frequency command.
#include "keypad/directinput.h"
#include "transferrig.h"

#include <QTest>

class TestDirectInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typing_data();
    void typing();
    void write_data();
    void write();
    void noFrequencyCommand();
};

void TestDirectInput::typing_data()
{
    // B Backspace, D Delete; anything else is typed.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("last"); // DirectEntry::Typed of the last typed key
    QTest::addColumn<double>("number"); // -1: none
    using T = DirectEntry::Typed;
    // Before any key the entry shows "fc  " and holds no number. The first digit, in the row
    // below, replaces that text rather than following it.
    QTest::newRow("nothing yet") << "" << "fc  " << int(T::Taken) << -1.0;
    QTest::newRow("first digit replaces fc") << "5" << "5" << int(T::Taken) << 5.0;
    // The point takes no cell of its own: it turns the last digit into its dotted form. So "50."
    // shows "5" and a dotted 0 ("="), and the number is 50.
    QTest::newRow("point dots the last digit") << "50." << "5=" << int(T::Taken) << 50.0;
    QTest::newRow("comma too") << "5,2" << "%2" << int(T::Taken) << 5.2;
    // A second point is refused with Ignored and changes nothing. A fifth digit and a letter
    // behave the same way in the rows below.
    QTest::newRow("one point only") << "5.2." << "%2" << int(T::Ignored) << 5.2;
    QTest::newRow("four digits at most") << "12345" << "1234" << int(T::Ignored) << 1234.0;
    // A point with no digit before it reports NoDigit and keeps "fc  ". After Delete the text is
    // empty instead, so Delete does not bring back the starting text.
    QTest::newRow("point first") << "." << "fc  " << int(T::NoDigit) << -1.0;
    QTest::newRow("letters are not typed") << "5a" << "5" << int(T::Ignored) << 5.0;
    QTest::newRow("backspace undots") << "50.B" << "50" << int(T::Taken) << 50.0;
    // Backspace first removes the point, not the digit, and the point may then go on a later
    // digit. Typing 5 after "50" and then a point shows "50%" (a dotted 5) and reads 505.
    QTest::newRow("and the point may come again") << "50.B5." << "50%" << int(T::Taken) << 505.0;
    QTest::newRow("backspace removes a digit") << "12B" << "1" << int(T::Taken) << 1.0;
    QTest::newRow("backspace to empty") << "1B" << "" << int(T::Taken) << -1.0;
    QTest::newRow("delete clears") << "12.5D" << "" << int(T::Taken) << -1.0;
    QTest::newRow("after delete, four digits again") << "1234D9876" << "9876" << int(T::Taken) << 9876.0;
    QTest::newRow("point after delete") << "5D." << "" << int(T::NoDigit) << -1.0;
}

void TestDirectInput::typing()
{
    QFETCH(QString, keys);
    QFETCH(double, number);
    DirectEntry entry;
    entry.begin();
    // last starts as Taken, so rows made only of B and D keys, or of no keys, expect Taken.
    DirectEntry::Typed last = DirectEntry::Typed::Taken;
    for (QChar c : keys) {
        if (c == u'B')
            entry.backspace();
        else if (c == u'D')
            entry.clear();
        else
            last = entry.type(c);
    }
    QTEST(entry.text(), "text");
    QTEST(int(last), "last");
    const std::optional<double> n = entry.number();
    // number() is empty when nothing is typed, -1 stands for that in the table, and hasEntry must
    // agree with it.
    QCOMPARE(n.value_or(-1.0), number);
    QCOMPARE(entry.hasEntry(), number >= 0);
}

void TestDirectInput::write_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("eeprom");
    QTest::addColumn<int>("message");
    QTest::addColumn<qint64>("written"); // -1: nothing written
    // FA01 has multiplier 100; its upper limit follows the maximum frequency.
    QTest::newRow("50. to RAM") << "50." << false << 0 << qint64(5000);
    QTest::newRow("50. to EEPROM") << "50." << true << 0 << qint64(5000);
    QTest::newRow("1.23") << "1.23" << false << 0 << qint64(123);
    // The multiplier of 100 turns 1234 into 123400, which is past the limit. Message 42 comes back
    // and nothing reaches the drive.
    QTest::newRow("1234 Hz, above the limit") << "1234" << false << 42 << qint64(-1);
    // An empty entry is refused with message 68 before any request is sent.
    QTest::newRow("nothing typed") << "" << false << 68 << qint64(-1);
}

void TestDirectInput::write()
{
    QFETCH(QString, keys);
    QFETCH(bool, eeprom);
    QFETCH(int, message);
    QFETCH(qint64, written);
    TransferRig rig;
    QString why;
    QVERIFY2(rig.start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    rig.options.setExportToEeprom(eeprom);
    QVERIFY(rig.comm->checkConnection());
    // The connection check above sends requests of its own. The log is cleared so that only the
    // frequency write is counted.
    rig.drive->clearRequestLog();
    DirectEntry entry;
    entry.begin();
    for (QChar c : keys)
        entry.type(c);
    const QString typed = entry.text();
    FrequencyWriter writer(rig.env.state, rig.env.store, *rig.conv, rig.options, rig.comm->transaction());
    QCOMPARE(writer.commandIndex(), rig.indexOf("FA01"));
    const FrequencyWriter::Outcome out = writer.write(entry);
    QCOMPARE(out.message, message);
    QCOMPARE(out.written, written >= 0);
    QCOMPARE(entry.text(), typed); // a refused entry stays for correction
    const QList<VirtualDrive::Seen> log = rig.drive->requestLog();
    if (written < 0) {
        QVERIFY(log.isEmpty());
        return;
    }
    QCOMPARE(log.size(), 1);
    // 'W' goes to EEPROM and 'P' to RAM, as chosen by the export option set above. The value is
    // the typed number times the multiplier, e.g. 1.23 × 100 = 123.
    QCOMPARE(log.at(0).command, eeprom ? 'W' : 'P');
    QCOMPARE(log.at(0).comNo, QStringLiteral("FA01"));
    QCOMPARE(qint64(log.at(0).value), written);
    // The drive must hold the written value afterwards, not only have seen the request.
    QCOMPARE(rig.drive->value(QStringLiteral("FA01")).value_or(-1), written);
}

void TestDirectInput::noFrequencyCommand()
{
    TransferRig rig;
    QString why;
    QVERIFY2(rig.start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    // A type the catalogue names no frequency command for.
    rig.env.state.choice.typeName = QStringLiteral("QRX0");
    DirectEntry entry;
    entry.begin();
    entry.type(u'5');
    FrequencyWriter writer(rig.env.state, rig.env.store, *rig.conv, rig.options, rig.comm->transaction());
    // With no frequency command for the type, commandIndex is -1, write returns 41, and no request
    // is sent.
    QCOMPARE(writer.commandIndex(), -1);
    QCOMPARE(writer.write(entry).message, 41);
    QVERIFY(rig.drive->requestLog().isEmpty());
}

QTEST_GUILESS_MAIN(TestDirectInput)
#include "tst_directinput.moc"
