#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The inverters this installation knows: one data folder per type and CPU
// version below the data folder (only names starting with "QR" count), its
// capacity files naming the forms, and the codes a drive reports for each,
// from the catalogue file Inverter.ini.
class Catalogue
{
public:
    // dataFolder is the folder holding Inverter.ini and the type folders.
    void load(const QString &dataFolder);

    QString dataFolder() const { return m_dataFolder; }
    // Sorted folder names that count.
    const QStringList &folders() const { return m_folders; }

    // Distinct type names, in folder order, and their type codes ("Type", default 99).
    const QStringList &typeNames() const { return m_types; }
    const QList<int> &typeCodes() const { return m_typeCodes; }

    // "(V…)" and what follows removed from a folder name.
    static QString typeOfFolder(const QString &folder);

    // CPU version codes ("V030") of a type and their numbers (30).
    QStringList cpuVersions(const QString &type) const;
    QList<int> cpuNumbers(const QString &type) const;

    // Sorted form names of a type and CPU version, and their form codes.
    QStringList forms(const QString &type, const QString &cpu) const;
    QList<int> formCodes(const QString &type, const QStringList &forms) const;

    QString typeDir(const QString &type, const QString &cpu) const;
    QString catalogueFile() const;

private:
    QString m_dataFolder;
    QStringList m_folders;
    QStringList m_types;
    QList<int> m_typeCodes;
};
