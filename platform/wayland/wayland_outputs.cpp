#include "platform/wayland/wayland_outputs.h"

#include <algorithm>

#include "xdg-output-unstable-v1-client.h"

namespace platform::wayland {
namespace {

struct BoundOutput {
    Owned<wl_output, &wl_output_destroy> proxy;
    Owned<zxdg_output_v1, &zxdg_output_v1_destroy> xdg;
    OutputDescription description;
};

OutputDescription& Described(void* data) { return static_cast<BoundOutput*>(data)->description; }

const wl_output_listener kOutputListener = {
    [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
       int32_t transform) {
        OutputDescription& d = Described(data);
        d.x = x;
        d.y = y;
        d.transform = transform;
    },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        OutputDescription& d = Described(data);
        d.modeWidth = width;
        d.modeHeight = height;
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, int32_t factor) { Described(data).scale = factor; },
    [](void* data, wl_output*, const char* name) {
        // xdg-output's name, read in the same round trip, is as good.
        if (Described(data).name.empty()) Described(data).name = name;
    },
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutputListener = {
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        OutputDescription& d = Described(data);
        ScreenRect r = d.logical.value_or(ScreenRect{});
        r.x = x;
        r.y = y;
        d.logical = r;
    },
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        OutputDescription& d = Described(data);
        ScreenRect r = d.logical.value_or(ScreenRect{});
        r.width = width;
        r.height = height;
        d.logical = r;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) { Described(data).name = name; },
    [](void*, zxdg_output_v1*, const char*) {},
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        static_cast<WaylandOutputs*>(data)->OnGlobal(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

struct WaylandOutputs::Bound {
    Owned<zxdg_output_manager_v1, &zxdg_output_manager_v1_destroy> manager;
    std::vector<std::unique_ptr<BoundOutput>> outputs;  // listeners keep each one's address
    Owned<wl_registry, &wl_registry_destroy> registry;
};

WaylandOutputs::WaylandOutputs(OtherGlobal other) : FOther(std::move(other)), FBound(std::make_unique<Bound>()) {}
WaylandOutputs::~WaylandOutputs() = default;

void WaylandOutputs::OnGlobal(wl_registry* registry, uint32_t name, std::string_view iface, uint32_t version) {
    if (iface == wl_output_interface.name) {
        auto o = std::make_unique<BoundOutput>();
        // Version 4 names the output; 2 is the least that tells its scale.
        o->proxy.reset(static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4))));
        wl_output_add_listener(o->proxy.get(), &kOutputListener, o.get());
        FBound->outputs.push_back(std::move(o));
    } else if (iface == zxdg_output_manager_v1_interface.name) {
        // Version 2 names the output; 3 only drops the done event we need not.
        FBound->manager.reset(static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3))));
    } else if (FOther) {
        FOther(registry, name, iface, version);
    }
}

bool WaylandOutputs::Read(wl_display* display) {
    FBound->registry.reset(wl_display_get_registry(display));
    wl_registry_add_listener(FBound->registry.get(), &kRegistryListener, this);
    // The globals; xdg-output may be announced after the outputs, so each
    // output's logical description is asked for once all are bound.
    if (wl_display_roundtrip(display) < 0) return false;
    if (FBound->manager)
        for (auto& o : FBound->outputs) {
            o->xdg.reset(zxdg_output_manager_v1_get_xdg_output(FBound->manager.get(), o->proxy.get()));
            zxdg_output_v1_add_listener(o->xdg.get(), &kXdgOutputListener, o.get());
        }
    return wl_display_roundtrip(display) >= 0;
}

std::vector<WaylandOutputs::Output> WaylandOutputs::Outputs() const {
    std::vector<Output> all;
    for (const auto& o : FBound->outputs) all.push_back({o->proxy.get(), o->description});
    return all;
}

std::vector<OutputDescription> WaylandOutputs::Descriptions() const {
    std::vector<OutputDescription> all;
    for (const auto& o : FBound->outputs) all.push_back(o->description);
    return all;
}

ScreenList CompositorScreens(const std::string& primaryName) {
    DisplayPtr display(wl_display_connect(nullptr));
    if (!display) return {};
    WaylandOutputs outputs;
    if (!outputs.Read(display.get())) return {};
    return ScreensOf(outputs.Descriptions(), primaryName);
}

}  // namespace platform::wayland
