#pragma once

#include "base/textcodec.h"

#include <QList>
#include <QString>
#include <QStringList>

class AppState;
class Language;
class ParameterStore;
class Prompter;

// The parameter data file (.dxk): the values of one inverter's table with
// the inverter they belong to, the print comment and the Blind marks.
//
//   ###                 format marker ("##" and "#" are older layouts, read only)
//   QRA1                type name
//   -2004               form name
//   V030                CPU version code
//   English             language of the run that wrote it
//   No Comments.        print comment
//   0                   Blind view on
//   0                   parameters the Blind view hides
//   0001,500,0,0        ComNo,Value,SelectIndex,BlindIndex ... one line per parameter
class ParameterFile
{
public:
    enum class Result {
        Opened,
        Refused,       // the user saw why; nothing changed
        Cancelled,     // the user stopped at a question; nothing changed
    };

    static constexpr const char *NoComments = "No Comments.";

    ParameterFile(AppState &state, Language &language, Prompter &prompter, ParameterStore &store);

    // Writes the whole file through a temporary file beside it; the old file
    // stays when anything fails. changedOnly: only changed or hidden rows.
    bool write(const QString &path, bool changedOnly, QString *error = nullptr);
    // The bytes the writer writes.
    QByteArray toBytes(bool changedOnly) const;

    // The configuration file (.cfg) of the current inverter. Values that do
    // not fit its four hex digits are left out and listed in leftOut.
    bool writeConfig(const QString &path, QString *error = nullptr, QStringList *leftOut = nullptr);
    QByteArray configBytes(QStringList *leftOut = nullptr) const;

    // The Open command's reader; a configuration file is recognised by its
    // comment line. dropped: a file dropped on the table, read without the
    // marker check of 0998/0999 and without the configuration branch.
    Result read(const QString &path, bool dropped = false);

    // "DXK740R <type><form> (CPU Ver.<cpu>) <Message2><file>", and after
    // opening " (<file's type><file's form>)".
    QString savedCaption(const QString &fileName) const;
    QString openedCaption(const QString &fileName) const;

    // What the last file read said of itself.
    QString fileType() const { return m_fileType; }
    QString fileForm() const { return m_fileForm; }
    QString fileCpu() const { return m_fileCpu; }

    // The store's values from data lines, from line `first` on, at most one
    // line per parameter the store can hold. False, with nothing changed,
    // when the user cancelled at a line that cannot be applied (or, strict,
    // at the first such line).
    bool applyValues(const QStringList &lines, int first, bool keepCapacity, bool strict);

    // Parameters whose value from the last file read lies outside its
    // limits, in store order. The values are kept as the file gave them.
    const QList<int> &outOfLimits() const { return m_outOfLimits; }

    // Parameter files are written in the code page of the run's language
    // when every character fits, and read in it when they are not UTF-8.
    CodePage codePage() const;

private:
    struct FileValue
    {
        int index;
        QString value;
        QString select;
        QString blind;
    };

    Result readConfig(const QStringList &lines);
    // The values of the data lines, with the questions about lines that
    // cannot be applied; false when the user cancelled. The store is untouched.
    bool collectValues(const QStringList &lines, int first, bool keepCapacity, bool strict, QList<FileValue> *values);
    // Defaults first, then the file's values; notes those beyond their limits.
    void applyCollected(const QList<FileValue> &values);
    bool markersRefused(const QStringList &lines, int first);
    void refuseMarkers(bool bad0998, bool bad0999);
    // A data line that cannot be applied: the user skips it (true) or stops.
    bool skipLine(const QString &problem, bool strict);
    Result compareChoice(bool withCpu, bool *keepCapacity);
    void setDefaults();
    bool isCapacityValue(const QString &comNo) const;
    // A value from a file with its selection and Blind marks; the other marks cleared.
    void applyValue(int index, const QString &value, const QString &select, const QString &blind);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    QString m_fileType;
    QString m_fileForm;
    QString m_fileCpu;
    QList<int> m_outOfLimits;
};
