#pragma once

namespace platform {
// Modifier keys held at a given moment.
struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};
}  // namespace platform
