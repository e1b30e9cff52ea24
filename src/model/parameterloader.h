#pragma once

#include <QString>

class AppState;
class Language;
class Prompter;
class ParameterStore;

// Loads the chosen inverter's definition and capacity files into the store
// and fills the values from the resolved defaults. The three steps run in
// this order, each only after the earlier ones succeeded.
class ParameterLoader
{
public:
    enum class Result {
        Ok,
        Aborted,  // the start-up abort flag is set
        Reselect, // a definition could not be read: choose another inverter
    };

    ParameterLoader(AppState &state, Language &language, Prompter &prompter, ParameterStore &store);

    Result loadDefinitions();
    Result loadCapacity();
    Result initValues();
    // All three in order; stops at the first that fails.
    Result loadAll();

    // Definition lines after the first 2000 are not read.
    static constexpr int MaxLines = 2000;
    // A definition line longer than this cannot be well formed; it is cut.
    static constexpr int MaxLineBytes = 65536;

private:
    void readDisp();
    QString pickDataFile(int filterIndex);
    void abortWith(int message);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    QString m_disp;
};
