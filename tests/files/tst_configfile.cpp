/*
 * Tests the writing and reading of configuration files by ParameterFile and ConfigFile: the 16-bit
 * checksum, the exact bytes written, round trips over built sample data, and how the file's
 * identification entries decide between opening, asking and refusing. Most tests use a minimal
 * install extended with four extra definitions and an Info.ini, loaded through LoadEnv in init;
 * the sample-data tests build their own LoadEnv on builtDataDir. Values are set in the parameter
 * store by command number, written out, sometimes edited as text, then read back while the test
 * prompter records every message and answers with what was queued.
 */
#include "files/configfile.h"
#include "files/parameterfile.h"
#include "loadenv.h"
#include "testdata.h"

#include <QTest>

using Result = ParameterFile::Result;

namespace {

// The checksum computed bit by bit, independently of the table-driven one.
quint16 bitwiseCrc(const QByteArray &bytes)
{
    // Starts from 0xFFFF and processes each byte low bit first with the reflected polynomial
    // 0x8408, with no final XOR; empty input therefore yields 0xFFFF unchanged.
    quint16 crc = 0xFFFF;
    for (const char ch : bytes) {
        // quint8 keeps high bytes such as 0xff from being sign-extended before the XOR.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return crc;
}

// The minimal definitions plus one A, two C and one FB entry, so that several CfgFile groups and
// the compatibility line can be exercised; the FB72 entry has a range of 0 to 15.
QStringList fixtureDefinitions()
{
    return TestTree::minimalDefinitions() + QStringList{
        QStringLiteral("A001,0,0,Option A,A01,,2,0,0,65535,0,0,#,1,,0,0"),
        QStringLiteral("C105,0,0,Option C,C05,,2,0,0,65535,0,0,#,1,,0,0"),
        QStringLiteral("C999,0,0,Last C,C99,,2,0,0,65535,0,0,#,1,,0,0"),
        QStringLiteral("FB72,0,0,Destination,Fb72,,2,0,0,15,0,0,#,1,,0,0"),
    };
}

} // namespace

class TestConfigFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void crc_data();
    void crc();
    void byteExact();
    void sameStoreSameBytes();
    void roundTripOnSampleData_data();
    void roundTripOnSampleData();
    void identification_data();
    void identification();
    void refusals_data();
    void refusals();
    void badEntriesCostOnlyThemselves();

private:
    void setValues(const QMap<QString, QString> &values);
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<LoadEnv> m_env;
    std::unique_ptr<ParameterFile> m_file;
};

void TestConfigFile::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->writeMinimalInstall(fixtureDefinitions());
    // Info.ini gives the device ID MVN-T1 that byteExact expects in the Device element.
    m_tree->write(QStringLiteral("dat/QRT1(V010)/Info.ini"),
                  "[Info]\nType=QRT1\nCpu=V010\n[Setup]\nDisp=0*\nMLD_flt=1\nMLD_ID=MVN-T1\n");
    m_env = std::make_unique<LoadEnv>();
    m_env->choose(m_tree->path(), QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"),
                  QStringLiteral("-2004"));
    QCOMPARE(m_env->loader().loadAll(), ParameterLoader::Result::Ok);
    m_file = std::make_unique<ParameterFile>(m_env->state, m_env->lang, m_env->prompter, m_env->store);
}

// Sets each value by command number; a number missing from the store fails the test with that
// number in the message.
void TestConfigFile::setValues(const QMap<QString, QString> &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int i = m_env->store.indexOfComNo(it.key());
        QVERIFY2(i >= 0, qPrintable(it.key()));
        m_env->store.setVal(i, Val::Value, it.value());
    }
}

void TestConfigFile::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    // The catalogue check value of CRC-16/MCRF4XX.
    QTest::newRow("check") << QByteArray("123456789") << 0x6F91;
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    // High bytes are checked against the bitwise version, so the table-driven crc16 must treat
    // chars as unsigned too.
    QTest::newRow("high bytes") << QByteArray("\xff\x80\x00\x7f", 4) << int(bitwiseCrc(QByteArray("\xff\x80\x00\x7f", 4)));
}

void TestConfigFile::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    QCOMPARE(int(ConfigFile::crc16(data)), crc);
    // Checking the reference too guards the expectation itself against an error in bitwiseCrc.
    QCOMPARE(int(bitwiseCrc(data)), crc);
}

// Fixes every byte of a written configuration file, including group order, lower-case hex data and
// the checksum trailer.
void TestConfigFile::byteExact()
{
    setValues({{"0000", "0"}, {"0001", "500"}, {"0002", "-5"}, {"0003", "26"}, {"0004", "65535"}, {"0005", "65536"},
               {"0998", "1"}, {"0999", "2"}, {"A001", "10"}, {"C105", "300"}, {"C999", "1"}, {"FB72", "3"}});
    // Each entry is the four-character number followed by its value as four hex digits: 0001 = 500
    // gives 000101f4 and 0003 = 26 gives 0003001a. DataSize counts hex characters: the first group
    // holds four entries of 8 characters, 32 in all. FB72 = 3 appears in the compatibility line as
    // FB720003 and not as a data entry.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<n1:SystemConfigurationFile SystemCfgTransferMode=\"MVN\">\n"
                            "<SystemConfigurationFilecomment>\n"
                            "Created By DXK740R\n"
                            "</SystemConfigurationFilecomment>\n"
                            "<Device DeviceSlot=\"0\" DeviceID=\"MVN-T1\">\n"
                            "<DeviceCompatibilityData>\n"
                            "FB070007FB050001FB720003FE08000A\n"
                            "</DeviceCompatibilityData>\n"
                            "<ConfigurationSlot ConfigurationSlotID=\"0\">\n"
                            "<CfgFile DataSize=\"32\" CfgFileID=\"0.0.0.1\">\n"
                            "<Data>\n"
                            "00000000000101f40003001a0004ffff</Data>\n"
                            "</CfgFile>\n"
                            "<CfgFile DataSize=\"16\" CfgFileID=\"0.0.0.16\">\n"
                            "<Data>\n"
                            "0998000109990002</Data>\n"
                            "</CfgFile>\n"
                            "<CfgFile DataSize=\"8\" CfgFileID=\"0.0.1.1\">\n"
                            "<Data>\n"
                            "a001000a</Data>\n"
                            "</CfgFile>\n"
                            "<CfgFile DataSize=\"8\" CfgFileID=\"0.0.2.2\">\n"
                            "<Data>\n"
                            "c105012c</Data>\n"
                            "</CfgFile>\n"
                            "<CfgFile DataSize=\"8\" CfgFileID=\"0.0.2.16\">\n"
                            "<Data>\n"
                            "c9990001</Data>\n"
                            "</CfgFile>\n"
                            "</ConfigurationSlot>\n"
                            "</Device>\n"
                            "</n1:SystemConfigurationFile>\n";
    // The checksum covers the body only and is written as upper-case hex padded to four digits,
    // e.g. a value of 0x6F9 would appear as 06F9.
    const QByteArray expected = body + "<!--ChecksumData::"
                                + QByteArray::number(bitwiseCrc(body), 16).toUpper().rightJustified(4, '0') + "-->\n";
    QStringList leftOut;
    QCOMPARE(m_file->configBytes(&leftOut), expected);
    // Neither a negative value nor 65536 fits four hex digits: both are told.
    QCOMPARE(leftOut, (QStringList{"0002 (-5)", "0005 (65536)"}));
}

// Writing the same store twice must give identical files, so nothing varying such as a time is
// written.
void TestConfigFile::sameStoreSameBytes()
{
    const QString a = m_tree->filePath(QStringLiteral("a.cfg"));
    const QString b = m_tree->filePath(QStringLiteral("b.cfg"));
    QVERIFY(m_file->writeConfig(a));
    QVERIFY(m_file->writeConfig(b));
    QCOMPARE(m_tree->read(QStringLiteral("a.cfg")), m_tree->read(QStringLiteral("b.cfg")));
    QVERIFY(m_tree->read(QStringLiteral("a.cfg")).endsWith("-->\n"));
}

void TestConfigFile::roundTripOnSampleData_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<QString>("form");
    QTest::newRow("QRC5E, three groups") << "QRC5E" << "V120" << "-4037";
    QTest::newRow("QRC5, shares its code") << "QRC5" << "V110" << "-2007";
    QTest::newRow("QRA1, no identification parameter") << "QRA1" << "V030" << "-4015";
}

// Writes every storable value of a built sample type to a configuration file, reads it into a
// second fresh environment and checks which values travel.
void TestConfigFile::roundTripOnSampleData()
{
    QFETCH(QString, type);
    QFETCH(QString, cpu);
    QFETCH(QString, form);
    LoadEnv env;
    env.choose(builtDataDir(), QStringLiteral("English"), type, cpu, form);
    QCOMPARE(env.loader().loadAll(), ParameterLoader::Result::Ok);
    ParameterStore &s = env.store;
    // Every value that fits the format, other than the identification ones.
    for (int i = 0; i < s.count(); ++i) {
        const QString no = s.def(i, Def::ComNo);
        // 0099, 0998 and 0999 identify the file and are checked on reading, so changing them could
        // make the read refuse the file.
        if (no == QLatin1String("0099") || no == QLatin1String("0998") || no == QLatin1String("0999"))
            continue;
        // Modulo 0xFFFF keeps each value between 0 and 65534, so all fit four hex digits and none
        // is left out.
        s.setVal(i, Val::Value, QString::number((i * 37) % 0xFFFF));
    }
    ParameterFile writer(env.state, env.lang, env.prompter, s);
    const QString path = m_tree->filePath(QStringLiteral("round.cfg"));
    QVERIFY(writer.writeConfig(path));

    LoadEnv other;
    other.choose(builtDataDir(), QStringLiteral("English"), type, cpu, form);
    QCOMPARE(other.loader().loadAll(), ParameterLoader::Result::Ok);
    ParameterFile reader(other.state, other.lang, other.prompter, other.store);
    QCOMPARE(reader.read(path), Result::Opened);
    // An empty text list means the matching type, form and CPU were accepted without any question.
    QCOMPARE(other.prompter.texts(), QStringList());
    QCOMPARE(reader.fileType(), type);
    QCOMPARE(reader.fileForm(), form);
    QCOMPARE(reader.fileCpu(), cpu);
    int carried = 0;
    for (int i = 0; i < s.count(); ++i) {
        const QString no = s.def(i, Def::ComNo);
        // Only numbers starting with a digit, A or C are stored as data entries; any other number
        // must come back as its default in the reader's store.
        const bool inFile = no.at(0).isDigit() || no.at(0) == u'A' || no.at(0) == u'C';
        const QString expected = inFile ? s.val(i, Val::Value) : other.store.resolveDefault(no);
        QCOMPARE(other.store.val(i, Val::Value), expected);
        carried += inFile;
    }
    // Guards against a sample set so small that the loop above would prove little.
    QVERIFY(carried > 200);
}

// Each row replaces the 0099 entry in freshly written bytes and gives the expected type choice,
// read result and first message part.
void TestConfigFile::identification_data()
{
    QTest::addColumn<QString>("entry0099"); // replaces the written 0099 entry; empty: removed
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("firstText");
    QTest::newRow("0099 says QRC5") << "00990001" << "QRC5" << int(Result::Opened) << QString();
    // An empty replacement deletes the entry, and the file must then read as if 0099 were 1.
    QTest::newRow("missing 0099 counts as 1") << "" << "QRC5" << int(Result::Opened) << QString();
    QTest::newRow("0099 says QRC5E, which has no such form") << "00990002" << "QRC5" << int(Result::Refused)
                                                              << "QRC5EErr. (V110) ";
    QTest::newRow("0099 names no type") << "00990009" << "QRC5" << int(Result::Refused) << "Err.Err. (V110) ";
}

// Reads a QRC5 configuration file whose 0099 entry has been edited, and checks the result, that
// the chosen type stays QRC5 and the first message shown.
void TestConfigFile::identification()
{
    QFETCH(QString, entry0099);
    QFETCH(QString, chosen);
    QFETCH(int, result);
    QFETCH(QString, firstText);
    LoadEnv env;
    env.choose(builtDataDir(), QStringLiteral("English"), QStringLiteral("QRC5"), QStringLiteral("V110"),
               QStringLiteral("-2007"));
    QCOMPARE(env.loader().loadAll(), ParameterLoader::Result::Ok);
    ParameterFile file(env.state, env.lang, env.prompter, env.store);
    QString text = QString::fromUtf8(file.configBytes());
    QVERIFY(text.contains(QLatin1String("00990001")));
    text.replace(QLatin1String("00990001"), entry0099);
    m_tree->write(QStringLiteral("id.cfg"), text.toUtf8());
    QCOMPARE(int(file.read(m_tree->filePath(QStringLiteral("id.cfg")))), result);
    QCOMPARE(env.state.choice.typeName, chosen);
    if (firstText.isEmpty())
        QCOMPARE(env.prompter.texts(), QStringList());
    else
        QCOMPARE(env.prompter.texts().value(0), env.lang.message(10) + u'\n' + firstText + env.lang.message(87));
}

void TestConfigFile::refusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value3");
    // Each row edits one entry of a written file and gives the queued answer (-1 for none), the
    // expected result, the first message and the value then held by 0003.
    QTest::newRow("0998 not 1") << "09980001" << "09980000" << -1 << int(Result::Refused) << "M104\n\n\nM106" << "77";
    QTest::newRow("0999 not 2") << "09990002" << "09990003" << -1 << int(Result::Refused) << "M105\n\n\nM106" << "77";
    QTest::newRow("other type") << "FB070007" << "FB070009" << -1 << int(Result::Refused) << "M10\nErr.Err. (V010) M87"
                                << "77";
    // No: the capacity values of the chosen form (its default 26), not the file's 41.
    QTest::newRow("other form, No keeps capacity values")
        << "FB050001" << "FB050002" << int(Prompter::Answer::No) << int(Result::Opened)
        << "M11\n* QRT1-4015 (V010) M88\n\nM12\nM13\nM14" << "26";
    QTest::newRow("other form, Yes") << "FB050001" << "FB050002" << int(Prompter::Answer::Yes) << int(Result::Opened)
                                     << "M11\n* QRT1-4015 (V010) M88\n\nM12\nM13\nM14" << "41";
    QTest::newRow("other form, Cancel") << "FB050001" << "FB050002" << int(Prompter::Answer::Cancel)
                                        << int(Result::Cancelled) << "M11\n* QRT1-4015 (V010) M88\n\nM12\nM13\nM14" << "77";
    QTest::newRow("other CPU, Cancel") << "FE08000A" << "FE08000B" << int(Prompter::Answer::Cancel)
                                       << int(Result::Cancelled) << "M15\n* QRT1-2004 (V011) M88" << "77";
    QTest::newRow("other CPU, OK") << "FE08000A" << "FE08000B" << int(Prompter::Answer::Ok) << int(Result::Opened)
                                   << "M15\n* QRT1-2004 (V011) M88" << "41";
}

// Writes 41 for 0003 into the file, then sets the store to 77 before reading, so the final value
// tells what the read did: 77 means the store was left as it was, 41 that the file's value was
// taken, and 26 the chosen form's default.
void TestConfigFile::refusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(QString, value3);
    setValues({{"0003", "41"}});
    QString bytes = QString::fromUtf8(m_file->configBytes());
    QVERIFY(bytes.contains(from));
    // Only the first occurrence matters in practice: each from string occurs once in the written
    // bytes, as checked above.
    m_tree->write(QStringLiteral("r.cfg"), bytes.replace(from, to).toUtf8());
    setValues({{"0003", "77"}});
    // The prompter answers questions from this queue; rows with -1 expect a refusal that asks
    // nothing.
    if (answer >= 0)
        m_env->prompter.queueAnswer(Prompter::Answer(answer));
    QCOMPARE(int(m_file->read(m_tree->filePath(QStringLiteral("r.cfg")))), result);
    QCOMPARE(m_env->prompter.texts().value(0), text);
    QCOMPARE(m_env->store.val(3, Val::Value), value3);
}

// Parses hand-written lines directly and then reads them as a file, checking that malformed pieces
// are skipped without losing the entries around them.
void TestConfigFile::badEntriesCostOnlyThemselves()
{
    // Pieces that are no entry (a number of no group, a stray tail): the
    // entries around them still read.
    const QStringList lines = {
        "<?xml version=\"1.0\"?>", "<n1:SystemConfigurationFile>", "<SystemConfigurationFilecomment>",
        "Created By another tool", "</SystemConfigurationFilecomment>", "<Device DeviceSlot=\"0\" DeviceID=\"-\">",
        "<DeviceCompatibilityData>", "FB070007FB050001FB720000FE08000A", "</DeviceCompatibilityData>",
        "<ConfigurationSlot ConfigurationSlotID=\"0\">", "<CfgFile DataSize=\"40\" CfgFileID=\"0.0.0.1\">", "<Data>",
        "000101f4Z0030001x0050007000500960x12", "</CfgFile>", "<CfgFile DataSize=\"8\" CfgFileID=\"0.0.2.2\">", "<Data>",
        "c105012c</Data>", "</CfgFile>", "</ConfigurationSlot>",
    };
    const ConfigFile::Contents c = ConfigFile::parse(lines);
    QVERIFY(c.hasData);
    // The compatibility line gives typeCode 7 from FB070007, formCode 1 from FB050001 and
    // cpuNumber 10 from FE08000A.
    QCOMPARE(c.typeCode, 7);
    QCOMPARE(c.formCode, 1);
    QCOMPARE(c.cpuNumber, 10);
    QStringList got;
    for (const ConfigFile::Entry &e : c.entries)
        got << e.number + u'=' + QString::number(e.value);
    // From 000101f4Z0030001x0050007000500960x12 only 000101f4 (500) and 00050096 (150) are kept;
    // the second group gives C105 = 0x12c = 300.
    QCOMPARE(got, (QStringList{"0001=500", "0005=150", "C105=300"}));

    m_tree->write(QStringLiteral("other.cfg"), (lines.join(u'\n') + u'\n').toUtf8());
    // The file's FB72 of 0 and DeviceID of - do not stop it opening for the chosen QRT1 form.
    QCOMPARE(m_file->read(m_tree->filePath(QStringLiteral("other.cfg"))), Result::Opened);
    QCOMPARE(m_env->store.val(m_env->store.indexOfComNo(QStringLiteral("C105")), Val::Value), QStringLiteral("300"));
    QCOMPARE(m_file->openedCaption(QStringLiteral("other.cfg")),
             QStringLiteral("DXK740R QRT1-2004 (CPU Ver.V010) M2other.cfg (QRT1-2004)"));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
