#pragma once

#include <QString>

// The check every numeric entry field makes when it is left: not a number
// gives Message68, out of range gives Message42 and the nearest bound.
struct EntryCheck
{
    enum class Outcome { Ok, NotANumber, clamped };
    Outcome outcome = Outcome::Ok;
    int value = 0;   // the value to keep (the bound when out of range)
    QString text;    // the text the field shows afterwards
    int message = 0; // 0, 68 or 42

    bool ok() const { return outcome == Outcome::Ok; }
};

// An integer field; a decimal entry is rounded to the nearest integer.
EntryCheck checkIntegerEntry(const QString &text, int min, int max);
