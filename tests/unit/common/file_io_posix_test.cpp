// Whole-file reads and replacement where POSIX has more to say: pipes,
// permissions, the umask and file modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    // umask returns the previous mask, which is kept here so the destructor can restore it and
    // later tests see the process's usual mask.
    explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~TUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

class FileIoPosix : public testing::Test {
protected:
    // Each test gets its own temporary folder, so the files one test makes are never seen by
    // another.
    TTempDir Dir{"vornika-fileio-posix"};
};

// What a reader meets instead of a file: a missing file is a normal state
// (Ok, not Exists), anything else that cannot be read is not Ok. A reader in
// pieces opens none of them.
TEST_F(FileIoPosix, ReadingWhatIsNotARegularFile) {
    std::filesystem::create_directory(Dir.Path() / "folder");
    // Opening a named pipe for reading waits until a writer opens it, so a reader that tried to
    // open it would hang the test.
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
        // Starting with one byte shows that a failed read empties the vector instead of leaving
        // old data in it.
        std::vector<uint8_t> bytes{1};
        EXPECT_FALSE(ReadWholeFile(c.path, bytes));
        EXPECT_TRUE(bytes.empty());
        TFileReader reader;
        EXPECT_FALSE(reader.Open(c.path));
        EXPECT_EQ(reader.Error(), c.error);
        char byte = 0;
        // After a failed Open, Read returns -1 instead of 0, so it is not mistaken for the end of
        // a file.
        EXPECT_EQ(reader.Read(&byte, 1), -1);
    }
}

TEST_F(FileIoPosix, UnreadableFileIsNotOk) {
    const std::string path = Dir.File("secret");
    WriteBytes(path, "hidden");
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(path.c_str(), 0600);
    // The folder is 0755 and the file 0600, so another user can reach the file but not open it;
    // the lambda returns 0 only when all four expectations hold.
    const std::optional<int> outcome = testsupport::RunUnprivileged([&] {
        const TFileRead read = ReadWholeFile(path);
        return read.Exists && !read.Ok && read.Error == EACCES && read.Content.empty() ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
}

TEST_F(FileIoPosix, NewFilesArePrivateOrPublicLessTheUmask) {
    // A mask of 027 clears group write and every bit for others; the private file stays 0600 and
    // the public one ends as 0640.
    TUmask mask(027);
    const std::string priv = Dir.File("private.ini"), pub = Dir.File("public.png");
    ASSERT_TRUE(ReplaceFileAtomically(priv, std::string_view("a"), kPrivateFileMode).Ok());
    ASSERT_TRUE(ReplaceFileAtomically(pub, std::string_view("b"), kPublicFileMode).Ok());
    EXPECT_EQ(ModeOf(priv), 0600u);
    EXPECT_EQ(ModeOf(pub), 0640u);
    EXPECT_EQ(ReadBytes(priv), "a");
    EXPECT_EQ(ReadBytes(pub), "b");
}

// The old content is longer than the new, so any tail left over after replacement would show in
// the read-back.
TEST_F(FileIoPosix, ReplacementKeepsTheModeAndLeavesOnlyTheFile) {
    const std::string path = Dir.File("picture.png");
    WriteBytes(path, "an older and longer content");
    ::chmod(path.c_str(), 0604);
    const std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 1, 2};
    ASSERT_TRUE(ReplaceFileAtomically(path, std::span<const uint8_t>(bytes), kPrivateFileMode).Ok());
    EXPECT_EQ(ReadBytes(path), std::string(bytes.begin(), bytes.end()));
    // The file keeps its old 0604 and does not take the kPrivateFileMode passed in, which gives
    // 0600 to a new file.
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(Dir.List(), std::vector<std::string>{"picture.png"});
}

// The file itself is writable by anyone, but the folder at 0555 lets no one create a new entry in
// it, so a replacement that goes through a new file in the folder is refused.
TEST_F(FileIoPosix, UnwritableFolderIsRefusedAndTheOldFileStays) {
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
    // A single entry shows that the refused write left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

}  // namespace
