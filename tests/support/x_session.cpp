#include "tests/support/x_session.h"

#include <xcb/randr.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include "platform/x11/xcb_reply.h"

namespace testsupport {

using platform::x11::TakeReply;
using platform::x11::XcbReply;
namespace {


// Keysym values of the keys tests press.
const std::map<std::string, xcb_keysym_t> kKeysyms = {
    {"Print", 0xff61},     {"Escape", 0xff1b},    {"Return", 0xff0d},  {"Left", 0xff51},
    {"Up", 0xff52},        {"Right", 0xff53},     {"Down", 0xff54},    {"Control_L", 0xffe3},
    {"Shift_L", 0xffe1},   {"Alt_L", 0xffe9},     {"Tab", 0xff09},     {"BackSpace", 0xff08},
    {"minus", 0x2d},       {"space", 0x20},      {"Num_Lock", 0xff7f}, {"Caps_Lock", 0xffe5},
    {"Scroll_Lock", 0xff14},
};

xcb_keysym_t KeysymOf(const std::string& name) {
    if (auto it = kKeysyms.find(name); it != kKeysyms.end()) return it->second;
    if (name.size() == 1) return static_cast<unsigned char>(name[0]);
    return 0;
}

}  // namespace

XSession::XSession(const Options& options) : FWidth(options.width), FHeight(options.height) {
    // -displayfd lets the server pick a free display number, so parallel
    // test programs never collide.
    int fds[2];
    if (pipe(fds) != 0) return;
    Process::Options server;
    server.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth), "-nolisten", "tcp",
                   "+extension", "RANDR", "-ac"};
    FServer = Process(server);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    FDisplay = ":" + number;

    FConnection = xcb_connect(FDisplay.c_str(), nullptr);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        FConnection = nullptr;
        return;
    }
    FScreen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    FRoot = FScreen->root;

    if (options.windowManager) {
        Process::Options wm;
        wm.argv = {"openbox", "--sm-disable"};
        wm.env = {{"DISPLAY", FDisplay}};
        FWindowManager = Process(wm);
        WaitUntil(
            [this] {
                auto reply = TakeReply(xcb_get_property_reply(
                    FConnection,
                    xcb_get_property(FConnection, 0, FRoot, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
                    nullptr));
                return reply && xcb_get_property_value_length(reply.get()) == 4;
            },
            std::chrono::milliseconds(5000));
    }
    if (options.compositor) {
        Process::Options comp;
        comp.argv = {"xcompmgr"};
        comp.env = {{"DISPLAY", FDisplay}};
        FCompositor = Process(comp);
        WaitUntil(
            [this] {
                auto reply = TakeReply(xcb_get_selection_owner_reply(
                    FConnection, xcb_get_selection_owner(FConnection, Atom("_NET_WM_CM_S0")), nullptr));
                return reply && reply->owner != XCB_WINDOW_NONE;
            },
            std::chrono::milliseconds(5000));
    }
    if (options.trayHost) StartTrayHost();
}

bool XSession::StartTrayHost() {
    Process::Options tray;
    tray.argv = {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                 "--SetDockType", "false", "--SetPartialStrut", "false", "--transparent", "false"};
    tray.env = {{"DISPLAY", FDisplay}};
    FTray = Process(tray);
    return WaitUntil([this] { return TrayOwner() != XCB_WINDOW_NONE; }, std::chrono::milliseconds(5000));
}

void XSession::StopTrayHost() {
    FTray.Kill();
    WaitUntil([this] { return TrayOwner() == XCB_WINDOW_NONE; }, std::chrono::milliseconds(5000));
}

xcb_window_t XSession::TrayOwner() const {
    auto reply = TakeReply(xcb_get_selection_owner_reply(
        FConnection, xcb_get_selection_owner(FConnection, Atom("_NET_SYSTEM_TRAY_S0")), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

XSession::~XSession() {
    if (FConnection) xcb_disconnect(FConnection);
    FTray.Kill();
    FCompositor.Kill();
    FWindowManager.Kill();
    FServer.Kill();
}

xcb_atom_t XSession::Atom(const std::string& name) const {
    auto reply = TakeReply(xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XSession::Property(xcb_window_t w, const std::string& atom) const {
    auto reply = TakeReply(xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, w, Atom(atom), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

std::vector<xcb_window_t> XSession::FindWindows(const std::string& title) const {
    std::vector<xcb_window_t> found;
    std::function<void(xcb_window_t, int)> walk = [&](xcb_window_t w, int depth) {
        auto tree = TakeReply(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, w), nullptr));
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t child = children[i];
            if (Property(child, "_NET_WM_NAME") == title || Property(child, "WM_NAME") == title)
                found.push_back(child);
            if (depth < 3) walk(child, depth + 1);
        }
    };
    walk(FRoot, 0);
    return found;
}

std::optional<xcb_window_t> XSession::FindWindow(const std::string& title) const {
    auto all = FindWindows(title);
    if (all.empty()) return std::nullopt;
    for (xcb_window_t w : all)
        if (IsViewable(w)) return w;
    return all.front();
}

bool XSession::IsViewable(xcb_window_t w) const {
    auto attrs = TakeReply(xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, w), nullptr));
    return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XSession::WaitForWindow(const std::string& title, bool viewable, int timeoutMs) const {
    return WaitUntil(
        [&] {
            bool anyViewable = false;
            for (xcb_window_t w : FindWindows(title)) anyViewable = anyViewable || IsViewable(w);
            return anyViewable == viewable;
        },
        std::chrono::milliseconds(timeoutMs));
}

Rect XSession::Geometry(xcb_window_t w) const {
    Rect r;
    auto geo = TakeReply(xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, w), nullptr));
    if (!geo) return r;
    auto pos = TakeReply(xcb_translate_coordinates_reply(FConnection, xcb_translate_coordinates(FConnection, w, FRoot, 0, 0),
                                                   nullptr));
    r.x = pos ? pos->dst_x : geo->x;
    r.y = pos ? pos->dst_y : geo->y;
    r.width = geo->width;
    r.height = geo->height;
    return r;
}

std::vector<xcb_window_t> XSession::PopupWindows() const {
    std::vector<xcb_window_t> found;
    auto tree = TakeReply(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attrs = TakeReply(xcb_get_window_attributes_reply(
            FConnection, xcb_get_window_attributes(FConnection, children[i]), nullptr));
        if (attrs && attrs->override_redirect && attrs->map_state == XCB_MAP_STATE_VIEWABLE)
            found.push_back(children[i]);
    }
    return found;
}

std::vector<xcb_window_t> XSession::TrayIcons() const {
    std::vector<xcb_window_t> icons;
    const xcb_window_t manager = TrayOwner();
    if (manager == XCB_WINDOW_NONE) return icons;
    // Embedded icons are children of the tray's manager window (or of its parent box).
    std::function<void(xcb_window_t, int)> walk = [&](xcb_window_t w, int depth) {
        auto tree = TakeReply(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, w), nullptr));
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // Our own icons only: the tray host has embedded windows of its own.
            if (Property(children[i], "WM_CLASS").find("vornika") != std::string::npos && IsViewable(children[i]))
                icons.push_back(children[i]);
            if (depth < 4) walk(children[i], depth + 1);
        }
    };
    auto tree = TakeReply(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, manager), nullptr));
    walk(tree ? tree->parent : manager, 0);
    if (icons.empty()) walk(manager, 0);
    return icons;
}

std::optional<Rect> XSession::SettledTrayIcon(int timeoutMs) const {
    return SettledPlace([this] { return TrayIcons(); }, timeoutMs);
}

std::optional<Rect> XSession::SettledPlace(const std::function<std::vector<xcb_window_t>()>& find,
                                           int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<Rect> last;
    int agreeing = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<xcb_window_t> found = find();
        const std::optional<Rect> place = found.empty() ? std::nullopt : std::optional<Rect>(Geometry(found.front()));
        agreeing = place && place->width > 1 && place->height > 1 && place == last ? agreeing + 1 : 0;
        if (agreeing == 2) return place;
        last = place;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

std::vector<uint32_t> XSession::Grab(const Rect& r) const {
    std::vector<uint32_t> pixels;
    auto img = TakeReply(xcb_get_image_reply(FConnection,
                                       xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FRoot, r.x, r.y,
                                                     r.width, r.height, ~0u),
                                       nullptr));
    if (!img) return pixels;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img.get()));
    pixels.assign(data, data + static_cast<std::size_t>(r.width) * r.height);
    for (auto& p : pixels) p &= 0x00ffffff;
    return pixels;
}

void XSession::SetRootPicture(const std::vector<uint32_t>& pixels) {
    const xcb_pixmap_t pixmap = xcb_generate_id(FConnection);
    xcb_create_pixmap(FConnection, FScreen->root_depth, pixmap, FRoot, FWidth, FHeight);
    const xcb_gcontext_t gc = xcb_generate_id(FConnection);
    xcb_create_gc(FConnection, gc, pixmap, 0, nullptr);
    // In bands, to stay under the request size limit.
    const int band = 64;
    for (int y = 0; y < FHeight; y += band) {
        const int h = std::min(band, FHeight - y);
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, FWidth, h, 0, y, 0, FScreen->root_depth,
                      static_cast<uint32_t>(FWidth * h * 4),
                      reinterpret_cast<const uint8_t*>(pixels.data() + static_cast<std::size_t>(y) * FWidth));
    }
    xcb_change_window_attributes(FConnection, FRoot, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(FConnection, 0, FRoot, 0, 0, 0, 0);
    xcb_free_gc(FConnection, gc);
    xcb_free_pixmap(FConnection, pixmap);
    Sync();
}

void XSession::SetWorkArea(const Rect& area) {
    const uint32_t values[4] = {uint32_t(area.x), uint32_t(area.y), uint32_t(area.width), uint32_t(area.height)};
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FRoot, Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4,
                        values);
    const uint32_t desktop = 0;
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FRoot, Atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &desktop);
    Sync();
}

void XSession::SetResources(const std::string& text) {
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FRoot, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(text.size()), text.data());
    Sync();
}

namespace {

bool RunXrandr(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    Process::Options o;
    o.argv = std::move(args);
    o.env = {{"DISPLAY", display}};
    Process p(o);
    return p.Wait(std::chrono::seconds(10)) == 0;
}

}  // namespace

bool XSession::SetMonitors(const std::vector<Monitor>& monitors) {
    for (int i = 0; i < FMonitorsSet; ++i) RunXrandr(FDisplay, {"--delmonitor", std::string("M").append(std::to_string(i))});
    FMonitorsSet = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& r = monitors[i].rect;
        // Sizes in millimetres at 96 dpi, for completeness only.
        const std::string geometry = std::to_string(r.width) + "/" + std::to_string(r.width * 254 / 960) + "x" +
                                     std::to_string(r.height) + "/" + std::to_string(r.height * 254 / 960) + "+" +
                                     std::to_string(r.x) + "+" + std::to_string(r.y);
        std::string name = monitors[i].primary ? "*M" : "M";
        name += std::to_string(i);
        if (!RunXrandr(FDisplay, {"--setmonitor", name, geometry, i == 0 ? "screen" : "none"})) return false;
        ++FMonitorsSet;
    }
    auto reply =
        TakeReply(xcb_randr_get_monitors_reply(FConnection, xcb_randr_get_monitors(FConnection, FRoot, 1), nullptr));
    if (!reply) return false;
    std::vector<Monitor> listed;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it))
        listed.push_back({{it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
    if (listed.size() != monitors.size()) return false;
    for (const Monitor& m : monitors)
        if (std::none_of(listed.begin(), listed.end(),
                         [&](const Monitor& l) { return l.rect == m.rect && l.primary == m.primary; }))
            return false;
    return true;
}

void XSession::MovePointer(int x, int y) {
    xcb_test_fake_input(FConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, FRoot, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    Sync();
}

void XSession::Button(int button, bool press) {
    xcb_test_fake_input(FConnection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
}

void XSession::Click(int x, int y, int button) {
    MovePointer(x, y);
    Button(button, true);
    Button(button, false);
}

void XSession::Key(const std::string& keysymName, bool press) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(FConnection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, KeysymOf(keysymName));
    if (codes && *codes != XCB_NO_SYMBOL)
        xcb_test_fake_input(FConnection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
    std::free(codes);
    xcb_key_symbols_free(syms);
    Sync();
}

void XSession::Tap(const std::string& keysymName, const std::vector<std::string>& modifiers) {
    for (const auto& m : modifiers) Key(m, true);
    Key(keysymName, true);
    Key(keysymName, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, false);
}

void XSession::Sync() const {
    if (FConnection) TakeReply(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
}

}  // namespace testsupport
