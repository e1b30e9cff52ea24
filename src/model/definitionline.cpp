/*
 * Splits comma-separated definition lines into fields, honouring quotes, and places those fields
 * into the definition columns of a ParameterStore row.
 */
#include "model/definitionline.h"

QStringList splitFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            // Example: the text "a""b" gives a'b. The pair inside quotes adds an apostrophe and
            // skips its second quote, quoted then flips off, and b is read unquoted.
            if (quoted && i + 1 < n && line.at(i + 1) == u'"') {
                field += u'\'';
                ++i; // the second quote of the pair acts as an ordinary quote
            }
            quoted = !quoted;
            continue;
        }
        if (!quoted) {
            if (c == u',') {
                fields << field;
                field.clear();
                continue;
            }
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
                continue;
        }
        field += c;
    }
    // The last field is always appended, so n commas yield n+1 fields and an empty line yields one
    // empty field.
    fields << field;
    return fields;
}

ParameterStore::ParaRow splitDefinitionLine(const QString &line)
{
    ParameterStore::ParaRow row;
    const QStringList fields = splitFields(line);
    const int commas = int(fields.size()) - 1;
    // Only fields that a comma ends are stored here, at most up to Quick; the field after the last
    // comma is placed below according to the comma count.
    for (int i = 0; i < commas && i < Def::Quick + 1; ++i) {
        QString f = fields.at(i);
        if (f.isEmpty()) {
            if (i == Def::TMul)
                f = QStringLiteral("#");
            else if (i == Def::Mul)
                f = QStringLiteral("1");
            else if (i == Def::Memory)
                f = QStringLiteral("-");
        }
        row[size_t(i)] = f;
    }
    // With 16 or more commas the last field becomes Quick. With fewer it goes to Flag, and Quick
    // is set to "0".
    if (commas >= 16) {
        row[Def::Quick] = fields.last();
    } else {
        row[Def::Flag] = fields.last();
        row[Def::Quick] = QStringLiteral("0");
    }
    return row;
}
