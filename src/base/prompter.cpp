/*
 * Converts the pipe-separated filters of the language files into description/pattern pairs, and
 * into Qt's ";;" filter form for the dialogs.
 */
#include "base/prompter.h"

QList<QPair<QString, QStringList>> splitFileFilter(const QString &filter)
{
    QList<QPair<QString, QStringList>> out;
    const QStringList parts = filter.split(u'|');
    // Pairs are read two parts at a time; a trailing lone description gets pattern "*". For
    // example, "A|*.a;*.b|B" gives {A, [*.a, *.b]} and {B, [*]}.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], parts[i + 1].split(u';', Qt::SkipEmptyParts)});
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out.append({parts.last(), {QStringLiteral("*")}});
    return out;
}

QString fileFilterToQt(const QString &filter)
{
    QStringList items;
    for (const auto &pair : splitFileFilter(filter)) {
        QString desc = pair.first;
        const QString patterns = pair.second.join(u' ');
        // The description usually names its patterns already; Qt needs them in brackets.
        if (!desc.contains(u'('))
            desc += QStringLiteral(" (") + patterns + u')';
        items << desc;
    }
    return items.join(QStringLiteral(";;"));
}
