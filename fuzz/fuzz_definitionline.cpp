// Definition and capacity lines: any bytes split into fields without
// crashing, and the column rules hold for whatever comes out.
#include "base/textcodec.h"
#include "model/definitionline.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = decodeText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList fields = splitFields(line);
    if (fields.isEmpty())
        std::abort();
    const ParameterStore::ParaRow row = splitDefinitionLine(line);
    if (fields.size() >= 17 && row[Def::Quick] != fields.last())
        std::abort();
    if (fields.size() < 17 && row[Def::Quick] != QLatin1String("0"))
        std::abort();
    return 0;
}
