#pragma once
// A hidden window of this program whose messages go to a function: the
// receiver of hotkeys, tray callbacks, timers and the UI-thread hand-off.
#include <windows.h>

#include <functional>
#include <optional>

namespace platform::win32 {

class MessageWindow {
public:
    // Returns the message's result, or nothing for the default handling.
    using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;
    // A message-only window hears what is sent or posted to it; a hidden
    // top-level window also hears broadcasts ("TaskbarCreated", the end of
    // the session), and the menus it owns can take the foreground.
    enum class Kind { MessageOnly, TopLevel };

    MessageWindow(Kind kind, Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND Handle() const { return FHandle; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    Handler FHandler;
    HWND FHandle = nullptr;
};

}  // namespace platform::win32
