#pragma once

#include <QString>

// What the monitor window's Save As writes: the filters its dialog offers,
// the filter selected first, the extension a name typed without one gets,
// and the kind of file an extension means. After a continuous recording
// only pictures can be saved; the chart is all there is then.
namespace Monitoring {

enum class SaveKind { Mon, Csv, Bmp, Jpeg, Wmf, Png, Svg, Pdf };

inline bool isPicture(SaveKind k) { return k != SaveKind::Mon && k != SaveKind::Csv; }

// allKinds: the language's "Monitor Datas(*.mon)|*.mon|...|*.jpg" filter;
// pictures: its bitmap-only one. The metafile and the pictures Linux users
// expect (PNG, SVG, PDF) follow the language's filters.
QString saveFilter(const QString &allKinds, const QString &pictures, bool picturesOnly);
// 0-based, for the name saved or opened last.
int saveFilterIndex(const QString &currentName, bool picturesOnly);
// The name with the extension of the chosen filter added, unless it ends in
// one of the dialog's extensions already.
QString savePath(const QString &name, int filterIndex, bool picturesOnly);
SaveKind saveKind(const QString &path);

} // namespace Monitoring
