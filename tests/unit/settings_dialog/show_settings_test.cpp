// ShowSettings' own steps, with a scripted form in place of the Qt dialog
// (the real dialog is driven under Xvfb in tests/e2e/settings_dialog).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct ScriptedForm : ISettingsForm {
    std::function<int()> run;
    int* raised = nullptr;
    void BringToFront() override { ++*raised; }
    int RunModal() override { return run(); }
};

class ShowSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vornika-show-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ini = dir / "vornika.ini";
        std::ofstream(ini, std::ios::binary) << "[A]\nFlag=1\nNum=7\n[Hidden]\nPos=3\n";
        settings = std::make_unique<TSettings>(ini.string());
        flag = settings->AddItem(TSettingsType::stCheckBox, "Chk", "G", "Page", "", "Flag");
        flag->SetIniParameter("A", "Flag", false);
        num = settings->AddItem(TSettingsType::stEditInteger, "Edit", "G", "Page", "", "Num");
        num->SetIniParameter("A", "Num", int32_t{0});
        settings->ReadSettingsItemInt("Hidden", "Pos", 0);  // an item no page shows
        settings->FormFactory = [this](TSettings& s, const std::string& caption, int w, int h) {
            opened.push_back({caption, w, h, s.FormSettings});
            auto form = std::make_unique<ScriptedForm>();
            form->run = script;
            form->raised = &raised;
            return form;
        };
    }
    void TearDown() override {
        settings.reset();
        fs::remove_all(dir);
    }

    struct Opening {
        std::string caption;
        int width, height;
        ISettingsForm* formSettingsWhileBuilding;
    };
    fs::path dir, ini;
    std::unique_ptr<TSettings> settings;
    TSettingsItem* flag = nullptr;
    TSettingsItem* num = nullptr;
    std::function<int()> script;
    std::vector<Opening> opened;
    int raised = 0;
};

TEST_F(ShowSettingsTest, OkCommitsEditedValuesOfShownItemsOnly) {
    const std::string before = ReadFile(ini);
    script = [this] {
        EXPECT_TRUE(flag->TempValueBool);  // the form starts from the committed values
        EXPECT_EQ(num->TempValueInt, 7);
        flag->TempValueBool = false;
        num->TempValueInt = 12;
        // Another part of the program writes a setting while the dialog is open.
        settings->WriteSettingsItem("Hidden", "Pos", int32_t{99});
        return 1;
    };
    EXPECT_EQ(settings->ShowSettings("Caption", 560, 320), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].caption, "Caption");
    EXPECT_EQ(opened[0].width, 560);
    EXPECT_EQ(opened[0].height, 320);
    EXPECT_EQ(settings->FormSettings, nullptr);
    EXPECT_FALSE(flag->ValueBool);
    EXPECT_EQ(num->ValueInt, 12);
    EXPECT_EQ(settings->ReadSettingsItemInt("Hidden", "Pos", 0), 99);
    EXPECT_EQ(ReadFile(ini), "[A]\nFlag=0\nNum=12\n[Hidden]\nPos=99\n") << "before: " << before;
}

struct ExitCase {
    const char* name;
    int modalResult;
};

class ShowSettingsExitTest : public ShowSettingsTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ShowSettingsExitTest, AnythingButOkChangesNothing) {
    const std::string before = ReadFile(ini);
    script = [this] {
        flag->TempValueBool = false;
        num->TempValueInt = 12;
        return GetParam().modalResult;
    };
    EXPECT_EQ(settings->ShowSettings("Caption", 560, 320), 2);
    EXPECT_TRUE(flag->ValueBool);
    EXPECT_EQ(num->ValueInt, 7);
    EXPECT_EQ(ReadFile(ini), before);
    EXPECT_EQ(settings->FormSettings, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Results, ShowSettingsExitTest,
                         testing::Values(ExitCase{"Cancel", 2}, ExitCase{"Closed", 0}, ExitCase{"Other", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowSettingsTest, SecondCallWhileOpenOnlyRaisesTheForm) {
    int inner = -1;
    script = [this, &inner] {
        inner = settings->ShowSettings("Again", 100, 100);
        return 2;
    };
    EXPECT_EQ(settings->ShowSettings("Caption", 560, 320), 2);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ShowSettingsTest, TemporaryValuesAreRefreshedAtEveryOpening) {
    script = [this] {
        num->TempValueInt = 55;
        return 2;
    };
    settings->ShowSettings("Caption", 560, 320);
    int seen = -1;
    script = [this, &seen] {
        seen = num->TempValueInt;
        return 2;
    };
    settings->ShowSettings("Caption", 560, 320);
    EXPECT_EQ(seen, 7);
}

TEST_F(ShowSettingsTest, FailingDialogStillClosesAndWritesNothing) {
    const std::string before = ReadFile(ini);
    script = [this]() -> int {
        num->TempValueInt = 12;
        throw std::runtime_error("dialog failed");
    };
    EXPECT_THROW(settings->ShowSettings("Caption", 560, 320), std::runtime_error);
    EXPECT_EQ(settings->FormSettings, nullptr);
    EXPECT_EQ(ReadFile(ini), before);
    // The next opening works again.
    script = [] { return 1; };
    EXPECT_EQ(settings->ShowSettings("Caption", 560, 320), 1);
}

TEST_F(ShowSettingsTest, WithoutDialogLayerNothingOpens) {
    settings->FormFactory = nullptr;
    EXPECT_EQ(settings->ShowSettings("Caption", 560, 320), 2);
    settings->FormFactory = [](TSettings&, const std::string&, int, int) { return std::unique_ptr<ISettingsForm>(); };
    EXPECT_EQ(settings->ShowSettings("Caption", 560, 320), 2);
    EXPECT_EQ(settings->FormSettings, nullptr);
}

}  // namespace
