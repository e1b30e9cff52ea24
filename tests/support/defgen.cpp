/*
 * Builds synthetic parameter data files for tests and benchmarks. generateDefinitionFile writes
 * one comma-separated line per parameter. Widths, signs, referenced limits and defaults, quoted
 * names and display patterns vary by residues of the index, so the output depends only on count.
 * generateCapacityFile lists a sparse subset of the same parameter numbers, both via comNoOf.
 * writeGeneratedType writes both files with an Info.ini into a QRG1(V100) folder.
 */
#include "defgen.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// Each display pattern is paired with its multiplier. Parameter i takes row i % 10, so all ten
// patterns recur every ten parameters.
const char *const kPatterns[][2] = {
    {"#", "1"},      {"#.#", "10"},   {"#.##", "100"},  {"#.###", "1000"}, {"#.x", "10"},
    {"#.xx", "100"}, {"#.xxx", "1000"}, {"#.#x", "100"}, {"#.#xx", "1000"}, {"#.##x", "1000"},
};

QString comNoOf(int i)
{
    // Ordinary parameters in the "0" range, the rest in the "F" ranges.
    if (i < 1500)
        return QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
    // Index 1500 maps to F100; 1600 gives 1600 - 1500 + 0x100 = 0x164, so "F164".
    return QStringLiteral("F%1").arg(i - 1500 + 0x100, 3, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QByteArray generateDefinitionFile(int count)
{
    QByteArray out;
    // About 90 bytes per line, only as a capacity hint.
    out.reserve(count * 90);
    for (int i = 0; i < count; ++i) {
        const auto &p = kPatterns[i % 10];
        const bool wide = i % 7 == 3;
        const bool sign = i % 11 == 5;
        // Referenced defaults and limits begin past index 10, so comNoOf(i - 10), (i - 1) and (i -
        // 2) always name an earlier parameter of the same file.
        const bool refDefault = i > 10 && i % 13 == 0;
        const bool refHigh = i > 10 && i % 17 == 0;
        const bool refLow = i > 10 && i % 19 == 0;
        const QString name = i % 23 == 0 ? QStringLiteral("\"Name %1, part %2\"").arg(i).arg(i % 5)
                                         : QStringLiteral("Name%1").arg(i);
        QStringList f;
        f << comNoOf(i)
          << (refDefault ? QStringLiteral("1") : QStringLiteral("0"))
          << (refDefault ? comNoOf(i - 10) : QString::number(i % 100))
          << name << (i >= count - 50 ? QStringLiteral("Fb%1").arg(i) : QStringLiteral("F%1").arg(i))
          << (i % 3 ? QStringLiteral("Hz") : QString())
          << (wide ? QStringLiteral("4") : QStringLiteral("2"))
          << (sign ? QStringLiteral("1") : QStringLiteral("0"))
          << (refHigh ? QStringLiteral("1") : QStringLiteral("0"))
          << (refHigh ? comNoOf(i - 1) : (wide ? QStringLiteral("999999") : QStringLiteral("60000")))
          << (refLow ? QStringLiteral("-1") : QStringLiteral("0"))
          << (refLow ? comNoOf(i - 2) : (sign ? QStringLiteral("-1000") : QStringLiteral("0")))
          << QLatin1String(p[0]) << QLatin1String(p[1])
          << (i % 29 == 0 ? QStringLiteral("RAM") : QString())
          << (i % 31 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        // Lines built so far have 16 fields. Three of every four get a 17th, so both lengths
        // appear.
        if (i % 4 != 0)
            f << (i % 9 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        out += f.join(u',').toUtf8();
        out += '\n';
    }
    return out;
}

QByteArray generateCapacityFile(int count)
{
    QByteArray out;
    // Every 97th parameter from index 3 gets a capacity line; count 200 gives indices 3, 100 and
    // 197.
    for (int i = 3; i < count; i += 97)
        out += QStringLiteral("%1,3.7kW,%2\n").arg(comNoOf(i)).arg(i % 100 + 7).toUtf8();
    return out;
}

QString writeGeneratedType(const QString &dataFolder, int count)
{
    const QString dir = QDir(dataFolder).filePath(QStringLiteral("QRG1(V100)"));
    QDir().mkpath(dir);
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    };
    put(QStringLiteral("Info.ini"), "[Info]\nType=QRG1\nCpu=V100\n[Setup]\nDisp=0*\nQuick=20\n[Disp CV]\n0003=C\n0007=V\n");
    put(QStringLiteral("QRG1(Eng).inv"), generateDefinitionFile(count));
    put(QStringLiteral("QRG1-2037.cap"), generateCapacityFile(count));
    return dir;
}
