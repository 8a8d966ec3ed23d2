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
#include "platform/graphics.h"
#include "platform/qt/graphics_qt.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_shape.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes %XX escapes byte by byte, so a file name in any encoding comes back
// exactly as it is on disk.
std::string PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IsThisHost(std::string_view host) {
    if (host.empty() || EqualsNoCaseAscii(host, "localhost")) return true;
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && EqualsNoCaseAscii(host, name);
}

// The local path of a file URI ("file:///p", "file://localhost/p",
// "file:/p"), or nothing for any other URI or a file on another host.
std::optional<std::string> LocalPathOfUri(std::string_view uri) {
    if (!StartsWith(LowerAscii(uri.substr(0, 5)), "file:")) return std::nullopt;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !IsThisHost(rest.substr(0, slash))) return std::nullopt;
        rest.remove_prefix(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    return PercentDecoded(rest);
}

bool IsWebAddress(std::string_view line) {
    const std::string lower = LowerAscii(line.substr(0, 8));
    return StartsWith(lower, "http://") || StartsWith(lower, "https://");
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
        for (const std::string& entry : SplitLines(std::string_view(raw.constData(), raw.size()))) {
            std::string line = TrimBlanks(entry);
            if (line.empty() || line[0] == '#') continue;  // comment lines of the list
            if (std::optional<std::string> path = LocalPathOfUri(line))
                c.files.push_back(std::move(*path));
            else if (IsWebAddress(line))
                addresses.push_back(std::move(line));
        }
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
                                                        IPopupHostListener* listener, PopupPlacement placement) {
    return std::make_unique<QtPopupWindowHost>(title, width, height, listener, placement);
}

}  // namespace platform::x11
