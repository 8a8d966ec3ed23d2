#pragma once
// The outputs of a Wayland connection: each wl_output bound from the
// registry with its description (geometry, mode, scale, name) and, where the
// compositor offers xdg-output, its logical position and size.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wayland/output_layout.h"
#include "platform/wayland/wayland_client.h"

namespace platform::wayland {

class WaylandOutputs {
public:
    // A registry global other than an output, for the caller to bind.
    using OtherGlobal = std::function<void(wl_registry*, uint32_t name, std::string_view iface, uint32_t version)>;

    struct Output {
        wl_output* proxy;  // owned by this object
        OutputDescription description;
    };

    explicit WaylandOutputs(OtherGlobal other = {});
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // Binds the globals and reads every output's description (two round
    // trips). False when the connection broke.
    bool Read(wl_display* display);

    // In the order the compositor announced them.
    std::vector<Output> Outputs() const;
    std::vector<OutputDescription> Descriptions() const;

    // Each global the registry announces (called by its listener).
    void OnGlobal(wl_registry* registry, uint32_t name, std::string_view iface, uint32_t version);

private:
    struct Bound;  // the proxies, whose destroy functions the protocol headers keep file-local
    OtherGlobal FOther;
    std::unique_ptr<Bound> FBound;
};

// The compositor's outputs as screens (see ScreensOf), read afresh over a
// short-lived connection of their own; empty without a Wayland display.
ScreenList CompositorScreens(const std::string& primaryName);

}  // namespace platform::wayland
