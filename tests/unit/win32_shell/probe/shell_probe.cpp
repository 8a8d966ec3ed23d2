// A Windows program for the end-to-end tests of vornika.exe under Wine
// (tests/e2e/win32_shell), doing what the shell or another program would:
//   forget-tray-icon  removes the icons of Vornika's windows from the
//                     notification area, as a shell that restarted has lost
//                     them; prints how many it removed
//   taskbar-created   broadcasts "TaskbarCreated", as a shell does once it
//                     has started
//   hold-print        holds the Print Screen hotkey (prints "held", or
//                     "refused") until it is ended
//   end-session       ends the session for Vornika as Windows may: asks each
//                     of its top-level windows (WM_QUERYENDSESSION), tells
//                     them the session ends (WM_ENDSESSION) and ends the
//                     process as soon as they have answered; prints
//                     "agreed=<0|1> ended=<0|1>"
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The icon every Vornika tray window shows (platform/win32/win32_tray_icon.cpp).
constexpr UINT kIconId = 1;

BOOL CALLBACK ForgetIcon(HWND window, LPARAM removed) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (std::wcscmp(cls, L"Vornika.MessageWindow") != 0) return TRUE;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    if (Shell_NotifyIconW(NIM_DELETE, &data)) ++*reinterpret_cast<int*>(removed);
    return TRUE;
}

BOOL CALLBACK FindVornika(HWND window, LPARAM pid) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (std::wcscmp(cls, L"Vornika.MessageWindow") != 0) return TRUE;
    GetWindowThreadProcessId(window, reinterpret_cast<DWORD*>(pid));
    return FALSE;
}

struct ProcessWindows {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK AddWindowOf(HWND window, LPARAM list) {
    auto& of = *reinterpret_cast<ProcessWindows*>(list);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == of.pid) of.windows.push_back(window);
    return TRUE;
}

int EndSession() {
    ProcessWindows vornika{0, {}};
    EnumWindows(FindVornika, reinterpret_cast<LPARAM>(&vornika.pid));
    if (vornika.pid == 0) return 1;
    EnumWindows(AddWindowOf, reinterpret_cast<LPARAM>(&vornika));
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, vornika.pid);
    if (!process) return 1;
    bool agreed = true;
    for (HWND w : vornika.windows) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &answer) || !answer) agreed = false;
    }
    for (HWND w : vornika.windows) SendMessageTimeoutW(w, WM_ENDSESSION, agreed, 0, SMTO_BLOCK, 5000, nullptr);
    // It may have ended by itself already; either way it is gone after this.
    if (agreed) TerminateProcess(process, 1);
    const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    std::printf("agreed=%d ended=%d\n", agreed ? 1 : 0, ended ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string verb = argv[1];
    if (verb == "forget-tray-icon") {
        int removed = 0;
        EnumWindows(ForgetIcon, reinterpret_cast<LPARAM>(&removed));
        std::printf("removed=%d\n", removed);
        return 0;
    }
    if (verb == "taskbar-created") {
        const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
        return message != 0 && SendNotifyMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
    }
    if (verb == "hold-print") {
        const bool held = RegisterHotKey(nullptr, 1, MOD_NOREPEAT, VK_SNAPSHOT) != FALSE;
        std::printf(held ? "held\n" : "refused\n");
        std::fflush(stdout);
        if (!held) return 1;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        return 0;
    }
    if (verb == "end-session") return EndSession();
    return 2;
}
