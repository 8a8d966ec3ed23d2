// The tray icon on X11 as tray hosts meet it: docked by the freedesktop
// system tray protocol into trayer, into a host that asks for an alpha
// visual, into a host started late or restarted after a crash; and left to
// Qt's StatusNotifierItem when the desktop runs a watcher on its bus.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/codecs/png_codec.h"
#include "resources/resources.h"
#include "tests/support/app_under_test.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::Process;
using testsupport::WaitUntil;
using testsupport::XSession;

namespace {

template <class T>
struct Reply {
    T* p;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A tray host of the test's own, on a connection of its own: it owns the
// tray selection, names a 32-bit visual for its icons and embeds what asks.
class AlphaTrayHost {
public:
    explicit AlphaTrayHost(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem && !visual_; xcb_depth_next(&d))
            if (d.data->depth == 32)
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem && !visual_; xcb_visualtype_next(&v))
                    if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) visual_ = v.data->visual_id;
        manager_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, manager_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, manager_, Atom("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID,
                            32, 1, &visual_);
        xcb_set_selection_owner(c_, manager_, Atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_client_message_event_t announce{};
        announce.response_type = XCB_CLIENT_MESSAGE;
        announce.format = 32;
        announce.window = screen_->root;
        announce.type = Atom("MANAGER");
        announce.data.data32[0] = XCB_CURRENT_TIME;
        announce.data.data32[1] = Atom("_NET_SYSTEM_TRAY_S0");
        announce.data.data32[2] = manager_;
        xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
        xcb_flush(c_);
    }
    ~AlphaTrayHost() { xcb_disconnect(c_); }

    bool HasAlphaVisual() const { return visual_ != 0; }

    // The window of the first dock request that arrives in time.
    std::optional<xcb_window_t> WaitForDockRequest(std::chrono::milliseconds limit) {
        std::optional<xcb_window_t> icon;
        WaitUntil(
            [&] {
                while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                    if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                        if (m->type == Atom("_NET_SYSTEM_TRAY_OPCODE") && m->data.data32[1] == 0)
                            icon = m->data.data32[2];
                    }
                    std::free(e);
                }
                return icon.has_value();
            },
            limit);
        return icon;
    }

    // Embeds the icon in a mapped box of side x side at the top left.
    void Embed(xcb_window_t icon, uint16_t side) {
        const xcb_window_t box = xcb_generate_id(c_);
        const uint32_t values[] = {0xFF202020u, 1};  // background, override-redirect
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, box, screen_->root, 10, 10, side, side, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_reparent_window(c_, icon, box, 0, 0);
        const uint32_t size[] = {side, side};
        xcb_configure_window(c_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(c_, icon);
        xcb_map_window(c_, box);
        xcb_flush(c_);
    }

    xcb_connection_t* connection() const { return c_; }

private:
    xcb_atom_t Atom(const char* name) const {
        Reply r(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr));
        return r ? r->atom : XCB_NONE;
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_visualid_t visual_ = 0;
    xcb_window_t manager_ = 0;
};

uint32_t Premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    auto pre = [&](int shift) { return (((argb >> shift) & 0xFFu) * a + 127) / 255; };
    return (a << 24) | (pre(16) << 16) | (pre(8) << 8) | pre(0);
}

int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

TEST(TrayE2E, AHostAskingForAnAlphaVisualGetsTheMarkWithItsTransparency) {
    XSession x(XSession::Options{800, 600, /*trayHost=*/false, false});
    ASSERT_TRUE(x.ok());
    AlphaTrayHost host(x.display());
    ASSERT_TRUE(host.HasAlphaVisual()) << "Xvfb offers a 32-bit visual";
    AppUnderTest app(x);
    app.Start({"/hide"});
    const std::optional<xcb_window_t> icon = host.WaitForDockRequest(15s);
    ASSERT_TRUE(icon) << "no dock request\n" << app.StderrText();
    EXPECT_EQ(app.StderrText().find("no system tray"), std::string::npos);

    xcb_connection_t* c = host.connection();
    Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, *icon), nullptr));
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->depth, 32);
    host.Embed(*icon, 24);

    // The 24-pixel drawing, premultiplied, exactly where the host put the icon.
    const std::optional<Image> drawing = codecs::DecodePng(FindResource("tray_icon_24"));
    ASSERT_TRUE(drawing);
    int worst = 255;
    WaitUntil(
        [&] {
            Reply image(xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, *icon, 0, 0, 24, 24, ~0u), nullptr));
            if (!image || xcb_get_image_data_length(image.p) != 24 * 24 * 4) return false;
            const auto* shown = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.p));
            worst = 0;
            for (int i = 0; i < 24 * 24; ++i)
                worst = std::max(worst, ChannelDistance(shown[i], Premultiplied(drawing->pixels[i])));
            return worst <= 1;
        },
        5s);
    EXPECT_LE(worst, 1) << "the icon does not show the 24-pixel mark";
    EXPECT_EQ(drawing->pixels[0] >> 24, 0u) << "the mark's corner is transparent";
}

TEST(TrayE2E, AHostStartedLateOrAgainAfterACrashGetsTheIconAndItsClicks) {
    XSession x(XSession::Options{1024, 768, /*trayHost=*/false, false});
    ASSERT_TRUE(x.ok());
    AppUnderTest app(x);
    app.Start({"/hide"});
    ASSERT_TRUE(WaitUntil([&] { return app.StderrText().find("no system tray") != std::string::npos; }, 10s));

    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(x.StartTrayHost()) << "trayer did not start";
        ASSERT_TRUE(WaitUntil([&] { return x.TrayIcons().size() == 1; }, 10s)) << "start " << start;
        const std::optional<testsupport::Rect> place = x.SettledTrayIcon();
        ASSERT_TRUE(place);
        EXPECT_EQ(place->width, 22);
        EXPECT_EQ(place->height, 22);
        // A plain click brings up the main window; the next one puts it away.
        x.Click(place->x + place->width / 2, place->y + place->height / 2);
        ASSERT_TRUE(x.WaitForWindow("WndMain", true)) << "start " << start;
        x.Click(place->x + place->width / 2, place->y + place->height / 2);
        ASSERT_TRUE(x.WaitForWindow("WndMain", false)) << "start " << start;
        // Resting on the icon brings up its tip; leaving it takes the tip away.
        x.MovePointer(place->x - 60, place->y + 200);
        x.MovePointer(place->x + place->width / 2, place->y + place->height / 2);
        EXPECT_TRUE(WaitUntil([&] { return !x.PopupWindows().empty(); }, 5s)) << "no tip, start " << start;
        x.MovePointer(place->x - 60, place->y + 200);
        EXPECT_TRUE(WaitUntil([&] { return x.PopupWindows().empty(); }, 5s)) << "the tip stays, start " << start;

        x.StopTrayHost();
        // No stray icon window is left on the desktop while no host runs.
        std::this_thread::sleep_for(300ms);
        for (xcb_window_t w : x.FindWindows("vornika")) EXPECT_FALSE(x.IsViewable(w));
    }
    EXPECT_TRUE(app.running());
    const std::string err = app.StderrText();
    EXPECT_EQ(err.find("no system tray"), err.rfind("no system tray")) << "said once";
    EXPECT_EQ(app.Stop(), 0);
}

// A session bus of the test's own with the stand-in watcher on it.
class SessionBus {
public:
    SessionBus() : dir_(testsupport::MakeTempDir("vornika-tray-bus")) {
        address_ = "unix:path=" + dir_ + "/bus";
        Process::Options bus;
        bus.argv = {"dbus-daemon", "--nofork", "--session", "--address=" + address_};
        bus.stderrFile = dir_ + "/bus.log";
        bus_ = Process(bus);
        WaitUntil([&] { return fs::exists(dir_ + "/bus"); }, 10s);
        Process::Options watcher;
        watcher.argv = {testsupport::BuiltProgram("vornika-dbus-standin"), "watcher", log()};
        watcher.env = {{"DBUS_SESSION_BUS_ADDRESS", address_}};
        watcher.stderrFile = dir_ + "/watcher.err";
        watcher_ = Process(watcher);
    }
    ~SessionBus() {
        watcher_.Kill();
        bus_.Kill();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool WatcherUp() const {
        Process::Options ask;
        ask.argv = {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.NameHasOwner", "string:org.kde.StatusNotifierWatcher"};
        ask.env = {{"DBUS_SESSION_BUS_ADDRESS", address_}};
        ask.stdoutFile = dir_ + "/ask.out";
        Process p(ask);
        return p.Wait(5s) == 0 && testsupport::ReadFile(ask.stdoutFile).find("boolean true") != std::string::npos;
    }
    const std::string& address() const { return address_; }
    std::string log() const { return dir_ + "/watcher.log"; }

private:
    std::string dir_, address_;
    Process bus_, watcher_;
};

TEST(TrayE2E, ADesktopWithAStatusNotifierWatcherGetsAnItemInsteadOfAnXEmbedIcon) {
    XSession x(XSession::Options{1024, 768, /*trayHost=*/true, false});
    ASSERT_TRUE(x.ok());
    SessionBus bus;
    ASSERT_TRUE(WaitUntil([&] { return bus.WatcherUp(); }, 10s)) << "the stand-in watcher is not on the bus";
    AppUnderTest app({{"DISPLAY", x.display()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                      {"VORNIKA_BACKEND", "x11"}});
    app.Start({"/hide"});
    ASSERT_TRUE(WaitUntil([&] { return testsupport::ReadFile(bus.log()).find("item ") != std::string::npos; }, 15s))
        << app.StderrText();
    EXPECT_TRUE(x.TrayIcons().empty()) << "an XEmbed icon besides the item";
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace
