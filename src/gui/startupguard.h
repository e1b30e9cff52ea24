#pragma once

#include <functional>

// The start-up's last line of defence: an exception raised while the
// windows are created is shown in an error box, and the program ends with a
// failure status instead of aborting without a word.
namespace StartupGuard {

// Status of a start-up that ended in an exception.
constexpr int Failed = 2;

// Runs the creation; 0 when it returned, Failed after the box was shown.
int run(const std::function<void()> &creation);

} // namespace StartupGuard
