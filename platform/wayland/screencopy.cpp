#include "platform/wayland/screencopy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "platform/wayland/frame_pixels.h"
#include "platform/wayland/wayland_client.h"
#include "wlr-screencopy-unstable-v1-client.h"

namespace platform::wayland {
namespace {

using namespace std::chrono_literals;
// A compositor copies the next frame it draws; one that has not answered by
// then will not.
constexpr auto kFrameLimit = 2000ms;

struct Output {
    Owned<wl_output, &wl_output_destroy> proxy;
    ScreenRect rect;  // layout position and current mode's size
};

struct Globals {
    Owned<wl_shm, &wl_shm_destroy> shm;
    Owned<zwlr_screencopy_manager_v1, &zwlr_screencopy_manager_v1_destroy> manager;
    std::vector<std::unique_ptr<Output>> outputs;  // listeners keep each Output's address
};

const wl_output_listener kOutputListener = {
    [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
        auto* o = static_cast<Output*>(data);
        o->rect.x = x;
        o->rect.y = y;
    },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto* o = static_cast<Output*>(data);
        o->rect.width = width;
        o->rect.height = height;
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, int32_t) {},
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* g = static_cast<Globals*>(data);
        const std::string_view iface(interface);
        if (iface == wl_shm_interface.name) {
            g->shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
        } else if (iface == zwlr_screencopy_manager_v1_interface.name) {
            g->manager.reset(static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1)));
        } else if (iface == wl_output_interface.name) {
            auto o = std::make_unique<Output>();
            o->proxy.reset(static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 2))));
            wl_output_add_listener(o->proxy.get(), &kOutputListener, o.get());
            g->outputs.push_back(std::move(o));
        }
    },
    [](void*, wl_registry*, uint32_t) {},
};

struct FrameState {
    uint32_t format = 0;
    FrameLayout layout;
    bool described = false, ready = false, failed = false;
};

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
        auto* f = static_cast<FrameState*>(data);
        f->format = format;
        f->layout.width = static_cast<int>(width);
        f->layout.height = static_cast<int>(height);
        f->layout.stride = stride;
        f->layout.order = PixelOrderOfShmFormat(format);
        f->described = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
        static_cast<FrameState*>(data)->layout.yInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
        static_cast<FrameState*>(data)->ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->failed = true; },
};

// Anonymous shared memory the compositor writes the frame into.
class SharedBuffer {
public:
    SharedBuffer(wl_shm* shm, const FrameState& f) : size_(f.layout.stride * static_cast<std::size_t>(f.layout.height)) {
        fd_ = memfd_create("vornika-screencopy", MFD_CLOEXEC);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size_)) != 0) return;
        void* map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (map == MAP_FAILED) return;
        data_ = static_cast<uint8_t*>(map);
        pool_.reset(wl_shm_create_pool(shm, fd_, static_cast<int32_t>(size_)));
        buffer_.reset(wl_shm_pool_create_buffer(pool_.get(), 0, f.layout.width, f.layout.height,
                                                static_cast<int32_t>(f.layout.stride), f.format));
    }
    ~SharedBuffer() {
        buffer_.reset();
        pool_.reset();
        if (data_) munmap(data_, size_);
        if (fd_ >= 0) close(fd_);
    }
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_.get(); }
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    int fd_ = -1;
    uint8_t* data_ = nullptr;
    Owned<wl_shm_pool, &wl_shm_pool_destroy> pool_;
    Owned<wl_buffer, &wl_buffer_destroy> buffer_;
};

// One output's next frame into out, placed at the output's spot relative to area.
bool CopyOutput(wl_display* display, const Globals& g, const Output& output, const ScreenRect& area, Image& out) {
    FrameState state;
    Owned<zwlr_screencopy_frame_v1, &zwlr_screencopy_frame_v1_destroy> frame(
        zwlr_screencopy_manager_v1_capture_output(g.manager.get(), 0, output.proxy.get()));
    zwlr_screencopy_frame_v1_add_listener(frame.get(), &kFrameListener, &state);
    if (!DispatchUntil(display, [&] { return state.described || state.failed; }, kFrameLimit) || state.failed)
        return false;
    if (state.layout.order == FramePixelOrder::Unknown || state.layout.width <= 0 || state.layout.height <= 0)
        return false;
    SharedBuffer shared(g.shm.get(), state);
    if (!shared.buffer()) return false;
    zwlr_screencopy_frame_v1_copy(frame.get(), shared.buffer());
    if (!DispatchUntil(display, [&] { return state.ready || state.failed; }, kFrameLimit) || state.failed)
        return false;
    return CopyFrameInto(shared.data(), shared.size(), state.layout, output.rect.x - area.x, output.rect.y - area.y,
                         out);
}

}  // namespace

ScreencopyOutcome ScreencopyGrab(const ScreenRect& area, Image& out) {
    DisplayPtr display(wl_display_connect(nullptr));
    if (!display) return ScreencopyOutcome::NotOffered;
    Globals g;
    Owned<wl_registry, &wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &g);
    // The globals, then the outputs' descriptions.
    if (wl_display_roundtrip(display.get()) < 0 || wl_display_roundtrip(display.get()) < 0)
        return ScreencopyOutcome::Failed;
    if (!g.shm || !g.manager) return ScreencopyOutcome::NotOffered;

    Image picture(area.width, area.height, 0);
    bool any = false;
    for (const auto& output : g.outputs) {
        if (Intersect(output->rect, area).empty()) continue;
        if (!CopyOutput(display.get(), g, *output, area, picture)) return ScreencopyOutcome::Failed;
        any = true;
    }
    if (!any) return ScreencopyOutcome::Failed;
    out = std::move(picture);
    return ScreencopyOutcome::Copied;
}

}  // namespace platform::wayland
