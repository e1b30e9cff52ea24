#pragma once

#include "model/definitionline.h"
#include "model/parameterstore.h"

#include <QStringList>

// A store filled from definition lines without the loaders: Value is the
// literal Default, HValue High, LValue Low, every mark "0".
inline void fillStore(ParameterStore &store, const QStringList &lines)
{
    std::vector<ParameterStore::ParaRow> rows;
    for (const QString &l : lines)
        rows.push_back(splitDefinitionLine(l));
    store.setDefinitions(std::move(rows));
    for (int i = 0; i < store.count(); ++i) {
        store.setVal(i, Val::Value, store.def(i, Def::Default));
        store.setVal(i, Val::HValue, store.def(i, Def::High));
        store.setVal(i, Val::LValue, store.def(i, Def::Low));
        for (int c : {Val::ChangeIndex, Val::WriteIndex, Val::HexIndex, Val::BlindIndex, Val::SelectIndex,
                      Val::OneSelectIndex, Val::CommErrIndex})
            store.setVal(i, c, QStringLiteral("0"));
        store.setVal(i, Val::No, QString::number(i));
    }
    store.displayLimit = store.lastIndex();
    store.shownLimit = store.lastIndex();
}
