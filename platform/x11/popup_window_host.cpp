// The popup window's OS window on Qt (xcb or any other platform plugin).
#include "platform/popup_window_host.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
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

class PopupWidget : public QWidget {
public:
    PopupWidget(IPopupHostListener* listener, bool perPixelAlpha, PopupPlacement placement)
        : listener_(listener), perPixelAlpha_(perPixelAlpha) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                       (placement == PopupPlacement::Unmanaged ? Qt::X11BypassWindowManagerHint : Qt::Widget));
        // Must be set before the native window exists to get an ARGB visual.
        if (perPixelAlpha_) setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        setMouseTracking(true);
        setAcceptDrops(true);
    }

    IPopupHostListener* listener_;
    QImage surface_;
    bool perPixelAlpha_;
    int inEvent_ = 0;        // depth of listener calls on the stack
    bool doomed_ = false;    // the host is gone; delete once the stack unwinds

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (perPixelAlpha_) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
        } else {
            // Without a compositor the shape cuts the outline; soft edges blend on black.
            p.fillRect(rect(), Qt::black);
        }
        p.drawImage(0, 0, surface_);
    }

    void mouseMoveEvent(QMouseEvent* e) override { Send(PopupMouseAction::Move, e); }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) Send(PopupMouseAction::Press, e);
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

    void dragEnterEvent(QDragEnterEvent* e) override { AcceptIfUsable(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { AcceptIfUsable(e); }

    void dropEvent(QDropEvent* e) override {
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

private:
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
};

class QtPopupWindowHost final : public IPopupWindowHost {
public:
    QtPopupWindowHost(const std::string& title, int32_t width, int32_t height, IPopupHostListener* listener,
                      PopupPlacement placement) {
        const bool x11 = X11Connection() != nullptr;
        compositor_ = x11 && X11HasCompositor();
        // Off X11 (offscreen tests) the toolkit composes alpha itself.
        widget_ = std::make_unique<PopupWidget>(listener, compositor_ || !x11, placement);
        widget_->setWindowTitle(QString::fromStdString(title));
        widget_->setFixedSize(std::max(1, width), std::max(1, height));
        const WId id = widget_->winId();
        if (x11) {
            window_ = static_cast<uint32_t>(id);
            X11SetWmClass(window_, title, "class.PopupWnd");
            X11SetSkipTaskbar(window_);
        }
    }

    ~QtPopupWindowHost() override { Destroy(); }

    void SetSurface(const Bitmap& surface) override {
        if (!widget_) return;
        // A view, not a share: a shared picture would be copied whole when
        // the engine next draws on its own.
        const QImage& pixels = QImageOf(surface);
        widget_->surface_ = QImage(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(),
                                   pixels.format());
        if (window_) {
            std::vector<GRect> runs = AlphaRuns(surface, 0, 0);
            if (runs != shape_) {
                shape_ = std::move(runs);
                X11SetShape(window_, shape_, compositor_ ? ShapeKind::Input : ShapeKind::BoundingAndInput);
            }
        }
        widget_->update();
    }

    void Move(int32_t x, int32_t y) override {
        if (widget_) widget_->move(x, y);
    }

    void ShowRaised() override {
        if (!widget_) return;
        widget_->show();
        // Nothing keeps a window above others without a window manager.
        widget_->raise();
        widget_->activateWindow();
    }

    void Hide() override {
        if (!widget_) return;
        widget_->hide();
        widget_->surface_ = QImage();
    }

    bool IsVisible() const override { return widget_ && widget_->isVisible(); }

    PopupGeometry Geometry() const override {
        if (!widget_) return {};
        const QRect g = widget_->geometry();
        return {g.x(), g.y(), g.width(), g.height()};
    }

    void SetCursor(PopupCursor cursor) override {
        if (widget_) widget_->setCursor(cursor == PopupCursor::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void Destroy() override {
        if (!widget_) return;
        std::unique_ptr<PopupWidget> w = std::move(widget_);
        window_ = 0;
        w->listener_ = nullptr;
        w->hide();
        w->surface_ = QImage();
        // The widget may be inside one of its own event handlers right now:
        // it then deletes itself once that handler has returned.
        if (w->inEvent_ > 0) {
            w->doomed_ = true;
            w.release();
        }
    }

private:
    std::unique_ptr<PopupWidget> widget_;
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
