// The catalogue on a real INI file: defaults that other readers cannot
// change, stored values, and the autostart entry brought in line as soon as
// its option is bound. What each item looks like in the dialog is tested
// there (tests/e2e/settings_dialog), every key's default in
// setting_defaults_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_catalogue.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempDir;
using testsupport::WriteBytes;

// Position of the autostart option in a fresh collection.
int AutoStartIndex() {
    TSettings s("/nonexistent/vornika.ini");
    InitSettings(s, [] {});
    for (int i = 0; i < s.Count(); ++i)
        if (s.GetItem(i)->IniName == "AutoStart") return i;
    return -1;
}

class CatalogueTest : public testing::Test {
protected:
    TTempDir Dir;
    std::string Path = Dir.File("vornika.ini");
};

TEST_F(CatalogueTest, DefaultsOfReadersElsewhereAreIgnored) {
    TSettings s(Path);
    InitSettings(s, [] {});
    const int count = s.Count();
    EXPECT_EQ(s.ReadSettingsItemInt("Screenshot", "ZoomCountX", 99), 51);
    EXPECT_EQ(s.ReadSettingsItemBool("Auto", "AutoLinkToClipboard", false), true);
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "PreviewText", "x"), "Увеличить");
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "WndPosY", 5), 0);
    EXPECT_EQ(s.Count(), count);
}

TEST_F(CatalogueTest, FreshStartCreatesNoFile) {
    TSettings s(Path);
    InitSettings(s, [] {});
    EXPECT_TRUE(Dir.List().empty());
}

TEST_F(CatalogueTest, StoredValuesReplaceDefaults) {
    WriteBytes(Path,
               "[Form]\nWndPosX=120\nAlign=0\nVerticalAlign=7\nVerticalDelta=-3\n"
               "[Upload]\nPreviewText=\nWatermarkText=\"  spaced  \"\n"
               "[Proxy]\nProxyPort=3128\nProxyPass=p@ss\n");
    TSettings s(Path);
    InitSettings(s, [] {});
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "WndPosX", 0), 120);
    EXPECT_FALSE(s.ReadSettingsItemBool("Form", "Align", true));
    // Out of the list's range, but kept as stored.
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "VerticalAlign", 0), 7);
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "VerticalDelta", 0), -3);
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "PreviewText", "x"), "");
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "WatermarkText", ""), "  spaced  ");
    EXPECT_EQ(s.ReadSettingsItemInt("Proxy", "ProxyPort", 0), 3128);
    EXPECT_EQ(s.ReadSettingsItemStr("Proxy", "ProxyPass", ""), "p@ss");
}

struct AutoStartCallCase {
    const char* name;
    const char* ini;
    bool expected;
};

class CatalogueAutoStartTest : public CatalogueTest, public testing::WithParamInterface<AutoStartCallCase> {};

TEST_P(CatalogueAutoStartTest, AutoStartIsUpdatedOnceRightAfterItsOptionIsBound) {
    if (*GetParam().ini) WriteBytes(Path, GetParam().ini);
    TSettings s(Path);
    std::vector<int> countsAtCall;
    std::vector<std::string> lastKeysAtCall;
    std::vector<bool> valuesAtCall;
    InitSettings(s, [&] {
        countsAtCall.push_back(s.Count());
        lastKeysAtCall.push_back(s.GetItem(s.Count() - 1)->IniName);
        valuesAtCall.push_back(s.ReadSettingsItemBool("Auto", "AutoStart", !GetParam().expected));
    });
    const int autoStart = AutoStartIndex();
    ASSERT_GE(autoStart, 0);
    EXPECT_EQ(countsAtCall, std::vector<int>{autoStart + 1});
    EXPECT_EQ(lastKeysAtCall, std::vector<std::string>{"AutoStart"});
    EXPECT_EQ(valuesAtCall, std::vector<bool>{GetParam().expected});
    // The read made inside the call created no item of its own.
    EXPECT_EQ(s.GetItem(autoStart)->IniName, "AutoStart");
    TSettings fresh(Dir.File("other.ini"));
    InitSettings(fresh, [] {});
    EXPECT_EQ(s.Count(), fresh.Count());
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogueAutoStartTest,
                         testing::Values(AutoStartCallCase{"NoFile", "", true},
                                         AutoStartCallCase{"Off", "[Auto]\nAutoStart=0\n", false},
                                         AutoStartCallCase{"OnInOtherCase", "[auto]\nautostart=1\n", true}),
                         [](const testing::TestParamInfo<AutoStartCallCase>& info) { return std::string(info.param.name); });

}  // namespace
