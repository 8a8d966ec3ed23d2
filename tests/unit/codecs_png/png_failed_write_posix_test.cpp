// The PNG writer when the disk refuses it, made with POSIX means: a
// read-only folder for an unprivileged user, and a file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/codecs/png_codec.h"
#include "screen_like.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;
using pngtest::ScreenLike;
using testsupport::ReadBytes;

namespace {

// A failed write leaves the previous file exactly as it was and no
// temporary file behind: a read-only folder, and a disk that fills up in the
// middle of the write (a file size limit, which binds root as well).
enum class Failure { ReadOnlyFolder, DiskFull };

class PngFailedWrite : public ::testing::TestWithParam<Failure> {};

TEST_P(PngFailedWrite, KeepsOldFile) {
    testsupport::TTempDir dir{"vornika-png"};
    const std::string file = dir.File("!screenshot.png");
    ASSERT_TRUE(codecs::WritePngFile(ScreenLike(50, 40, 3), file));
    const auto before = ReadBytes(file);
    const Image bigger = ScreenLike(400, 300, 4);
    bool written = true;
    if (GetParam() == Failure::ReadOnlyFolder) {
        // Read-only for everybody; the write runs as an unprivileged user,
        // for whom that holds (root would write anyway).
        fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        written = testsupport::RunUnprivileged([&] { return codecs::WritePngFile(bigger, file) ? 1 : 0; }) != 0;
        fs::permissions(dir.Path(), fs::perms::owner_all);
    } else {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = before.size() + 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        written = codecs::WritePngFile(bigger, file);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, PngFailedWrite, ::testing::Values(Failure::ReadOnlyFolder, Failure::DiskFull),
                         [](const auto& info) {
                             return std::string(info.param == Failure::ReadOnlyFolder ? "read_only_folder" : "disk_full");
                         });

}  // namespace
