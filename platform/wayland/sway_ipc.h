#pragma once
// sway's IPC socket (SWAYSOCK): the layout tree, for the focused window.
#include <optional>
#include <string>

#include "platform/screen_grabber.h"

namespace platform::wayland {

// The layout tree as JSON (GET_TREE); nothing when no sway answers.
std::optional<std::string> SwayTree();

// The outer rectangle (borders and title bar included) of the focused
// window in a GET_TREE reply; nothing when the focus is on no window (an
// empty workspace) or the reply cannot be read.
std::optional<ScreenRect> FocusedWindowRect(const std::string& treeJson);

}  // namespace platform::wayland
