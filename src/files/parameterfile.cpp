#include "parameterfile.h"

#include "app/appstate.h"
#include "app/language.h"
#include "app/prompter.h"
#include "app/textcodec.h"
#include "model/definitionline.h"
#include "model/parameterstore.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kMaxLines = 2000;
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
          << QString::number(m_store.BlindActive ? 1 : 0) << QString::number(m_store.BlindCount);
    for (int i = 0; i < m_store.count(); ++i) {
        if (changedOnly && m_store.val(i, UP::ChangeIndex) != QLatin1String("1")
            && m_store.val(i, UP::BlindIndex) != QLatin1String("1"))
            continue;
        lines << m_store.def(i, Para::ComNo) + u',' + m_store.val(i, UP::Value) + u',' + m_store.val(i, UP::SelectIndex)
                     + u',' + m_store.val(i, UP::BlindIndex);
    }
    // A comment spans one line only.
    for (QString &l : lines)
        l.replace(u'\r', u' ').replace(u'\n', u' ');
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool ParameterFile::WriteParameterFile(const QString &path, bool changedOnly, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = toBytes(changedOnly);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString ParameterFile::savedCaption(const QString &fileName) const
{
    const InverterChoice &c = m_state.choice;
    return QLatin1String(AppState::ProgramName) + u' ' + c.typeName + c.formName + QStringLiteral(" (CPU Ver.")
           + c.cpuCode + QStringLiteral(") ") + m_lang.Message(2) + fileName;
}

QString ParameterFile::openedCaption(const QString &fileName) const
{
    return savedCaption(fileName) + QStringLiteral(" (") + m_fileType + m_fileForm + u')';
}

bool ParameterFile::markersRefused(const QStringList &lines, int first)
{
    // The markers are found by the number field of the data lines, so a
    // value that merely contains the digits 0998 does not take part.
    QString text;
    for (int n = first; n < lines.size() && n < kMaxLines; ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (f.size() < 2)
            continue;
        if (f.at(0) == QLatin1String("0998") && f.at(1) != QLatin1String("1"))
            text += m_lang.Message(104) + u'\n';
        if (f.at(0) == QLatin1String("0999") && f.at(1) != QLatin1String("2"))
            text += m_lang.Message(105) + u'\n';
    }
    if (text.isEmpty())
        return false;
    m_prompter.message(m_lang.caption(), text + QStringLiteral("\n\n") + m_lang.Message(106), Prompter::Icon::None,
                       Prompter::Buttons::Ok);
    return true;
}

ParameterFile::Result ParameterFile::compareChoice(const QStringList &lines, bool withCpu, bool *keepCapacity)
{
    const InverterChoice &c = m_state.choice;
    const QString t = m_fileType;
    const QString f = m_fileForm;
    const QString tf = withCpu ? t + f + QStringLiteral(" (") + m_fileCpu + QStringLiteral(") ") : t + f + u' ';
    Q_UNUSED(lines);
    if (t != c.typeName) {
        m_prompter.message(m_lang.caption(), m_lang.Message(10) + u'\n' + tf + m_lang.Message(87),
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return Result::Refused;
    }
    if (f != c.formName) {
        const QString text = m_lang.Message(11) + u'\n' + QStringLiteral("* ") + tf + m_lang.Message(88)
                             + QStringLiteral("\n\n") + m_lang.Message(12) + u'\n' + m_lang.Message(13) + u'\n'
                             + m_lang.Message(14);
        const Prompter::Answer a = m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning,
                                                      Prompter::Buttons::YesNoCancel);
        if (a == Prompter::Answer::Cancel)
            return Result::Cancelled;
        *keepCapacity = a == Prompter::Answer::No;
    }
    if (withCpu && m_fileCpu != c.cpuCode) {
        const QString text = m_lang.Message(15) + u'\n' + QStringLiteral("* ") + tf + m_lang.Message(88);
        if (m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning, Prompter::Buttons::OkCancel)
            != Prompter::Answer::Ok)
            return Result::Cancelled;
    }
    return Result::Opened;
}

bool ParameterFile::applyValues(const QStringList &lines, int first, bool keepCapacity, bool strict)
{
    for (int i = 0; i < m_store.count(); ++i)
        m_store.setVal(i, UP::Value, m_store.ResolveDefault(m_store.def(i, Para::ComNo)));
    for (int n = first; n < lines.size() && n < kMaxLines; ++n) {
        if (lines.at(n).isEmpty())
            break;
        const QStringList f = splitFields(lines.at(n));
        const QString &comNo = f.at(0);
        if (keepCapacity && (m_store.capacityList.contains(comNo) || m_store.capacityRefList.contains(comNo)))
            continue;
        const int i = m_store.IndexOfComNo(comNo);
        if (i < 0) {
            if (strict) {
                m_prompter.message(m_lang.caption(), m_lang.Message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
                return false;
            }
            const QString text = m_lang.Message(68) + u'\n' + m_lang.Message(81) + u' ' + comNo + QStringLiteral("\n\n")
                                 + m_lang.Message(82) + u'\n' + m_lang.Message(83);
            if (m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning, Prompter::Buttons::OkCancel)
                != Prompter::Answer::Ok)
                return false;
            continue;
        }
        const QString value = f.value(1);
        m_store.setVal(i, UP::Value, value);
        m_store.setVal(i, UP::SelectIndex, f.value(2).isEmpty() ? kZero : f.value(2));
        m_store.setVal(i, UP::BlindIndex, f.value(3).isEmpty() ? kZero : f.value(3));
        m_store.MarkChanged(comNo, value);
        for (int col : {UP::WriteIndex, UP::HexIndex, UP::OneSelectIndex, UP::CommErrIndex})
            m_store.setVal(i, col, kZero);
    }
    return true;
}

ParameterFile::Result ParameterFile::ReadParameterFile(const QString &path, bool dropped)
{
    QStringList lines;
    if (!readTextLines(path, &lines, kMaxLines + 8)) {
        m_prompter.message(m_lang.caption(), m_lang.Message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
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
        if (!dropped && lines.value(3).contains(QLatin1String("Created By")))
            return Result::Configuration;
        m_prompter.message(m_lang.caption(), m_lang.Message(68), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return Result::Refused;
    }
    if (!dropped && markersRefused(lines, first))
        return Result::Refused;
    m_fileType = lines.value(1);
    m_fileForm = lines.value(2);
    m_fileCpu = withCpu ? lines.value(3) : QString();
    bool keepCapacity = false;
    if (marker == QLatin1String("#")) {
        if (m_fileType != m_state.choice.typeName) {
            m_prompter.message(m_lang.caption(), m_lang.Message(10) + u'\n' + m_fileType + m_fileForm + u' ' + m_lang.Message(87),
                               Prompter::Icon::Warning, Prompter::Buttons::Ok);
            return Result::Refused;
        }
    } else {
        const Result r = compareChoice(lines, withCpu, &keepCapacity);
        if (r != Result::Opened)
            return r;
    }
    // Comment, Blind state and count: lines 5-7 ("###"), 3-5 ("##"), 3 ("#").
    const int commentLine = withCpu ? 5 : 3;
    const QString comment = lines.value(commentLine);
    m_store.hasComment = !comment.isEmpty() && comment != QLatin1String(NoComments);
    m_store.comment = m_store.hasComment ? comment : QString();
    if (marker != QLatin1String("#")) {
        m_store.BlindActive = lines.value(commentLine + 1).trimmed().toInt() != 0 ? 1 : 0;
        m_store.BlindCount = lines.value(commentLine + 2).trimmed().toInt();
    }
    return applyValues(lines, first, keepCapacity, false) ? Result::Opened : Result::PartlyApplied;
}
