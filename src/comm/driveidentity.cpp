/*
 * Maps the codes a drive reports to type and form names from an INI catalogue. The constructor
 * caches the "Type" section as two parallel lists of names and codes. The other lookups open the
 * file again on each call. typeNameOf() and typeNameOfStored() first look for an identification
 * parameter in a "Type_Ident_<code>" section, then fall back on the cached codes. ask() runs the
 * reads through a Reader and joins these lookups into one Reported record.
 */
#include "comm/driveidentity.h"

#include "base/inifile.h"

namespace {
int codeOf(const QString &text, int def)
{
    bool ok = false;
    // Parses the trimmed text as a decimal integer and returns def if that fails, so " 5 " gives 5
    // and "abc" with def 99 gives 99.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}
} // namespace

DriveIdentity::DriveIdentity(const QString &catalogueFile) : m_file(catalogueFile)
{
    const IniFile ini(catalogueFile);
    // m_types and m_codes are filled in the same order, so index i in one list belongs to index i
    // in the other.
    m_types = ini.keys(QStringLiteral("Type"));
    for (const QString &t : std::as_const(m_types))
        m_codes << codeOf(ini.readString(QStringLiteral("Type"), t, QStringLiteral("99")), 99);
}

QString DriveIdentity::identParameter(int typeCode) const
{
    // Type code 12 looks up key "Ident" in section "Type_Ident_12".
    return IniFile(m_file).readString(QStringLiteral("Type_Ident_%1").arg(typeCode), QStringLiteral("Ident"),
                                      QStringLiteral("-"));
}

QString DriveIdentity::typeOfIdent(int typeCode, qint64 value) const
{
    return IniFile(m_file).readString(QStringLiteral("Type_Ident_%1").arg(typeCode),
                                      QStringLiteral("Typ_%1").arg(value), QStringLiteral("-"));
}

QString DriveIdentity::typeOfCode(int typeCode) const
{
    // indexOf returns the first match, so if a code is listed twice the first listed name wins.
    const int at = int(m_codes.indexOf(typeCode));
    return at < 0 ? QLatin1String(Unknown) : m_types.at(at);
}

QString DriveIdentity::typeNameOf(int typeCode, const Reader &read) const
{
    const QString ident = identParameter(typeCode);
    // The drive is asked only when a parameter is named and a Reader is set. A failed read or an
    // unlisted value falls through to the code lookup.
    if (ident != QLatin1String("-") && read) {
        if (const std::optional<qint64> v = read(ident)) {
            const QString name = typeOfIdent(typeCode, *v);
            if (name != QLatin1String("-"))
                return name;
        }
    }
    return typeOfCode(typeCode);
}

QString DriveIdentity::typeNameOfStored(int typeCode, qint64 identValue) const
{
    if (identParameter(typeCode) == QLatin1String("-"))
        return typeOfCode(typeCode);
    const QString name = typeOfIdent(typeCode, identValue);
    // Unlike typeNameOf(), an unlisted identification value does not fall back on the code.
    return name == QLatin1String("-") ? QLatin1String(Unknown) : name;
}

QString DriveIdentity::formNameOf(const QString &typeName, int formCode) const
{
    const IniFile ini(m_file);
    // Returns the first key of the type's section whose value parses to formCode. Values that
    // don't parse count as 0, so formCode 0 can match them.
    for (const QString &form : ini.keys(typeName))
        if (codeOf(ini.readString(typeName, form, QStringLiteral("0")), 0) == formCode)
            return form;
    return QLatin1String(Unknown);
}

int DriveIdentity::formCodeOf(const QString &typeName, const QString &formName) const
{
    return codeOf(IniFile(m_file).readString(typeName, formName, QStringLiteral("0")), 0);
}

DriveIdentity::Reported DriveIdentity::ask(const Reader &read) const
{
    Reported r;
    std::optional<qint64> fb07;
    // The first read after the access write may still find the drive busy.
    for (int attempt = 0; attempt < 3 && !fb07; ++attempt)
        fb07 = read(QStringLiteral("FB07"));
    const QString fb05 = QStringLiteral("FB05");
    const QString fe08 = QStringLiteral("FE08");
    const QString fb58 = QStringLiteral("FB58");
    // FB07 gave no value in three tries, so FB05 is read as the type code.
    if (!fb07) {
        const std::optional<qint64> form = read(fb05);
        if (!form)
            return r;
        r.answered = true;
        r.typeCode = int(*form);
        r.typeName = typeOfCode(r.typeCode);
        if (r.typeCode == 65) {
            r.cpuNumber = read(fe08);
            r.formCode = read(fb58);
        }
        return r;
    }
    r.answered = true;
    // FB07 = 0 counts only when FB05 reads 65. Any other FB05 value leaves answered true, typeCode
    // -1 and an empty name.
    if (*fb07 == 0) {
        const std::optional<qint64> form = read(fb05);
        if (!form || *form != 65)
            return r;
        r.typeCode = 65;
        r.typeName = typeOfCode(65);
        r.cpuNumber = read(fe08);
        r.formCode = read(fb58);
        return r;
    }
    // Otherwise FB07 is the type code and may be refined through its identification parameter.
    // FB05 then holds the form code.
    r.typeCode = int(*fb07);
    r.typeName = typeNameOf(r.typeCode, read);
    r.cpuNumber = read(fe08);
    r.formCode = read(fb05);
    return r;
}

QString DriveIdentity::cpuCode(qint64 cpuNumber)
{
    return QStringLiteral("V%1").arg(cpuNumber, 3, 10, QLatin1Char('0'));
}
