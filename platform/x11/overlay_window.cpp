#include "platform/overlay_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWindow>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/x11/overlay_cursor.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x11_shape.h"
#include "platform/x11/x11_shm_picture.h"
#include "platform/x11/xcb_reply.h"

namespace platform::x11 {
namespace {

// How the window stores a pixel. Usually 24 bits deep, 0x??RRGGBB as it is;
// other visuals (10 bits a channel) get each pixel converted.
struct WindowFormat {
    uint8_t depth = 0;
    uint32_t r = 0, g = 0, b = 0;

    bool Plain() const { return depth == 24 && r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF; }
    uint32_t From(uint32_t rgb) const {
        return Channel(rgb >> 16 & 0xFF, r) | Channel(rgb >> 8 & 0xFF, g) | Channel(rgb & 0xFF, b);
    }

private:
    static uint32_t Channel(uint32_t v, uint32_t mask) {
        const int shift = __builtin_ctz(mask);
        const uint32_t max = mask >> shift;
        return ((v * max + 127) / 255) << shift;  // rounded
    }
};

std::optional<WindowFormat> FormatOf(xcb_connection_t* c, xcb_window_t w) {
    auto attrs = TakeReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    if (!attrs) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return std::nullopt;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attrs->visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
                        if (f.data->depth == d.data->depth && f.data->bits_per_pixel == 32)
                            return WindowFormat{d.data->depth, v.data->red_mask, v.data->green_mask,
                                                v.data->blue_mask};
                }
    return std::nullopt;
}

class OverlaySurface;

class OverlayWindow : public IOverlayWindow {
public:
    ~OverlayWindow() override;
    bool Open(const ScreenRect& area, const IScreenPicture& picture) override;
    void Update(const std::vector<FramePatch>& patches) override;
    void MovePointerBy(int dx, int dy) override;
    void Close() override;

    // Called by the window.
    void Moved(int x, int y);
    void FlushMove();
    void Pressed(int x, int y);
    void Released(int x, int y);
    void Key(OverlayKey key);
    void Exposed(const ScreenRect& r);
    bool closed() const { return closed_; }

private:
    void MakeBackground(xcb_connection_t* c, xcb_window_t w, const IScreenPicture& picture);
    void Put(xcb_drawable_t d, const ImageView& pixels, int x, int y);
    void TryGrab();
    void Ungrab();

    std::unique_ptr<OverlaySurface> window_;
    WindowFormat format_;
    xcb_pixmap_t pixmap_ = XCB_NONE;
    xcb_gcontext_t gc_ = XCB_NONE;
    bool closed_ = false;
    bool movePending_ = false;
    int moveX_ = 0, moveY_ = 0;
    bool keyboardGrabbed_ = false, pointerGrabbed_ = false;
    int grabTries_ = 0;
    QTimer grabTimer_;
};

// A bare Qt window: Qt makes it and reports its input; the X server paints
// it from the picture pixmap set as its background, so it appears with its
// first frame and needs no copy of the picture on our side.
class OverlaySurface : public QWindow {
public:
    explicit OverlaySurface(OverlayWindow& owner) : owner_(owner) {
        // Bypassing the window manager makes it override-redirect: above
        // every panel, with no frame and no focus rules of the manager.
        setFlags(Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setSurfaceType(QSurface::RasterSurface);
        QSurfaceFormat format;
        format.setRedBufferSize(8);
        format.setGreenBufferSize(8);
        format.setBlueBufferSize(8);
        format.setAlphaBufferSize(0);
        setFormat(format);
        setCursor(OverlayCrosshairCursor());
        setTitle(QStringLiteral("Quarnel"));
    }

protected:
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override {
        if (type == "xcb_generic_event_t") {
            const auto* e = static_cast<const xcb_generic_event_t*>(message);
            if ((e->response_type & 0x7F) == XCB_EXPOSE) {
                const auto* x = reinterpret_cast<const xcb_expose_event_t*>(e);
                owner_.Exposed({x->x, x->y, x->width, x->height});
            }
        }
        return QWindow::nativeEvent(type, message, result);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        owner_.Moved(p.x(), p.y());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint p = e->position().toPoint();
        owner_.Pressed(p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint p = e->position().toPoint();
        owner_.Released(p.x(), p.y());
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Escape: owner_.Key(OverlayKey::Escape); return;
            case Qt::Key_Left: owner_.Key(OverlayKey::Left); return;
            case Qt::Key_Up: owner_.Key(OverlayKey::Up); return;
            case Qt::Key_Right: owner_.Key(OverlayKey::Right); return;
            case Qt::Key_Down: owner_.Key(OverlayKey::Down); return;
            default: QWindow::keyPressEvent(e);
        }
    }

private:
    OverlayWindow& owner_;
};

OverlayWindow::~OverlayWindow() {
    Ungrab();
    window_.reset();
    if (xcb_connection_t* c = X11Connection()) {
        if (pixmap_ != XCB_NONE) xcb_free_pixmap(c, pixmap_);
        if (gc_ != XCB_NONE) xcb_free_gc(c, gc_);
        xcb_flush(c);
    }
}

bool OverlayWindow::Open(const ScreenRect& area, const IScreenPicture& picture) {
    xcb_connection_t* c = X11Connection();
    const ImageView pixels = picture.Pixels();
    if (!IsX11() || !c || area.empty() || pixels.width != area.width || pixels.height != area.height) return false;
    window_ = std::make_unique<OverlaySurface>(*this);
    window_->setGeometry(area.x, area.y, area.width, area.height);
    window_->create();
    const xcb_window_t w = static_cast<xcb_window_t>(window_->winId());
    const std::optional<WindowFormat> format = w ? FormatOf(c, w) : std::nullopt;
    if (!format) {
        window_.reset();
        return false;
    }
    format_ = *format;
    MakeBackground(c, w, picture);
    // Compositors' window rules and scripts know the overlay by its name and class.
    X11SetWmClass(w, "Quarnel", "Class_Quarnel_MainWindows");
    window_->show();
    window_->raise();
    window_->requestActivate();

    // The grabs succeed only once the window is viewable; try until then
    // (or while another client still holds the keyboard) for a second.
    grabTimer_.setInterval(20);
    QObject::connect(&grabTimer_, &QTimer::timeout, window_.get(), [this] { TryGrab(); });
    TryGrab();
    return true;
}

void OverlayWindow::MakeBackground(xcb_connection_t* c, xcb_window_t w, const IScreenPicture& picture) {
    const ImageView pixels = picture.Pixels();
    const auto width = static_cast<uint16_t>(pixels.width), height = static_cast<uint16_t>(pixels.height);
    const auto* shm = dynamic_cast<const ShmPicture*>(&picture);
    if (shm && (shm->Connection() != c || !format_.Plain())) shm = nullptr;
    pixmap_ = xcb_generate_id(c);
    bool shared = false;
    if (shm && ShmPixmapsSupported(c)) {
        // The server reads the picture where the grab left it.
        shared = !TakeReply(xcb_request_check(
            c, xcb_shm_create_pixmap_checked(c, pixmap_, w, width, height, format_.depth, shm->Segment(), 0)));
    }
    if (!shared) xcb_create_pixmap(c, format_.depth, pixmap_, w, width, height);
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, pixmap_, 0, nullptr);
    if (!shared) {
        if (shm) {
            xcb_shm_put_image(c, pixmap_, gc_, width, height, 0, 0, width, height, 0, 0, format_.depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shm->Segment(), 0);
        } else {
            Put(pixmap_, pixels, 0, 0);
        }
    }
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXMAP, &pixmap_);
}

// Sends pixels to a drawable in strips that each fit into one request.
void OverlayWindow::Put(xcb_drawable_t d, const ImageView& pixels, int x, int y) {
    xcb_connection_t* c = X11Connection();
    if (!c || pixels.empty()) return;
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * 4;
    const std::size_t maxBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, maxBytes / rowBytes));
    const bool plain = format_.Plain();
    std::vector<uint32_t> strip;
    for (int top = 0; top < pixels.height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, pixels.height - top);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(pixels.row(top));
        if (!plain || (pixels.stride != static_cast<std::size_t>(pixels.width) && rows > 1)) {
            strip.resize(static_cast<std::size_t>(pixels.width) * rows);
            for (int r = 0; r < rows; ++r) {
                const uint32_t* src = pixels.row(top + r);
                uint32_t* dst = strip.data() + static_cast<std::size_t>(r) * pixels.width;
                for (int i = 0; i < pixels.width; ++i) dst[i] = plain ? src[i] : format_.From(src[i]);
            }
            data = reinterpret_cast<const uint8_t*>(strip.data());
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, gc_, static_cast<uint16_t>(pixels.width),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(x), static_cast<int16_t>(y + top), 0,
                      format_.depth, static_cast<uint32_t>(rowBytes * rows), data);
    }
}

void OverlayWindow::TryGrab() {
    xcb_connection_t* c = X11Connection();
    if (!c || closed_ || !window_) return;
    const xcb_window_t w = static_cast<xcb_window_t>(window_->winId());
    if (!keyboardGrabbed_) {
        auto reply = TakeReply(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
        keyboardGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }
    if (!pointerGrabbed_) {
        const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                              XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                              XCB_EVENT_MASK_LEAVE_WINDOW;
        // Confined to the window: positions always lie on the picture.
        auto reply = TakeReply(xcb_grab_pointer_reply(
            c, xcb_grab_pointer(c, 0, w, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, w, XCB_CURSOR_NONE,
                                XCB_CURRENT_TIME),
            nullptr));
        pointerGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }
    if (keyboardGrabbed_ && pointerGrabbed_) {
        grabTimer_.stop();
    } else if (++grabTries_ < 50) {
        if (!grabTimer_.isActive()) grabTimer_.start();
    } else {
        grabTimer_.stop();
    }
}

void OverlayWindow::Ungrab() {
    grabTimer_.stop();
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    if (keyboardGrabbed_) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    if (pointerGrabbed_) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    keyboardGrabbed_ = pointerGrabbed_ = false;
    xcb_flush(c);
}

void OverlayWindow::Update(const std::vector<FramePatch>& patches) {
    xcb_connection_t* c = X11Connection();
    if (closed_ || !window_ || !c) return;
    const xcb_window_t w = static_cast<xcb_window_t>(window_->winId());
    for (const FramePatch& p : patches) Put(w, p.pixels, p.rect.x, p.rect.y);
    // Sent at once: a drag must not wait for the event loop to go idle.
    xcb_flush(c);
}

void OverlayWindow::MovePointerBy(int dx, int dy) {
    xcb_connection_t* c = X11Connection();
    if (!c || closed_) return;
    xcb_warp_pointer(c, XCB_WINDOW_NONE, XCB_WINDOW_NONE, 0, 0, 0, 0, static_cast<int16_t>(dx),
                     static_cast<int16_t>(dy));
    xcb_flush(c);
}

void OverlayWindow::Close() {
    if (closed_) return;
    closed_ = true;
    movePending_ = false;
    Ungrab();
    if (window_) window_->hide();
    if (xcb_connection_t* c = X11Connection()) xcb_flush(c);
}

void OverlayWindow::Moved(int x, int y) {
    if (closed_) return;
    moveX_ = x;
    moveY_ = y;
    if (movePending_) return;
    movePending_ = true;
    // Handled after the events already read: a burst of moves is drawn once,
    // at its newest position.
    QMetaObject::invokeMethod(window_.get(), [this] { FlushMove(); }, Qt::QueuedConnection);
}

void OverlayWindow::FlushMove() {
    if (!movePending_ || closed_) return;
    movePending_ = false;
    if (OnMouseMove) OnMouseMove(moveX_, moveY_);
}

void OverlayWindow::Pressed(int x, int y) {
    FlushMove();
    if (!closed_ && OnButtonDown) OnButtonDown(x, y);
}

void OverlayWindow::Released(int x, int y) {
    FlushMove();
    if (!closed_ && OnButtonUp) OnButtonUp(x, y);
}

void OverlayWindow::Key(OverlayKey key) {
    FlushMove();
    if (!closed_ && OnKey) OnKey(key);
}

void OverlayWindow::Exposed(const ScreenRect& r) {
    // The server has painted the picture there; what lies over it is ours.
    if (!closed_ && OnExposed) OnExposed({r});
}

}  // namespace

std::unique_ptr<IOverlayWindow> CreateOverlayWindow() { return std::make_unique<OverlayWindow>(); }

}  // namespace platform::x11
