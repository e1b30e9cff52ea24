/*
 * Runs the Open, Save and Save As commands. Each one asks the prompter for a path and picks the
 * writer from the final extension. Parameter and configuration files go to the owned
 * ParameterFile, and the CSV table goes to CsvFile. Results reach the window as captionChanged,
 * saveEnabledChanged and parametersOpened. The Save target and the caption are the only state kept
 * here, and they change together in setTarget or resetForNew, so Save is enabled exactly when a
 * target exists.
 */
#include "files/filecommands.h"

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/prompter.h"
#include "files/csvfile.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"
#include "table/parametertablemodel.h"

#include <QDir>
#include <QFileInfo>

FileCommands::FileCommands(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                           ParameterTableModel &table, const EnvironmentOptions &options, QObject *parent)
    : QObject(parent), m_state(state), m_lang(language), m_prompter(prompter), m_store(store), m_table(table),
      m_options(options), m_file(state, language, prompter, store)
{
    // Starts with the choice's caption and no target, as resetForNew sets them, but emits nothing,
    // since no receiver can be connected inside the constructor.
    m_caption = choiceCaption();
}

bool FileCommands::configurationOffered() const
{
    // The information file is read again on every call, so the next dialog sees a changed setting;
    // a missing key means the configuration file is not offered.
    return IniFile(m_state.infoFile).readBool(QStringLiteral("Setup"), QStringLiteral("MLD_flt"), false);
}

QString FileCommands::openFilter() const
{
    // With the configuration offered, the open dialog also lists .cfg files; read still tells them
    // from parameter files by their content, not by the filter chosen.
    if (configurationOffered())
        return m_lang.text(
            QStringLiteral("Main"), QStringLiteral("OpenFile1M"),
            QStringLiteral("Parameter Datas (*.dxk)|*.dxk|RFT218M Config Data (*.cfg)|*.cfg|All Files (*.*)|*.*"));
    return m_lang.text(QStringLiteral("Main"), QStringLiteral("OpenFile1"),
                           QStringLiteral("Parameter Datas (*.dxk)|*.dxk|All Files (*.*)|*.*"));
}

QString FileCommands::saveFilter() const
{
    // The order of entries matters: SaveTarget filter indexes preset the dialog, and withExtension
    // maps the chosen index back to an extension.
    if (configurationOffered())
        return m_lang.text(QStringLiteral("Main"), QStringLiteral("SaveFile1M"),
                               QStringLiteral("Parameter Datas (*.dxk)|*.dxk|Parameter Table Datas (*.csv)|*.csv|"
                                              "RFT218M Config Data (*.cfg)|*.cfg"));
    return m_lang.text(QStringLiteral("Main"), QStringLiteral("SaveFile1"),
                           QStringLiteral("Parameter Datas (*.dxk)|*.dxk|Parameter Table Datas (*.csv)|*.csv"));
}

QString FileCommands::choiceCaption() const
{
    const InverterChoice &c = m_state.choice;
    // For type QRA1, form -2004 and CPU V030 this gives "<program> QRA1-2004 (CPU Ver.V030)".
    return QLatin1String(AppState::ProgramName) + u' ' + c.typeName + c.formName + QStringLiteral(" (CPU Ver.")
           + c.cpuCode + u')';
}

void FileCommands::resetForNew()
{
    // Without a target Save only warns, so after New it stays disabled until Open or Save As sets
    // one.
    m_target.clear();
    m_caption = choiceCaption();
    Q_EMIT captionChanged(m_caption);
    Q_EMIT saveEnabledChanged(false);
}

void FileCommands::openedOnCommandLine(const QString &path, const QString &caption)
{
    // The caller's caption is taken as it is; unlike open, nothing is read or marked here.
    setTarget(path, caption);
}

void FileCommands::setTarget(const QString &path, const QString &caption)
{
    // Target and caption always change together, and both signals fire even when the values are
    // unchanged.
    m_target = path;
    m_caption = caption;
    Q_EMIT captionChanged(m_caption);
    Q_EMIT saveEnabledChanged(true);
}

void FileCommands::openFile()
{
    Prompter::FileRequest request;
    request.title = m_lang.text(QStringLiteral("Main"), QStringLiteral("ToolB3"), QStringLiteral("Open"));
    request.directory = m_state.loadDir;
    request.filter = openFilter();
    const Prompter::FileAnswer answer = m_prompter.openFile(request);
    // An empty path is the dialog's cancel; nothing changes.
    if (answer.path.isEmpty())
        return;
    const QFileInfo info(answer.path);
    // Folder and name are remembered before the file is read, so they stay even when the open is
    // refused or cancelled.
    m_state.loadDir = info.absolutePath();
    m_state.loadFileName = info.fileName();
    open(answer.path, false);
}

void FileCommands::openDropped(const QString &path)
{
    open(path, true);
}

void FileCommands::open(const QString &path, bool dropped)
{
    {
        // The busy indicator covers only the read and the table rebuild, and it ends with this
        // block before any message box appears.
        const Prompter::BusyScope busy(m_prompter);
        // Refused and Cancelled leave the store unchanged and the user already informed, so table,
        // target and caption stay as they were.
        if (m_file.read(path, dropped) != ParameterFile::Result::Opened)
            return;
        m_table.resetTable();
        markOutOfLimits();
        // The caption names the file's own type and form, which read has just stored.
        setTarget(path, m_file.openedCaption(QFileInfo(path).fileName()));
    }
    reportOutOfLimits();
    // Listeners learn of the new values only after the warning has been dismissed.
    Q_EMIT parametersOpened();
}

void FileCommands::markOutOfLimits()
{
    // Bold, as a value not yet written to the drive: the reset above cleared
    // the marks, and an export must not send these values unnoticed.
    for (int i : m_file.outOfLimits())
        m_store.setVal(i, Val::WriteIndex, QStringLiteral("1"));
}

void FileCommands::reportOutOfLimits()
{
    // This is the list of the last read, sorted and without repeats, so each parameter is reported
    // once, in store order.
    const QList<int> &rows = m_file.outOfLimits();
    if (rows.isEmpty())
        return;
    const ValueConversion conv(m_store);
    QStringList lines;
    for (int i : rows) {
        // Limits are printed without decimals. For example, a value of 6000 with limits 0 and 5000
        // reads "<ComNo> <title> = 6000 (0 .. 5000)"; a fractional limit is rounded only in this
        // text.
        lines << QStringLiteral("%1 %2 = %3 (%4 .. %5)")
                     .arg(m_store.def(i, Def::ComNo), m_store.def(i, Def::FTitle), m_store.val(i, Val::Value),
                          QString::number(conv.lowerLimit(i), 'f', 0), QString::number(conv.upperLimit(i), 'f', 0));
    }
    m_prompter.message(m_lang.caption(),
                       m_lang.text(QStringLiteral("Main"), QStringLiteral("OutOfLimits"),
                                   QStringLiteral("These values of the file lie outside their limits. They were "
                                                  "kept and show bold until they are written to the inverter:"))
                           + u'\n' + lines.join(u'\n'),
                       Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

void FileCommands::saveFile()
{
    if (m_target.isEmpty()) {
        m_prompter.message(m_lang.caption(), m_lang.message(16), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    QString path = m_target;
    // Save keeps what the target is: a parameter file, whatever its name
    // ends in, unless it is a configuration file.
    SaveTarget::Writer writer = SaveTarget::Writer::Parameter;
    // A configuration target is never written without a dialog, which opens preset to the
    // configuration filter so the user may confirm or choose another type.
    if (SaveTarget::writerFor(path) == SaveTarget::Writer::Configuration) {
        Prompter::FileRequest request;
        request.title = m_lang.text(QStringLiteral("Main"), QStringLiteral("ToolB4"), QStringLiteral("Save"));
        request.directory = QFileInfo(path).absolutePath();
        request.fileName = QFileInfo(path).fileName();
        request.filter = saveFilter();
        request.filterIndex = SaveTarget::ConfigurationFilter;
        const Prompter::FileAnswer answer = m_prompter.saveFile(request);
        if (answer.path.isEmpty())
            return;
        // The writer follows the final name, so picking another filter here writes that format
        // instead.
        path = SaveTarget::withExtension(answer.path, SaveTarget::Filter(answer.filterIndex));
        writer = SaveTarget::writerFor(path);
        if (!mayReplace(answer.path, path))
            return;
    }
    // Only writers that SaveTarget lets become the target move target and caption; a failed write
    // keeps both as they were.
    if (write(path, writer) && SaveTarget::becomesSaveTarget(writer))
        setTarget(path, m_file.savedCaption(QFileInfo(path).fileName()));
}

bool FileCommands::mayReplace(const QString &chosen, const QString &path)
{
    // The dialog asked about the name as typed; an added extension names
    // another file, which it never saw.
    if (path == chosen || !QFileInfo::exists(path))
        return true;
    const QString text = m_lang.text(QStringLiteral("Main"), QStringLiteral("SaveReplace"),
                                     QStringLiteral("This file already exists. Do you want to replace it?"))
                         + u'\n' + QDir::toNativeSeparators(path);
    // Yes is the only answer that allows writing; No or closing the box stops the save.
    return m_prompter.message(m_lang.caption(), text, Prompter::Icon::Warning, Prompter::Buttons::YesNo)
           == Prompter::Answer::Yes;
}

void FileCommands::saveFileAs()
{
    Prompter::FileRequest request;
    request.title = m_lang.text(QStringLiteral("Main"), QStringLiteral("ToolB5"), QStringLiteral("Save As"));
    // The dialog starts in the last load folder and proposes the target's name, which is empty
    // when there is no target.
    request.directory = m_state.loadDir;
    request.fileName = QFileInfo(m_target).fileName();
    request.filter = saveFilter();
    const int filters = int(splitFileFilter(request.filter).size());
    // The preset filter follows the proposed name's extension and is capped at the last entry the
    // filter text holds. An index past a shorter list, as when no configuration is offered, lands
    // on the last entry, and qMax keeps the cap at zero for an empty list.
    request.filterIndex = qMin(int(SaveTarget::filterFor(request.fileName)), qMax(0, filters - 1));
    const Prompter::FileAnswer answer = m_prompter.saveFile(request);
    if (answer.path.isEmpty())
        return;
    const QString path = SaveTarget::withExtension(answer.path, SaveTarget::Filter(answer.filterIndex));
    if (!mayReplace(answer.path, path))
        return;
    const QFileInfo info(path);
    // Save folder and name are recorded before writing, so they stay even when the write fails.
    m_state.saveDir = info.absolutePath();
    m_state.saveFileName = info.fileName();
    const SaveTarget::Writer writer = SaveTarget::writerFor(path);
    if (write(path, writer) && SaveTarget::becomesSaveTarget(writer))
        setTarget(path, m_file.savedCaption(info.fileName()));
}

bool FileCommands::write(const QString &path, SaveTarget::Writer writer)
{
    QString error;
    // ok starts false, so a writer value that no case handles counts as a failure and is reported.
    bool ok = false;
    switch (writer) {
    case SaveTarget::Writer::Csv:
        // The CSV takes the table as it is shown now; the choice decides the separator, and the
        // parameter file decides the code page.
        ok = CsvFile::write(m_table, path, m_state.choice.decimalComma, m_file.codePage(), &error);
        break;
    case SaveTarget::Writer::Configuration: {
        QStringList leftOut;
        ok = m_file.writeConfig(path, &error, &leftOut);
        // Values left out are not a failure: the file is written, and the user only gets a warning
        // that lists the omitted numbers.
        if (ok && !leftOut.isEmpty())
            m_prompter.message(m_lang.caption(),
                               m_lang.text(QStringLiteral("Main"), QStringLiteral("CfgLeftOut"),
                                           QStringLiteral("These values are negative or above FFFF and are not "
                                                          "in the configuration file:"))
                                   + u'\n' + leftOut.join(QStringLiteral(", ")),
                               Prompter::Icon::Warning, Prompter::Buttons::Ok);
        break;
    }
    case SaveTarget::Writer::Parameter:
        // The environment option decides whether rows that still hold their defaults are written.
        ok = m_file.write(path, m_options.saveChangedOnly(), &error);
        break;
    }
    // Every writer's failure is reported here, so the callers only decide about the target.
    if (!ok)
        reportFailure(path, error);
    return ok;
}

void FileCommands::reportFailure(const QString &path, const QString &error)
{
    // The error text is whatever the writer put into the string that write started empty.
    m_prompter.message(m_lang.caption(),
                       m_lang.text(QStringLiteral("Main"), QStringLiteral("SaveError"),
                                       QStringLiteral("The file was not saved; the previous file is unchanged."))
                           + u'\n' + QDir::toNativeSeparators(path) + u'\n' + error,
                       Prompter::Icon::Error, Prompter::Buttons::Ok);
}
