// Hand-off to the UI thread: a queue of tasks under a mutex, and a
// message-only window of the UI thread woken with PostMessageW to run them.
// The queue and its window are the process's one UI thread, like the
// application object of other toolkits.
#include <ole2.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/ui_thread.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_shell.h"

namespace platform {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;

// One request from a worker; shared so that a request abandoned at shutdown
// is still alive when the UI thread reaches it.
struct Request {
    std::function<void()> fn;
    bool done = false;
    bool cancelled = false;
};

struct UiThread {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    DWORD threadId = 0;  // 0 until a thread attached
    std::deque<std::function<void()>> tasks;
    std::unique_ptr<win32::MessageWindow> window;

    void RunTasks() {
        while (true) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex);
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    bool Post(std::function<void()> fn) {
        HWND target;
        {
            std::lock_guard lock(mutex);
            if (!window) return false;
            tasks.push_back(std::move(fn));
            target = window->Handle();
        }
        PostMessageW(target, kRunTasks, 0, 0);
        return true;
    }
};

UiThread& Ui() {
    static UiThread ui;
    return ui;
}

}  // namespace

namespace win32 {

void AttachUiThread() {
    UiThread& ui = Ui();
    {
        std::lock_guard lock(ui.mutex);
        if (ui.threadId != 0) return;
        ui.threadId = GetCurrentThreadId();
    }
    // Single-threaded apartment: the shell's file dialogs and OLE drops need it.
    OleInitialize(nullptr);
    auto window = std::make_unique<MessageWindow>(MessageWindow::Kind::MessageOnly,
                                                  [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                                      if (message != kRunTasks) return std::nullopt;
                                                      Ui().RunTasks();
                                                      return 0;
                                                  });
    std::lock_guard lock(ui.mutex);
    ui.window = std::move(window);
}

bool IsUiThread() {
    UiThread& ui = Ui();
    std::lock_guard lock(ui.mutex);
    return ui.threadId != 0 && ui.threadId == GetCurrentThreadId();
}

void PumpPendingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace win32

bool RunOnUiThreadAndWait(const std::function<void()>& fn) {
    if (win32::IsUiThread()) {
        fn();
        return true;
    }
    UiThread& ui = Ui();
    {
        std::lock_guard lock(ui.mutex);
        if (ui.closed || !ui.window) return false;
    }
    auto request = std::make_shared<Request>();
    request->fn = fn;
    const bool posted = ui.Post([request] {
        UiThread& ui = Ui();
        {
            std::lock_guard lock(ui.mutex);
            if (ui.closed || request->cancelled) return;
        }
        request->fn();
        std::lock_guard lock(ui.mutex);
        request->done = true;
        ui.changed.notify_all();
    });
    if (!posted) return false;
    std::unique_lock lock(ui.mutex);
    ui.changed.wait(lock, [&] { return request->done || ui.closed; });
    if (!request->done) request->cancelled = true;
    return request->done;
}

void PostToUiThread(std::function<void()> fn) { Ui().Post(std::move(fn)); }

void CloseUiHandOff() {
    UiThread& ui = Ui();
    std::lock_guard lock(ui.mutex);
    ui.closed = true;
    ui.changed.notify_all();
}

void OpenUiHandOff() {
    UiThread& ui = Ui();
    std::lock_guard lock(ui.mutex);
    ui.closed = false;
}

}  // namespace platform
