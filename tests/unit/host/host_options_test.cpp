/*
 * Checks how ParseHostOptions turns a command-line argument list into a THostOptions and a
 * THostCommand, and where DefaultHostDataDir points. The tests cover the defaults with no
 * arguments, that every option is stored, and a table of refused argument lists that must leave
 * the options as they were and give a message. They also cover the help text, ParseByteSize's
 * suffix handling, and the environment variables that choose the data folder. Each test builds its
 * own THostOptions and message string, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_options.h"
#include "tests/support/env_var.h"

namespace {

TEST(HostOptions, DefaultsWithoutArguments) {
    THostOptions o;
    std::string message;
    // An empty list is Run, not Help or Error, so the host can start with every value at its
    // default.
    ASSERT_EQ(ParseHostOptions({}, o, message), THostCommand::Run);
    EXPECT_EQ(o.Port, 8642);
    EXPECT_EQ(o.Bind, "127.0.0.1");
    EXPECT_EQ(o.Usn, "up1");
    // 32u << 20 is 32 × 1048576 = 33554432 bytes.
    EXPECT_EQ(o.MaxBody, 32u << 20);
    EXPECT_FALSE(o.ShortAnswer);
    EXPECT_FALSE(o.NoUsn);
    EXPECT_TRUE(o.Domain.empty());
    EXPECT_EQ(o.DataDir, DefaultHostDataDir());
    EXPECT_FALSE(o.AllowPrivateFetch);
    EXPECT_EQ(o.RequestTimeout, 30);
    EXPECT_EQ(o.MaxConnectionsPerAddress, 16);
    EXPECT_EQ(o.MaxMegapixels, 80);
}

TEST(HostOptions, EveryOptionIsRead) {
    THostOptions o;
    std::string message;
    // Both the "--name value" and "--name=value" forms appear here. Port 0 is accepted, although
    // "--port 65536" and "--port -1" are refused in the table below.
    std::vector<std::string> args = {"--port",   "0",         "--bind",      "0.0.0.0", "--data",       "/tmp/x",
                                     "--domain", "pics.test:81", "--usn",    "up7",     "--max-body=64k",
                                     "--max-fetch", "2M",     "--fetch-timeout", "3",   "--short-answer",
                                     "--no-usn", "--quiet",   "--appver",    "1.1",  "--allow-private-fetch",
                                     "--request-timeout", "5", "--max-connections-per-address=3",
                                     "--max-megapixels", "20"};
    ASSERT_EQ(ParseHostOptions(args, o, message), THostCommand::Run) << message;
    EXPECT_EQ(o.Port, 0);
    EXPECT_EQ(o.Bind, "0.0.0.0");
    EXPECT_EQ(o.DataDir, "/tmp/x");
    EXPECT_EQ(o.Domain, "pics.test:81");
    EXPECT_EQ(o.Usn, "up7");
    // "64k" is read with a multiplier of 1024, giving 65536. In the same way "2M" gives 2 << 20 =
    // 2097152.
    EXPECT_EQ(o.MaxBody, 64u * 1024);
    EXPECT_EQ(o.MaxFetch, 2u << 20);
    EXPECT_EQ(o.FetchTimeout, 3);
    EXPECT_TRUE(o.ShortAnswer);
    EXPECT_TRUE(o.NoUsn);
    EXPECT_TRUE(o.Quiet);
    EXPECT_EQ(o.AppVer, "1.1");
    EXPECT_TRUE(o.AllowPrivateFetch);
    EXPECT_EQ(o.RequestTimeout, 5);
    EXPECT_EQ(o.MaxConnectionsPerAddress, 3);
    EXPECT_EQ(o.MaxMegapixels, 20);
}

struct BadArgs {
    std::vector<std::string> args;
};

class HostOptionsRefused : public ::testing::TestWithParam<BadArgs> {};

TEST_P(HostOptionsRefused, LeavesOptionsAloneAndExplains) {
    THostOptions o;
    // Port is given a non-default value first, so the check at the end shows that a refused list
    // writes nothing back to it, not even the default.
    o.Port = 1234;
    std::string message;
    EXPECT_EQ(ParseHostOptions(GetParam().args, o, message), THostCommand::Error);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(o.Port, 1234);
}

// The table covers a flag with no value, an out-of-range number and one with trailing letters, and
// identifier values with a dot, a leading dash or nothing. It also covers zero limits, a value
// given to a flag that takes none ("=1", "=yes"), an unknown flag and a bare positional word.
INSTANTIATE_TEST_SUITE_P(Table, HostOptionsRefused,
                         ::testing::Values(BadArgs{{"--port"}}, BadArgs{{"--port", "65536"}},
                                           BadArgs{{"--port", "-1"}}, BadArgs{{"--port", "80x"}},
                                           BadArgs{{"--usn", "up.1"}}, BadArgs{{"--usn", "-up"}},
                                           BadArgs{{"--usn", ""}}, BadArgs{{"--max-body", "0"}},
                                           BadArgs{{"--max-body", "12Q"}}, BadArgs{{"--domain", "a/b"}},
                                           BadArgs{{"--fetch-timeout", "0"}}, BadArgs{{"--short-answer=1"}},
                                           BadArgs{{"--bogus"}}, BadArgs{{"extra"}},
                                           BadArgs{{"--allow-private-fetch=yes"}}, BadArgs{{"--request-timeout", "0"}},
                                           BadArgs{{"--max-connections-per-address", "0"}},
                                           BadArgs{{"--max-megapixels", "-5"}}));

TEST(HostOptions, HelpGivesUsage) {
    THostOptions o;
    std::string message;
    // Help is its own command, and the usage text comes back in message.
    EXPECT_EQ(ParseHostOptions({"--help"}, o, message), THostCommand::Help);
    EXPECT_NE(message.find("--short-answer"), std::string::npos);
    EXPECT_NE(message.find("--no-usn"), std::string::npos);
}

struct SizeCase {
    std::string text;
    bool ok;
    std::size_t bytes;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class ByteSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ByteSizes, Parse) {
    // bytes starts at 7 so the second check can show that a refused text leaves it unchanged.
    std::size_t bytes = 7;
    EXPECT_EQ(ParseByteSize(GetParam().text, bytes), GetParam().ok) << GetParam().text;
    EXPECT_EQ(bytes, GetParam().ok ? GetParam().bytes : 7u);
}

// "0" and "-5" are refused, so a size is at least 1, and "5 M" shows that no space may come before
// the suffix. The last two cases overflow in different ways. The first overflows as a bare
// integer. The second fits (it is 2^54) but overflows once the G multiplier makes it 2^54 × 2^30 =
// 2^84.
INSTANTIATE_TEST_SUITE_P(Table, ByteSizes,
                         ::testing::Values(SizeCase{"100", true, 100}, SizeCase{"64k", true, 65536},
                                           SizeCase{"64K", true, 65536}, SizeCase{"32M", true, 32u << 20},
                                           SizeCase{"1G", true, 1u << 30}, SizeCase{"", false, 0},
                                           SizeCase{"k", false, 0}, SizeCase{"0", false, 0},
                                           SizeCase{"-5", false, 0}, SizeCase{"5 M", false, 0},
                                           SizeCase{"99999999999999999999", false, 0},
                                           SizeCase{"18014398509481984G", false, 0}));

TEST(HostOptions, DataFolderFollowsTheUsersDataFolder) {
    // The program's folder name goes under XDG_DATA_HOME when that is set, and otherwise under
    // HOME followed by ".local/share". A TScopedEnv given std::nullopt is used to remove a
    // variable for the checks that follow.
    testsupport::TScopedEnv xdg("XDG_DATA_HOME", "/srv/xdg");
#ifdef _WIN32
    {
        // Windows keeps a user's program data under %LOCALAPPDATA%, ahead of
        // any XDG setting.
        testsupport::TScopedEnv local("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
        EXPECT_EQ(DefaultHostDataDir(), std::filesystem::path("C:\\Users\\u\\AppData\\Local") / "vornika-host");
    }
    // LOCALAPPDATA is removed here so that the XDG and HOME checks below behave as they do on
    // other platforms.
    testsupport::TScopedEnv noLocal("LOCALAPPDATA", std::nullopt);
#endif
    EXPECT_EQ(DefaultHostDataDir(), std::filesystem::path("/srv/xdg/vornika-host"));
    testsupport::TScopedEnv home("HOME", "/home/u");
    // HOME is set before XDG_DATA_HOME is removed, so the fallback has a value to build from.
    testsupport::TScopedEnv noXdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(DefaultHostDataDir(), std::filesystem::path("/home/u") / ".local/share/vornika-host");
}

}  // namespace
