#include "platform/overlay_window.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "platform/x11/overlay_cursor.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {
namespace {

class OverlayWidget;

class OverlayWindow : public IOverlayWindow {
public:
    ~OverlayWindow() override;
    bool Open(const ScreenRect& area, const Image* frame) override;
    void Update(const std::vector<ScreenRect>& rects) override;
    void MovePointerBy(int dx, int dy) override;
    void Close() override;

    // Called by the widget.
    void Moved(int x, int y);
    void FlushMove();
    void Pressed(int x, int y);
    void Released(int x, int y);
    void Key(OverlayKey key);
    bool closed() const { return closed_; }

private:
    void TryGrab();
    void Ungrab();

    std::unique_ptr<OverlayWidget> widget_;
    QImage image_;
    bool closed_ = false;
    bool movePending_ = false;
    int moveX_ = 0, moveY_ = 0;
    bool keyboardGrabbed_ = false, pointerGrabbed_ = false;
    int grabTries_ = 0;
    QTimer grabTimer_;
};

class OverlayWidget : public QWidget {
public:
    OverlayWidget(OverlayWindow& owner, const QImage& image)
        // Bypassing the window manager makes it override-redirect: above
        // every panel, with no frame and no focus rules of the manager.
        : QWidget(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                               Qt::WindowStaysOnTopHint),
          owner_(owner), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(OverlayCrosshairCursor());
        setWindowTitle(QStringLiteral("Vornika overlay"));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : e->region()) p.drawImage(r, image_, r);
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
            default: QWidget::keyPressEvent(e);
        }
    }

private:
    OverlayWindow& owner_;
    const QImage& image_;
};

OverlayWindow::~OverlayWindow() {
    Ungrab();
    widget_.reset();
}

bool OverlayWindow::Open(const ScreenRect& area, const Image* frame) {
    if (!IsX11() || !frame || area.empty() || frame->width != area.width || frame->height != area.height) return false;
    // The widget paints straight from the frame buffer: no copy per frame.
    image_ = QImage(reinterpret_cast<const uchar*>(frame->pixels.data()), frame->width, frame->height,
                    frame->width * 4, QImage::Format_RGB32);
    widget_ = std::make_unique<OverlayWidget>(*this, image_);
    widget_->setGeometry(area.x, area.y, area.width, area.height);
    if (widget_->winId() == 0) {
        widget_.reset();
        return false;
    }
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    widget_->setFocus();

    // The grabs succeed only once the window is viewable; try until then
    // (or while another client still holds the keyboard) for a second.
    grabTimer_.setInterval(20);
    QObject::connect(&grabTimer_, &QTimer::timeout, widget_.get(), [this] { TryGrab(); });
    TryGrab();
    return true;
}

void OverlayWindow::TryGrab() {
    xcb_connection_t* c = X11Connection();
    if (!c || closed_ || !widget_) return;
    const xcb_window_t w = static_cast<xcb_window_t>(widget_->winId());
    if (!keyboardGrabbed_) {
        auto reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        keyboardGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    if (!pointerGrabbed_) {
        const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                              XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                              XCB_EVENT_MASK_LEAVE_WINDOW;
        // Confined to the window: positions always lie on the picture.
        auto reply = xcb_grab_pointer_reply(c,
                                            xcb_grab_pointer(c, 0, w, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                             w, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                                            nullptr);
        pointerGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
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

void OverlayWindow::Update(const std::vector<ScreenRect>& rects) {
    if (closed_ || !widget_) return;
    QRegion region;
    for (const ScreenRect& r : rects) region += QRect(r.x, r.y, r.width, r.height);
    // Painted at once: a drag must not wait for the event loop to go idle.
    widget_->repaint(region);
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
    if (widget_) widget_->hide();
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
    QMetaObject::invokeMethod(widget_.get(), [this] { FlushMove(); }, Qt::QueuedConnection);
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

}  // namespace

std::unique_ptr<IOverlayWindow> CreateOverlayWindow() { return std::make_unique<OverlayWindow>(); }

}  // namespace platform::x11
