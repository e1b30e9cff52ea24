#pragma once

#include <QString>

// Where the help page of a parameter is. There is no compiled-help viewer on
// Linux, so a parameter help "file" is the compiled help unpacked into a
// folder of the same name beside the definition files, for example
// "dat/QRA1(V030)/QRA1(Eng).chm/html/f01.htm": HTML topics named after the
// parameter's title in lower case, as inside the compiled file. With the
// WinHelp option the folder ends in ".hlp" and holds one topic per
// communication number ("0001.htm"). A real compiled file of that name is
// handed to whatever viewer the desktop has for it.
class ParameterHelp
{
public:
    enum class Kind { None, Topic, File };
    struct Target
    {
        Kind kind = Kind::None;
        QString path;
    };

    // helpFile: the path the inverter choice built (either extension);
    // winHelp: the option "Use WinHelp as Parameter Help" as it is now.
    static QString helpFileFor(const QString &helpFile, bool winHelp);
    static Target locate(const QString &helpFile, bool winHelp, const QString &title, const QString &comNo);
};
