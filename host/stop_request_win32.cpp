#include "host/stop_request.h"

#include <windows.h>

namespace {

// The console's control handler runs on a thread of its own and can only
// reach a process-wide event: set once, before the handler is installed.
HANDLE StopEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            SetEvent(StopEvent());
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

TStopRequests::TStopRequests() {
    StopEvent();
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopRequests::~TStopRequests() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }

void TStopRequests::Wait() { WaitForSingleObject(StopEvent(), INFINITE); }

void TStopRequests::Wake() { SetEvent(StopEvent()); }
