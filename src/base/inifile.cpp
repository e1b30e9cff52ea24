/*
 * Keeps an INI file as its raw lines plus an index of sections and keys built over them. Lookups
 * go through the index, and edits go to the lines. loadFromBytes splits the bytes into lines and
 * keeps each line end, and parse rebuilds the sections and entries with their line numbers. Each
 * of writeString, deleteKey and eraseSection changes m_lines and then calls parse again, so the
 * stored line numbers stay correct. toBytes hands back the bytes as read until an edit sets
 * m_modified, and joins the lines after that. m_readOnly, set by load for an oversized or
 * unreadable file, makes every edit and save refuse.
 */
#include "base/inifile.h"

#include "base/textcodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString fold(const QString &s)
{
    // Case folding makes "Drive", "DRIVE" and "drive" the same index key.
    return s.toCaseFolded();
}

QByteArray trimmedSpaces(const QByteArray &b)
{
    // Only spaces and tabs are trimmed; other characters at either end stay part of the name or
    // value.
    qsizetype from = 0;
    qsizetype to = b.size();
    while (from < to && (b[from] == ' ' || b[from] == '\t'))
        ++from;
    while (to > from && (b[to - 1] == ' ' || b[to - 1] == '\t'))
        --to;
    return b.mid(from, to - from);
}

} // namespace

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path, CodePage page)
{
    m_path = path;
    m_exists = false;
    m_readOnly = false;
    m_modified = false;
    QFile file(path);
    // A missing file is not an error: it loads empty, m_exists stays false, and a later save
    // creates it.
    if (!file.exists()) {
        loadFromBytes(QByteArray(), page);
        return true;
    }
    m_exists = true;
    // The file loads empty and is marked read-only, so no edit or save can replace the real file
    // with that empty content.
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
        loadFromBytes(QByteArray(), page);
        m_readOnly = true;
        return false;
    }
    // Reading one byte past the limit catches a file that grew after the size check above.
    loadFromBytes(file.read(MaxFileSize + 1), page);
    if (m_data.size() > MaxFileSize) { // grew while we read it
        loadFromBytes(QByteArray(), page);
        m_readOnly = true;
        return false;
    }
    return true;
}

void IniFile::loadFromBytes(const QByteArray &bytes, CodePage page)
{
    m_codePage = page;
    m_data = bytes;
    m_lines.clear();
    const char *p = m_data.constData();
    const qsizetype n = m_data.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\n' && p[i] != '\r')
            continue;
        Line line;
        line.bytes = QByteArray(p + start, i - start);
        // '\n', '\r' and "\r\n" each end a line: "a\r\nb\rc" gives "a" with "\r\n", "b" with "\r"
        // and "c" with no line end.
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') {
            line.eol = QByteArrayLiteral("\r\n");
            ++i;
        } else {
            line.eol = QByteArray(1, p[i]);
        }
        m_lines.push_back(std::move(line));
        start = i + 1;
    }
    // Text after the last line end becomes a final line with an empty eol. A file that ends in a
    // line end gets no extra empty line.
    if (start < n)
        m_lines.push_back(Line{QByteArray(p + start, n - start), QByteArray()});
    parse();
}

QString IniFile::decodeLine(const QByteArray &bytes) const
{
    return decodeText(bytes, m_codePage);
}

void IniFile::parse()
{
    m_sections.clear();
    m_sectionIndex.clear();
    // Section 0 is a nameless holder for keys before the first header. It is never put in
    // m_sectionIndex, and sections() starts past it.
    m_sections.push_back(Section{QString(), -1, -1, {}, {}});
    for (int i = 0; i < int(m_lines.size()); ++i) {
        QByteArray raw = m_lines[size_t(i)].bytes;
        // The UTF-8 byte order mark is skipped only while parsing. The stored line keeps it, so it
        // is written back.
        if (i == 0 && raw.startsWith("\xEF\xBB\xBF"))
            raw = raw.mid(3);
        const QByteArray t = trimmedSpaces(raw);
        // Only ';' marks a comment. Any other line with '=' becomes an entry.
        if (t.isEmpty() || t[0] == ';')
            continue;
        if (t[0] == '[') {
            qsizetype close = t.indexOf(']');
            // "[ab]" has close 3, so the name is mid(1, 2) = "ab". With no ']' the rest of the
            // line is the name, and text after ']' is ignored.
            QByteArray name = t.mid(1, close < 0 ? -1 : close - 1);
            Section s{decodeLine(trimmedSpaces(name)), i, i, {}, {}};
            // Repeated headers are all listed in file order under one folded name, so key lookups
            // can reach later occurrences.
            m_sectionIndex[fold(s.name)].append(int(m_sections.size()));
            m_sections.push_back(std::move(s));
            continue;
        }
        const qsizetype eq = t.indexOf('=');
        // Lines without '=', or with nothing before it, belong to no entry and do not move
        // lastLine.
        if (eq <= 0)
            continue;
        const QString key = decodeLine(trimmedSpaces(t.left(eq)));
        QString value = decodeLine(trimmedSpaces(t.mid(eq + 1)));
        // One pair of enclosing quotes is removed: "\" x \"" reads as " x ". encodeValue adds such
        // a pair when needed.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        Section &s = m_sections.back();
        // lastLine follows the last key line, so a new key goes right after it, ahead of any blank
        // or comment lines that follow.
        s.lastLine = i;
        const QString fk = fold(key);
        if (!s.index.contains(fk))
            s.index.insert(fk, int(s.entries.size()));
        s.entries.push_back(Entry{key, value, i});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    auto it = m_sectionIndex.constFind(fold(name));
    if (it == m_sectionIndex.constEnd() || it->isEmpty())
        return nullptr;
    return &m_sections[size_t(it->first())];
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.constEnd())
        return nullptr;
    const QString fk = fold(key);
    // Same-named sections are searched in file order, so a key that exists only in a second
    // "[Drive]" is still found.
    for (int si : *it) {
        const Section &s = m_sections[size_t(si)];
        auto e = s.index.constFind(fk);
        if (e != s.index.constEnd())
            return &s.entries[size_t(*e)];
    }
    return nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    QHash<QString, bool> seen;
    // Index 0 is the nameless section. Names are deduplicated by their folded form, and each keeps
    // the spelling of its first occurrence.
    for (size_t i = 1; i < m_sections.size(); ++i) {
        const QString f = fold(m_sections[i].name);
        if (seen.contains(f))
            continue;
        seen.insert(f, true);
        out << m_sections[i].name;
    }
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.constEnd())
        return out;
    QHash<QString, bool> seen;
    for (int si : *it) {
        for (const Entry &e : m_sections[size_t(si)].entries) {
            const QString f = fold(e.key);
            if (seen.contains(f))
                continue;
            seen.insert(f, true);
            out << e.key;
        }
    }
    return out;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return def;
    bool ok = false;
    const QString v = e->value.trimmed();
    // "0x1F" gives 31. "12abc", or a value outside the int range, fails to parse and gives def.
    int n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16) : v.toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return def;
    const QString v = e->value.trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    // "yes" gives def, and "2" or "-1" give true.
    return ok ? n != 0 : def;
}

QString IniFile::encodeValue(const QString &value)
{
    QString v = value;
    // A value must stay on one line, so line breaks become spaces.
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const bool padded = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
    const bool quoted = v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"');
    // parse trims spaces and strips one pair of quotes, so such values get an extra pair: " a" is
    // written as "\" a\"" and reads back as " a".
    if (padded || quoted)
        v = u'"' + v + u'"';
    return v;
}

QByteArray IniFile::newLineEnding() const
{
    // New lines take the first line end found in the file, so a CRLF file stays CRLF. Without any
    // line end, "\n" is used.
    for (const Line &l : m_lines)
        if (!l.eol.isEmpty())
            return l.eol;
    return QByteArrayLiteral("\n");
}

void IniFile::insertLine(int at, const QByteArray &bytes)
{
    const QByteArray eol = newLineEnding();
    // The line before the new one may have been the last, without a line end.
    if (at > 0 && m_lines[size_t(at - 1)].eol.isEmpty())
        m_lines[size_t(at - 1)].eol = eol;
    m_lines.insert(m_lines.begin() + at, Line{bytes, eol});
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (m_readOnly)
        return false;
    // parse trims keys, so an untrimmed key would never be found again after writing.
    const QString cleanKey = key.trimmed();
    const QByteArray line = (cleanKey + u'=' + encodeValue(value)).toUtf8();
    if (const Entry *e = findEntry(section, cleanKey)) {
        // The same value leaves the line as it is, in whatever encoding it has.
        if (e->value == value)
            return true;
        Line &l = m_lines[size_t(e->line)];
        // The rebuilt line keeps the key's spelling from the file, not the caller's, and is always
        // UTF-8.
        const QByteArray replaced = (e->key + u'=' + encodeValue(value)).toUtf8();
        if (l.bytes == replaced)
            return true;
        l.bytes = replaced;
    } else if (const Section *s = findSection(section)) {
        insertLine(s->lastLine + 1, line);
    } else {
        // The new section goes at the end of the file. insertLine gives the old last line a line
        // end first if it lacked one.
        insertLine(int(m_lines.size()), (u'[' + section.trimmed() + u']').toUtf8());
        insertLine(int(m_lines.size()), line);
    }
    m_modified = true;
    // Inserting a line shifts the line numbers of every later line, and the entry pointers above
    // are no longer valid, so the index is rebuilt.
    parse();
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    if (m_readOnly)
        return false;
    const Entry *e = findEntry(section, key);
    if (!e)
        return true;
    // Only the first occurrence's line goes. A duplicate of the key later in the file then becomes
    // the one that lookups find.
    m_lines.erase(m_lines.begin() + e->line);
    m_modified = true;
    parse();
    return true;
}

bool IniFile::eraseSection(const QString &section)
{
    if (m_readOnly)
        return false;
    auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.constEnd())
        return true;
    // Remove every occurrence, each from its header up to the next header.
    std::vector<char> drop(m_lines.size(), 0);
    for (int si : *it) {
        const Section &s = m_sections[size_t(si)];
        // Each occurrence runs from its header up to the next header of any name, or to the end of
        // the file, including its blank and comment lines.
        const size_t end = size_t(si) + 1 < m_sections.size() ? size_t(m_sections[size_t(si) + 1].headerLine)
                                                              : m_lines.size();
        for (size_t l = size_t(s.headerLine); l < end; ++l)
            drop[l] = 1;
    }
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    for (size_t l = 0; l < m_lines.size(); ++l)
        if (!drop[l])
            kept.push_back(std::move(m_lines[l]));
    m_lines = std::move(kept);
    m_modified = true;
    parse();
    return true;
}

QByteArray IniFile::toBytes() const
{
    // An unchanged file comes back byte for byte, with its byte order mark and line ends.
    if (!m_modified)
        return m_data;
    QByteArray out;
    qsizetype size = 0;
    for (const Line &l : m_lines)
        size += l.bytes.size() + l.eol.size();
    out.reserve(size);
    for (const Line &l : m_lines) {
        out += l.bytes;
        out += l.eol;
    }
    return out;
}

bool IniFile::save(QString *error)
{
    return saveAs(m_path, error);
}

bool IniFile::saveAs(const QString &path, QString *error)
{
    if (m_readOnly) {
        if (error)
            *error = QStringLiteral("%1 is too large or unreadable and is left as it is.").arg(path);
        return false;
    }
    const QByteArray bytes = toBytes();
    // When the write fails, nothing in the object changes, so it stays modified and can be saved
    // again.
    if (!writeWholeFile(path, bytes, error))
        return false;
    m_path = path;
    m_exists = true;
    // Only after a successful write does the object take the new path and count as unmodified, and
    // the reload makes the line numbers match what was written.
    m_data = bytes;
    m_modified = false;
    loadFromBytes(bytes);
    return true;
}
