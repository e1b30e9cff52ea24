#pragma once

#include "files/parameterfile.h"
#include "files/savetarget.h"

#include <QObject>

class AppState;
class EnvironmentOptions;
class Language;
class ParameterStore;
class ParameterTableModel;
class Prompter;

// Open, Save and Save As without the main window: the dialogs (through the
// prompter), the writer chosen by extension, the target of Save and the
// caption. The window wires its commands here and shows what it is told.
class FileCommands : public QObject
{
    Q_OBJECT
public:
    FileCommands(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                 ParameterTableModel &table, const EnvironmentOptions &options, QObject *parent = nullptr);

    // Whether the information file offers the configuration file (.cfg).
    bool configurationOffered() const;
    QString openFilter() const;
    QString saveFilter() const;

    void openFile();
    void saveFile();
    void saveFileAs();
    // A file dropped on the table: the parameter-file layouts only.
    void openDropped(const QString &path);

    // After New: no target, the caption of the choice.
    void resetForNew();
    // After a start that opened a file from the command line.
    void openedOnCommandLine(const QString &path, const QString &caption);

    bool saveEnabled() const { return !m_target.isEmpty(); }
    QString target() const { return m_target; }
    QString caption() const { return m_caption; }
    // "DXK740R <type><form> (CPU Ver.<cpu>)"
    QString choiceCaption() const;

Q_SIGNALS:
    void captionChanged(const QString &caption);
    void saveEnabledChanged(bool enabled);
    // The store took values from a file and the table was rebuilt.
    void parametersOpened();

private:
    void open(const QString &path, bool dropped);
    // Writes with the writer; false (the user told why) when writing failed.
    bool write(const QString &path, SaveTarget::Writer writer);
    // Whether path may be written: asks when it exists but is not the name
    // the save dialog was given.
    bool mayReplace(const QString &chosen, const QString &path);
    void markOutOfLimits();
    void reportOutOfLimits();
    void setTarget(const QString &path, const QString &caption);
    void reportFailure(const QString &path, const QString &error);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    ParameterTableModel &m_table;
    const EnvironmentOptions &m_options;
    ParameterFile m_file;
    QString m_target;
    QString m_caption;
};
