#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/autostart.h"
#include "app/settings_catalogue.h"
#include "settings/settings.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TScopedEnv;
using testsupport::TTempDir;
using testsupport::WriteBytes;

// Reads an Exec value back the way a desktop session does: first the escapes
// of string values, then the quoting of arguments, then "%%".
std::vector<std::string> ParseExec(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            text += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            text += value[i];
        }
    }
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, have = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < text.size()) current += text[++i];
            else if (c == '"') inQuotes = false;
            else current += c;
        } else if (c == '"') {
            inQuotes = have = true;
        } else if (c == ' ') {
            if (have) args.push_back(current);
            current.clear();
            have = false;
        } else {
            current += c;
            have = true;
        }
    }
    if (have) args.push_back(current);
    for (std::string& a : args) {
        std::string out;
        for (std::size_t i = 0; i < a.size(); ++i) {
            out += a[i];
            if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
        }
        a = out;
    }
    return args;
}

struct ExecCase {
    const char* path;
    const char* line;
};

class ExecLineTest : public testing::TestWithParam<ExecCase> {
protected:
    // None of these paths is in the search path.
    TTempDir Empty;
    TScopedEnv Path{"PATH", Empty.Path().string()};
};

TEST_P(ExecLineTest, PathStaysOneArgumentFollowedByHide) {
    const std::string line = AutoStartExecLine(GetParam().path);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_EQ(ParseExec(line), (std::vector<std::string>{GetParam().path, "/hide"})) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecLineTest,
    testing::Values(ExecCase{"/opt/vornika/vornika", R"("/opt/vornika/vornika" /hide)"},
                    ExecCase{"/home/u/my apps/vornika", R"("/home/u/my apps/vornika" /hide)"},
                    ExecCase{"/tmp/a\"b/vornika", R"("/tmp/a\\"b/vornika" /hide)"},
                    ExecCase{"/tmp/x\" ; rm -rf ~ ; \"/vornika", R"("/tmp/x\\" ; rm -rf ~ ; \\"/vornika" /hide)"},
                    ExecCase{"/tmp/$HOME/`id`/vornika", R"("/tmp/\\$HOME/\\`id\\`/vornika" /hide)"},
                    ExecCase{"/tmp/100%/vornika", R"("/tmp/100%%/vornika" /hide)"},
                    ExecCase{"/tmp/back\\slash/vornika", R"("/tmp/back\\\\slash/vornika" /hide)"},
                    ExecCase{"/tmp/Папка/vornika", R"("/tmp/Папка/vornika" /hide)"}));

// An installed copy is named by its bare name only when a PATH search for
// that name reaches this very executable first. "$D" stands for the test's
// folder: bin/ holds the executable ("vornika" and "my vornika"), other/ a
// different executable of the same name, plain/ a same-named file that cannot
// be run, link/ is a symbolic link to bin/, empty/ holds nothing.
struct PathCase {
    const char* exe;
    std::optional<std::string> path;
    bool bare;
};

class ExecLinePathTest : public testing::TestWithParam<PathCase> {
protected:
    ExecLinePathTest() {
        namespace fs = std::filesystem;
        for (const char* dir : {"bin", "other", "plain", "empty"}) fs::create_directories(Dir.File(dir));
        for (const char* exe : {"bin/vornika", "bin/my vornika", "other/vornika", "plain/vornika"}) {
            WriteBytes(Dir.File(exe), "#!/bin/sh\n");
            fs::permissions(Dir.File(exe), std::string(exe).starts_with("plain/") ? fs::perms::owner_read
                                                                                 : fs::perms::owner_all);
        }
        fs::create_directory_symlink(Dir.File("bin"), Dir.File("link"));
    }

    std::string Expand(std::string text) const {
        for (std::size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, Dir.Path().string());
        return text;
    }

    TTempDir Dir;
};

TEST_P(ExecLinePathTest, BareNameOnlyWhenThePathSearchFindsThisExecutable) {
    const std::string exe = Dir.File(GetParam().exe);
    std::optional<std::string> path;
    if (GetParam().path) path = Expand(*GetParam().path);
    TScopedEnv env("PATH", path);
    const std::string line = AutoStartExecLine(exe);
    const std::string name = std::filesystem::path(exe).filename().string();
    EXPECT_EQ(ParseExec(line), (std::vector<std::string>{GetParam().bare ? name : exe, "/hide"})) << line;
    if (GetParam().bare) {
        EXPECT_EQ(line, name + " /hide");
    }
}

INSTANTIATE_TEST_SUITE_P(
    SearchPath, ExecLinePathTest,
    testing::Values(PathCase{"bin/vornika", "$D/bin", true},
                    PathCase{"bin/vornika", "$D/empty:$D/bin:$D/other", true},
                    PathCase{"bin/vornika", "::$D/bin", true},
                    PathCase{"bin/vornika", "$D/link", true},
                    PathCase{"bin/vornika", "$D/plain:$D/bin", true},
                    PathCase{"bin/vornika", "$D/other:$D/bin", false},
                    PathCase{"bin/vornika", "$D/empty", false},
                    PathCase{"bin/vornika", "", false},
                    PathCase{"bin/vornika", std::nullopt, false},
                    PathCase{"bin/my vornika", "$D/bin", false}));

TEST(ExecLineRelativePathTest, RelativeSearchPathEntriesAreNotSearched) {
    // The session runs the entry from another folder than the one the
    // program was started in.
    TTempDir dir;
    std::filesystem::create_directories(dir.File("bin"));
    WriteBytes(dir.File("bin/vornika"), "#!/bin/sh\n");
    std::filesystem::permissions(dir.File("bin/vornika"), std::filesystem::perms::owner_all);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    TScopedEnv path("PATH", std::string("bin"));
    const std::string line = AutoStartExecLine(dir.File("bin/vornika"));
    std::filesystem::current_path(before);
    EXPECT_EQ(line, "\"" + dir.File("bin/vornika") + "\" /hide");
}

class AutoStartTest : public testing::Test {
protected:
    TTempDir Dir;
    std::string Config = Dir.File("config");
    TScopedEnv Xdg{"XDG_CONFIG_HOME", Config};
    std::string Exe = Dir.File("my apps/vornika");
    std::string Entry = Config + "/autostart/Vornika.desktop";

    void Run(const char* ini) {
        const std::string iniPath = Dir.File("vornika.ini");
        if (*ini) WriteBytes(iniPath, ini);
        TSettings s(iniPath);
        InitSettings(s, [&] { UpdateAutoStart(s, Exe); });
    }
};

TEST_F(AutoStartTest, EntryPathFollowsXdgConfigHome) {
    EXPECT_EQ(AutoStartEntryPath("Vornika"), Entry);
    {
        TScopedEnv home("HOME", Dir.File("home"));
        TScopedEnv empty("XDG_CONFIG_HOME", "");
        EXPECT_EQ(AutoStartEntryPath("Vornika"), Dir.File("home") + "/.config/autostart/Vornika.desktop");
    }
    {
        TScopedEnv home("HOME", Dir.File("home"));
        TScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(AutoStartEntryPath("Vornika"), Dir.File("home") + "/.config/autostart/Vornika.desktop");
    }
}

TEST_F(AutoStartTest, FreshStartWritesTheEntry) {
    Run("");
    EXPECT_EQ(ReadBytes(Entry), "[Desktop Entry]\nType=Application\nName=Vornika\nExec=\"" + Exe +
                                    "\" /hide\nTerminal=false\n");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("vornika.ini")));
}

TEST_F(AutoStartTest, ExistingEntryIsKeptWhateverItHolds) {
    std::filesystem::create_directories(Config + "/autostart");
    const std::string foreign = "[Desktop Entry]\nType=Application\nName=Vornika\nExec=/somewhere/else\n";
    WriteBytes(Entry, foreign);
    Run("[Auto]\nAutoStart=1\n");
    EXPECT_EQ(ReadBytes(Entry), foreign);
}

TEST_F(AutoStartTest, TurnedOffRemovesTheEntryAndOnWritesItAgain) {
    Run("");
    ASSERT_TRUE(std::filesystem::exists(Entry));
    Run("[Auto]\nAutoStart=0\n");
    EXPECT_FALSE(std::filesystem::exists(Entry));
    Run("[Auto]\nAutoStart=0\n");
    EXPECT_FALSE(std::filesystem::exists(Entry));
    Run("[Auto]\nAutoStart=1\n");
    EXPECT_TRUE(std::filesystem::exists(Entry));
}

TEST_F(AutoStartTest, ChangeAfterTheDialogTakesEffectOnTheNextUpdate) {
    const std::string iniPath = Dir.File("vornika.ini");
    TSettings s(iniPath);
    InitSettings(s, [&] { UpdateAutoStart(s, Exe); });
    ASSERT_TRUE(std::filesystem::exists(Entry));
    s.WriteSettingsItem("Auto", "AutoStart", false);
    UpdateAutoStart(s, Exe);
    EXPECT_FALSE(std::filesystem::exists(Entry));
    EXPECT_EQ(ReadBytes(iniPath), "[Auto]\nAutoStart=0\n");
}

TEST_F(AutoStartTest, UnwritableConfigFolderIsIgnored) {
    // A file where the folder should be: nothing can be created below it.
    WriteBytes(Config, "not a folder");
    EXPECT_NO_THROW(Run(""));
    EXPECT_EQ(ReadBytes(Config), "not a folder");
}

}  // namespace
