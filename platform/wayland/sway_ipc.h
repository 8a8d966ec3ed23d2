#pragma once
// sway's IPC socket (SWAYSOCK): the layout tree, for the focused window, and
// the outputs, for the focused one.
#include <optional>
#include <string>

#include "platform/screen_grabber.h"

namespace platform::wayland {

// The layout tree as JSON (GET_TREE); nothing when no sway answers.
std::optional<std::string> SwayTree();

// The outputs as JSON (GET_OUTPUTS); nothing when no sway answers.
std::optional<std::string> SwayOutputs();

// The outer rectangle (borders and title bar included) of the focused
// window in a GET_TREE reply; nothing when the focus is on no window (an
// empty workspace) or the reply cannot be read.
std::optional<ScreenRect> FocusedWindowRect(const std::string& treeJson);

// The name of the focused output in a GET_OUTPUTS reply; empty when none
// is focused or the reply cannot be read.
std::string FocusedOutputName(const std::string& outputsJson);

}  // namespace platform::wayland
