/*
 * Scans the data folder for type folders whose names start with "QR" in any letter case. It splits
 * each name into a type and a CPU version written in parentheses, and reads type and form codes
 * from Inverter.ini. load() must run first: every other query reads m_dataFolder, m_folders and
 * m_types as load() left them.
 */
#include "model/catalogue.h"

#include "base/appstate.h"
#include "base/inifile.h"

#include <QDir>

QString Catalogue::catalogueFile() const
{
    return joinPath(m_dataFolder, QStringLiteral("Inverter.ini"));
}

QString Catalogue::typeOfFolder(const QString &folder)
{
    // Example: "QRX(V030)A" gives "QRXA". With no ')' after "(V", everything from "(V" on is
    // dropped, so "QRX(V030" gives "QRX".
    const qsizetype open = folder.indexOf(QLatin1String("(V"));
    if (open < 0)
        return folder;
    const qsizetype close = folder.lastIndexOf(u')');
    if (close < open)
        return folder.left(open);
    return folder.left(open) + folder.mid(close + 1);
}

void Catalogue::load(const QString &dataFolder)
{
    m_dataFolder = dataFolder;
    m_folders.clear();
    m_types.clear();
    m_typeCodes.clear();
    const QDir dir(dataFolder);
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        // left(2).toUpper() lets "qr" and "Qr" count too; entryList already sorts by name, so
        // m_folders comes out sorted.
        if (!name.left(2).toUpper().startsWith(QLatin1String("QR")))
            continue;
        m_folders << name;
        const QString type = typeOfFolder(name);
        // Several CPU versions share one type name; the first folder found fixes the type's place
        // in the list.
        if (!m_types.contains(type))
            m_types << type;
    }
    const IniFile ini(catalogueFile());
    // m_typeCodes stays parallel to m_types; a type missing from the Type section gets 99.
    for (const QString &t : std::as_const(m_types))
        m_typeCodes << ini.readInteger(QStringLiteral("Type"), t, 99);
}

QStringList Catalogue::cpuVersions(const QString &type) const
{
    QStringList out;
    for (const QString &folder : m_folders) {
        // contains() alone would also accept a folder of a longer type that holds this name; the
        // length check keeps only folders whose type is exactly as long as the one asked for.
        if (!folder.contains(type) || typeOfFolder(folder).size() != type.size())
            continue;
        const qsizetype open = folder.indexOf(u'(');
        const qsizetype close = folder.lastIndexOf(u')');
        // Takes the text between the first '(' and the last ')', e.g. "V030" from "QRX(V030)".
        if (open >= 0 && close > open)
            out << folder.mid(open + 1, close - open - 1);
    }
    return out;
}

QList<int> Catalogue::cpuNumbers(const QString &type) const
{
    QList<int> out;
    for (const QString &cpu : cpuVersions(type))
        out << cpu.mid(1).toInt();
    return out;
}

QString Catalogue::typeDir(const QString &type, const QString &cpu) const
{
    // Example: type "QRX" and cpu "V030" give the folder QRX(V030) inside the data folder.
    return joinPath(m_dataFolder, type + u'(' + cpu + u')');
}

QStringList Catalogue::forms(const QString &type, const QString &cpu) const
{
    QDir dir(typeDir(type, cpu));
    dir.setNameFilters({QStringLiteral("*.cap")});
    dir.setFilter(QDir::Files);
    QStringList out;
    for (const QString &file : dir.entryList()) {
        // A form name sits between the type prefix and the four-character ".cap" extension, so
        // "QRX0.75.cap" with type "QRX" gives "0.75". Names too short to hold both are skipped.
        if (file.size() < type.size() + 4)
            continue;
        out << file.mid(type.size(), file.size() - type.size() - 4);
    }
    out.sort();
    return out;
}

QList<int> Catalogue::formCodes(const QString &type, const QStringList &forms) const
{
    const IniFile ini(catalogueFile());
    QList<int> out;
    // Codes come from the section named after the type; a form with no key there gets 0.
    for (const QString &f : forms)
        out << ini.readInteger(type, f, 0);
    return out;
}
