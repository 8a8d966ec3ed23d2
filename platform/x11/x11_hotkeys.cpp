// Global hotkeys as key grabs on the root window. A grab another client holds
// comes back as BadAccess from the checked request: that hotkey is then
// simply absent, and nothing else is disturbed.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {
namespace {

constexpr xcb_keysym_t kPrint = 0xff61;
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kScrollLock = 0xff14;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kMetaL = 0xffe7;

// Which modifier bits the server's modifier mapping gives to the lock keys and Alt.
struct ModifierBits {
    uint16_t numLock = 0;
    uint16_t scrollLock = 0;
    uint16_t alt = XCB_MOD_MASK_1;
};

ModifierBits ReadModifierBits(xcb_connection_t* c, xcb_key_symbols_t* syms) {
    ModifierBits bits;
    auto reply = TakeReply(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!reply) return bits;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    bool altFound = false;
    for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[mod * perModifier + k];
            if (code == 0) continue;
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(syms, code, 0);
            const auto mask = static_cast<uint16_t>(1u << mod);
            if (sym == kNumLock) bits.numLock = mask;
            if (sym == kScrollLock) bits.scrollLock = mask;
            if ((sym == kAltL || sym == kAltR || sym == kMetaL) && !altFound) {
                bits.alt = mask;
                altFound = true;
            }
        }
    }
    return bits;
}

class X11Hotkeys final : public IGlobalHotkeys, public QAbstractNativeEventFilter {
public:
    X11Hotkeys() {
        FConnection = X11Connection();
        if (!FConnection) return;
        FSymbols.reset(xcb_key_symbols_alloc(FConnection));
        FBits = ReadModifierBits(FConnection, FSymbols.get());
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11Hotkeys() override {
        for (auto& [id, grab] : FGrabs) Ungrab(grab);
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool Register(int id, HotkeyModifier modifier) override {
        if (!FConnection || FGrabs.count(id)) return false;
        Grab grab;
        grab.modifiers = modifier == HotkeyModifier::Ctrl  ? uint16_t(XCB_MOD_MASK_CONTROL)
                         : modifier == HotkeyModifier::Alt ? FBits.alt
                                                           : uint16_t(0);
        // Print may sit on several keycodes; Alt+Print arrives as Sys_Req on the
        // same keycode, so the keycodes are what we match.
        auto codes = TakeReply(xcb_key_symbols_get_keycode(FSymbols.get(), kPrint));
        for (xcb_keycode_t* k = codes.get(); k && *k != XCB_NO_SYMBOL; ++k) grab.keycodes.push_back(*k);
        if (grab.keycodes.empty()) return false;

        std::vector<xcb_void_cookie_t> cookies;
        const xcb_window_t root = X11RootWindow();
        for (uint16_t locks : LockCombinations())
            for (xcb_keycode_t code : grab.keycodes)
                cookies.push_back(xcb_grab_key_checked(FConnection, 0, root, grab.modifiers | locks, code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool ok = true;
        for (xcb_void_cookie_t cookie : cookies)
            if (TakeReply(xcb_request_check(FConnection, cookie))) ok = false;
        if (!ok) {
            Ungrab(grab);
            return false;
        }
        FGrabs.emplace(id, std::move(grab));
        return true;
    }

    void Unregister(int id) override {
        auto it = FGrabs.find(id);
        if (it == FGrabs.end()) return;
        Ungrab(it->second);
        FGrabs.erase(it);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        const uint16_t lockBits = XCB_MOD_MASK_LOCK | FBits.numLock | FBits.scrollLock;
        const uint16_t held = key->state & ~lockBits & 0xff;
        for (auto& [id, grab] : FGrabs) {
            if (grab.modifiers != held) continue;
            for (xcb_keycode_t code : grab.keycodes) {
                if (code != key->detail) continue;
                if (OnHotKey) OnHotKey(id);
                return true;
            }
        }
        return false;
    }

private:
    struct Grab {
        uint16_t modifiers = 0;
        std::vector<xcb_keycode_t> keycodes;
    };

    // Every combination of CapsLock, NumLock and ScrollLock, so the hotkeys
    // work whatever lock is on.
    std::vector<uint16_t> LockCombinations() const {
        const uint16_t locks[] = {uint16_t(XCB_MOD_MASK_LOCK), FBits.numLock, FBits.scrollLock};
        std::set<uint16_t> combos;
        for (int m = 0; m < 8; ++m) {
            uint16_t mask = 0;
            for (int i = 0; i < 3; ++i)
                if (m & (1 << i)) mask |= locks[i];
            combos.insert(mask);
        }
        return {combos.begin(), combos.end()};
    }

    void Ungrab(const Grab& grab) {
        const xcb_window_t root = X11RootWindow();
        for (uint16_t locks : LockCombinations())
            for (xcb_keycode_t code : grab.keycodes) xcb_ungrab_key(FConnection, code, root, grab.modifiers | locks);
        xcb_flush(FConnection);
    }

    struct SymbolsDeleter {
        void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
    };

    xcb_connection_t* FConnection = nullptr;
    std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter> FSymbols;
    ModifierBits FBits;
    std::map<int, Grab> FGrabs;
};

// Without an X connection (another platform) there are no global hotkeys.
class NoHotkeys final : public IGlobalHotkeys {
public:
    bool Register(int, HotkeyModifier) override { return false; }
    void Unregister(int) override {}
};

}  // namespace

std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() {
    if (!IsX11()) return std::make_unique<NoHotkeys>();
    return std::make_unique<X11Hotkeys>();
}

}  // namespace platform::x11
