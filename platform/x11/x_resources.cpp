#include "platform/x11/x_resources.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace platform::x11 {
namespace {

constexpr double kBaseDpi = 96.0;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

double ScaleFromResources(std::string_view resources) {
    double scale = 1.0;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
        const std::string_view text = Trim(line.substr(colon + 1));
        double dpi = 0;
        const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
        // The last entry wins, as in the database; an unreadable one means no density.
        scale = (error == std::errc{} && rest == text.data() + text.size() && std::isfinite(dpi) && dpi > 0)
                    ? dpi / kBaseDpi
                    : 1.0;
    }
    return scale;
}

double ScreenScaleFromResources() {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t root = X11RootWindow();
    if (!c || root == XCB_WINDOW_NONE) return 1.0;
    // The database is text of a few kilobytes; a megabyte is more than any holds.
    auto reply = TakeReply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 18), nullptr));
    if (!reply || reply->format != 8) return 1.0;
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return ScaleFromResources({text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))});
}

}  // namespace platform::x11
