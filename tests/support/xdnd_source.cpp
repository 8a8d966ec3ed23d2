#include "tests/support/xdnd_source.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include "platform/x11/xcb_reply.h"

namespace testsupport {

using platform::x11::TakeReply;
using platform::x11::XcbReply;
namespace {


constexpr uint32_t kOurVersion = 5;
using Clock = std::chrono::steady_clock;

}  // namespace

XdndSource::XdndSource(xcb_connection_t* connection) : FConnection(connection) {
    if (!FConnection || xcb_connection_has_error(FConnection)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    FRoot = screen->root;
    FWindow = xcb_generate_id(FConnection);
    // Never mapped: it only owns the selection and receives the target's messages.
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, FRoot, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const xcb_atom_t version = kOurVersion;
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, Atom("XdndAware"), XCB_ATOM_ATOM, 32, 1,
                        &version);
    xcb_flush(FConnection);
}

XdndSource::~XdndSource() {
    if (FWindow != XCB_WINDOW_NONE && !xcb_connection_has_error(FConnection)) {
        xcb_destroy_window(FConnection, FWindow);
        xcb_flush(FConnection);
    }
}

xcb_atom_t XdndSource::Atom(const std::string& name) const {
    auto reply = TakeReply(xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XdndSource::AtomName(xcb_atom_t atom) const {
    if (atom == XCB_ATOM_NONE) return {};
    auto reply = TakeReply(xcb_get_atom_name_reply(FConnection, xcb_get_atom_name(FConnection, atom), nullptr));
    if (!reply) return "?";
    return std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

xcb_window_t XdndSource::TargetAt(int rootX, int rootY, uint32_t* version) const {
    const xcb_atom_t aware = Atom("XdndAware");
    xcb_window_t w = FRoot;
    // Each step finds the mapped child of w under the point (input shapes
    // honoured by the server), down to the first window that takes drops.
    for (int depth = 0; depth < 32; ++depth) {
        auto pos = TakeReply(xcb_translate_coordinates_reply(
            FConnection,
            xcb_translate_coordinates(FConnection, FRoot, w, static_cast<int16_t>(rootX), static_cast<int16_t>(rootY)),
            nullptr));
        if (!pos || pos->child == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
        w = pos->child;
        auto prop = TakeReply(xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, w, aware, XCB_ATOM_ATOM, 0, 1), nullptr));
        if (prop && prop->format == 32 && xcb_get_property_value_length(prop.get()) >= 4) {
            if (version) *version = *static_cast<const uint32_t*>(xcb_get_property_value(prop.get()));
            return w;
        }
    }
    return XCB_WINDOW_NONE;
}

xcb_timestamp_t XdndSource::ServerTime() {
    // A zero-length append changes nothing but earns a PropertyNotify that
    // carries the server's time, as real sources get it from the button press.
    const xcb_atom_t stamp = Atom("_VORNIKA_TEST_TIMESTAMP");
    xcb_change_property(FConnection, XCB_PROP_MODE_APPEND, FWindow, stamp, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(FConnection);
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < until) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(FConnection)) {
            auto e = TakeReply(raw);
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
                if (p->window == FWindow && p->atom == stamp) return p->time;
            }
        }
        pollfd fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
        poll(&fd, 1, 20);
    }
    return XCB_CURRENT_TIME;
}

void XdndSource::SendClient(xcb_window_t to, const char* type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3,
                            uint32_t d4) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = to;
    m.type = Atom(type);
    m.data.data32[0] = d0;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    m.data.data32[3] = d3;
    m.data.data32[4] = d4;
    xcb_send_event(FConnection, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(FConnection);
}

void XdndSource::AnswerSelectionRequest(const xcb_selection_request_event_t& request, const DragOptions& options,
                                        DragResult& result) {
    // Old requestors may leave the property out: the target names it then.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    xcb_atom_t answered = XCB_ATOM_NONE;
    const std::string wanted = AtomName(request.target);
    result.requested.push_back(wanted);
    if (request.selection == Atom("XdndSelection") && request.owner == FWindow) {
        if (wanted == "TARGETS") {
            std::vector<xcb_atom_t> atoms = {request.target};
            for (const DragOffer& o : options.offers) atoms.push_back(Atom(o.type));
            xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(atoms.size()), atoms.data());
            answered = property;
        } else {
            for (const DragOffer& o : options.offers) {
                if (o.type != wanted) continue;
                if (o.unreadable) break;
                xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target,
                                    8, static_cast<uint32_t>(o.data.size()), o.data.data());
                answered = property;
                break;
            }
        }
    }
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = request.time;
    n.requestor = request.requestor;
    n.selection = request.selection;
    n.target = request.target;
    n.property = answered;
    xcb_send_event(FConnection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(FConnection);
}

DragResult XdndSource::Drag(const DragOptions& options) {
    DragResult result;
    if (!ok()) {
        result.error = "no source window";
        return result;
    }
    const auto deadline = Clock::now() + options.limit;
    std::vector<std::pair<int, int>> path = options.path;
    if (path.empty()) path.emplace_back(options.rootX, options.rootY);

    uint32_t targetVersion = 0;
    const xcb_window_t target = TargetAt(path.front().first, path.front().second, &targetVersion);
    if (target == XCB_WINDOW_NONE) {
        result.error = "no drop target under the point";
        return result;
    }
    result.targetFound = true;
    result.target = target;
    result.version = std::min(kOurVersion, targetVersion);

    const xcb_timestamp_t time = ServerTime();
    const xcb_atom_t selection = Atom("XdndSelection");
    xcb_set_selection_owner(FConnection, FWindow, selection, time);
    auto owner = TakeReply(xcb_get_selection_owner_reply(FConnection, xcb_get_selection_owner(FConnection, selection),
                                                   nullptr));
    if (!owner || owner->owner != FWindow) {
        result.error = "could not own XdndSelection";
        return result;
    }

    std::vector<xcb_atom_t> types;
    for (const DragOffer& o : options.offers) types.push_back(Atom(o.type));
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, Atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(types.size()), types.data());
    auto inlineType = [&](std::size_t i) { return i < types.size() ? types[i] : xcb_atom_t{XCB_ATOM_NONE}; };
    SendClient(target, "XdndEnter", FWindow, (result.version << 24) | (types.size() > 3 ? 1u : 0u), inlineType(0),
               inlineType(1), inlineType(2));

    const xcb_atom_t statusType = Atom("XdndStatus");
    const xcb_atom_t finishedType = Atom("XdndFinished");
    // Handles events until a client message of that type from the target
    // arrives (true) or the time is up (false).
    auto waitFor = [&](xcb_atom_t type, xcb_client_message_event_t& out) {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(FConnection)) {
                auto e = TakeReply(raw);
                switch (e->response_type & 0x7f) {
                case XCB_SELECTION_REQUEST:
                    AnswerSelectionRequest(*reinterpret_cast<xcb_selection_request_event_t*>(e.get()), options,
                                           result);
                    break;
                case XCB_CLIENT_MESSAGE: {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e.get());
                    if (m->window == FWindow && m->type == type && m->data.data32[0] == target) {
                        out = *m;
                        return true;
                    }
                    break;
                }
                default:
                    break;
                }
            }
            if (xcb_connection_has_error(FConnection) || Clock::now() >= deadline) return false;
            pollfd fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            poll(&fd, 1, 10);
        }
    };

    const xcb_atom_t copy = Atom("XdndActionCopy");
    xcb_client_message_event_t reply{};
    for (const auto& [x, y] : path) {
        SendClient(target, "XdndPosition", FWindow, 0,
                   (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y), time, copy);
        // The protocol allows no further position before the status of this one.
        if (!waitFor(statusType, reply)) {
            result.error = "no XdndStatus from the target";
            break;
        }
        result.statusReceived = true;
        result.accepted = (reply.data.data32[1] & 1u) != 0;
        result.statusAction = AtomName(reply.data.data32[4]);
    }

    if (!result.error.empty() || !result.accepted || options.cancel) {
        SendClient(target, "XdndLeave", FWindow, 0, 0, 0, 0);
        result.leaveSent = true;
    } else {
        SendClient(target, "XdndDrop", FWindow, 0, time, 0, 0);
        result.dropSent = true;
        if (waitFor(finishedType, reply)) {
            result.finished = true;
            // Before version 5 the message carries no outcome: a finish is a success.
            result.finishAccepted = result.version < 5 || (reply.data.data32[1] & 1u) != 0;
            result.finishAction = result.version < 5 ? AtomName(copy) : AtomName(reply.data.data32[2]);
        } else {
            result.error = "no XdndFinished from the target";
        }
    }

    xcb_set_selection_owner(FConnection, XCB_WINDOW_NONE, selection, time);
    xcb_delete_property(FConnection, FWindow, Atom("XdndTypeList"));
    xcb_flush(FConnection);
    return result;
}

}  // namespace testsupport
