#pragma once
// The one callback shape every window, the overlay and the upload worker
// report through, and the message numbers they use.
#include <cstdint>
#include <functional>

// Root of every object that can be the sender of an event. The receiver tells
// senders apart by their dynamic type.
class TObject {
public:
    virtual ~TObject() = default;
};

using TEventProc = std::function<void(TObject* Sender, uint32_t Msg, int32_t wParam, int32_t lParam)>;

inline constexpr uint32_t WM_DESTROY = 2;
inline constexpr uint32_t WM_CLOSE = 16;
inline constexpr uint32_t WM_SHOWWINDOW = 24;
inline constexpr uint32_t WM_MOUSEMOVE = 512;
inline constexpr uint32_t WM_LBUTTONDOWN = 513;
inline constexpr uint32_t WM_LBUTTONUP = 514;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 515;
inline constexpr uint32_t WM_MOUSEWHEEL = 522;
inline constexpr uint32_t WM_DROPFILES = 563;
inline constexpr uint32_t WM_USER = 1024;
inline constexpr uint32_t WM_DROPTEXT = WM_USER + 2;         // 1026
inline constexpr uint32_t WM_UPLOADPROGRESS = WM_USER + 10;  // 1034
inline constexpr uint32_t WM_UPLOADDONE = WM_USER + 11;      // 1035
inline constexpr uint32_t WM_UPLOADRESIZING = WM_USER + 12;  // 1036

// Upload index of the single picture (the current screenshot).
inline constexpr int32_t SinglePicIndex = 2147483647;
