#pragma once

#include "base/appstate.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "model/parameterloader.h"
#include "model/parameterstore.h"

// The objects a load needs, wired as the program wires them, with a
// scripted prompter. Messages of the store (Message33) reach the prompter.
struct LoadEnv
{
    AppState state;
    Language lang;
    ScriptedPrompter prompter;
    ParameterStore store;

    LoadEnv()
    {
        store.onResolveError = [this](int m) {
            prompter.message(lang.caption(), lang.message(m), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        };
    }

    // Chooses an inverter in the base directory without the type selection.
    void choose(const QString &base, const QString &language, const QString &type, const QString &cpu,
                const QString &form)
    {
        state.setBaseDir(base);
        const int no = int(state.languageList().indexOf(language));
        state.selectLanguage(no < 0 ? 0 : no);
        state.choice.language = language;
        state.choice.lang3 = language.left(3);
        state.choice.typeName = type;
        state.choice.cpuCode = cpu;
        state.choice.formName = form;
        state.setInverterPaths();
        const IniFile catalogue(state.catalogueFile);
        state.choice.typeCode = catalogue.readString(QStringLiteral("Type"), type, QStringLiteral("0")).toInt();
        state.choice.formCode = catalogue.readString(type, form, QStringLiteral("0")).toInt();
        state.choice.cpuNumber = cpu.mid(1).toInt();
        lang.loadBufferFrom(state.langFile);
    }

    // The inverter of TestTree::writeMinimalInstall.
    void chooseMinimal(const QString &base)
    {
        choose(base, QStringLiteral("English"), QStringLiteral("QRT1"), QStringLiteral("V010"), QStringLiteral("-2004"));
    }

    ParameterLoader loader() { return ParameterLoader(state, lang, prompter, store); }
};
