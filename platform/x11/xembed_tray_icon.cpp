// The notification-area icon on an X11 desktop by the freedesktop system
// tray protocol: a small window of our own that the tray host embeds
// (XEmbed), drawn from plain pixels. Qt's tray icon would bring its widget,
// style, painting and D-Bus code into the idle program, about 3 MiB; the
// menu, the tip and the notice here are made only when first shown.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QString>
#include <QTimer>
#include <QToolTip>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/qt_parts.h"
#include "platform/qt/qt_tray_menu.h"
#include "platform/qt/qt_tray_notice.h"
#include "platform/tray_icon.h"
#include "platform/x11/tray_picture.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x11_shape.h"
#include "platform/x11/xcb_reply.h"

namespace platform::x11 {
namespace {

constexpr uint32_t kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr uint32_t kXEmbedMapped = 1;
constexpr uint16_t kIconSide = 22;  // the size asked of the host, as trays expect
constexpr int kTipDelayMs = 700;
constexpr int kNoticeMs = 20000;

int DefaultScreenNumber(xcb_connection_t* c) {
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n)
        if (it.data->root == X11RootWindow()) return n;
    return 0;
}

// The depth of a visual of the default screen; 0 when it has none such.
uint8_t DepthOfVisual(xcb_visualid_t visual) {
    for (auto d = xcb_screen_allowed_depths_iterator(X11DefaultScreen()); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == visual) return d.data->depth;
    return 0;
}

class XEmbedTrayIcon final : public ITrayIcon, public QAbstractNativeEventFilter {
public:
    XEmbedTrayIcon() : FConnection(X11Connection()) {
        if (!FConnection) return;
        FTrayAtom = X11Atom("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreenNumber(FConnection)));
        FManagerAtom = X11Atom("MANAGER");
        FPictures = TrayPictures();
        FTipTimer.setSingleShot(true);
        FTipTimer.setInterval(kTipDelayMs);
        QObject::connect(&FTipTimer, &QTimer::timeout, [this] {
            if (!FHint.empty()) QToolTip::showText(QCursor::pos(), QString::fromStdString(FHint));
        });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~XEmbedTrayIcon() override {
        if (!FConnection) return;
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
        DestroyWindow();
        xcb_flush(FConnection);
    }

    void SetHint(const std::string& hint) override { FHint = hint; }
    void SetMenu(std::vector<TrayMenuItem> items) override { FMenu.SetItems(std::move(items)); }

    void Show() override {
        if (!FConnection || FShown) return;
        FShown = true;
        WatchRootForTrays();
        if (!Dock()) qt::SayNoSystemTray();
    }

    void ShowBalloon(const std::string& title, const std::string& text) override {
        FNotice.Show(title, text, NoticePlace(), kNoticeMs);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                // A tray host that starts (or restarts) announces itself on the root window.
                if (m->window == X11RootWindow() && m->type == FManagerAtom && m->data.data32[1] == FTrayAtom &&
                    FShown)
                    Dock();
                return false;
            }
            case XCB_DESTROY_NOTIFY: {
                auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                if (d->window == FManager && FManager) {
                    // The host is gone; our window would come back on the root
                    // window through its save-set. Wait for the next host.
                    FManager = XCB_WINDOW_NONE;
                    DestroyWindow();
                    xcb_flush(FConnection);
                }
                return false;
            }
            default: break;
        }
        if (!FWindow) return false;
        switch (event->response_type & 0x7f) {
            case XCB_EXPOSE:
                if (reinterpret_cast<xcb_expose_event_t*>(event)->window != FWindow) return false;
                if (reinterpret_cast<xcb_expose_event_t*>(event)->count == 0) Paint();
                return true;
            case XCB_CONFIGURE_NOTIFY: {
                auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (c->window != FWindow) return false;
                if (c->width != FWidth || c->height != FHeight) {
                    FWidth = c->width;
                    FHeight = c->height;
                    Paint();
                }
                return true;
            }
            case XCB_BUTTON_PRESS: {
                auto* b = reinterpret_cast<xcb_button_press_event_t*>(event);
                if (b->event != FWindow) return false;
                FTipTimer.stop();
                QToolTip::hideText();
                if (b->detail == 1 && OnClick)
                    // The modifiers held at the moment of the click; two quick clicks are two clicks.
                    OnClick({(b->state & XCB_MOD_MASK_CONTROL) != 0, (b->state & XCB_MOD_MASK_SHIFT) != 0,
                             (b->state & XCB_MOD_MASK_1) != 0});
                else if (b->detail == 3)
                    FMenu.PopupAt(b->root_x, b->root_y);
                return true;
            }
            case XCB_BUTTON_RELEASE:
                return reinterpret_cast<xcb_button_release_event_t*>(event)->event == FWindow;
            case XCB_ENTER_NOTIFY:
                if (reinterpret_cast<xcb_enter_notify_event_t*>(event)->event != FWindow) return false;
                FTipTimer.start();
                return true;
            case XCB_LEAVE_NOTIFY:
                if (reinterpret_cast<xcb_leave_notify_event_t*>(event)->event != FWindow) return false;
                FTipTimer.stop();
                QToolTip::hideText();
                return true;
            default: return false;
        }
    }

private:
    // MANAGER messages go to the root window's StructureNotify listeners;
    // Qt's own events on the root window are kept.
    void WatchRootForTrays() {
        const xcb_window_t root = X11RootWindow();
        auto attributes = TakeReply(
            xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, root), nullptr));
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, root, XCB_CW_EVENT_MASK, &mask);
    }

    // Asks the running tray host, if any, to embed a new icon window.
    bool Dock() {
        auto owner = TakeReply(
            xcb_get_selection_owner_reply(FConnection, xcb_get_selection_owner(FConnection, FTrayAtom), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE) return false;
        FManager = owner->owner;
        const uint32_t managerMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FManager, XCB_CW_EVENT_MASK, &managerMask);
        CreateWindow(TrayVisual());

        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = FManager;
        request.type = X11Atom("_NET_SYSTEM_TRAY_OPCODE");
        request.data.data32[0] = XCB_CURRENT_TIME;
        request.data.data32[1] = kRequestDock;
        request.data.data32[2] = FWindow;
        xcb_send_event(FConnection, 0, FManager, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
        xcb_flush(FConnection);
        return true;
    }

    // The visual the host asks icons to use (_NET_SYSTEM_TRAY_VISUAL), when
    // it is one with alpha; none means the root window's.
    xcb_visualid_t TrayVisual() {
        auto reply = TakeReply(xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 0, FManager, X11Atom("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1),
            nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return XCB_NONE;
        xcb_visualid_t visual = 0;
        std::memcpy(&visual, xcb_get_property_value(reply.get()), sizeof visual);
        return DepthOfVisual(visual) == 32 ? visual : XCB_NONE;
    }

    void CreateWindow(xcb_visualid_t argbVisual) {
        DestroyWindow();
        xcb_screen_t* screen = X11DefaultScreen();
        FWindow = xcb_generate_id(FConnection);
        FArgb = argbVisual != XCB_NONE;
        FWidth = FHeight = kIconSide;  // until the host gives the icon its size
        const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
        if (FArgb) {
            FColormap = xcb_generate_id(FConnection);
            xcb_create_colormap(FConnection, XCB_COLORMAP_ALLOC_NONE, FColormap, screen->root, argbVisual);
            const uint32_t values[] = {0, 0, events, FColormap};  // background, border, events, colormap
            xcb_create_window(FConnection, 32, FWindow, screen->root, 0, 0, FWidth, FHeight, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, argbVisual,
                              XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
        } else {
            // The tray's own background shows through where the icon is transparent.
            const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, events};
            xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, screen->root, 0, 0, FWidth, FHeight, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                              values);
        }
        FGc = xcb_generate_id(FConnection);
        xcb_create_gc(FConnection, FGc, FWindow, 0, nullptr);
        X11SetWmClass(FWindow, "vornika", "vornika");
        // Hosts size an icon by its hints (GTK's sockets make one without them 1 pixel wide).
        uint32_t hints[18] = {};
        hints[0] = 2 | 16;  // USSize | PMinSize
        hints[5] = hints[6] = kIconSide;
        hints[3] = hints[4] = kIconSide;
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        // Named as the program's instance, not with the title its windows carry.
        const std::string name = "vornika";
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, X11Atom("_NET_WM_NAME"),
                            X11Atom("UTF8_STRING"), 8, name.size(), name.data());
        const uint32_t info[] = {0, kXEmbedMapped};  // protocol version, flags
        const xcb_atom_t xembedInfo = X11Atom("_XEMBED_INFO");
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, xembedInfo, xembedInfo, 32, 2, info);
    }

    void DestroyWindow() {
        if (FGc) xcb_free_gc(FConnection, FGc);
        if (FWindow) xcb_destroy_window(FConnection, FWindow);
        if (FColormap) xcb_free_colormap(FConnection, FColormap);
        FGc = FWindow = FColormap = 0;
    }

    void Paint() {
        const int side = std::max(1, std::min<int>(FWidth, FHeight));
        if (FPicture.width != side) FPicture = TrayPictureForSide(FPictures, side);
        const int left = (FWidth - side) / 2, top = (FHeight - side) / 2;
        std::vector<uint32_t> pixels;
        uint8_t depth = 32;
        if (FArgb) {
            pixels = PremultipliedCanvas(FPicture, left, top, FWidth, FHeight);
        } else {
            // What the tray shows behind the icon, with the icon blended over it.
            xcb_clear_area(FConnection, 0, FWindow, 0, 0, 0, 0);
            auto image = TakeReply(xcb_get_image_reply(
                FConnection,
                xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, 0, 0, FWidth, FHeight, ~0u),
                nullptr));
            const std::size_t count = std::size_t(FWidth) * FHeight;
            if (!image || std::size_t(xcb_get_image_data_length(image.get())) != count * 4) return;
            depth = image->depth;
            pixels.resize(count);
            std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
            BlendOnto(FPicture, left, top, pixels, FWidth, FHeight);
        }
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGc, FWidth, FHeight, 0, 0, 0, depth,
                      pixels.size() * 4, reinterpret_cast<const uint8_t*>(pixels.data()));
        xcb_flush(FConnection);
    }

    // A little below the icon's centre, or at the pointer while no icon is docked.
    QPoint NoticePlace() const {
        if (FWindow && FManager) {
            auto at = TakeReply(xcb_translate_coordinates_reply(
                FConnection, xcb_translate_coordinates(FConnection, FWindow, X11RootWindow(), 0, 0), nullptr));
            if (at) return {at->dst_x + FWidth / 2, at->dst_y + FHeight + 4};
        }
        return QCursor::pos();
    }

    xcb_connection_t* FConnection = nullptr;
    xcb_atom_t FTrayAtom = XCB_NONE, FManagerAtom = XCB_NONE;
    xcb_window_t FManager = XCB_WINDOW_NONE;
    xcb_window_t FWindow = 0;
    xcb_colormap_t FColormap = 0;
    xcb_gcontext_t FGc = 0;
    bool FArgb = false;
    bool FShown = false;
    uint16_t FWidth = kIconSide, FHeight = kIconSide;
    std::vector<Image> FPictures;
    Image FPicture;  // at the current size
    std::string FHint;
    QTimer FTipTimer;
    qt::TrayMenu FMenu;
    qt::TrayNotice FNotice;
};

}  // namespace

std::unique_ptr<ITrayIcon> CreateXEmbedTrayIcon() { return std::make_unique<XEmbedTrayIcon>(); }

}  // namespace platform::x11
