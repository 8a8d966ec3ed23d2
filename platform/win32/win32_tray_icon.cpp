// The notification-area icon with Shell_NotifyIconW, owned by a hidden
// top-level window that hears its clicks and "TaskbarCreated" (a restarted
// shell, or a tray that came after the program: the icon is added again).
// The menu is a popup menu with the built-in pictures; its items are drawn
// by the program (win32_tray_menu.h).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "common/wide_text.h"
#include "platform/tray_icon.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_tray_menu.h"
#include "platform/win32/win32_windows.h"

namespace platform::win32 {
namespace {

constexpr UINT kTrayCallback = WM_APP + 3;
constexpr UINT kIconId = 1;

struct MenuDeleter {
    void operator()(HMENU m) const { DestroyMenu(m); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

template <std::size_t N>
void CopyText(wchar_t (&target)[N], const std::string& text) {
    std::wcsncpy(target, WideFromUtf8(text).c_str(), N - 1);
    target[N - 1] = L'\0';
}

class Win32TrayIcon final : public ITrayIcon {
public:
    Win32TrayIcon()
        : FTaskbarCreated(RegisterWindowMessageW(L"TaskbarCreated")),
          FIcon(ResourceIcon("tray_icon", GetSystemMetrics(SM_CXSMICON))),
          FWindow(MessageWindow::Kind::TopLevel,
                  [this](UINT message, WPARAM, LPARAM lParam) { return Handle(message, lParam); }) {}

    ~Win32TrayIcon() override {
        if (FAdded) {
            NOTIFYICONDATAW data = Data(0);
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
    }

    void SetHint(const std::string& hint) override {
        FHint = hint;
        if (FAdded) {
            NOTIFYICONDATAW data = Data(NIF_TIP);
            Shell_NotifyIconW(NIM_MODIFY, &data);
        }
    }

    void SetMenu(std::vector<TrayMenuItem> items) override {
        FMenu.reset(CreatePopupMenu());
        FItems = std::move(items);
        FPictures.clear();
        FPictures.resize(FItems.size());
        FCaptions.assign(FItems.size(), std::wstring());
        if (!FMenuFont) FMenuFont = MenuFont();
        // The density of the session, as the popup windows take it.
        const platform::ScreenList screens = Win32Screens();
        const platform::Screen* primary = platform::PrimaryScreen(screens);
        FLayout = TrayMenuLayout::At(primary ? primary->scale : 1.0);
        for (std::size_t i = 0; i < FItems.size(); ++i) {
            const TrayMenuItem& item = FItems[i];
            if (item.caption == "-") {
                AppendMenuW(FMenu.get(), MF_SEPARATOR, 0, nullptr);
                continue;
            }
            FCaptions[i] = WideFromUtf8(item.caption);
            if (!item.imageResource.empty()) FPictures[i] = TrayMenuPicture(item.imageResource, FLayout);
            // The caption stays the item's text (keyboard letters, readers); the program draws it.
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_DATA;
            info.fType = MFT_OWNERDRAW;
            info.wID = static_cast<UINT>(i + 1);  // 0 is "nothing chosen"
            info.dwTypeData = FCaptions[i].data();
            info.dwItemData = i;
            InsertMenuItemW(FMenu.get(), GetMenuItemCount(FMenu.get()), TRUE, &info);
        }
    }

    void Show() override {
        FShown = true;
        if (!Add())
            std::fputs("Vornika: no notification area is running; the icon will appear when one starts. "
                       "Print Screen works meanwhile.\n",
                       stderr);
    }

    void ShowBalloon(const std::string& title, const std::string& text) override {
        if (!FAdded) return;
        NOTIFYICONDATAW data = Data(NIF_INFO);
        CopyText(data.szInfoTitle, title);
        CopyText(data.szInfo, text);
        data.dwInfoFlags = NIIF_WARNING;
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }

private:
    NOTIFYICONDATAW Data(UINT flags) const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = FWindow.Handle();
        data.uID = kIconId;
        data.uFlags = flags;
        data.uCallbackMessage = kTrayCallback;
        data.hIcon = FIcon ? FIcon.get() : LoadIconW(nullptr, IDI_APPLICATION);
        CopyText(data.szTip, FHint);
        return data;
    }

    bool Add() {
        NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        FAdded = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
        return FAdded;
    }

    std::optional<LRESULT> Handle(UINT message, LPARAM lParam) {
        if (message == FTaskbarCreated && FTaskbarCreated != 0) {
            if (FShown) Add();
            return 0;
        }
        if (message == WM_MEASUREITEM) return MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        if (message == WM_DRAWITEM) return DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (message != kTrayCallback) return std::nullopt;
        switch (LOWORD(lParam)) {
            case WM_LBUTTONUP: Clicked(); break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU: PopUpMenu(); break;
            default: break;
        }
        return 0;
    }

    std::optional<LRESULT> MeasureItem(MEASUREITEMSTRUCT& measure) const {
        if (measure.CtlType != ODT_MENU || measure.itemData >= FCaptions.size()) return std::nullopt;
        ScreenDc dc = GetScreenDc();
        const SIZE size = MeasureTrayMenuItem(dc.get(), FMenuFont.get(), FCaptions[measure.itemData], FLayout);
        measure.itemWidth = static_cast<UINT>(size.cx);
        measure.itemHeight = static_cast<UINT>(size.cy);
        return TRUE;
    }

    std::optional<LRESULT> DrawItem(const DRAWITEMSTRUCT& draw) const {
        if (draw.CtlType != ODT_MENU || draw.itemData >= FCaptions.size()) return std::nullopt;
        DrawTrayMenuItem(draw.hDC, draw.rcItem, FMenuFont.get(), FCaptions[draw.itemData],
                         FPictures[draw.itemData].get(), FLayout, (draw.itemState & ODS_SELECTED) != 0);
        return TRUE;
    }

    // Two quick clicks come as two releases: each one counts.
    void Clicked() {
        if (OnClick) OnClick({Held(VK_CONTROL), Held(VK_SHIFT), Held(VK_MENU)});
    }

    void PopUpMenu() {
        if (!FMenu) return;
        POINT at{};
        GetCursorPos(&at);
        // Without the foreground the menu would not close when the user
        // clicks elsewhere; the empty message after it lets it close at once.
        SetForegroundWindow(FWindow.Handle());
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(FMenu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                             at.x, at.y, 0, FWindow.Handle(), nullptr));
        PostMessageW(FWindow.Handle(), WM_NULL, 0, 0);
        if (chosen == 0 || chosen > FItems.size()) return;
        // A copy: the command may set a new menu.
        const std::function<void()> command = FItems[chosen - 1].onClick;
        if (command) command();
    }

    UINT FTaskbarCreated;
    UniqueIcon FIcon;
    std::string FHint;
    std::vector<TrayMenuItem> FItems;
    std::vector<BitmapHandle> FPictures;  // by item; null where it has none
    std::vector<std::wstring> FCaptions;   // by item
    FontHandle FMenuFont;
    TrayMenuLayout FLayout;  // fixed when the menu is built
    UniqueMenu FMenu;
    bool FShown = false;
    bool FAdded = false;
    MessageWindow FWindow;
};

}  // namespace

std::unique_ptr<ITrayIcon> CreateWin32TrayIcon() { return std::make_unique<Win32TrayIcon>(); }

}  // namespace platform::win32
