#pragma once
// Makes sure a GUI application object exists, for code that draws or opens
// windows outside the program's own start-up (tests, benchmarks), and runs
// its event loop for a while.
#include <functional>

namespace platform {

void EnsureGuiApplication();
// Handles pending window-system events until done() is true or timeoutMs
// passed; returns done().
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs);
// Handles pending events for about ms milliseconds.
void ProcessEventsFor(int ms);

}  // namespace platform
