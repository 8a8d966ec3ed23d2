/*
 * Pumps the UI thread's messages for the popup code on Windows. It sleeps in waits of 10 ms that
 * end early when input arrives.
 */
#include <windows.h>

#include <chrono>

#include "platform/popup_gui_app.h"
#include "platform/win32/win32_shell.h"

namespace platform {
namespace {

void WaitForMessages(int ms) {
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

void EnsureGuiApplication() { win32::AttachUiThread(); }

// After the deadline, done is asked once more, so a condition met during the last pump still
// counts.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        win32::PumpPendingMessages();
        if (!done()) WaitForMessages(10);
    }
    return true;
}

// With ms of zero or less, nothing is pumped.
void ProcessEventsFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        win32::PumpPendingMessages();
        WaitForMessages(10);
    }
}

}  // namespace platform
