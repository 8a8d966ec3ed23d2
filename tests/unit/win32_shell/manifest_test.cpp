// vornika.exe carries its application manifest, read here through the
// system's own activation-context calls, as the loader reads it when the
// program starts: system DPI awareness (the popups are drawn for the
// desktop's density, and the screen grab gets real pixels) and the common
// controls of version 6 for the settings dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/wide_text.h"

namespace {

// The program of this build; Wine shows the Linux root as drive Z:.
std::wstring ProgramPath() {
    std::wstring path = L"Z:" + WideFromUtf8(VORNIKA_EXE);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

class ProgramManifest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesW(ProgramPath().c_str()), INVALID_FILE_ATTRIBUTES)
            << VORNIKA_EXE << " is missing: build the target vornika";
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        const std::wstring path = ProgramPath();
        request.lpSource = path.c_str();
        request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
        context = CreateActCtxW(&request);
        ASSERT_NE(context, INVALID_HANDLE_VALUE) << "no manifest resource in vornika.exe, error " << GetLastError();
    }
    void TearDown() override {
        if (context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
    }

    // A setting of the manifest's windowsSettings; empty when it has none.
    std::wstring Setting(const wchar_t* ns, const wchar_t* name) const {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, context, ns, name, value, 64, &written)) return {};
        return value;
    }

    HANDLE context = INVALID_HANDLE_VALUE;
};

TEST_F(ProgramManifest, DeclaresSystemDpiAwarenessForOldAndNewWindows) {
    // Windows 10 1607 and later read dpiAwareness, older ones dpiAware.
    EXPECT_EQ(Utf8FromWide(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness")),
              "system");
    EXPECT_EQ(Utf8FromWide(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware")), "true");
}

TEST_F(ProgramManifest, BringsTheCommonControlsOfVersionSix) {
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    // Within the program's context comctl32 is the side-by-side assembly of
    // version 6 (Wine's copy reports 5 from DllGetVersion either way: its
    // folder is what tells them apart).
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    DeactivateActCtx(0, cookie);
    ASSERT_TRUE(comctl);
    wchar_t file[MAX_PATH] = {};
    GetModuleFileNameW(comctl, file, MAX_PATH);
    FreeLibrary(comctl);
    std::wstring folder = file;
    CharLowerW(folder.data());
    EXPECT_NE(folder.find(L"\\winsxs\\"), std::wstring::npos) << Utf8FromWide(file);
    EXPECT_NE(folder.find(L"_microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << Utf8FromWide(file);
}

}  // namespace
