// Global hotkeys with RegisterHotKey on a message-only window of the UI
// thread. A combination another program registered first is refused: that
// hotkey is then simply absent.
#include <windows.h>

#include <set>

#include "platform/hotkeys.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_parts.h"

namespace platform::win32 {
namespace {

// Maps the modifier to RegisterHotKey flags. None, or any value not listed, gives 0, so the key
// alone triggers the hotkey.
UINT ModifierBits(HotkeyModifier modifier) {
    switch (modifier) {
        case HotkeyModifier::Alt: return MOD_ALT;
        case HotkeyModifier::Ctrl: return MOD_CONTROL;
        case HotkeyModifier::None: break;
    }
    return 0;
}

class Win32Hotkeys final : public IGlobalHotkeys {
public:
    Win32Hotkeys()
        : FWindow(MessageWindow::Kind::MessageOnly, [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
              if (message != WM_HOTKEY) return std::nullopt;
              const int id = static_cast<int>(wParam);
              if (FIds.count(id) && OnHotKey) OnHotKey(id);
              return 0;
          }) {}

    // The destructor body runs before FWindow is destroyed, so the window handle is still valid
    // for unregistering here.
    ~Win32Hotkeys() override {
        for (int id : FIds) UnregisterHotKey(FWindow.Handle(), id);
    }

    // Every hotkey is the Print Screen key (VK_SNAPSHOT) with the given modifier. A duplicate id,
    // or a refusal by the system, returns false and leaves FIds unchanged.
    bool Register(int id, HotkeyModifier modifier) override {
        if (FIds.count(id) || !RegisterHotKey(FWindow.Handle(), id, ModifierBits(modifier), VK_SNAPSHOT)) return false;
        FIds.insert(id);
        return true;
    }

    void Unregister(int id) override {
        if (FIds.erase(id)) UnregisterHotKey(FWindow.Handle(), id);
    }

private:
    // FIds is declared before FWindow, so it is built first and destroyed last, and it outlives
    // the window whose handler reads it.
    std::set<int> FIds;
    MessageWindow FWindow;
};

}  // namespace

std::unique_ptr<IGlobalHotkeys> CreateWin32GlobalHotkeys() { return std::make_unique<Win32Hotkeys>(); }

}  // namespace platform::win32
