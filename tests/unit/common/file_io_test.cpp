// Whole-file reads and atomic replacement on real files. The INI file's own
// tests cover the replacement through the settings (modes, links, a disk
// that fills half-way); these cover what every other writer relies on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "common/file_io.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadBytes;
using testsupport::TTempDir;
using testsupport::WriteBytes;

// Sets the umask for one test and puts the old one back.
class TUmask {
public:
    explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~TUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

class FileIo : public testing::Test {
protected:
    TTempDir Dir{"vornika-fileio"};
};

TEST_F(FileIo, ReadsEveryByteOfAFileLargerThanOneBuffer) {
    std::string content;
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7 % 256);  // NUL bytes included
    WriteBytes(Dir.File("big"), content);

    const TFileRead read = ReadWholeFile(Dir.File("big"));
    EXPECT_TRUE(read.Exists);
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Content, content);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(Dir.File("big"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
}

TEST_F(FileIo, EmptyFileIsReadAsEmpty) {
    WriteBytes(Dir.File("empty"), "");
    const TFileRead read = ReadWholeFile(Dir.File("empty"));
    EXPECT_TRUE(read.Exists && read.Ok);
    EXPECT_EQ(read.Content, "");
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_TRUE(ReadWholeFile(Dir.File("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
}

// What a reader meets instead of a file: a missing file is a normal state
// (Ok, not Exists), anything else that cannot be read is not Ok.
TEST_F(FileIo, ReadingWhatIsNotARegularFile) {
    std::filesystem::create_directory(Dir.Path() / "folder");
    ASSERT_EQ(::mkfifo(Dir.File("pipe").c_str(), 0600), 0);
    WriteBytes(Dir.File("plain"), "x");
    const struct {
        std::string path;
        bool exists, ok;
        int error;
    } cases[] = {
        {Dir.File("missing"), false, true, ENOENT},
        {Dir.File("no/such/folder/file"), false, true, ENOENT},
        {Dir.File("plain/below"), false, true, ENOTDIR},
        {Dir.File("folder"), true, false, EISDIR},
        {Dir.File("pipe"), true, false, EINVAL},  // must not wait for a writer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TFileRead read = ReadWholeFile(c.path);
        EXPECT_EQ(read.Exists, c.exists);
        EXPECT_EQ(read.Ok, c.ok);
        EXPECT_EQ(read.Error, c.error);
        EXPECT_EQ(read.Content, "");
        std::vector<uint8_t> bytes{1};
        EXPECT_FALSE(ReadWholeFile(c.path, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(FileIo, UnreadableFileIsNotOk) {
    const std::string path = Dir.File("secret");
    WriteBytes(path, "hidden");
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(path.c_str(), 0600);
    const std::optional<int> outcome = testsupport::RunUnprivileged([&] {
        const TFileRead read = ReadWholeFile(path);
        return read.Exists && !read.Ok && read.Error == EACCES && read.Content.empty() ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
}

TEST_F(FileIo, NewFilesArePrivateOrPublicLessTheUmask) {
    TUmask mask(027);
    const std::string priv = Dir.File("private.ini"), pub = Dir.File("public.png");
    ASSERT_TRUE(ReplaceFileAtomically(priv, std::string_view("a"), kPrivateFileMode).Ok());
    ASSERT_TRUE(ReplaceFileAtomically(pub, std::string_view("b"), kPublicFileMode).Ok());
    EXPECT_EQ(ModeOf(priv), 0600u);
    EXPECT_EQ(ModeOf(pub), 0640u);
    EXPECT_EQ(ReadBytes(priv), "a");
    EXPECT_EQ(ReadBytes(pub), "b");
}

TEST_F(FileIo, ReplacementKeepsTheModeAndLeavesOnlyTheFile) {
    const std::string path = Dir.File("picture.png");
    WriteBytes(path, "an older and longer content");
    ::chmod(path.c_str(), 0604);
    const std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 1, 2};
    ASSERT_TRUE(ReplaceFileAtomically(path, std::span<const uint8_t>(bytes), kPrivateFileMode).Ok());
    EXPECT_EQ(ReadBytes(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(Dir.List(), std::vector<std::string>{"picture.png"});
}

TEST_F(FileIo, ARefusedReplacementSaysWhyAndChangesNothing) {
    std::filesystem::create_directory(Dir.Path() / "folder");
    WriteBytes(Dir.File("folder/inside"), "kept");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {Dir.File("folder"), EISDIR},
        {Dir.File("folder") + "/", EISDIR},
        {Dir.File("no/such/folder/file"), ENOENT},
        {"", EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplaceFileAtomically(c.path, std::string_view("new"), kPublicFileMode).Error, c.error);
    }
    EXPECT_EQ(Dir.List(), std::vector<std::string>{"folder"});
    EXPECT_EQ(ReadBytes(Dir.File("folder/inside")), "kept");
}

TEST_F(FileIo, UnwritableFolderIsRefusedAndTheOldFileStays) {
    const std::string folder = Dir.File("locked");
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "/mine.png", "kept");
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod((folder + "/mine.png").c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    const std::optional<int> error = testsupport::RunUnprivileged(
        [&] { return ReplaceFileAtomically(folder + "/mine.png", std::string_view("new"), kPublicFileMode).Error; });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(ReadBytes(folder + "/mine.png"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// Two writers replace one file over and over while a reader watches: the
// reader only ever sees one complete version, never a mix or a torn file,
// and no temporary file is left behind.
TEST_F(FileIo, ConcurrentReplacementsAreEachWhole) {
    const std::string path = Dir.File("shared");
    const std::string a(70000, 'a'), b(50000, 'b');
    WriteBytes(path, a);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& content) {
        for (int i = 0; i < 20; ++i)
            if (!ReplaceFileAtomically(path, content, kPublicFileMode).Ok()) ++failures;
    };
    std::thread first(writer, a), second(writer, b);
    int torn = 0, reads = 0;
    std::thread reader([&] {
        while (!done.load()) {
            const TFileRead read = ReadWholeFile(path);
            ++reads;
            if (!read.Ok || (read.Content != a && read.Content != b)) ++torn;
        }
    });
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(Dir.List(), std::vector<std::string>{"shared"});
}

}  // namespace
