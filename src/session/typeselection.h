#pragma once

#include "comm/driveprobe.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class Catalogue;
class CommSetup;
class DriveSearch;
class Language;
class Prompter;

// The choice of language, inverter type, CPU version and form, without its
// window: the lists built from the data folders and the catalogue, the
// preselection of the last choice or of the drive found on the line, and
// what is stored when the choice is confirmed.
class TypeSelection
{
public:
    // comm may be null: then no drive is asked.
    TypeSelection(AppState &state, Language &language, Prompter &prompter, CommSetup *comm);
    ~TypeSelection();

    // Lists (visible) and their hidden parallels.
    QStringList languages;
    QStringList types;
    QList<int> typeNumbers;
    QStringList cpuVersions;
    QList<int> cpuNumbers;
    QStringList forms;
    QList<int> formNumbers;

    int langIndex = 0;
    int typeIndex = 0;
    int cpuIndex = 0;
    int formIndex = 0;
    // The New command keeps the language of the run.
    bool languageEnabled = true;

    // Progress of the probe, for the window's labels.
    std::function<void(const QString &text)> onProgress;

    // Reads the settings, builds the lists and preselects. False when the
    // catalogue lists no type (the abort flag is then set).
    bool build();
    // The lists alone, without a preselection; false without any type.
    bool buildLists();
    void setType(int index);
    void setCpu(int index);
    void setForm(int index);
    void setLanguage(int index);
    // Stores the choice in the state and the settings file and sets the paths.
    void confirm();

    // Identification outcome, for callers that report it themselves (CLI).
    struct Identification
    {
        enum class Outcome { NoPort, NoDrive, OpenFailed, Identified, Unknown, NotAnswered } outcome = Outcome::NoDrive;
        DriveProbe::Result probe;
        // What the drive reported: its catalogue type name and the numbers.
        QString driveType;
        std::optional<qint64> cpuNumber, formCode;
        QString typeName, cpuCode, formName; // the lists' entries when identified
        QString readText;                    // "T(C)F" as the drive reported it, for Message94
        int typeCode = -1;
    };
    // Probes the line and resolves the drive through the catalogue; selects
    // the drive's entries, or the first ones when it cannot be identified.
    Identification identify(bool showMessages);
    const Identification &lastIdentification() const { return m_ident; }

    // The two halves of identify, for a window that keeps working while the
    // line is asked. prepare: settings, lists and the preselection at once;
    // true in wantsDrive when the drive on the line should decide.
    bool prepare(bool *wantsDrive);
    // The line half: only the given line objects and files, so it may run
    // on a thread of its own; progress is called on that thread.
    static Identification findDrive(CommSetup &line, const QString &catalogueFile, int savedPort,
                                    const std::function<void(const QString &)> &progress);
    // The list half: takes what the line half found; select: move the lists
    // to the drive (false once the user chose by hand).
    void applyIdentification(const Identification &found, bool showMessages, bool select);
    QString catalogueFile() const;
    int savedPort() const;
    // The line half started beside the caller (see DriveSearch); null
    // without a line to ask.
    std::unique_ptr<DriveSearch> startDriveSearch();

private:
    void buildTypeList();
    void selectFirst();
    bool selectLastChoice();
    void warn(const QString &text);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    CommSetup *m_comm;
    std::unique_ptr<Catalogue> m_cat;
    Identification m_ident;
    bool m_probed = false;
};
