// Writing the screenshot copy: the extension rule, PNG byte for byte, JPEG
// conversion, and failures that leave every file as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/save_picture_file.h"
#include "app_fixture.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"

// After the program's headers: the macros of windows.h would take the names
// of their window messages.
#ifdef _WIN32
#include <windows.h>

#include "common/wide_text.h"
#else
#include <sys/stat.h>

#include "tests/support/unprivileged.h"
#endif

namespace {

using behaviourtest::ReadBytes;
using behaviourtest::WriteBytes;

// A file's own settings that replacing its content keeps: its permission
// bits, or on Windows its hidden mark.
#ifdef _WIN32
void GiveOwnSettings(const std::string& path) { SetFileAttributesW(WideFromUtf8(path).c_str(), FILE_ATTRIBUTE_HIDDEN); }
bool HasOwnSettings(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}
#else
void GiveOwnSettings(const std::string& path) { ::chmod(path.c_str(), 0640); }
bool HasOwnSettings(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0640;
}
#endif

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
#ifdef _WIN32
        {"C:\\Users\\u.d\\shot", 2, "C:\\Users\\u.d\\shot.jpg"}, {"C:\\u\\.hidden", 1, "C:\\u\\.hidden.png"},
        {"C:\\u.d/shot", 1, "C:\\u.d/shot.png"},
#endif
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
    GiveOwnSettings(target);
    std::string error;
    ASSERT_TRUE(app::SaveScreenshotAs(source, target, true, error)) << error;
    EXPECT_EQ(ReadBytes(target), sourceBytes);
    EXPECT_TRUE(HasOwnSettings(target));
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
#ifndef _WIN32
    // The Windows build asks WIC for the quality; Wine 8.0's WIC encoder, on
    // which its tests run, writes every JPEG at 75, so there the neighbours
    // cannot differ.
    for (const int other : {74, 76, 90}) EXPECT_TRUE(atQuality(other) != atQuality(75)) << other;
#endif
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

#ifdef _WIN32
// What Windows calls a file the user may not change: one marked read-only.
TEST_F(SaveScreenshot, ReadOnlyTargetIsReportedAndKept) {
    const std::string folder = dir + "locked/";
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "mine.png", "kept");
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(folder + "mine.png").c_str(), FILE_ATTRIBUTE_READONLY));
    std::string error;
    EXPECT_FALSE(app::SaveScreenshotAs(source, folder + "mine.png", true, error));
    EXPECT_FALSE(error.empty()) << "refused, with a message for the user";
    EXPECT_EQ(ReadBytes(folder + "mine.png"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// A folder the user may not write into is one whose access rules say so.
// The tests run under Wine as root, which keeps those rules only as the
// folder's Unix mode and writes anyway; so the folder here is one that
// nobody may add to, whatever the rights: Wine's view of /proc.
TEST_F(SaveScreenshot, UnwritableFolderIsReportedAndLeavesNoTemporaryFile) {
    std::string error;
    EXPECT_FALSE(app::SaveScreenshotAs(source, "Z:\\proc\\vornika-save-test.png", true, error));
    EXPECT_FALSE(error.empty()) << "refused, with a message for the user";
    EXPECT_FALSE(std::filesystem::exists("Z:\\proc\\vornika-save-test.png"));
    EXPECT_EQ(ReadBytes(source), sourceBytes);
}
#else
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

// Wine 8 makes no symbolic links (CreateSymbolicLinkW reports success and
// makes nothing), so this one runs where links can be made.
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
#endif

}  // namespace
