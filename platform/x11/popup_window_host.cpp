// The popup window's OS window on Qt (xcb or any other platform plugin).
#include "platform/popup_window_host.h"

#include <QBackingStore>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "common/text.h"
#include "common/uri_list.h"
#include "platform/graphics.h"
#include "platform/qt/graphics_qt.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_shape.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {

namespace {

std::string ThisHostName() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

struct DropContent {
    std::vector<std::string> files;  // local paths
    std::string text;                // web addresses (one a line) or dropped text
};

// What a drop brings. The URI list is read as the bytes the source sent:
// converting it through QUrl rewrote addresses (escapes such as %20 undone,
// so the text was no longer the address dragged), took "file://localhost/p"
// for a network path and could not keep file names that are not UTF-8.
// Text offered only as "text/plain;charset=utf-8" is taken too.
DropContent ReadDrop(const QMimeData* m) {
    DropContent c;
    std::vector<std::string> addresses;
    if (m->hasFormat(QStringLiteral("text/uri-list"))) {
        const QByteArray raw = m->data(QStringLiteral("text/uri-list"));
        TUriListDrop list = ParseUriList(std::string_view(raw.constData(), raw.size()), ThisHostName());
        c.files = std::move(list.Files);
        addresses = std::move(list.Addresses);
    }
    if (!addresses.empty()) {
        c.text = JoinLinesCrLf(addresses);
    } else if (c.files.empty()) {
        if (m->hasText()) {
            c.text = m->text().toStdString();
        } else {
            for (const QString& f : m->formats()) {
                if (f.toLower().remove(QLatin1Char(' ')) != QLatin1String("text/plain;charset=utf-8")) continue;
                QByteArray raw = m->data(f);
                while (raw.endsWith('\0')) raw.chop(1);
                c.text = raw.toStdString();
                break;
            }
        }
    }
    return c;
}

// A plain window, not a widget: the popups need no widget machinery, and
// their backing store can be let go while they are hidden.
class PopupWindow : public QWindow {
public:
    PopupWindow(IPopupHostListener* listener, bool perPixelAlpha, PopupPlacement placement)
        : listener_(listener), perPixelAlpha_(perPixelAlpha) {
        setSurfaceType(QSurface::RasterSurface);
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        if (placement == PopupPlacement::Unmanaged) flags |= Qt::X11BypassWindowManagerHint;
        setFlags(flags);
        // Must be set before the native window exists to get an ARGB visual.
        if (perPixelAlpha_) {
            QSurfaceFormat f = format();
            f.setAlphaBufferSize(8);
            setFormat(f);
        }
    }

    // The pixels go and the backing store with them; both come back when the
    // window is next given a surface and shown.
    void HideAndRelease() {
        hide();
        surface_ = QImage();
        store_.reset();
    }

    IPopupHostListener* listener_;
    QImage surface_;
    bool perPixelAlpha_;
    int inEvent_ = 0;        // depth of listener calls on the stack
    bool doomed_ = false;    // the host is gone; delete once the stack unwinds

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
            case QEvent::UpdateRequest:
                Render();
                return true;
            case QEvent::DragEnter:
            case QEvent::DragMove:
                AcceptIfUsable(static_cast<QDragMoveEvent*>(e));
                return true;
            case QEvent::Drop:
                Dropped(static_cast<QDropEvent*>(e));
                return true;
            default:
                return QWindow::event(e);
        }
    }

    void exposeEvent(QExposeEvent*) override { Render(); }

    void mouseMoveEvent(QMouseEvent* e) override { Send(PopupMouseAction::Move, e); }
    void mousePressEvent(QMouseEvent* e) override {
        // The press that makes a double click is followed by the double-click
        // event itself: the listener sees press, release, double click, release.
        if (e->button() == Qt::LeftButton && !(e->flags() & Qt::MouseEventCreatedDoubleClick))
            Send(PopupMouseAction::Press, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) Send(PopupMouseAction::Release, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) Send(PopupMouseAction::DoubleClick, e);
    }
    void wheelEvent(QWheelEvent* e) override {
        const int delta = e->angleDelta().y();
        if (delta == 0) return;
        const QPoint pt = e->position().toPoint();
        const QPoint g = e->globalPosition().toPoint();
        Send({PopupMouseAction::Wheel, pt.x(), pt.y(), g.x(), g.y(), delta});
        e->accept();
    }

private:
    void Render() {
        if (!isExposed() || surface_.isNull()) return;
        if (!store_) store_ = std::make_unique<QBackingStore>(this);
        const QRect all(QPoint(0, 0), size());
        store_->resize(all.size());
        store_->beginPaint(all);
        {
            QPainter p(store_->paintDevice());
            if (perPixelAlpha_) {
                p.setCompositionMode(QPainter::CompositionMode_Source);
            } else {
                // Without a compositor the shape cuts the outline; soft edges blend on black.
                p.fillRect(all, Qt::black);
            }
            p.drawImage(0, 0, surface_);
        }
        store_->endPaint();
        store_->flush(all);
    }

    void Dropped(QDropEvent* e) {
        const DropContent content = ReadDrop(e->mimeData());
        if (content.files.empty() && content.text.empty()) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        ++inEvent_;
        if (!content.files.empty() && listener_) listener_->HostDropFiles(content.files);
        if (!content.text.empty() && listener_) listener_->HostDropText(content.text);
        Leave();
    }

    void AcceptIfUsable(QDragMoveEvent* e) {
        const DropContent content = ReadDrop(e->mimeData());
        if (!content.files.empty() || !content.text.empty()) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }

    void Send(PopupMouseAction action, const QMouseEvent* e) {
        const QPoint pt = e->position().toPoint();
        const QPoint g = e->globalPosition().toPoint();
        Send({action, pt.x(), pt.y(), g.x(), g.y(), 0});
    }

    void Send(const PopupMouseEvent& event) {
        if (!listener_) return;
        ++inEvent_;
        listener_->HostMouse(event);
        Leave();
    }

    void Leave() {
        if (--inEvent_ == 0 && doomed_) deleteLater();
    }

    std::unique_ptr<QBackingStore> store_;  // while shown
};

class QtPopupWindowHost final : public IPopupWindowHost {
public:
    QtPopupWindowHost(const std::string& title, int32_t width, int32_t height, IPopupHostListener* listener,
                      PopupPlacement placement) {
        const bool x11 = X11Connection() != nullptr;
        compositor_ = x11 && X11HasCompositor();
        // Off X11 (offscreen tests) the toolkit composes alpha itself.
        popup_ = std::make_unique<PopupWindow>(listener, compositor_ || !x11, placement);
        popup_->setTitle(QString::fromStdString(title));
        const QSize size(std::max(1, width), std::max(1, height));
        popup_->setMinimumSize(size);
        popup_->setMaximumSize(size);
        popup_->resize(size);
        const WId id = popup_->winId();
        if (x11) {
            window_ = static_cast<uint32_t>(id);
            X11SetWmClass(window_, title, "class.PopupWnd");
            X11SetSkipTaskbar(window_);
        }
    }

    ~QtPopupWindowHost() override { Destroy(); }

    void SetSurface(const Bitmap& surface) override {
        if (!popup_) return;
        // A view, not a share: a shared picture would be copied whole when
        // the engine next draws on its own.
        const QImage& pixels = QImageOf(surface);
        popup_->surface_ =
            QImage(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), pixels.format());
        if (window_) {
            std::vector<GRect> runs = AlphaRuns(surface, 0, 0);
            if (runs != shape_) {
                shape_ = std::move(runs);
                X11SetShape(window_, shape_, compositor_ ? ShapeKind::Input : ShapeKind::BoundingAndInput);
            }
        }
        popup_->requestUpdate();
    }

    void Move(int32_t x, int32_t y) override {
        if (popup_) popup_->setPosition(x, y);
    }

    void ShowRaised() override {
        if (!popup_) return;
        popup_->show();
        // Nothing keeps a window above others without a window manager.
        popup_->raise();
        popup_->requestActivate();
    }

    void Hide() override {
        if (popup_) popup_->HideAndRelease();
    }

    bool IsVisible() const override { return popup_ && popup_->isVisible(); }

    PopupGeometry Geometry() const override {
        if (!popup_) return {};
        const QRect g = popup_->geometry();
        return {g.x(), g.y(), g.width(), g.height()};
    }

    void SetCursor(PopupCursor cursor) override {
        if (popup_) popup_->setCursor(QCursor(cursor == PopupCursor::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor));
    }

    void Destroy() override {
        if (!popup_) return;
        std::unique_ptr<PopupWindow> w = std::move(popup_);
        window_ = 0;
        w->listener_ = nullptr;
        w->HideAndRelease();
        // The window may be inside one of its own event handlers right now:
        // it then deletes itself once that handler has returned.
        if (w->inEvent_ > 0) {
            w->doomed_ = true;
            w.release();
        }
    }

private:
    std::unique_ptr<PopupWindow> popup_;
    uint32_t window_ = 0;
    bool compositor_ = false;
    std::vector<GRect> shape_;
};

}  // namespace

std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                        IPopupHostListener* listener, PopupPlacement placement) {
    return std::make_unique<QtPopupWindowHost>(title, width, height, listener, placement);
}

}  // namespace platform::x11
