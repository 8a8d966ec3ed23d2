// The popup window's OS window on Qt (xcb or any other platform plugin).
#include "platform/popup_window_host.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include "common/events.h"
#include "platform/graphics.h"
#include "platform/graphics_qt.h"
#include "platform/x11_connection.h"
#include "platform/x11_shape.h"

namespace platform {

namespace {

int32_t PackPoint(int x, int y) {
    const uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(x))) |
                            (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    return static_cast<int32_t>(packed);
}

class PopupWidget : public QWidget {
public:
    PopupWidget(IPopupHostListener* listener, bool perPixelAlpha)
        : listener_(listener), perPixelAlpha_(perPixelAlpha) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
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

    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint pt = e->position().toPoint();
        Send(WM_MOUSEMOVE, 0, PackPoint(pt.x(), pt.y()), e->globalPosition().toPoint());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint pt = e->position().toPoint();
        Send(WM_LBUTTONDOWN, 1, PackPoint(pt.x(), pt.y()), e->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint pt = e->position().toPoint();
        Send(WM_LBUTTONUP, 0, PackPoint(pt.x(), pt.y()), e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint pt = e->position().toPoint();
        Send(WM_LBUTTONDBLCLK, 1, PackPoint(pt.x(), pt.y()), e->globalPosition().toPoint());
    }
    void wheelEvent(QWheelEvent* e) override {
        const int delta = e->angleDelta().y();
        if (delta == 0) return;
        const QPoint g = e->globalPosition().toPoint();
        Send(WM_MOUSEWHEEL, delta, PackPoint(g.x(), g.y()), g);
        e->accept();
    }

    void dragEnterEvent(QDragEnterEvent* e) override { AcceptIfUsable(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { AcceptIfUsable(e); }

    void dropEvent(QDropEvent* e) override {
        std::vector<std::string> files;
        QStringList addresses;
        const QMimeData* m = e->mimeData();
        if (m->hasUrls()) {
            for (const QUrl& u : m->urls()) {
                if (u.isLocalFile())
                    files.push_back(u.toLocalFile().toStdString());
                else if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
                    addresses.append(u.toString());
            }
        }
        std::string text;
        if (!addresses.isEmpty())
            text = addresses.join(QLatin1String("\r\n")).toStdString();
        else if (files.empty() && m->hasText())
            text = m->text().toStdString();
        if (files.empty() && text.empty()) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        ++inEvent_;
        if (!files.empty() && listener_) listener_->HostDropFiles(files);
        if (!text.empty() && listener_) listener_->HostDropText(text);
        Leave();
    }

private:
    static bool Usable(const QMimeData* m) {
        if (m->hasUrls()) {
            for (const QUrl& u : m->urls())
                if (u.isLocalFile() || u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
                    return true;
        }
        return m->hasText() && !m->text().isEmpty();
    }

    void AcceptIfUsable(QDragMoveEvent* e) {
        if (Usable(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }

    void Send(uint32_t msg, int32_t wParam, int32_t lParam, QPoint screen) {
        if (!listener_) return;
        ++inEvent_;
        listener_->HostMouseMessage(msg, wParam, lParam, screen.x(), screen.y());
        Leave();
    }

    void Leave() {
        if (--inEvent_ == 0 && doomed_) deleteLater();
    }
};

class QtPopupWindowHost final : public IPopupWindowHost {
public:
    QtPopupWindowHost(const std::string& title, int32_t width, int32_t height, IPopupHostListener* listener) {
        const bool x11 = X11Connection() != nullptr;
        compositor_ = x11 && X11HasCompositor();
        // Off X11 (offscreen tests) the toolkit composes alpha itself.
        widget_ = std::make_unique<PopupWidget>(listener, compositor_ || !x11);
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
        widget_->surface_ = QImageOf(surface);  // shared until the engine draws again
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
        if (widget_) widget_->hide();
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
                                                        IPopupHostListener* listener) {
    return std::make_unique<QtPopupWindowHost>(title, width, height, listener);
}

}  // namespace platform
