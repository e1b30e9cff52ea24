// The Open command's reader on any bytes: parameter files in every layout
// and configuration files. It must refuse or apply without crashing, and
// only ever set values of parameters that exist.
#include "fuzzstore.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzStore env;
    QFile f(env.filePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    // Alternate the answers so both sides of every question are taken.
    const Prompter::Answer answers[] = {Prompter::Answer::Yes, Prompter::Answer::No, Prompter::Answer::Ok,
                                        Prompter::Answer::Cancel};
    for (int i = 0; i < 3; ++i)
        env.prompter.queueAnswer(answers[(size + i) % 4]);
    env.file.read(env.filePath(), size % 2 == 1);
    env.prompter.clear();
    env.checkStore();
    return 0;
}
