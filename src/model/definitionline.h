#pragma once

#include "model/parameterstore.h"

#include <QString>
#include <QStringList>

// Splitting of definition and capacity file lines.
//
//   ComNo,DIndex,Default,FName,FTitle,Unit,Byte,Sign,HIndex,High,LIndex,Low,TMul,Mul,Memory,Flag[,Quick]
//
// Fields end at commas outside double quotes; white space outside quotes is
// dropped; inside quotes commas and spaces belong to the field. A doubled
// quote inside a quoted field becomes one apostrophe, and its second quote
// then acts as an ordinary quote (ends the quoted part).
QStringList splitFields(const QString &line);

// Puts the fields of one definition line into the definition columns (Def::) by the
// field-count rules: empty TMul, Mul and Memory become "#", "1" and "-" when a
// comma ends them; the text after the last comma goes to Quick when there are
// at least 16 commas, else to Flag (and Quick becomes "0").
ParameterStore::ParaRow splitDefinitionLine(const QString &line);
