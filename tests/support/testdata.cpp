/*
 * Implements the throw-away installation tree and helpers that run external tools. TestTree maps
 * relative paths into its temporary directory, creates folders on write and aborts the run when a
 * file cannot be written. writeMinimalInstall lays out the settings file, an English language
 * file, a catalogue and one type folder with definitions and two capacity files. writeFullInstall
 * then replaces that definition file with 2000 generated lines. The other functions run the built
 * command-line program, pdftotext and pdftoppm as child processes, each waiting at most 60 seconds
 * and giving an empty or default result on failure.
 */
#include "testdata.h"

#include "defgen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

TestTree::TestTree() = default;

QString TestTree::filePath(const QString &rel) const
{
    return m_dir.filePath(rel);
}

void TestTree::write(const QString &rel, const QByteArray &bytes) const
{
    const QString p = filePath(rel);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(p));
    f.write(bytes);
}

QByteArray TestTree::read(const QString &rel) const
{
    QFile f(filePath(rel));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void TestTree::remove(const QString &rel) const
{
    QFile::remove(filePath(rel));
}

QByteArray TestTree::languageFile(int count, const QMap<int, QString> &texts)
{
    QByteArray out = "[General]\n";
    for (int n = 1; n <= count; ++n)
        out += QStringLiteral("Message%1=%2\n").arg(n).arg(texts.value(n, QStringLiteral("M%1").arg(n))).toUtf8();
    out += "[Main]\nMenu1=Files\n";
    return out;
}

QStringList TestTree::minimalDefinitions()
{
    return {
        QStringLiteral("0000,0,0,Status,F00,,2,0,0,65535,0,0,#,1,-,0"),
        QStringLiteral("0001,0,500,\"Max. frequency, Hz\",F01,Hz,2,0,0,4000,0,100,#.#,10,,0,1"),
        QStringLiteral("0002,1,0001,Base frequency,F02,Hz,2,0,1,0001,0,0,#.#,10,,0,1"),
        QStringLiteral("0003,0,0,Motor current,F03,A,2,0,0,9999,0,0,#.#,10,,0,0"),
        QStringLiteral("0004,1,0003,Overload level,F04,A,2,0,0,9999,-1,0005,#.#,10,,0,0"),
        QStringLiteral("0005,0,150,Bias,F05,%,2,0,0,300,0,0,#,1,,0,0"),
        QStringLiteral("0998,0,1,Marker 1,F98,,2,0,0,9,0,0,#,1,,1,0"),
        QStringLiteral("0999,0,2,Marker 2,F99,,2,0,0,9,0,0,#,1,,1,0"),
        QStringLiteral("FB91,0,0,Write enable,Fb91,,2,0,0,65535,0,0,#,1,RAM,1,0"),
        QStringLiteral("FE70,0,0,Rated current,Fe70,A,4,0,0,99999,0,0,#.##,100,,0,0"),
    };
}

void TestTree::writeMinimalInstall(const QStringList &definitionLines) const
{
    // An empty list selects the built-in definitions, so this call cannot write an empty
    // definition file.
    const QStringList defs = definitionLines.isEmpty() ? minimalDefinitions() : definitionLines;
    write(QStringLiteral("DXK740R.ini"), "[Language]\nEnglish=0\nJapanese=0\n[Default]\nLangNo=0\n");
    write(QStringLiteral("lng/English.ini"), languageFile(110));
    // The catalogue gives type QRT1 code 7 and its forms -2004 and -4015 codes 1 and 2.
    write(QStringLiteral("dat/Inverter.ini"), "[Type]\nQRT1=7\n[QRT1]\n-2004=1\n-4015=2\n");
    write(QStringLiteral("dat/QRT1(V010)/Info.ini"),
          "[Info]\nType=QRT1\nCpu=V010\n[Setup]\nDisp=0*\nQuick=2\n[Disp CV]\n0003=C\n");
    write(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).inv"), (defs.join(u'\n') + u'\n').toUtf8());
    write(QStringLiteral("dat/QRT1(V010)/QRT1-2004.cap"), "0003,0.4kW,26\nFE70,0.4kW,260\n");
    write(QStringLiteral("dat/QRT1(V010)/QRT1-4015.cap"), "0003,1.5kW,41\nFE70,1.5kW,410\n");
}

void TestTree::writeFullInstall() const
{
    writeMinimalInstall();
    // Runs after writeMinimalInstall, so only the definition file is replaced and the rest of the
    // installation stays.
    write(QStringLiteral("dat/QRT1(V010)/QRT1(Eng).inv"), generateDefinitionFile(2000));
}

QString builtDataDir()
{
    return QStringLiteral(DXK_BIN_DIR);
}

CliOutcome runCli(const QStringList &args)
{
    QProcess p;
    p.start(builtDataDir() + QStringLiteral("/dxk740r-cli"), args);
    // Closing stdin at once gives the program end-of-file on any read.
    p.closeWriteChannel();
    CliOutcome o;
    // A timeout or crash leaves status at -1 and both outputs empty.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return o;
    o.status = p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

QString fixturePath(const QString &rel)
{
    return QDir(QStringLiteral(DXK_FIXTURES_DIR)).filePath(rel);
}

bool hasPdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfPagePng(const QString &pdf, int dpi)
{
    // With -singlefile pdftoppm appends .png to this root, so a.pdf yields a.png beside it. A name
    // without a dot is used whole as the root.
    const QString base = pdf.left(pdf.lastIndexOf(u'.'));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                                          QString::number(dpi), pdf, base});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return base + QStringLiteral(".png");
}
