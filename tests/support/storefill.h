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
        store.setVal(i, UP::Value, store.def(i, Para::Default));
        store.setVal(i, UP::HValue, store.def(i, Para::High));
        store.setVal(i, UP::LValue, store.def(i, Para::Low));
        for (int c : {UP::ChangeIndex, UP::WriteIndex, UP::HexIndex, UP::BlindIndex, UP::SelectIndex,
                      UP::OneSelectIndex, UP::CommErrIndex})
            store.setVal(i, c, QStringLiteral("0"));
        store.setVal(i, UP::No, QString::number(i));
    }
    store.displayLimit = store.LastIndex();
    store.shownLimit = store.LastIndex();
}
