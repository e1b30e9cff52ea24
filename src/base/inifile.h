#pragma once

#include "base/textcodec.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// An INI file as the drive data, language and settings files use it.
//
// Lookups are case-insensitive and the first occurrence of a section or key
// wins, as in the INI functions of the platform the data files come from.
// Every line is kept as read, so writing a key changes only that line and an
// unchanged file is written back byte for byte. Each line is decoded as UTF-8
// when it is valid UTF-8, else in the code page given to load (Windows-1252
// unless told otherwise), so a file saved on Windows opens.
class IniFile
{
public:
    // Larger files are not loaded (a data file of this size is damaged) and
    // never written over: they read as empty.
    static constexpr qsizetype MaxFileSize = 16 * 1024 * 1024;

    IniFile() = default;
    explicit IniFile(const QString &path);

    // Reads the file; a missing file gives an empty one. Returns false when
    // the file exists but cannot be read or is too large.
    bool load(const QString &path, CodePage page = CodePage::Windows1252);
    void loadFromBytes(const QByteArray &bytes, CodePage page = CodePage::Windows1252);

    QString path() const { return m_path; }
    bool exists() const { return m_exists; }
    bool isReadOnly() const { return m_readOnly; }

    QStringList sections() const;
    bool hasSection(const QString &section) const;
    // Key names of a section in file order, first occurrence of each.
    QStringList keys(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // An integer in decimal (or 0x hexadecimal); anything else gives the default.
    int readInteger(const QString &section, const QString &key, int def) const;
    // "1"/"0", "true"/"false", or an integer (non-zero is true).
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Changes the key's line in place, or adds it at the end of its section,
    // or adds the section at the end of the file. Returns false when the file
    // must not be changed (see MaxFileSize).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    bool isModified() const { return m_modified; }
    QByteArray toBytes() const;
    // Writes the whole file through a temporary file and a rename.
    bool save(QString *error = nullptr);
    bool saveAs(const QString &path, QString *error = nullptr);

private:
    struct Line
    {
        QByteArray bytes; // without the line end
        QByteArray eol;   // "\n", "\r\n", "\r" or empty for the last line
    };
    struct Entry
    {
        QString key;
        QString value;
        int line;
    };
    struct Section
    {
        QString name;
        int headerLine; // -1 for keys before the first header
        int lastLine;   // last key line, or the header line
        std::vector<Entry> entries;
        QHash<QString, int> index; // folded key -> entry, first occurrence
    };

    void parse();
    const Section *findSection(const QString &name) const;
    const Entry *findEntry(const QString &section, const QString &key) const;
    QByteArray newLineEnding() const;
    QString decodeLine(const QByteArray &bytes) const;
    static QString encodeValue(const QString &value);
    void insertLine(int at, const QByteArray &bytes);

    QString m_path;
    QByteArray m_data;
    std::vector<Line> m_lines;
    std::vector<Section> m_sections;
    QHash<QString, QList<int>> m_sectionIndex; // folded name -> sections in file order
    CodePage m_codePage = CodePage::Windows1252;
    bool m_exists = false;
    bool m_readOnly = false;
    bool m_modified = false;
};
