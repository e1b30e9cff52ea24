#pragma once

#include <QIcon>
#include <QString>

// The tool bar's icons, drawn as simple line pictures in one style so the
// bar looks the same on every desktop theme (and without one).
namespace CommandIcons {

// An icon for a tool button's object name ("ToolBnew", "ToolBpr", ...); an
// empty icon for a name without a picture.
QIcon forTool(const QString &toolName);

} // namespace CommandIcons
