// Whole-file reads and replacement where Windows has more to say: UTF-8
// names reach the wide API, read-only and hidden files, folders, and a file
// that another program holds open while it is replaced.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <optional>
#include <vector>

#include "common/file_io.h"
#include "common/wide_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TTempDir;

class FileIoWin32 : public testing::Test {
protected:
    TTempDir Dir{"vornika-fileio-win32"};
    std::string File(const std::string& utf8Name) const { return Dir.Path().string() + "\\" + utf8Name; }
    static DWORD Attributes(const std::string& path) { return GetFileAttributesW(WideFromUtf8(path).c_str()); }
    // Names of everything in the folder as the wide API lists them, in UTF-8.
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(WideFromUtf8(File("*")).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Cyrillic and CJK in the folder and the file name: the file lands under
// exactly that name (not under the bytes read as an ANSI code page).
TEST_F(FileIoWin32, Utf8NamesAreTheNamesOnDisk) {
    const std::string folder = File("Снимки 画面");
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
    const std::string path = folder + "\\!скриншот.png";
    ASSERT_TRUE(ReplaceFileAtomically(path, std::string_view("first"), kPublicFileMode).Ok());
    ASSERT_TRUE(ReplaceFileAtomically(path, std::string_view("second, longer"), kPublicFileMode).Ok());
    EXPECT_EQ(List(), std::vector<std::string>{"Снимки 画面"});
    EXPECT_NE(Attributes(path), INVALID_FILE_ATTRIBUTES);
    const TFileRead read = ReadWholeFile(path);
    EXPECT_TRUE(read.Exists && read.Ok);
    EXPECT_EQ(read.Content, "second, longer");
    const std::optional<TFileStamp> stamp = StampOfFile(path);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->Size, 14u);
}

TEST_F(FileIoWin32, ReadOutcomes) {
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(File("folder")).c_str(), nullptr));
    const struct {
        std::string path;
        bool exists, ok;
        int error;
    } cases[] = {
        {File("missing"), false, true, ENOENT},
        {File("no\\such\\folder\\file"), false, true, ENOENT},
        {File("folder"), true, false, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TFileRead read = ReadWholeFile(c.path);
        EXPECT_EQ(read.Exists, c.exists);
        EXPECT_EQ(read.Ok, c.ok);
        EXPECT_EQ(read.Error, c.error);
        std::vector<uint8_t> bytes{1};
        EXPECT_FALSE(ReadWholeFile(c.path, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

// A read-only file is the user's "do not touch": refused, unchanged, and no
// temporary file is left; a hidden file stays hidden after a replacement.
TEST_F(FileIoWin32, AttributesOfTheOldFileAreHonoured) {
    const std::string locked = File("locked.ini"), hidden = File("hidden.ini");
    ASSERT_TRUE(ReplaceFileAtomically(locked, std::string_view("kept"), kPrivateFileMode).Ok());
    ASSERT_TRUE(ReplaceFileAtomically(hidden, std::string_view("old"), kPrivateFileMode).Ok());
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(locked).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));

    EXPECT_TRUE(IsWriteProtected(locked));
    EXPECT_FALSE(IsWriteProtected(hidden));
    EXPECT_EQ(ReplaceFileAtomically(locked, std::string_view("new"), kPrivateFileMode).Error, EACCES);
    EXPECT_EQ(ReadWholeFile(locked).Content, "kept");
    ASSERT_TRUE(ReplaceFileAtomically(hidden, std::string_view("new"), kPrivateFileMode).Ok());
    EXPECT_EQ(ReadWholeFile(hidden).Content, "new");
    EXPECT_TRUE(Attributes(hidden) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(List(), (std::vector<std::string>{"hidden.ini", "locked.ini"}));
    SetFileAttributesW(WideFromUtf8(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A viewer that has the file open for a moment (sharing it, as programs
// that watch files do) delays the replacement but does not stop it; one that
// keeps it open makes the write fail cleanly: the old file stays whole and
// no temporary file is left. (Windows 10 1809 and later replace it even
// then; Wine, like older Windows, does not.)
TEST_F(FileIoWin32, AFileHeldOpenByAReader) {
    const std::string path = File("shown.png");
    auto openReader = [&] {
        return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    ASSERT_TRUE(ReplaceFileAtomically(path, std::string_view("old picture"), kPublicFileMode).Ok());

    const HANDLE brief = openReader();
    ASSERT_NE(brief, INVALID_HANDLE_VALUE);
    std::thread closer([brief] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseHandle(brief);
    });
    const TFileWrite afterBrief = ReplaceFileAtomically(path, std::string_view("new picture"), kPublicFileMode);
    closer.join();
    EXPECT_TRUE(afterBrief.Ok()) << afterBrief.Error;
    EXPECT_EQ(ReadWholeFile(path).Content, "new picture");

    const HANDLE held = openReader();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const TFileWrite whileHeld = ReplaceFileAtomically(path, std::string_view("newest"), kPublicFileMode);
    char buffer[32] = {};
    DWORD n = 0;
    ReadFile(held, buffer, sizeof buffer, &n, nullptr);
    CloseHandle(held);
    EXPECT_EQ(std::string(buffer, n), "new picture");  // the reader's file is never cut short
    if (whileHeld.Ok()) {
        EXPECT_EQ(ReadWholeFile(path).Content, "newest");
    } else {
        EXPECT_EQ(whileHeld.Error, EACCES);
        EXPECT_EQ(ReadWholeFile(path).Content, "new picture");
    }
    EXPECT_EQ(List(), std::vector<std::string>{"shown.png"});
}

TEST_F(FileIoWin32, StampChangesWithTheContent) {
    const std::string path = File("settings.ini");
    EXPECT_FALSE(StampOfFile(path).has_value());
    ASSERT_TRUE(ReplaceFileAtomically(path, std::string_view("[A]\r\nk=1\r\n"), kPrivateFileMode).Ok());
    const std::optional<TFileStamp> first = StampOfFile(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(StampOfFile(path), first);
    ASSERT_TRUE(ReplaceFileAtomically(path, std::string_view("[A]\r\nk=2\r\n"), kPrivateFileMode).Ok());
    EXPECT_NE(StampOfFile(path), first);  // same size, but another file
}

}  // namespace
