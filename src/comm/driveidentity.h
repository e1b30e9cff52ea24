#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the catalogue (Inverter.ini) says about the codes a drive reports:
// the type for a type code, told apart through a second identification
// parameter where several types share a code, and the form for a form code.
class DriveIdentity
{
public:
    static constexpr const char *Unknown = "Err.";
    // Reads a communication number from the drive; nullopt when it fails.
    using Reader = std::function<std::optional<qint64>(const QString &comNo)>;

    explicit DriveIdentity(const QString &catalogueFile);

    // The type names of "Type" and their codes (99 missing).
    const QStringList &typeNames() const { return m_types; }
    const QList<int> &typeCodes() const { return m_codes; }

    // The identification parameter of a type code, or "-" for none.
    QString identParameter(int typeCode) const;
    // The type name for a type code, asking the drive for the identification
    // parameter where the catalogue names one; "Err." when not listed.
    QString typeNameOf(int typeCode, const Reader &read) const;
    // The same with an identification value taken from a file. Without an
    // identification parameter the catalogue code decides, as it does for a
    // drive; with one, only a listed value names a type.
    QString typeNameOfStored(int typeCode, qint64 identValue) const;
    // The catalogue type name for a code alone, or "Err.".
    QString typeOfCode(int typeCode) const;
    // The form name of a type for a form code; "Err." when not listed.
    QString formNameOf(const QString &typeName, int formCode) const;
    // The form code of a form name of a type (0 when not listed).
    int formCodeOf(const QString &typeName, const QString &formName) const;

    // What a drive says about itself: its type code in FB07 (or, where FB07
    // holds 0, the code 65 in FB05), the catalogue's type name for it, the
    // CPU number in FE08 and the form code in FB05 (FB58 for code 65).
    struct Reported
    {
        bool answered = false; // FB07 or FB05 came back
        int typeCode = -1;     // -1: the drive reported nothing usable
        QString typeName;
        std::optional<qint64> cpuNumber, formCode;
    };
    // Asks the drive through read; the access code must be written before.
    Reported ask(const Reader &read) const;
    // "V030" for CPU number 30.
    static QString cpuCode(qint64 cpuNumber);

private:
    QString typeOfIdent(int typeCode, qint64 value) const;

    QString m_file;
    QStringList m_types;
    QList<int> m_codes;
};
