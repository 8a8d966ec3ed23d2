// Writing the screenshot copy: the extension rule, PNG byte for byte, JPEG
// conversion, and failures that leave every file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/unprivileged.h"
#include "app/save_picture_file.h"
#include "app_fixture.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"

namespace {

using behaviourtest::ReadBytes;
using behaviourtest::WriteBytes;

TEST(ForceSaveExtension, FollowsTheChosenFileType) {
    const struct {
        const char* name;
        int filter;
        const char* result;
    } cases[] = {
        {"/home/u/shot.png", 1, "/home/u/shot.png"},  {"/home/u/shot.png", 2, "/home/u/shot.jpg"},
        {"/home/u/shot.jpg", 1, "/home/u/shot.png"},  {"/home/u/shot", 1, "/home/u/shot.png"},
        {"/home/u/shot", 2, "/home/u/shot.jpg"},      {"/home/u.d/shot", 2, "/home/u.d/shot.jpg"},
        {"/home/u/a.b.gif", 2, "/home/u/a.b.jpg"},    {"/home/u/shot.", 1, "/home/u/shot.png"},
        {"/home/u/.hidden", 1, "/home/u/.hidden.png"},       {"/home/u/shot.png", 3, "/home/u/shot.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::ForceSaveExtension(c.name, c.filter), c.result) << c.name << " " << c.filter;
}

class SaveScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        source = dir + "!screenshot.png";
        Image img(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) img.at(x, y) = (x < 20 ? 0xD02020u : 0x2040E0u) ^ uint32_t((x * y) % 37);
        ASSERT_TRUE(codecs::WritePngFile(img, source));
        sourceBytes = ReadBytes(source);
    }
    behaviourtest::TProgramFolder folder{"vornika-save"};
    std::string dir = folder.Path(), source, sourceBytes;
};

TEST_F(SaveScreenshot, PngIsAnExactCopyAndReplacesAnExistingFile) {
    const std::string target = dir + "copy.png";
    WriteBytes(target, "an older file that is longer than nothing");
    ::chmod(target.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(app::SaveScreenshotAs(source, target, true, error)) << error;
    EXPECT_EQ(ReadBytes(target), sourceBytes);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadBytes(source), sourceBytes);
}

// The JPEG is exactly what the codec makes of the screenshot at quality 75;
// the same picture at a neighbouring or the codec's usual quality differs,
// so the comparison pins the quality.
TEST_F(SaveScreenshot, JpegIsTheScreenshotAtQuality75) {
    const std::string target = dir + "copy.jpg";
    std::string error;
    ASSERT_TRUE(app::SaveScreenshotAs(source, target, false, error)) << error;
    const std::string bytes = ReadBytes(target);
    const std::optional<Image> shot = codecs::DecodePngFile(source);
    ASSERT_TRUE(shot);
    const auto atQuality = [&](int quality) {
        const std::vector<uint8_t> jpeg = codecs::EncodeJpeg(*shot, quality);
        return std::string(jpeg.begin(), jpeg.end());
    };
    EXPECT_TRUE(bytes == atQuality(75)) << "not saved at quality 75";
    for (const int other : {74, 76, 90}) EXPECT_TRUE(atQuality(other) != atQuality(75)) << other;
    const auto decoded = codecs::DecodeJpeg(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40);
    EXPECT_EQ(decoded->height, 30);
    EXPECT_EQ(ReadBytes(source), sourceBytes);
}

TEST_F(SaveScreenshot, SavingOntoTheScreenshotItselfChangesNothing) {
    std::string error;
    EXPECT_TRUE(app::SaveScreenshotAs(source, source, true, error)) << error;
    EXPECT_EQ(ReadBytes(source), sourceBytes);
}

// Each failure is reported and leaves the user's existing file whole.
TEST_F(SaveScreenshot, FailuresKeepTheExistingTarget) {
    const std::string keep = "the user's own file";
    const std::string target = dir + "mine.png";
    const std::string jpegTarget = dir + "mine.jpg";
    WriteBytes(target, keep);
    WriteBytes(jpegTarget, keep);
    const std::string corrupt = dir + "corrupt.png";
    WriteBytes(corrupt, "\x89PNG\r\n\x1a\n but then nothing");

    struct Case {
        const char* name;
        std::string source, target;
        bool asPng;
    };
    const Case cases[] = {
        {"missing source as png", dir + "none.png", target, true},
        {"missing source as jpeg", dir + "none.png", jpegTarget, false},
        {"corrupt source as jpeg", corrupt, jpegTarget, false},
        {"target in a missing folder", source, dir + "no/such/folder/x.png", true},
        {"target is a folder", source, dir + "afolder", true},
        {"target is a folder, as jpeg", source, dir + "afolder", false},
    };
    std::filesystem::create_directory(dir + "afolder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(app::SaveScreenshotAs(c.source, c.target, c.asPng, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(ReadBytes(target), keep);
    EXPECT_EQ(ReadBytes(jpegTarget), keep);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "afolder"));
    // Nothing but the files the test made: no temporary file is left over.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"!screenshot.png", "afolder", "corrupt.png", "mine.jpg", "mine.png"}));
}

TEST_F(SaveScreenshot, UnwritableFolderIsReportedAndLeavesNoTemporaryFile) {
    const std::string folder = dir + "locked/";
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "mine.png", "kept");
    // Reachable by the unprivileged user the save runs as, writable by nobody.
    ::chmod(dir.c_str(), 0755);
    ::chmod(source.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    const std::optional<int> saved = testsupport::RunUnprivileged([&] {
        std::string error;
        const bool ok = app::SaveScreenshotAs(source, folder + "mine.png", true, error);
        return ok ? 1 : (error.empty() ? 2 : 0);
    });
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(saved, 0) << "refused, with a message for the user";
    EXPECT_EQ(ReadBytes(folder + "mine.png"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(SaveScreenshot, ALinkedTargetIsWrittenThroughItsLink) {
    const std::string real = dir + "real.png";
    WriteBytes(real, "old");
    const std::string link = dir + "link.png";
    std::filesystem::create_symlink(real, link);
    std::string error;
    ASSERT_TRUE(app::SaveScreenshotAs(source, link, true, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), sourceBytes);
}

}  // namespace
