// The command line as a user types it: commands and their options, what
// starts the tray program, and each kind of bad usage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/support/native_path.h"

using app::ParseCommandLine;
using app::TCaptureArea;
using app::TCommand;
using app::TCommandLine;
using testsupport::NativePath;

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, TrayStartsAsBefore) {
    struct Case {
        Args args;
        bool hide;
    };
    const Case cases[] = {
        {{}, false},
        {{"/hide"}, true},
        {{"/HIDE"}, true},
        {{"/Hide", "anything"}, true},
        {{"/minimized"}, false},  // any other switch of the old kind: a plain start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const TCommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.Command, TCommand::Tray);
        EXPECT_EQ(cl.Hide, c.hide);
    }
}

TEST(CommandLine, HelpAndVersionWhereverAsked) {
    const std::pair<Args, TCommand> cases[] = {
        {{"--help"}, TCommand::Help},
        {{"-h"}, TCommand::Help},
        {{"capture", "--help"}, TCommand::Help},
        {{"capture", "region", "--delay", "2", "--help"}, TCommand::Help},
        {{"upload", "-h"}, TCommand::Help},
        {{"--version"}, TCommand::Version},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(ParseCommandLine(args).Command, expected);
    }
}

TEST(CommandLine, CaptureWithItsOptions) {
    const TCommandLine plain = ParseCommandLine({"capture", "window"});
    EXPECT_EQ(plain.Command, TCommand::Capture);
    EXPECT_EQ(plain.Area, TCaptureArea::Window);
    EXPECT_EQ(plain.DelayMs, 0);
    EXPECT_EQ(plain.Screen, -1) << "without --screen the setting decides";
    EXPECT_FALSE(plain.Upload);
    EXPECT_FALSE(plain.Print);
    EXPECT_EQ(plain.CopyKind, 0);
    EXPECT_TRUE(plain.Output.empty());

    const TCommandLine all = ParseCommandLine(
        {"capture", "region", "--delay", "1.5", "--output=shots/a.JPEG", "--upload", "--copy", "preview", "--print"});
    ASSERT_EQ(all.Command, TCommand::Capture) << all.Error;
    EXPECT_EQ(all.Area, TCaptureArea::Region);
    EXPECT_EQ(all.DelayMs, 1500);
    EXPECT_EQ(all.Output, "shots/a.JPEG");
    EXPECT_FALSE(all.OutputIsPng());
    EXPECT_TRUE(all.Upload);
    EXPECT_EQ(all.CopyKind, 3);
    EXPECT_TRUE(all.Print);

    EXPECT_EQ(ParseCommandLine({"capture", "screen"}).Area, TCaptureArea::Screen);
    EXPECT_TRUE(ParseCommandLine({"capture", "screen", "--output", "x.png"}).OutputIsPng());
    EXPECT_EQ(ParseCommandLine({"capture", "screen", "--delay=0.25"}).DelayMs, 250);
    const std::pair<const char*, int> screens[] = {{"primary", 0}, {"pointer", 1}, {"all", 2}};
    for (const auto& [word, value] : screens)
        EXPECT_EQ(ParseCommandLine({"capture", "region", "--screen", word}).Screen, value) << word;
    // A link to copy needs an upload: --copy brings one.
    const TCommandLine copy = ParseCommandLine({"capture", "screen", "--copy", "bbcode"});
    EXPECT_EQ(copy.CopyKind, 2);
    EXPECT_TRUE(copy.Upload);
}

TEST(CommandLine, UploadKeepsItsItemsInOrder) {
    const TCommandLine cl =
        ParseCommandLine({"upload", "a.png", "--print", "http://x/b.gif", "--copy=link", "--", "--odd-name.png"});
    ASSERT_EQ(cl.Command, TCommand::Upload) << cl.Error;
    EXPECT_EQ(cl.Items, (Args{"a.png", "http://x/b.gif", "--odd-name.png"}));
    EXPECT_TRUE(cl.Print);
    EXPECT_EQ(cl.CopyKind, 1);
}

TEST(CommandLine, BadUsageSaysWhatWasWrong) {
    const std::pair<Args, const char*> cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--bogus=1"}, "unknown option \"--bogus\""},
        {{"shoot"}, "unknown command \"shoot\""},
        {{"capture"}, "capture needs screen, window or region"},
        {{"capture", "desktop"}, "capture takes screen, window or region, not \"desktop\""},
        {{"capture", "screen", "extra"}, "unexpected argument \"extra\""},
        {{"capture", "screen", "--delay"}, "--delay needs a value"},
        {{"capture", "screen", "--delay", "-1"}, "--delay takes seconds from 0 to 3600, not \"-1\""},
        {{"capture", "screen", "--delay", "soon"}, "--delay takes seconds from 0 to 3600, not \"soon\""},
        {{"capture", "screen", "--delay", "3600.5"}, "--delay takes seconds from 0 to 3600, not \"3600.5\""},
        {{"capture", "screen", "--delay", "1e3"}, "--delay takes seconds from 0 to 3600, not \"1e3\""},
        {{"capture", "screen", "--output", "shot.bmp"},
         "--output needs a file name ending in .png, .jpg or .jpeg, not \"shot.bmp\""},
        {{"capture", "screen", "--output="}, "--output needs a value"},
        {{"capture", "screen", "--copy", "html"}, "--copy takes link, bbcode or preview, not \"html\""},
        {{"capture", "screen", "--screen", "left"}, "--screen takes primary, pointer or all, not \"left\""},
        {{"capture", "screen", "--screen", "1"}, "--screen takes primary, pointer or all, not \"1\""},
        {{"capture", "screen", "--screen"}, "--screen needs a value"},
        {{"upload", "a.png", "--screen", "all"}, "unknown option \"--screen\""},
        {{"capture", "screen", "--print=yes"}, "--print takes no value"},
        {{"upload"}, "upload needs at least one file or address"},
        {{"upload", "--print"}, "upload needs at least one file or address"},
        {{"upload", "a.png", "--upload"}, "unknown option \"--upload\""},
        {{"upload", "a.png", "--delay", "1"}, "unknown option \"--delay\""},
        {{"upload", "a.png", "two\nlines.png"},
         "a file name or address with a line break cannot be uploaded: \"two\xEF\xBF\xBD" "lines.png\""},
        {{"upload", "http://h/a.png\r"}, "a file name or address with a line break cannot be uploaded: \"http://h/a.png\xEF\xBF\xBD\""},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TCommandLine cl = ParseCommandLine(args);
        EXPECT_EQ(cl.Command, TCommand::BadUsage);
        EXPECT_EQ(cl.Error, error);
    }
}

TEST(CommandLine, ArgumentsForTheRunningCopyReadBackAsTheSameCommand) {
    const Args cases[] = {
        {},
        {"/hide"},
        {"capture", "screen"},
        {"capture", "region", "--delay", "0.015", "--output", NativePath("/tmp/a.png"), "--print"},
        {"capture", "window", "--delay", "12.5", "--copy", "bbcode"},
        {"capture", "region", "--screen", "all"},
        {"capture", "screen", "--screen=pointer", "--print"},
        {"capture", "screen", "--screen", "primary"},
        {"upload", NativePath("/tmp/a.png"), "http://h/b.jpg", "--print", "--copy", "preview"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TCommandLine first = ParseCommandLine(args);
        const TCommandLine again = ParseCommandLine(app::CommandArguments(first, NativePath("/work")));
        EXPECT_EQ(again.Command, first.Command);
        EXPECT_EQ(again.Hide, first.Hide);
        EXPECT_EQ(again.Area, first.Area);
        EXPECT_EQ(again.DelayMs, first.DelayMs);
        EXPECT_EQ(again.Screen, first.Screen);
        EXPECT_EQ(again.Output, first.Output);
        EXPECT_EQ(again.Upload, first.Upload);
        EXPECT_EQ(again.CopyKind, first.CopyKind);
        EXPECT_EQ(again.Print, first.Print);
        EXPECT_EQ(again.Items, first.Items);
    }
}

TEST(CommandLine, RelativePathsTravelAsAbsoluteOnes) {
    const TCommandLine capture = ParseCommandLine({"capture", "screen", "--output", "../shots/a.png"});
    EXPECT_EQ(ParseCommandLine(app::CommandArguments(capture, NativePath("/home/u/work"))).Output,
              NativePath("/home/u/shots/a.png"));

    const TCommandLine upload = ParseCommandLine(
        {"upload", "a.png", "./b/c.jpg", NativePath("/abs/d.gif"), "http://h/e.png", "--", "-f.png"});
    EXPECT_EQ(ParseCommandLine(app::CommandArguments(upload, NativePath("/home/u"))).Items,
              (Args{NativePath("/home/u/a.png"), NativePath("/home/u/b/c.jpg"), NativePath("/abs/d.gif"),
                    "http://h/e.png", NativePath("/home/u/-f.png")}));
#ifdef _WIN32
    // A path without a drive is a place on the working folder's drive.
    const TCommandLine driveless = ParseCommandLine({"upload", "/abs/d.gif", "\\abs\\e.gif"});
    EXPECT_EQ(ParseCommandLine(app::CommandArguments(driveless, "D:\\work")).Items,
              (Args{"D:\\abs\\d.gif", "D:\\abs\\e.gif"}));
#endif
}

TEST(CommandLine, TextsNameEveryCommandAndTheBackends) {
    const std::string help = app::HelpText();
    for (const char* word : {"capture screen", "capture window", "capture region", "upload FILE", "--delay", "--screen",
                             "--output", "--upload", "--copy", "--print", "--version", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    EXPECT_EQ(help.rfind(app::UsageText(), 0), 0u) << "the help starts with the usage";
    EXPECT_EQ(app::VersionText({"wayland", "x11"}, "x11"),
              "Vornika " VORNIKA_TEST_VERSION "\nbackends: wayland, x11\nthis session: x11\n");
}

}  // namespace
