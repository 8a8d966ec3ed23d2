#pragma once
// Makes sure a GUI application object exists, for code that draws or opens
// windows outside the program's own start-up (tests, benchmarks).
namespace platform {

void EnsureGuiApplication();

}  // namespace platform
