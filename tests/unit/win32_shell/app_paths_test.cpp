// The program's files on Windows: beside the executable when its folder is
// writable, else in %APPDATA%\Vornika and the user's Pictures\Vornika.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/app_paths.h"
#include "common/wide_text.h"

namespace {


std::string Env(const wchar_t* name) {
    wchar_t buf[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, buf, 1024);
    return Utf8FromWide(std::wstring_view(buf, n < 1024 ? n : 0));
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Win32AppPaths, WritableFolderKeepsEverythingBesideTheProgram) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A Cyrillic name with a blank: UTF-8 inside, UTF-16 for the system.
    const std::string dir = Utf8FromWide(temp) + "Воркина тест " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(dir).c_str(), nullptr));
    const AppPaths p = ResolveAppPaths(dir + "\\vornika.exe");
    EXPECT_EQ(p.AppDir, dir + "\\");
    EXPECT_EQ(p.IniPath, dir + "\\vornika.ini");
    EXPECT_EQ(p.ScrShotDir, dir + "\\ScreenShots\\");
    EXPECT_EQ(p.ResDir, dir + "\\Res\\");
    CreateAppFolders(p);
    EXPECT_TRUE(IsFolder(dir + "\\ScreenShots"));
    RemoveDirectoryW(WideFromUtf8(dir + "\\ScreenShots").c_str());
    RemoveDirectoryW(WideFromUtf8(dir).c_str());
}

TEST(Win32AppPaths, UnwritableFolderMovesFilesToTheUsersFolders) {
    // The tests may run with every right (root under Wine), so the folder is
    // one nobody may write into: Wine's view of /proc.
    const AppPaths p = ResolveAppPaths("Z:\\proc\\Vornika.exe");
    const std::string appData = Env(L"APPDATA");
    ASSERT_FALSE(appData.empty());
    EXPECT_EQ(p.AppDir, appData + "\\Vornika\\");
    EXPECT_EQ(p.IniPath, appData + "\\Vornika\\Vornika.ini");
    EXPECT_EQ(p.ResDir, appData + "\\Vornika\\Res\\");
    EXPECT_EQ(p.ScrShotDir, Env(L"USERPROFILE") + "\\Pictures\\Vornika\\");
}

}  // namespace
