#pragma once
// System-wide hotkeys on the Print Screen key.
#include <functional>
#include <memory>

namespace platform {

enum class HotkeyModifier { None, Alt, Ctrl };

class IGlobalHotkeys {
public:
    virtual ~IGlobalHotkeys() = default;
    // Grabs Print Screen with the modifier; false when another client holds it
    // (the hotkey is then simply absent).
    virtual bool Register(int id, HotkeyModifier modifier) = 0;
    virtual void Unregister(int id) = 0;
    std::function<void(int id)> OnHotKey;
};

std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys();

}  // namespace platform
