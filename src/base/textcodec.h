#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files of the drive data are UTF-8; a line that is not valid UTF-8 was
// written elsewhere in a single-byte code page and is read as Latin-1, so
// nothing is lost or replaced by question marks.
QString decodeText(const QByteArray &bytes);

// Lines of a text file read whole: at most maxLines lines, each cut at
// maxLineBytes (the rest of an over-long line is skipped). Line ends may be
// LF, CR LF or CR. A UTF-8 byte-order mark at the start is dropped. Returns
// false when the file cannot be opened.
bool readTextLines(const QString &path, QStringList *lines, int maxLines, int maxLineBytes = 65536);

// Replaces a file as a whole: written beside it and renamed over it, so a
// failed or interrupted write leaves the previous file as it was.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
