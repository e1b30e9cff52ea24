// The configuration file reader's parse of any text: every entry it gives
// names a number of the three groups and a value of four hex digits.
#include "base/textcodec.h"
#include "files/configfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const ConfigFile::Contents c = ConfigFile::parse(text.split(u'\n'));
    for (const ConfigFile::Entry &e : c.entries) {
        if (e.number.size() != 4 || e.value < 0 || e.value > 0xFFFF)
            std::abort();
        if (!QStringLiteral("0123456789AC").contains(e.number.at(0)))
            std::abort();
    }
    if (!c.hasData && !c.entries.isEmpty())
        std::abort();
    if (c.typeCode < -1 || c.typeCode > 0xFFFF || c.cpuNumber < -1 || c.cpuNumber > 0xFFFF)
        std::abort();
    return 0;
}
