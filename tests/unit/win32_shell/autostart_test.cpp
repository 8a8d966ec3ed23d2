// The Run value of the autostart entry, in a scratch registry key that stands
// in for HKEY_CURRENT_USER (the user's own Run key is never touched).
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "common/wide_text.h"
#include "platform/autostart.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunValueTest : public testing::Test {
protected:
    // Runs before each test. The scratch key's name carries the process id, so runs in parallel
    // get separate keys. RegOverridePredefKey then points HKEY_CURRENT_USER, for this process, at
    // that key, so the Run key the tests make and the one AutoStartEntry opens both land beneath
    // it.
    void SetUp() override {
        FScratchName = L"Software\\VornikaTest-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, FScratchName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &FScratch, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, FScratch), ERROR_SUCCESS);
    }
    // The override is undone first: only then does HKEY_CURRENT_USER in RegDeleteTreeW mean the
    // real hive that holds the scratch key, and not the scratch key itself.
    void TearDown() override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(FScratch);
        RegDeleteTreeW(HKEY_CURRENT_USER, FScratchName.c_str());
    }

    // AutoStartEntry needs the Run key to exist already (the third test shows it gives no entry
    // without one), so every test that expects an entry calls this first.
    void CreateRunKey() {
        HKEY run = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(run);
    }

    // The value as another program reads it: its type and text.
    std::optional<std::pair<DWORD, std::wstring>> RunValue(const wchar_t* name) {
        wchar_t data[1024] = {};
        // The size is in bytes and leaves one wide character spare, so the zero-filled buffer
        // still ends in a terminator if the stored text has none.
        DWORD size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        // RRF_NOEXPAND returns REG_EXPAND_SZ data unexpanded, so the type check below can tell it
        // apart from REG_SZ.
        if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, std::wstring(data));
    }

    std::wstring FScratchName;
    HKEY FScratch = nullptr;
};

TEST_F(RunValueTest, ValueHoldsTheQuotedPathAndIsDeleted) {
    CreateRunKey();
    // Cyrillic letters and a blank in the path test both the conversion from UTF-8 and the
    // quoting.
    const auto entry = platform::AutoStartEntry("Vornika", "C:\\Program Files\\Вор ника\\vornika.exe");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->Exists());
    entry->Create();
    EXPECT_TRUE(entry->Exists());
    const auto value = RunValue(L"Vornika");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->first, static_cast<DWORD>(REG_SZ));
    // The path is quoted because of its blank, and /hide follows it.
    EXPECT_EQ(value->second, L"\"C:\\Program Files\\Вор ника\\vornika.exe\" /hide");
    entry->Remove();
    EXPECT_FALSE(entry->Exists());
    EXPECT_FALSE(RunValue(L"Vornika"));
}

TEST_F(RunValueTest, AValueOfAnotherNameIsNotOurs) {
    CreateRunKey();
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run), ERROR_SUCCESS);
    const wchar_t other[] = L"C:\\other.exe";
    // sizeof other counts the terminating zero, so the stored text is complete.
    RegSetValueExW(run, L"Other", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
    RegCloseKey(run);
    const auto entry = platform::AutoStartEntry("Vornika", "C:\\vornika.exe");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->Exists());
    entry->Create();
    entry->Remove();
    // The other program's value must survive both Create and Remove.
    EXPECT_EQ(RunValue(L"Other")->second, other);
}

// With no Run key under the scratch key, AutoStartEntry gives an empty result, and the failed open
// afterwards shows it made no key.
TEST_F(RunValueTest, WithoutARunKeyThereIsNoEntryAndNoKeyIsMade) {
    EXPECT_FALSE(platform::AutoStartEntry("Vornika", "C:\\vornika.exe"));
    HKEY run = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);
}

TEST(Win32ProgramCommand, PathWithABlankIsQuoted) {
    // A path without a blank comes back as it went in, without quotes.
    EXPECT_EQ(platform::ProgramCommand("C:\\Vornika\\vornika.exe"), "C:\\Vornika\\vornika.exe");
    EXPECT_EQ(platform::ProgramCommand("C:\\Program Files\\Vornika\\vornika.exe"),
              "\"C:\\Program Files\\Vornika\\vornika.exe\"");
}

}  // namespace
