#pragma once
// The notification-area icon with its menu.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_modifiers.h"

namespace platform {

struct TrayMenuItem {
    std::string caption;          // "-" makes a separator
    std::string imageResource;    // built-in picture name; empty for none
    std::function<void()> onClick;
};

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    virtual void SetHint(const std::string& hint) = 0;
    virtual void SetMenu(std::vector<TrayMenuItem> items) = 0;
    virtual void Show() = 0;
    // A short notice beside the icon (a balloon or a desktop notification).
    virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
    // A left click, with the modifiers held at the moment of the click.
    std::function<void(const KeyModifiers&)> OnClick;
};

std::unique_ptr<ITrayIcon> CreateTrayIcon();

}  // namespace platform
