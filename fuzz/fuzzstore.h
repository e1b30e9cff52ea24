/*
 * Builds one fixed inverter environment for the parameter-file fuzzer: a catalogue file in a
 * temporary folder, a chosen type, form and CPU code, and a store filled from seven definition
 * rows with each value set to its default. The ParameterFile member reads into that same store.
 * checkStore then aborts the process when any value no longer parses as an integer, or when a
 * selection or blind mark is longer than one character.
 */
#pragma once

#include "base/appstate.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "files/parameterfile.h"
#include "model/definitionline.h"
#include "model/parameterstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

// A small loaded inverter for the file readers: a catalogue on disk and a
// store of a few parameters, capacity lists included.
struct FuzzStore
{
    QTemporaryDir dir;
    AppState state;
    Language lang;
    ScriptedPrompter prompter;
    ParameterStore store;
    // Members are built in declaration order, so state, lang, prompter and store all exist before
    // file is bound to them.
    ParameterFile file{state, lang, prompter, store};

    FuzzStore()
    {
        const QString catalogue = dir.filePath(QStringLiteral("Inverter.ini"));
        QFile f(catalogue);
        // A failed setup aborts at once instead of letting the fuzzer run against a missing
        // catalogue.
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write("[Type]\nQRT1=7\nQRT2=9\n[QRT1]\n-2004=1\n-4015=2\n[Type_Ident_9]\nIdent=0099\nTyp_1=QRT2\n");
        f.close();
        state.catalogueFile = catalogue;
        state.choice.typeName = QStringLiteral("QRT1");
        state.choice.formName = QStringLiteral("-2004");
        state.choice.cpuCode = QStringLiteral("V010");
        std::vector<ParameterStore::ParaRow> rows;
        for (const char *l : {"0001,0,500,A,F01,Hz,2,0,0,4000,0,100,#.#,10,,0,1", "0003,0,26,B,F03,A,2,0,0,9999,0,0,#,1,,0,0",
                              "0099,0,1,V,F99,,2,0,0,9,0,0,#,1,,0,0", "0998,0,1,M,F98,,2,0,0,9,0,0,#,1,,1,0",
                              "0999,0,2,M,F99,,2,0,0,9,0,0,#,1,,1,0", "A001,0,0,O,A01,,2,0,0,65535,0,0,#,1,,0,0",
                              "C105,0,0,O,C05,,2,0,0,65535,0,0,#,1,,0,0"})
            rows.push_back(splitDefinitionLine(QLatin1String(l)));
        store.setDefinitions(std::move(rows));
        // Each value starts at its own default, so checkStore starts from numbers that parse.
        for (int i = 0; i < store.count(); ++i)
            store.setVal(i, Val::Value, store.def(i, Def::Default));
        store.capacityList = QStringList{QStringLiteral("0003")};
        store.displayLimit = store.lastIndex();
        store.shownLimit = store.lastIndex();
    }

    QString filePath() const { return dir.filePath(QStringLiteral("in.dat")); }

    void checkStore() const
    {
        // Whatever the file held, the store keeps numbers and marks.
        for (int i = 0; i < store.count(); ++i) {
            bool ok = false;
            store.val(i, Val::Value).toLongLong(&ok);
            if (!ok)
                std::abort();
            // Each mark column may be empty or hold one character, never more.
            for (int c : {Val::SelectIndex, Val::BlindIndex})
                if (store.val(i, c).size() > 1)
                    std::abort();
        }
    }
};
