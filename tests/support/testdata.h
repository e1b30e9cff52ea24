#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away installation folder for tests: the base directory with
// lng/, dat/ and a settings file, written from small texts.
class TestTree
{
public:
    TestTree();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &rel) const;
    // Writes the bytes, creating folders on the way.
    void write(const QString &rel, const QByteArray &bytes) const;
    QByteArray read(const QString &rel) const;
    void remove(const QString &rel) const;

    // An English language file with messages Message1..MessageN where each
    // text is "M<n>" except those given.
    static QByteArray languageFile(int count, const QMap<int, QString> &texts = {});

    // A small but complete installation: language English, one type
    // "QRT1(V010)" with forms "-2004" and "-4015" and the given definition
    // lines (default: a few parameters), settings choosing it.
    void writeMinimalInstall(const QStringList &definitionLines = {}) const;
    static QStringList minimalDefinitions();
    // The same installation with a full store: 2000 generated definitions.
    void writeFullInstall() const;

private:
    QTemporaryDir m_dir;
};

// The folder the build copies dat/, lng/ and the settings file into.
QString builtDataDir();
// dxk740r-cli run to its end, as a script runs it: no input, exit status
// (-1 when it crashed or did not finish) and both outputs.
struct CliOutcome
{
    int status = -1;
    QString out;
    QString err;
};
CliOutcome runCli(const QStringList &args);

// The text of a PDF file as pdftotext -layout reads it, pages split by form
// feeds; empty when it cannot be read. hasPdfText() tells whether the tool
// (poppler-utils) is installed.
bool hasPdfText();
QString pdfText(const QString &pdf);
// The first page of a PDF file rendered by pdftoppm (poppler-utils) into
// a PNG file beside it at dpi dots per inch: its path, empty on failure.
QString pdfPagePng(const QString &pdf, int dpi);

// The fixtures of the source tree.
QString fixturePath(const QString &rel);
