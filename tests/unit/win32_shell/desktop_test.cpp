// The clipboard of the Windows desktop: UTF-8 inside, CF_UNICODETEXT outside.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/desktop.h"
#include "platform/popup_gui_app.h"
#include "platform/win32/win32_parts.h"

namespace {

// What another program reads: the clipboard's UTF-16 text.
std::wstring SystemClipboardText() {
    if (!OpenClipboard(nullptr)) return L"<clipboard busy>";
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(Win32Desktop, ClipboardKeepsCyrillicTextBothWays) {
    platform::EnsureGuiApplication();
    const auto desktop = platform::win32::CreateWin32Desktop();
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    const Case cases[] = {
        {"Ссылка: http://localhost:8642/i/ёж.png", L"Ссылка: http://localhost:8642/i/ёж.png"},
        {"[img]http://localhost/a.png[/img]\r\nВторая строка", L"[img]http://localhost/a.png[/img]\r\nВторая строка"},
        {"", L""},
    };
    for (const Case& c : cases) {
        desktop->SetClipboardText(c.utf8);
        EXPECT_EQ(SystemClipboardText(), c.utf16) << c.utf8;
        EXPECT_EQ(desktop->ClipboardText(), c.utf8);
    }
}

}  // namespace
