// Whole-file reads and atomic replacement on real files. The INI file's own
// tests cover the replacement through the settings (modes, links, a disk
// that fills half-way); these cover what every other writer relies on, on
// every system (file_io_posix_test.cpp and file_io_win32_test.cpp hold what
// each system adds).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "common/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempDir;
using testsupport::WriteBytes;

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

TEST_F(FileIo, AReaderInPiecesGivesEveryByteThenTheEnd) {
    std::string content;
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 11 % 256);
    WriteBytes(Dir.File("big"), content);

    TFileReader reader;
    ASSERT_TRUE(reader.Open(Dir.File("big")));
    EXPECT_EQ(reader.Size(), content.size());
    std::string read;
    char piece[65537];
    for (int64_t n; (n = reader.Read(piece, sizeof piece)) > 0;) read.append(piece, static_cast<std::size_t>(n));
    EXPECT_EQ(read, content);
    EXPECT_EQ(reader.Read(piece, sizeof piece), 0);

    // Opened again on another file, it reads that one from its start.
    WriteBytes(Dir.File("small"), "abc");
    ASSERT_TRUE(reader.Open(Dir.File("small")));
    EXPECT_EQ(reader.Size(), 3u);
    EXPECT_EQ(reader.Read(piece, sizeof piece), 3);
    EXPECT_EQ(std::string(piece, 3), "abc");

    EXPECT_FALSE(reader.Open(Dir.File("missing")));
    EXPECT_EQ(reader.Error(), ENOENT);
    EXPECT_FALSE(reader.Open(Dir.Path().string()));
    EXPECT_EQ(reader.Error(), EISDIR);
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
#ifdef _WIN32
            // Where the system cannot rename over an open file (Wine), the
            // writers wait for the reader to close it; a reader that reopens
            // it at once for a whole second on a busy machine is no reader
            // a user runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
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
