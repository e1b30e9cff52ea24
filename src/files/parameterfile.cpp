/*
 * Reads and writes the .dxk parameter file, hands .cfg configuration files to ConfigFile, and
 * moves values between the file and the ParameterStore. A read keeps a fixed order. First the
 * lines are read and the format marker picks the header layout. Then the 0998/0999 markers and the
 * file's inverter are checked, and every data line is collected along with its questions. Only
 * then does the store change, getting its defaults first and the file's values over them.
 * m_fileType, m_fileForm and m_fileCpu keep the last file's identity for the opened caption, and
 * m_outOfLimits keeps the parameters whose file values lie outside their limits.
 */
#include "files/parameterfile.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"
#include "base/textcodec.h"
#include "comm/driveidentity.h"
#include "files/configfile.h"
#include "base/inifile.h"
#include "model/definitionline.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The reading limit counts parameters: a store holds at most this many, and
// a file of them has its header lines before the data.
constexpr int kMaxData = ParameterStore::MaxParameters;
// This matches the eight header lines that toBytes writes, so a full file with one line per
// parameter still fits the read limit.
constexpr int kHeaderLines = 8;
// This is the cleared state of every mark column; configuration values also get it as their select
// and Blind marks.
const QString kZero = QStringLiteral("0");

} // namespace

ParameterFile::ParameterFile(AppState &state, Language &language, Prompter &prompter, ParameterStore &store)
    : m_state(state), m_lang(language), m_prompter(prompter), m_store(store)
{
}

QByteArray ParameterFile::toBytes(bool changedOnly) const
{
    const InverterChoice &c = m_state.choice;
    QStringList lines;
    lines << QStringLiteral("###") << c.typeName << c.formName << c.cpuCode << c.language
          << (m_store.hasComment && !m_store.comment.isEmpty() ? m_store.comment : QLatin1String(NoComments))
          << QString::number(m_store.blindActive ? 1 : 0) << QString::number(m_store.blindCount);
    for (int i = 0; i < m_store.count(); ++i) {
        // The value itself decides: ChangeIndex is stale for rows the table
        // does not show (beyond the display limit, or right after an Open).
        if (changedOnly && m_store.val(i, Val::BlindIndex) != QLatin1String("1") && !m_store.differsFromDefault(i))
            continue;
        // Each data line is ComNo,Value,SelectIndex,BlindIndex, for example "0001,500,0,0". A row
        // marked hidden (BlindIndex "1") is kept even at its default, so its Blind mark survives a
        // changed-only save.
        lines << m_store.def(i, Def::ComNo) + u',' + m_store.val(i, Val::Value) + u',' + m_store.val(i, Val::SelectIndex)
                     + u',' + m_store.val(i, Val::BlindIndex);
    }
    // A comment spans one line only.
    for (QString &l : lines)
        l.replace(u'\r', u' ').replace(u'\n', u' ');
    // Lines are joined with CRLF, and the last line ends with CRLF too; encodeText gets the code
    // page of the run's language.
    return encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), codePage());
}

CodePage ParameterFile::codePage() const
{
    return codePageOf(m_state.choice.language);
}

bool ParameterFile::write(const QString &path, bool changedOnly, QString *error)
{
    return writeWholeFile(path, toBytes(changedOnly), error);
}

QString ParameterFile::savedCaption(const QString &fileName) const
{
    const InverterChoice &c = m_state.choice;
    return QLatin1String(AppState::ProgramName) + u' ' + c.typeName + c.formName + QStringLiteral(" (CPU Ver.")
           + c.cpuCode + QStringLiteral(") ") + m_lang.message(2) + fileName;
}

QString ParameterFile::openedCaption(const QString &fileName) const
{
    // This uses the type and form of the last file read, so it is only meaningful after read or
    // readConfig has set them.
    return savedCaption(fileName) + QStringLiteral(" (") + m_fileType + m_fileForm + u')';
}

bool ParameterFile::markersRefused(const QStringList &lines, int first)
{
    // The markers are found by the number field of the data lines, so a
    // value that merely contains the digits 0998 does not take part.
    bool bad0998 = false;
    bool bad0999 = false;
    // The scan covers the same lines as collectValues but does not stop at an empty line, so
    // markers placed after one are still checked.
    for (int n = first; n < lines.size() && n < first + kMaxData; ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (f.size() < 2)
            continue;
        // The comparison is exact text: 0998 must hold "1" and 0999 must hold "2", so "01" counts
        // as wrong, and a file without the markers passes.
        bad0998 |= f.at(0) == QLatin1String("0998") && f.at(1) != QLatin1String("1");
        bad0999 |= f.at(0) == QLatin1String("0999") && f.at(1) != QLatin1String("2");
    }
    refuseMarkers(bad0998, bad0999);
    return bad0998 || bad0999;
}

void ParameterFile::refuseMarkers(bool bad0998, bool bad0999)
{
    if (!bad0998 && !bad0999)
        return;
    QString text;
    if (bad0998)
        text += m_lang.message(104) + u'\n';
    if (bad0999)
        text += m_lang.message(105) + u'\n';
    m_prompter.message(m_lang.caption(), text + QStringLiteral("\n\n") + m_lang.message(106), Prompter::Icon::None,
                       Prompter::Buttons::Ok);
}

ParameterFile::Result ParameterFile::compareChoice(bool withCpu, bool *keepCapacity)
{
    const InverterChoice &c = m_state.choice;
    const QString t = m_fileType;
    const QString f = m_fileForm;
    // tf names the file's inverter in the messages, for example "QRA1-2004 (V030) " with the CPU
    // or "QRA1-2004 " without.
    const QString tf = withCpu ? t + f + QStringLiteral(" (") + m_fileCpu + QStringLiteral(") ") : t + f + u' ';
    // A different type is refused outright, before any question about form or CPU.
    if (t != c.typeName) {
        m_prompter.message(m_lang.caption(), m_lang.message(10) + u'\n' + tf + m_lang.message(87),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return Result::Refused;
    }
    if (f != c.formName) {
        const QString text = m_lang.message(11) + u'\n' + QStringLiteral("* ") + tf + m_lang.message(88)
                             + QStringLiteral("\n\n") + m_lang.message(12) + u'\n' + m_lang.message(13) + u'\n'
                             + m_lang.message(14);
        const Prompter::Answer a = m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning,
                                                      Prompter::Buttons::YesNoCancel);
        // Yes takes every value, No keeps the current capacity values, and Cancel stops. When the
        // forms match, keepCapacity keeps the caller's value.
        if (a == Prompter::Answer::Cancel)
            return Result::Cancelled;
        *keepCapacity = a == Prompter::Answer::No;
    }
    if (withCpu && m_fileCpu != c.cpuCode) {
        const QString text = m_lang.message(15) + u'\n' + QStringLiteral("* ") + tf + m_lang.message(88);
        // Any answer other than Ok cancels the open.
        if (m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning, Prompter::Buttons::OkCancel)
            != Prompter::Answer::Ok)
            return Result::Cancelled;
    }
    return Result::Opened;
}

void ParameterFile::setDefaults()
{
    // Every row gets its default, so a parameter the file does not name ends at its default rather
    // than at its earlier value.
    for (int i = 0; i < m_store.count(); ++i)
        m_store.setVal(i, Val::Value, m_store.resolveDefault(m_store.def(i, Def::ComNo)));
}

bool ParameterFile::isCapacityValue(const QString &comNo) const
{
    return m_store.capacityList.contains(comNo) || m_store.capacityRefList.contains(comNo);
}

void ParameterFile::applyValue(int index, const QString &value, const QString &select, const QString &blind)
{
    m_store.setVal(index, Val::Value, value);
    m_store.setVal(index, Val::SelectIndex, select);
    m_store.setVal(index, Val::BlindIndex, blind);
    // The write, hex, one-select and communication-error marks are reset, so no earlier mark
    // carries over to the file's value.
    m_store.markChanged(m_store.def(index, Def::ComNo), value);
    for (int col : {Val::WriteIndex, Val::HexIndex, Val::OneSelectIndex, Val::CommErrIndex})
        m_store.setVal(index, col, kZero);
}

bool ParameterFile::skipLine(const QString &problem, bool strict)
{
    // Strict stops at the first bad line with a plain message and no choice.
    if (strict) {
        m_prompter.message(m_lang.caption(), m_lang.message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    }
    const QString text = m_lang.message(68) + u'\n' + problem + QStringLiteral("\n\n") + m_lang.message(82) + u'\n'
                         + m_lang.message(83);
    // Ok skips the line; Cancel or closing the box stops the whole read.
    return m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning, Prompter::Buttons::OkCancel)
           == Prompter::Answer::Ok;
}

bool ParameterFile::collectValues(const QStringList &lines, int first, bool keepCapacity, bool strict,
                                  QList<FileValue> *values)
{
    // Marks are digits; anything else in a mark field reads as not marked.
    auto mark = [](const QString &m) { return m.size() == 1 && m.at(0) >= u'0' && m.at(0) <= u'2' ? m : kZero; };
    values->clear();
    for (int n = first; n < lines.size() && n < first + kMaxData; ++n) {
        // An empty line ends the data, and any lines after it are ignored.
        if (lines.at(n).isEmpty())
            break;
        const QStringList f = splitFields(lines.at(n));
        const QString &comNo = f.at(0);
        // With keepCapacity, capacity values are dropped without a question, so the current ones
        // stay.
        if (keepCapacity && isCapacityValue(comNo))
            continue;
        const int i = m_store.indexOfComNo(comNo);
        // A ComNo that the store lacks cannot be applied, so the user is asked whether to skip the
        // line.
        if (i < 0) {
            if (!skipLine(m_lang.message(81) + u' ' + comNo, strict))
                return false;
            continue;
        }
        // A value that is no number would reach the drive as whatever the
        // conversion makes of it; the line is shown instead.
        bool isNumber = false;
        // Parsing and printing again normalise the text, so "0500" becomes "500"; a decimal such
        // as "5.0" or a missing field is not a number.
        const QString value = QString::number(f.value(1).toLongLong(&isNumber));
        if (!isNumber) {
            if (!skipLine(lines.at(n), strict))
                return false;
            continue;
        }
        // A mark of "2" stays, while "3", "12" or a missing field become "0". Lines with a
        // repeated ComNo are all kept, and the last one applied wins.
        values->append({i, value, mark(f.value(2)), mark(f.value(3))});
    }
    return true;
}

void ParameterFile::applyCollected(const QList<FileValue> &values)
{
    // Defaults come first, so the file's values, applied in file order, overwrite them.
    setDefaults();
    for (const FileValue &v : values)
        applyValue(v.index, v.value, v.select, v.blind);
    m_outOfLimits.clear();
    // The limits are read from the store after the file's values are in place.
    const ValueConversion conv(m_store);
    for (const FileValue &v : values) {
        const double value = v.value.toDouble();
        // Values are compared as doubles, and a value equal to a limit counts as inside.
        if (value < conv.lowerLimit(v.index) || value > conv.upperLimit(v.index))
            m_outOfLimits << v.index;
    }
    // Sorting and removing repeats gives store order with each parameter once, even when the file
    // named it twice.
    std::sort(m_outOfLimits.begin(), m_outOfLimits.end());
    m_outOfLimits.erase(std::unique(m_outOfLimits.begin(), m_outOfLimits.end()), m_outOfLimits.end());
}

bool ParameterFile::applyValues(const QStringList &lines, int first, bool keepCapacity, bool strict)
{
    QList<FileValue> values;
    // Every question is asked during collection, so false leaves the store untouched; header
    // fields such as the comment and Blind state are not read here.
    if (!collectValues(lines, first, keepCapacity, strict, &values))
        return false;
    applyCollected(values);
    return true;
}

ParameterFile::Result ParameterFile::read(const QString &path, bool dropped)
{
    QStringList lines;
    // The read is capped at the header plus one line per parameter, and a failed read is refused
    // with the general file message.
    if (!readTextLines(path, &lines, kHeaderLines + kMaxData, 65536, codePage())) {
        m_prompter.message(m_lang.caption(), m_lang.message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return Result::Refused;
    }
    const QString marker = lines.value(0);
    int first = 0;
    bool withCpu = false;
    if (marker == QLatin1String("###")) {
        first = 8;
        withCpu = true;
    } else if (marker == QLatin1String("##")) {
        first = 6;
    } else if (marker == QLatin1String("#")) {
        first = 4;
    } else {
        // Without a marker, a fourth line containing "Created By" marks a configuration file;
        // dropped files never take this branch.
        if (!dropped && lines.value(3).contains(QLatin1String("Created By")))
            return readConfig(lines);
        m_prompter.message(m_lang.caption(), m_lang.message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return Result::Refused;
    }
    if (!dropped && markersRefused(lines, first))
        return Result::Refused;
    // The file's identity is stored before it is compared, so it stays even when the file is
    // refused.
    m_fileType = lines.value(1);
    m_fileForm = lines.value(2);
    m_fileCpu = withCpu ? lines.value(3) : QString();
    bool keepCapacity = false;
    // The oldest layout is checked by type only: it asks no form or CPU question, and it takes
    // every capacity value.
    if (marker == QLatin1String("#")) {
        if (m_fileType != m_state.choice.typeName) {
            m_prompter.message(m_lang.caption(), m_lang.message(10) + u'\n' + m_fileType + m_fileForm + u' ' + m_lang.message(87),
                               Prompter::Icon::Warning, Prompter::Buttons::Ok);
            return Result::Refused;
        }
    } else {
        // A form mismatch may set keepCapacity here; Refused and Cancelled pass up unchanged.
        const Result r = compareChoice(withCpu, &keepCapacity);
        if (r != Result::Opened)
            return r;
    }
    // Every question is asked before anything changes, so a Cancel leaves
    // the table as it was.
    QList<FileValue> values;
    // Reading is never strict here, so each bad line becomes a question, and cancelling any of
    // them cancels the open.
    if (!collectValues(lines, first, keepCapacity, false, &values))
        return Result::Cancelled;
    // Comment, Blind state and count: lines 5-7 ("###"), 3-5 ("##"), 3 ("#").
    const int commentLine = withCpu ? 5 : 3;
    const QString comment = lines.value(commentLine);
    // The NoComments text that toBytes writes reads back as no comment.
    m_store.hasComment = !comment.isEmpty() && comment != QLatin1String(NoComments);
    m_store.comment = m_store.hasComment ? comment : QString();
    // Only "###" and "##" files carry the Blind state and count, so a "#" file leaves both as they
    // were.
    if (marker != QLatin1String("#")) {
        // Any nonzero number turns the Blind view on, and text that is no number reads as 0.
        m_store.blindActive = lines.value(commentLine + 1).trimmed().toInt() != 0 ? 1 : 0;
        m_store.blindCount = lines.value(commentLine + 2).trimmed().toInt();
    }
    applyCollected(values);
    return Result::Opened;
}

QByteArray ParameterFile::configBytes(QStringList *leftOut) const
{
    const InverterChoice &c = m_state.choice;
    ConfigFile::Identity id;
    id.typeCode = c.typeCode;
    id.formCode = c.formCode;
    id.cpuNumber = c.cpuNumber;
    // The device ID is "-" when the information file lacks the key. The FB72 value is 0 when the
    // store has no FB72 or its value is no number.
    id.deviceId = IniFile(m_state.infoFile).readString(QStringLiteral("Setup"), QStringLiteral("MLD_ID"), QStringLiteral("-"));
    const int fb72 = m_store.indexOfComNo(QStringLiteral("FB72"));
    id.fb72 = fb72 < 0 ? 0 : m_store.val(fb72, Val::Value).toLongLong();
    return ConfigFile::toBytes(m_store, id, leftOut);
}

bool ParameterFile::writeConfig(const QString &path, QString *error, QStringList *leftOut)
{
    return writeWholeFile(path, configBytes(leftOut), error);
}

ParameterFile::Result ParameterFile::readConfig(const QStringList &lines)
{
    const ConfigFile::Contents cfg = ConfigFile::parse(lines);
    // A configuration file without data is refused with the same message as an unreadable
    // parameter file.
    if (!cfg.hasData) {
        m_prompter.message(m_lang.caption(), m_lang.message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return Result::Refused;
    }
    if (cfg.bad0998 || cfg.bad0999) {
        refuseMarkers(cfg.bad0998, cfg.bad0999);
        return Result::Refused;
    }
    const DriveIdentity identity(m_state.catalogueFile);
    // The file stores codes rather than names, and the catalogue turns them into the type and form
    // names that compareChoice compares.
    m_fileType = identity.typeNameOfStored(cfg.typeCode, cfg.identValue);
    m_fileForm = identity.formNameOf(m_fileType, cfg.formCode);
    // The CPU number becomes a three-digit version code, so 30 gives "V030".
    m_fileCpu = QStringLiteral("V%1").arg(cfg.cpuNumber, 3, 10, QLatin1Char('0'));
    bool keepCapacity = false;
    const Result r = compareChoice(true, &keepCapacity);
    if (r != Result::Opened)
        return r;
    QList<FileValue> values;
    // Entries whose numbers the store lacks are dropped without a question, and every entry gets
    // "0" as its select and Blind marks.
    for (const ConfigFile::Entry &e : cfg.entries) {
        if (keepCapacity && isCapacityValue(e.number))
            continue;
        const int i = m_store.indexOfComNo(e.number);
        if (i >= 0)
            values.append({i, QString::number(e.value), kZero, kZero});
    }
    // The comment and Blind state keep their current values; only the parameter values change.
    applyCollected(values);
    return Result::Opened;
}
