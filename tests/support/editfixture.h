#pragma once

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "table/parametertablemodel.h"
#include "model/valueconversion.h"
#include "storefill.h"
#include "testdata.h"

#include <memory>

// A small parameter set with every kind of entry the editor reads: scaled
// decimals, a referenced upper limit, a signed parameter, a current and a
// voltage parameter, a default that refers to another parameter and one that
// cannot be resolved. Messages read "M<n>".
struct EditFixture
{
    // Title, number, name; Default; limits; TMul/Mul; Flag; Quick.
    static QStringList lines()
    {
        return {
            QStringLiteral("0000,0,0,Status,F00,,2,0,0,65535,0,0,#,1,,0,0"),            // 0
            QStringLiteral("0001,0,500,\"Max freq\",F01,Hz,2,0,0,4000,0,100,#.#,10,,0,1"),   // 1
            QStringLiteral("0002,0,300,\"Base freq\",F02,Hz,2,0,1,0001,0,0,#.#,10,,0,1"),    // 2 high = 0001
            QStringLiteral("0003,0,5000,\"Motor I\",F03,%,2,0,0,20000,0,0,#.##,100,,0,0"),   // 3 current
            QStringLiteral("0004,0,0,Trim,F04,,2,1,0,100,0,-100,#,1,,1,0"),              // 4 signed
            QStringLiteral("0005,0,2000,\"Motor V\",F05,%,2,0,0,2000,0,0,#.#,10,,2,0"),      // 5 voltage
            QStringLiteral("0006,1,0001,\"Jog freq\",F06,Hz,2,0,0,4000,0,0,#.#,10,,0,0"),    // 6 default of 0001
            QStringLiteral("0007,7,0,Broken,F07,,2,0,0,10,0,0,#,1,,0,0"),                // 7 unresolvable
        };
    }

    TestTree tree;
    ParameterStore store;
    Language lang;
    ScriptedPrompter prompter;
    AppState state;
    EnvironmentOptions options;
    std::unique_ptr<ValueConversion> conv;
    std::unique_ptr<ParameterTableModel> model;

    // extra: definition lines beyond the display limit.
    explicit EditFixture(const QStringList &extra = {})
    {
        tree.write(QStringLiteral("English.ini"), TestTree::languageFile(110));
        lang.loadBufferFrom(tree.filePath(QStringLiteral("English.ini")));
        fillStore(store, lines() + extra);
        store.displayLimit = 7;
        store.shownLimit = 7;
        store.setVal(6, Val::Value, QStringLiteral("500"));
        store.setDef(3, Def::CurrentVoltIndex, QStringLiteral("C"));
        store.setDef(5, Def::CurrentVoltIndex, QStringLiteral("V"));
        store.quickCount = 2;
        state.choice.typeName = QStringLiteral("QRA1");
        state.choice.formName = QStringLiteral("-2004");
        state.choice.cpuCode = QStringLiteral("V030");
        conv = std::make_unique<ValueConversion>(store);
        conv->ratedCurrent = 10.0;
        conv->baseVoltage = 200.0;
        model = std::make_unique<ParameterTableModel>(store, *conv, lang, prompter, state);
        model->setCurrentVoltageAvailable(true);
        model->resetTable();
    }
};
