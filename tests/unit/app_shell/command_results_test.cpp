// What commands make of their results: the checks of upload entries, the
// printed lines and the clipboard text, the progress bar, and the steps of a
// capture command after its screenshot (copy, upload, status).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/capture_command.h"
#include "app/command_output.h"
#include "app/command_report.h"
#include "app/upload_items.h"
#include "common/events.h"
#include "tests/support/native_path.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FileUri;
using testsupport::TTempDir;
using testsupport::WriteBytes;

struct RecordingOutput final : app::ICommandOutput {
    void Out(const std::string& t) override { out += t; }
    void Err(const std::string& t) override { err += t; }
    bool ProgressWanted() const override { return false; }
    void Finish(int s) override {
        ++finishes;
        status = s;
    }
    std::string out, err;
    std::optional<int> status;
    int finishes = 0;
};

const TUploadAddresses kLinks{"http://i.h/a.png", "http://h/p/a", "http://i.h/a_t.png", "http://h/s/a"};
const std::string kBase = "http://h";

TEST(UploadItems, EachEntryIsTakenOrNamedWithItsProblem) {
    TTempDir dir;
    WriteBytes(dir.File("a.png"), "\x89PNG\r\n\x1a\nrest");
    WriteBytes(dir.File("b.JPEG"), "\xFF\xD8\xFF\xE0rest");
    WriteBytes(dir.File("c.gif"), "GIF89arest");
    WriteBytes(dir.File("fake.png"), "<html>");
    WriteBytes(dir.File("short.jpg"), "\xFF");
    WriteBytes(dir.File("notes.txt"), "\x89PNG\r\n\x1a\n");
    std::filesystem::create_directory(dir.File("folder.gif"));
    const std::string d = dir.Path().string();

    struct Case {
        std::string given, text, problem;
    };
    const Case cases[] = {
        {"a.png", dir.File("a.png"), ""},  // relative to the working folder
        {dir.File("b.JPEG"), dir.File("b.JPEG"), ""},
        {FileUri(dir.File("c.gif")), dir.File("c.gif"), ""},
        {"  " + dir.File("a.png") + " ", dir.File("a.png"), ""},
        {"http://example.org/x.gif", "http://example.org/x.gif", ""},
        {"HTTP://example.org/y.JPG", "HTTP://example.org/y.JPG", ""},
        {"missing.png", dir.File("missing.png"), "no such file"},
        {"folder.gif", dir.File("folder.gif"), "is a directory"},
        {"fake.png", dir.File("fake.png"), "is not a PNG, JPEG or GIF picture"},
        {"short.jpg", dir.File("short.jpg"), "is not a PNG, JPEG or GIF picture"},
        {"notes.txt", dir.File("notes.txt"), "is not a picture (the name must end in .png, .jpg, .jpeg or .gif)"},
        {"https://example.org/x.png", "https://example.org/x.png",
         "is not an http:// address (only those can be uploaded)"},
        {"ftp://example.org/x.png", "ftp://example.org/x.png",
         "is not an http:// address (only those can be uploaded)"},
        {"http://example.org/page", "http://example.org/page",
         "is not a picture address (it must end in .png, .jpg, .jpeg or .gif)"},
        {"file://otherhost/x.png", "", "is not a file on this machine"},
        {"a\nb.png", "a\nb.png", "has a line break in it"},
        {" ", "", "is an empty name"},
    };
    std::vector<std::string> given;
    for (const Case& c : cases) given.push_back(c.given);
    const std::vector<app::TUploadItem> checked = app::CheckUploadItems(given, d);
    ASSERT_EQ(checked.size(), std::size(cases));
    for (std::size_t i = 0; i < checked.size(); ++i) {
        SCOPED_TRACE(cases[i].given);
        EXPECT_EQ(checked[i].Given, cases[i].given);
        EXPECT_EQ(checked[i].Text, cases[i].text);
        EXPECT_EQ(checked[i].Problem, cases[i].problem);
    }
}

TEST(CommandReport, PrintedLinksAreLabelledOnePerLine) {
    EXPECT_EQ(app::PrintedLinks(kLinks, kBase),
              "link: http://i.h/a.png\n"
              "bbcode: [URL=http://h][IMG]http://i.h/a.png[/IMG][/URL]\n"
              "preview: [URL=http://h/p/a][IMG]http://i.h/a_t.png[/IMG][/URL]\n"
              "page: http://h/p/a\n"
              "short: http://h/s/a\n");
    TUploadAddresses noShort = kLinks;
    noShort.ShortUrl.clear();
    EXPECT_EQ(app::PrintedLinks(noShort, kBase).find("short:"), std::string::npos);
}

TEST(CommandReport, ProgressBarFillsWithThePercentage) {
    const std::tuple<int64_t, int64_t, std::string> cases[] = {
        {0, 1000, "\r[                    ]   0% a.png"},
        {500, 1000, "\r[##########          ]  50% a.png"},
        {1000, 1000, "\r[####################] 100% a.png"},
        {2000, 1000, "\r[####################] 100% a.png"},
        {10, 0, "\r[                    ]   0% a.png"},  // total not known yet
    };
    for (const auto& [sent, total, line] : cases) EXPECT_EQ(app::ProgressLine("a.png", sent, total), line);
}

TEST(CommandReport, ProgressFollowsTheWorkersEventsPictureByPicture) {
    app::TUploadProgress progress;
    struct Step {
        uint32_t msg;
        int32_t w, l;
        const char* name;
        std::string text;
    };
    const Step steps[] = {
        {WM_UPLOADRESIZING, 0, -1, "a.jpg", ""},
        {WM_UPLOADPROGRESS, -1, 400, "a.jpg", ""},  // the total comes first
        {WM_UPLOADPROGRESS, 0, 100, "a.jpg", app::ProgressLine("a.jpg", 100, 400)},
        {WM_UPLOADPROGRESS, 0, 400, "a.jpg", app::ProgressLine("a.jpg", 400, 400)},
        {WM_UPLOADPROGRESS, -1, -1, "a.jpg", ""},  // sending and receiving done
        {WM_UPLOADDONE, 0, -1, "a.jpg", "\n"},
        // A picture that failed before sending anything leaves no empty line.
        {WM_UPLOADDONE, 1, -1, "b.png", ""},
        {WM_UPLOADPROGRESS, 2, 50, "c.gif", app::ProgressLine("c.gif", 50, 0)},  // the last total is not reused
    };
    for (const Step& s : steps) EXPECT_EQ(progress.Event(s.msg, s.w, s.l, s.name), s.text) << s.name;
}

TEST(CommandReport, UploadCommandEndsWithLinksClipboardAndStatus) {
    struct Case {
        const char* what;
        bool print;
        int copyKind;
        bool secondFails;
        std::string out, clipboard;
        int status;
    };
    const TUploadAddresses second{"http://i.h/b.jpg", "http://h/p/b", "http://i.h/b_t.jpg", ""};
    const Case cases[] = {
        {"both, printed and copied", true, 1, false,
         "file: /x/a.png\n" + app::PrintedLinks(kLinks, kBase) + "address: http://o/b.jpg\n" +
             app::PrintedLinks(second, kBase),
         "http://i.h/a.png\r\nhttp://i.h/b.jpg", 0},
        {"one failed", true, 3, true, "file: /x/a.png\n" + app::PrintedLinks(kLinks, kBase),
         "[URL=http://h/p/a][IMG]http://i.h/a_t.png[/IMG][/URL]", 4},
        {"nothing asked", false, 0, false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::TCommandLine command;
        command.Command = app::TCommand::Upload;
        command.Print = c.print;
        command.CopyKind = c.copyKind;
        std::vector<app::TUploadResult> results = {{"/x/a.png", kLinks, ""}, {"http://o/b.jpg", second, ""}};
        if (c.secondFails) results[1] = {"http://o/b.jpg", std::nullopt, "the service did not answer"};
        RecordingOutput output;
        std::string clipboard;
        app::FinishUploadCommand(command, results, kBase, [&](const std::string& t) { clipboard = t; }, output);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(clipboard, c.clipboard);
        const std::string failure = "vornika: http://o/b.jpg: upload failed: the service did not answer\n";
        EXPECT_EQ(output.err, c.secondFails ? failure : "");
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.finishes, 1);
    }
}

class CaptureCommandTest : public testing::Test {
protected:
    void SetUp() override { WriteBytes(shot, "\x89PNG\r\n\x1a\nscreenshot bytes"); }

    app::TCaptureCommand Make(const std::vector<std::string>& args) {
        command = app::ParseCommandLine(args);
        app::TCaptureCommand::TServices s;
        s.ScreenshotFile = shot;
        s.BaseAddress = kBase;
        s.StartUpload = [this] {
            ++uploadsStarted;
            return uploadStarts;
        };
        s.SetClipboard = [this](const std::string& t) { clipboard = t; };
        return app::TCaptureCommand(command, output, s);
    }

    TTempDir dir;
    const std::string shot = dir.File("!screenshot.png");
    app::TCommandLine command;
    RecordingOutput output;
    std::string clipboard;
    bool uploadStarts = true;
    int uploadsStarted = 0;
};

TEST_F(CaptureCommandTest, TheScreenshotsEndDecidesTheStatus) {
    struct Case {
        bool captured, cancelled;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {false, true, 1, "vornika: the capture was cancelled\n"},
        {false, false, 3, "vornika: the capture failed"},
        {true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        output = {};
        app::TCaptureCommand run = Make({"capture", "region", "--print"});
        run.ScreenshotDone(c.captured, c.cancelled, false);
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.err.rfind(c.says, 0), 0u) << output.err;
        EXPECT_EQ(output.out, c.captured ? "file: " + shot + "\n" : "");
        EXPECT_EQ(uploadsStarted, 0);
    }
}

TEST_F(CaptureCommandTest, OutputCopiesTheScreenshotOrFailsWithStatusThree) {
    app::TCaptureCommand run = Make({"capture", "screen", "--output", dir.File("copy.png"), "--print"});
    run.ScreenshotDone(true, false, false);
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(testsupport::ReadBytes(dir.File("copy.png")), testsupport::ReadBytes(shot));
    EXPECT_EQ(output.out, "file: " + shot + "\noutput: " + dir.File("copy.png") + "\n");

    output = {};
    app::TCaptureCommand nowhere = Make({"capture", "screen", "--output", dir.File("no/such/folder/x.png")});
    nowhere.ScreenshotDone(true, false, false);
    EXPECT_EQ(output.status, 3);
    EXPECT_EQ(output.err.rfind("vornika: cannot write " + dir.File("no/such/folder/x.png") + ": ", 0), 0u)
        << output.err;
}

TEST_F(CaptureCommandTest, UploadEndsWithLinksOrStatusFour) {
    app::TCaptureCommand run = Make({"capture", "screen", "--copy", "preview", "--print"});
    run.ScreenshotDone(true, false, false);
    EXPECT_EQ(uploadsStarted, 1) << "--copy uploads";
    EXPECT_TRUE(run.WaitingForUpload());
    EXPECT_FALSE(output.status.has_value());
    run.UploadDone(kLinks, "");
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(clipboard, "[URL=http://h/p/a][IMG]http://i.h/a_t.png[/IMG][/URL]");
    EXPECT_EQ(output.out, "file: " + shot + "\n" + app::PrintedLinks(kLinks, kBase));

    // The running copy's automatic upload is waited for, though not asked for.
    output = {};
    app::TCaptureCommand automatic = Make({"capture", "screen", "--print"});
    automatic.ScreenshotDone(true, false, /*UploadRunning=*/true);
    EXPECT_EQ(uploadsStarted, 1) << "nothing more started";
    automatic.UploadDone(std::nullopt, "the service did not answer");
    EXPECT_EQ(output.status, 4);
    EXPECT_EQ(output.err, "vornika: upload failed: the service did not answer\n");
    EXPECT_EQ(output.out, "file: " + shot + "\n") << "the capture itself was done";

    // An upload that cannot start ends the command at once.
    output = {};
    uploadStarts = false;
    app::TCaptureCommand unstarted = Make({"capture", "screen", "--upload"});
    unstarted.ScreenshotDone(true, false, false);
    EXPECT_EQ(output.status, 4);
    EXPECT_EQ(output.finishes, 1);
}

}  // namespace
