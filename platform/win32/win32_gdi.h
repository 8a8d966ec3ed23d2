#pragma once
// Owners of GDI handles and of windows' state for the win32_* files.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform::win32 {

struct ScreenDcRelease {
    void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
using ScreenDc = std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDcRelease>;
inline ScreenDc GetScreenDc() { return ScreenDc(GetDC(nullptr)); }

struct MemoryDcDelete {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDelete>;

struct GdiObjectDelete {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDelete>;

// A 32-bit top-down DIB section selected into a memory DC: pixels at
// bits(), width * 4 bytes a row, 0xAARRGGBB in memory order.
class DibSurface {
public:
    DibSurface() = default;
    DibSurface(int width, int height) {
        if (width <= 0 || height <= 0) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dc_.reset(CreateCompatibleDC(nullptr));
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!dc_ || !bitmap_ || !bits) {
            *this = DibSurface();
            return;
        }
        old_ = SelectObject(dc_.get(), bitmap_.get());
        bits_ = static_cast<uint32_t*>(bits);
        width_ = width;
        height_ = height;
    }
    ~DibSurface() {
        if (dc_ && old_) SelectObject(dc_.get(), old_);
    }
    DibSurface(DibSurface&& o) noexcept { *this = std::move(o); }
    DibSurface& operator=(DibSurface&& o) noexcept {
        if (this != &o) {
            if (dc_ && old_) SelectObject(dc_.get(), old_);
            dc_ = std::move(o.dc_);
            bitmap_ = std::move(o.bitmap_);
            old_ = std::exchange(o.old_, nullptr);
            bits_ = std::exchange(o.bits_, nullptr);
            width_ = std::exchange(o.width_, 0);
            height_ = std::exchange(o.height_, 0);
        }
        return *this;
    }

    bool valid() const { return bits_ != nullptr; }
    HDC dc() const { return dc_.get(); }
    uint32_t* bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    MemoryDc dc_;
    BitmapHandle bitmap_;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace platform::win32

namespace platform::win32 {

// The system's pointer shapes by number (IDC_* are narrow strings unless
// UNICODE is defined, and we always call the W functions).
enum class SystemCursorId : int { Arrow = 32512, Cross = 32515, Hand = 32649 };
inline HCURSOR SystemCursor(SystemCursorId id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<int>(id))); }

// The object a window procedure works on: handed over as CreateWindowExW's
// last argument and kept with the window until it goes. owner->Attach(hwnd)
// is called as the window is created, Attach(nullptr) as it is destroyed.
// Null for the messages before and after.
template <class Owner>
Owner* WindowOwner(HWND hwnd, UINT msg, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        owner->Attach(hwnd);
        return owner;
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (owner && msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        owner->Attach(nullptr);
        return nullptr;
    }
    return owner;
}

}  // namespace platform::win32
