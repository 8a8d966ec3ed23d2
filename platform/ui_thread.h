#pragma once
// Hand-off from a worker thread to the UI thread.
#include <functional>

namespace platform {

// Runs fn on the UI thread and returns once it has run (true). Called on the
// UI thread itself, fn runs at once. Returns false without running fn when
// the hand-off has been closed (the program is shutting down), also when it
// closes while the caller waits: a worker can then end instead of blocking a
// UI thread that is waiting to join it.
bool RunOnUiThreadAndWait(const std::function<void()>& fn);

// Posts fn to run later on the UI thread, from its event loop.
void PostToUiThread(std::function<void()> fn);

// Called on the UI thread at shutdown, before workers are joined: refuses
// every later hand-off and releases the workers that wait for one.
void CloseUiHandOff();
// Opens it again (tests that build several controllers in one process).
void OpenUiHandOff();

}  // namespace platform
