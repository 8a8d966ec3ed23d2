// Screen copies on Windows: BitBlt from the screen DC into a DIB section.
#include <cstring>

#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_windows.h"

namespace platform::win32 {
namespace {

class Win32ScreenGrabber final : public IScreenGrabber {
public:
    bool Grab(const ScreenRect& area, Image& out) override {
        if (area.empty()) return false;
        if (surface_.width() != area.width || surface_.height() != area.height) Prepare(area);
        if (!surface_.valid()) return false;
        ScreenDc screen = GetScreenDc();
        if (!screen) return false;
        // Parts outside the desktop stay black. Only the part on it is
        // copied: Wine copies nothing when the source reaches beyond it.
        std::memset(surface_.bits(), 0, static_cast<std::size_t>(area.width) * area.height * 4);
        const ScreenRect on = Intersect(area, Win32VirtualScreenRect());
        // CAPTUREBLT: layered windows (our own popups among them) are in the
        // picture.
        if (!on.empty() && !BitBlt(surface_.dc(), on.x - area.x, on.y - area.y, on.width, on.height, screen.get(), on.x,
                                   on.y, SRCCOPY | CAPTUREBLT))
            return false;
        GdiFlush();
        out = Image(area.width, area.height);
        const uint32_t* src = surface_.bits();
        for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = src[i] & 0xFFFFFFu;
        return true;
    }

    void Prepare(const ScreenRect& area) override {
        if (area.empty() || (surface_.width() == area.width && surface_.height() == area.height)) return;
        surface_ = DibSurface(area.width, area.height);
    }

    bool UsesSharedMemory() const override { return false; }

private:
    DibSurface surface_;
};

}  // namespace

std::unique_ptr<IScreenGrabber> CreateWin32ScreenGrabber() { return std::make_unique<Win32ScreenGrabber>(); }

}  // namespace platform::win32
