#include "platform/wayland/screencopy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "platform/wayland/frame_pixels.h"
#include "platform/wayland/wayland_client.h"
#include "platform/wayland/wayland_outputs.h"
#include "wlr-screencopy-unstable-v1-client.h"

namespace platform::wayland {
namespace {

using namespace std::chrono_literals;
// A compositor copies the next frame it draws; one that has not answered by
// then will not.
constexpr auto kFrameLimit = 2000ms;

struct Globals {
    Owned<wl_shm, &wl_shm_destroy> shm;
    Owned<zwlr_screencopy_manager_v1, &zwlr_screencopy_manager_v1_destroy> manager;

    void Bind(wl_registry* registry, uint32_t name, std::string_view iface, uint32_t) {
        if (iface == wl_shm_interface.name) {
            shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
        } else if (iface == zwlr_screencopy_manager_v1_interface.name) {
            manager.reset(static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1)));
        }
    }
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

// One output's next frame into out, placed at the output's layout rectangle
// (at) relative to area; a turned output's frame is turned back and a scaled
// one's shrunk to that rectangle.
bool CopyOutput(wl_display* display, const Globals& g, wl_output* output, int transform, const ScreenRect& at,
                const ScreenRect& area, Image& out) {
    FrameState state;
    Owned<zwlr_screencopy_frame_v1, &zwlr_screencopy_frame_v1_destroy> frame(
        zwlr_screencopy_manager_v1_capture_output(g.manager.get(), 0, output));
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
    if (transform == 0 && state.layout.width == at.width && state.layout.height == at.height)
        return CopyFrameInto(shared.data(), shared.size(), state.layout, at.x - area.x, at.y - area.y, out);
    Image device(state.layout.width, state.layout.height, 0);
    if (!CopyFrameInto(shared.data(), shared.size(), state.layout, 0, 0, device)) return false;
    const Image layout = ResizeFrame(transform ? UnturnFrame(device, transform) : device, at.width, at.height);
    const ScreenRect visible = Intersect(at, area);
    for (int y = visible.y; y < visible.y + visible.height; ++y)
        for (int x = visible.x; x < visible.x + visible.width; ++x)
            out.at(x - area.x, y - area.y) = layout.at(x - at.x, y - at.y);
    return true;
}

}  // namespace

ScreencopyOutcome ScreencopyGrab(const ScreenRect& area, Image& out) {
    DisplayPtr display(wl_display_connect(nullptr));
    if (!display) return ScreencopyOutcome::NotOffered;
    Globals g;
    WaylandOutputs outputs([&g](wl_registry* r, uint32_t name, std::string_view iface, uint32_t version) {
        g.Bind(r, name, iface, version);
    });
    if (!outputs.Read(display.get())) return ScreencopyOutcome::Failed;
    if (!g.shm || !g.manager) return ScreencopyOutcome::NotOffered;

    Image picture(area.width, area.height, 0);
    bool any = false;
    for (const WaylandOutputs::Output& output : outputs.Outputs()) {
        const ScreenRect at = ScreenOf(output.description).rect;
        if (Intersect(at, area).empty()) continue;
        if (!CopyOutput(display.get(), g, output.proxy, output.description.transform, at, area, picture))
            return ScreencopyOutcome::Failed;
        any = true;
    }
    if (!any) return ScreencopyOutcome::Failed;
    out = std::move(picture);
    return ScreencopyOutcome::Copied;
}

}  // namespace platform::wayland
