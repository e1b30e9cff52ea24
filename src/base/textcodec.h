#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files made on Windows without UTF-8 are in the code page of the language
// they were made in: Shift-JIS for Japanese, Windows-1252 for the others.
enum class CodePage { Windows1252, ShiftJis };

// The code page of a language name ("Japanese", "English", ...).
CodePage codePageOf(const QString &language);

bool isUtf8(QByteArrayView bytes);

// Valid UTF-8 (ASCII included) is read as UTF-8; anything else was written
// elsewhere in the language's code page and is read in it.
QString decodeText(const QByteArray &bytes, CodePage page = CodePage::Windows1252);

// The text in the code page; false when a character has no place in it.
bool encodeInCodePage(const QString &text, CodePage page, QByteArray *out);

// Text for the tools engineers use on Windows: ASCII as it is, the code page
// when every character fits it, else UTF-8 behind a byte-order mark.
QByteArray encodeText(const QString &text, CodePage page);

// Lines of a text file read whole: at most maxLines lines, each cut at
// maxLineBytes (the rest of an over-long line is skipped). Line ends may be
// LF, CR LF or CR. A UTF-8 byte-order mark at the start is dropped. The file
// is decoded as a whole (see decodeText), so one line that happens to be
// valid UTF-8 does not read differently from the others. Returns false when
// the file cannot be opened.
bool readTextLines(const QString &path, QStringList *lines, int maxLines, int maxLineBytes = 65536,
                   CodePage page = CodePage::Windows1252);

// Replaces a file as a whole: written beside it and renamed over it, so a
// failed or interrupted write leaves the previous file as it was.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
