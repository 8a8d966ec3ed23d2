// The application object over the message loop: Quit's code is Run's
// result, and a request to end from outside (WM_CLOSE to the program's
// top-level windows, as taskkill sends it) reaches OnTerminateRequest, and
// the end of the session is handled before the system may end the process.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/tray_icon.h"
#include "platform/win32/win32_parts.h"

namespace {

// The program's own hidden top-level windows in this process (the system
// adds windows of its own, such as the input method's).
std::vector<HWND> OwnTopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND w, LPARAM list) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (pid == GetCurrentProcessId() && lstrcmpW(cls, L"Vornika.MessageWindow") == 0)
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

TEST(Win32Application, CloseFromOutsideReachesTheTerminateRequestAndQuitEndsTheLoop) {
    int argc = 1;
    char name[] = "vornika";
    char* argv[] = {name, nullptr};
    platform::Application application(argc, argv);
    // The tray icon's window is one of them, and must stay.
    const auto tray = platform::win32::CreateWin32TrayIcon();
    int requests = 0;
    application.OnTerminateRequest = [&] {
        ++requests;
        application.Quit(3);
    };
    const std::vector<HWND> windows = OwnTopLevelWindows();
    ASSERT_EQ(windows.size(), 2u);
    // From another thread, as another program would.
    std::thread([&] {
        for (HWND w : windows) PostMessageW(w, WM_CLOSE, 0, 0);
    }).join();
    EXPECT_EQ(application.Run(), 3);
    EXPECT_EQ(requests, 1) << "one request however many windows heard it";
    for (HWND w : windows) EXPECT_TRUE(IsWindow(w)) << "no window is closed by it";
}

// The system may end the process as soon as WM_ENDSESSION is answered: the
// program's handler has run by then. A session end called off (wParam
// FALSE) and the question before it (WM_QUERYENDSESSION, answered yes) do
// nothing.
TEST(Win32Application, SessionEndIsHandledBeforeItIsAnswered) {
    int argc = 1;
    char name[] = "vornika";
    char* argv[] = {name, nullptr};
    platform::Application application(argc, argv);
    std::atomic<int> sessionEnds{0}, terminateRequests{0};
    application.OnSessionEnd = [&] { ++sessionEnds; };
    application.OnTerminateRequest = [&] { ++terminateRequests; };
    const std::vector<HWND> windows = OwnTopLevelWindows();
    ASSERT_EQ(windows.size(), 1u);

    std::atomic<int> step{0};
    std::vector<LRESULT> answers;
    std::vector<int> endsSeenOnAnswer;
    // From another thread, as the system sends them; this one runs the loop.
    std::thread system([&] {
        const auto send = [&](UINT message, WPARAM wParam) {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(windows[0], message, wParam, 0, SMTO_BLOCK, 5000, &answer);
            answers.push_back(static_cast<LRESULT>(answer));
            endsSeenOnAnswer.push_back(sessionEnds);
        };
        send(WM_QUERYENDSESSION, 0);
        send(WM_ENDSESSION, FALSE);
        send(WM_ENDSESSION, TRUE);
        step = 1;
    });
    const auto limit = GetTickCount64() + 10000;
    MSG msg;
    while (step == 0 && GetTickCount64() < limit) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
    system.join();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], TRUE) << "the program does not hold up the end of the session";
    EXPECT_EQ(endsSeenOnAnswer, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(terminateRequests.load(), 0);
}

TEST(Win32Application, QuitFromAWorkerEndsTheLoopWithItsCode) {
    int argc = 1;
    char name[] = "vornika";
    char* argv[] = {name, nullptr};
    platform::Application application(argc, argv);
    std::thread worker([&] { application.Quit(5); });
    EXPECT_EQ(application.Run(), 5);
    worker.join();
}

}  // namespace
