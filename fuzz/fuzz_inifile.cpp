// INI files: any bytes load; an unchanged file gives back its bytes; a
// written key reads back and leaves every other key as it was.
#include "base/inifile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini;
    ini.loadFromBytes(bytes);
    if (ini.toBytes() != bytes)
        std::abort();

    const QStringList sections = ini.sections();
    struct Kept
    {
        QString section, key, value;
    };
    QList<Kept> before;
    for (const QString &s : sections)
        for (const QString &k : ini.keys(s))
            before.append({s, k, ini.readString(s, k)});

    const QString section = sections.isEmpty() ? QStringLiteral("New") : sections.first();
    const QString value = QStringLiteral(" v=1;\"x\" ");
    if (!ini.writeString(section, QStringLiteral("FuzzKey"), value))
        std::abort();
    IniFile again;
    again.loadFromBytes(ini.toBytes());
    if (again.readString(section, QStringLiteral("FuzzKey")) != value)
        std::abort();
    for (const Kept &k : before) {
        if (k.key.compare(QLatin1String("FuzzKey"), Qt::CaseInsensitive) == 0)
            continue;
        if (again.readString(k.section, k.key) != k.value)
            std::abort();
    }
    return 0;
}
