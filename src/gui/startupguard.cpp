/*
 * Runs the creation callback and turns any exception it throws into a line on stderr and a
 * critical box, returning Failed in place of 0.
 */
#include "gui/startupguard.h"

#include "base/appstate.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace StartupGuard {

int run(const std::function<void()> &creation)
{
    QString what;
    try {
        creation();
        return 0;
    } catch (const std::exception &e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Anything thrown that is not a std::exception still reaches the box, with this fixed
        // text.
        what = QStringLiteral("Unknown exception.");
    }
    std::fprintf(stderr, "%s: %s\n", AppState::ProgramName, qPrintable(what));
    QMessageBox::critical(nullptr, QLatin1String(AppState::ProgramName), what);
    return Failed;
}

} // namespace StartupGuard
