/*
 * Tests TIniFile against real files in a temporary folder. Reads accept decimal, hex and quoted
 * integers and fall back to the default on anything else. Writes change only the bytes of the key
 * they store and keep line endings, byte-order mark, comments and other sections. A write goes
 * through a temporary file, so a failure leaves the old file and no stray files. On POSIX the
 * tests also check file modes, symbolic links and a size limit set in a child process. Through
 * inotify they check that the file is opened once per change on disk rather than once per read.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>

#include "settings/ini_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadBytes;
using testsupport::TTempDir;
using testsupport::WriteBytes;

class IniFileTest : public testing::Test {
protected:
    // Path's initializer calls Dir.File, so Dir must stay declared first: members are initialised
    // in declaration order.
    TTempDir Dir;
    std::string Path = Dir.File("vornika.ini");
};

// ---- typed reads of what a user or another program left in the file ----

struct BoolCase {
    const char* stored;
    bool def;
    bool expected;
};

class IniFileBoolTest : public IniFileTest, public testing::WithParamInterface<BoolCase> {};

// Booleans are read as integers, so any non-zero value is true, including 2 and -1. Text such as
// yes, true or 1x is no integer and yields the default; an empty value does too.
TEST_P(IniFileBoolTest, ReadsBooleansAsIntegers) {
    WriteBytes(Path, std::string("[Auto]\nFlag=") + GetParam().stored + "\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadBool("Auto", "Flag", GetParam().def), GetParam().expected) << "stored: " << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(Values, IniFileBoolTest,
                         testing::Values(BoolCase{"1", false, true}, BoolCase{"0", true, false},
                                         BoolCase{"2", false, true}, BoolCase{"-1", false, true},
                                         BoolCase{" 1 ", false, true}, BoolCase{"$1", false, true},
                                         BoolCase{"0x0", true, false}, BoolCase{"yes", false, false},
                                         BoolCase{"yes", true, true}, BoolCase{"true", false, false},
                                         BoolCase{"", true, true}, BoolCase{"1x", false, false}));

struct IntFileCase {
    const char* stored;
    int32_t expected;
};

class IniFileIntTest : public IniFileTest, public testing::WithParamInterface<IntFileCase> {};

TEST_P(IniFileIntTest, ReadsIntegersOrTheDefault) {
    // Tests \r\n endings and spaces around =. Hex with 0x or $, surrounding spaces and double
    // quotes are accepted. Trailing letters, a bare 0x, an empty value, or 4294967296, one past
    // the 32-bit unsigned range, give the default -777.
    WriteBytes(Path, std::string("[Form]\r\nValue = ") + GetParam().stored + "\r\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("Form", "Value", -777), GetParam().expected) << "stored: " << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(Values, IniFileIntTest,
                         testing::Values(IntFileCase{"-10", -10}, IntFileCase{"  51  ", 51}, IntFileCase{"0x1F", 31},
                                         IntFileCase{"$1F", 31}, IntFileCase{"\"9\"", 9},
                                         IntFileCase{"31abc", -777}, IntFileCase{"", -777},
                                         IntFileCase{"4294967296", -777}, IntFileCase{"0x", -777}));

TEST_F(IniFileTest, EmptyValueIsAValueAndMissingKeyIsNot) {
    WriteBytes(Path, "[Upload]\nText=\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("Upload", "Text", "default"), "");
    EXPECT_EQ(ini.ReadString("Upload", "Other", "default"), "default");
    EXPECT_EQ(ini.ReadString("Missing", "Text", "default"), "default");
}

TEST_F(IniFileTest, ReadingAMissingFileGivesDefaultsAndCreatesNothing) {
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("Form", "X", 5), 5);
    EXPECT_TRUE(ini.ReadBool("Form", "B", true));
    EXPECT_EQ(ini.ReadString("Form", "S", "d"), "d");
    EXPECT_TRUE(Dir.List().empty());
}

// ---- typed writes ----

TEST_F(IniFileTest, WritesDecimalAndZeroOne) {
    TIniFile ini(Path);
    ASSERT_TRUE(ini.WriteInteger("Form", "VerticalDelta", -10));
    ASSERT_TRUE(ini.WriteBool("Form", "Align", true));
    ASSERT_TRUE(ini.WriteBool("Form", "Other", false));
    ASSERT_TRUE(ini.WriteString("Upload", "PreviewText", "Увеличить"));
    ASSERT_TRUE(ini.WriteString("Upload", "Empty", ""));
    // A new file uses \n endings and puts a blank line before each later section. It stores
    // booleans as 1 and 0 and keeps UTF-8 text byte for byte.
    EXPECT_EQ(ReadBytes(Path),
              "[Form]\nVerticalDelta=-10\nAlign=1\nOther=0\n\n[Upload]\nPreviewText=Увеличить\nEmpty=\n");
}

TEST_F(IniFileTest, ForeignFileKeepsEveryOtherByte) {
    const std::string before =
        "\xEF\xBB\xBF; written by hand\r\n"
        "\r\n"
        "[Unknown]\r\n"
        "Something = else \r\n"
        "\r\n"
        "[form]\r\n"
        "  align = 0\r\n"
        "; a note under form\r\n"
        "\r\n"
        "[Tail]\r\n"
        "x=1";
    WriteBytes(Path, before);
    TIniFile ini(Path);

    // [form] and align match Form and Align regardless of case. Only the value is replaced; the
    // two-space indent and the spaces around = stay.
    ASSERT_TRUE(ini.WriteBool("Form", "Align", true));
    std::string expected = before;
    expected.replace(expected.find("align = 0"), 9, "align = 1");
    EXPECT_EQ(ReadBytes(Path), expected);

    ASSERT_TRUE(ini.WriteInteger("Form", "WndPosX", 12));
    // A new key goes right after the section's last key, ahead of the comment and blank line that
    // follow it, and takes the file's \r\n ending.
    expected.insert(expected.find("; a note"), "WndPosX=12\r\n");
    EXPECT_EQ(ReadBytes(Path), expected);

    ASSERT_TRUE(ini.WriteString("Proxy", "ProxyServer", "host:3128"));
    // A new section is appended at the end. The last line had no ending, so one is added, then a
    // blank line, all with \r\n.
    expected += "\r\n\r\n[Proxy]\r\nProxyServer=host:3128\r\n";
    EXPECT_EQ(ReadBytes(Path), expected);

    // The trailing space of "else " is dropped on read, and a last line without an ending still
    // parses.
    EXPECT_EQ(ini.ReadString("Unknown", "Something", ""), "else");
    EXPECT_EQ(ini.ReadInteger("Tail", "x", 0), 1);
}

TEST_F(IniFileTest, EachWriteStartsFromTheFileOnDisk) {
    TIniFile ini(Path);
    ASSERT_TRUE(ini.WriteInteger("A", "one", 1));
    // Another program edits the file between two writes of ours.
    WriteBytes(Path, ReadBytes(Path) + "added=by hand\n");
    ASSERT_TRUE(ini.WriteInteger("A", "two", 2));
    // Key two lands after the hand-added line, so the second write started from the edited file,
    // not from a copy kept since the first write.
    EXPECT_EQ(ReadBytes(Path), "[A]\none=1\nadded=by hand\ntwo=2\n");
}

TEST_F(IniFileTest, WritesLeaveNoTemporaryFiles) {
    TIniFile ini(Path);
    for (int i = 0; i < 5; ++i) {
        std::string key = "k";
        key += std::to_string(i);
        ASSERT_TRUE(ini.WriteInteger("A", key, i));
    }
    EXPECT_EQ(Dir.List(), std::vector<std::string>{"vornika.ini"});
}

// File modes, symbolic links, size limits and inotify are POSIX means; the
// Windows build tests its read-only files with the file functions
// (tests/unit/common/file_io_win32_test.cpp).
#ifndef _WIN32
TEST_F(IniFileTest, NewFileIsPrivateAndExistingFileKeepsItsMode) {
    TIniFile ini(Path);
    // A file the class creates gets mode 0600. After a chmod to 0640, the rewrite keeps 0640 and
    // holds the new value.
    ASSERT_TRUE(ini.WriteString("Proxy", "ProxyPass", "secret"));
    EXPECT_EQ(ModeOf(Path), 0600u);

    ASSERT_EQ(::chmod(Path.c_str(), 0640), 0);
    ASSERT_TRUE(ini.WriteString("Proxy", "ProxyPass", "other"));
    EXPECT_EQ(ModeOf(Path), 0640u);
    EXPECT_EQ(ini.ReadString("Proxy", "ProxyPass", ""), "other");
}

TEST_F(IniFileTest, WriteThroughSymlinkReplacesItsTarget) {
    const std::string real = Dir.File("real.ini");
    WriteBytes(real, "[A]\nk=1\n");
    // Path is a link to real.ini. The write must land in real.ini and leave Path a symbolic link;
    // lstat checks the link itself without following it.
    ASSERT_EQ(::symlink(real.c_str(), Path.c_str()), 0);
    TIniFile ini(Path);
    ASSERT_TRUE(ini.WriteInteger("A", "k", 2));
    EXPECT_EQ(ReadBytes(real), "[A]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(::lstat(Path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(IniFileTest, ReadOnlyFileIsRefusedAndKeptWhole) {
    const std::string before = "[A]\nk=1\n";
    WriteBytes(Path, before);
    ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
    TIniFile ini(Path);
    // Both a change and a new key fail on a 0444 file, and the contents, mode and folder stay as
    // they were.
    EXPECT_FALSE(ini.WriteInteger("A", "k", 2));
    EXPECT_FALSE(ini.WriteInteger("A", "new", 3));
    EXPECT_EQ(ReadBytes(Path), before);
    EXPECT_EQ(ModeOf(Path), 0444u);
    EXPECT_EQ(Dir.List(), std::vector<std::string>{"vornika.ini"});
    // Storing what the file already holds is not a change and succeeds.
    EXPECT_TRUE(ini.WriteInteger("A", "k", 1));
}

#endif  // _WIN32

TEST_F(IniFileTest, MissingFolderIsRefused) {
    // Neither the file nor any of the missing folders is created.
    TIniFile ini(Dir.File("no/such/folder/vornika.ini"));
    EXPECT_FALSE(ini.WriteInteger("A", "k", 1));
    EXPECT_EQ(Dir.List(), std::vector<std::string>{});
}

#ifndef _WIN32
// A full disk: the file-size limit makes the temporary file's write fail
// half-way, as a full file system would. Run in a child process so the limit
// stays there.
TEST_F(IniFileTest, FailedWriteHalfWayKeepsTheOldFile) {
    // "key0=some value that takes room\n" alone is 32 bytes, so the 40 lines come to well over a
    // kilobyte, far past the 100-byte limit set below.
    std::string before = "[A]\n";
    for (int i = 0; i < 40; ++i) before += "key" + std::to_string(i) + "=some value that takes room\n";
    WriteBytes(Path, before);
    // The block runs in a child process. SIGXFSZ is ignored, so passing the size limit makes the
    // write fail with an error instead of ending the child. Each check ends the child through
    // std::_Exit with its own code, and only 0 passes.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            TIniFile ini(Path);
            const bool written = ini.WriteInteger("A", "key5", 1);
            if (written) {
                std::fputs("write reported success\n", stderr);
                std::_Exit(1);
            }
            if (ReadBytes(Path) != before) {
                std::fputs("file changed\n", stderr);
                std::_Exit(2);
            }
            if (Dir.List() != std::vector<std::string>{"vornika.ini"}) {
                std::fputs("temporary file left\n", stderr);
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}



// ---- how often the file is read: once per change, counted by the kernel ----

// Counts the opens of one file in a folder (inotify), whoever opens it.
class OpenCounter {
public:
    // Watches the whole folder for IN_OPEN without blocking. Events for files in it carry the
    // file's name, which Opens compares against FName.
    OpenCounter(const std::filesystem::path& folder, std::string name) : FName(std::move(name)) {
        FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(FFd, 0);
        EXPECT_GE(::inotify_add_watch(FFd, folder.c_str(), IN_OPEN), 0);
    }
    ~OpenCounter() { ::close(FFd); }
    // Drains every event queued since the last call and adds the matching opens to FOpens, so the
    // count only grows. Each record is an inotify_event followed by len bytes of name, and events
    // without a name are skipped. The loop stops once read returns no more data, since the
    // descriptor does not block.
    int Opens() {
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = ::read(FFd, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && FName == e->name) ++FOpens;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return FOpens;
    }

private:
    int FFd = -1;
    std::string FName;
    int FOpens = 0;
};

// A 5 MB file of empty lines, as a broken editor may leave: many settings
// read from it cost one read of the file, until the file changes on disk.
TEST_F(IniFileTest, ReadOncePerChangeOnDisk) {
    // 5 << 20 is 5,242,880 newlines, about 5 MB, placed ahead of the section.
    const std::string blank(5 << 20, '\n');
    WriteBytes(Path, blank + "[Form]\nA=1\n");
    OpenCounter counter(Dir.Path(), "vornika.ini");
    TIniFile ini(Path);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(ini.ReadInteger("Form", "A", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Form", "Missing" + std::to_string(0), 7), 7);
    // 201 reads, one of them of a missing key, cost a single open.
    EXPECT_EQ(counter.Opens(), 1);

    struct Change {
        const char* name;
        std::function<void()> apply;
        int expectedA;
    };
    const Change changes[] = {
        {"Appended", [&] { std::ofstream(Path, std::ios::app) << "B=2\n"; }, 1},
        // Same inode, same size: only the modification time tells.
        {"RewrittenInPlaceSameSize",
         [&] {
             const std::string now = ReadBytes(Path);
             std::string changed = now;
             // Keeps the file's size and inode: "A" becomes "a" and the value 1 becomes 5.
             changed[changed.find("A=1")] = 'a';  // key "a": the same, letter case aside
             changed[changed.find("a=1") + 2] = '5';
             WriteBytes(Path, changed);
             // The access time is left alone. The modification time moves 5 seconds ahead, so it
             // differs from the previous one even if both writes fall in the same second.
             const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), later, 0), 0);
         },
         5},
        {"ReplacedByRename",
         [&] {
             WriteBytes(Path + ".new", blank + "[Form]\nA=3\n");
             // The rename puts a new file under the same name.
             ASSERT_EQ(std::rename((Path + ".new").c_str(), Path.c_str()), 0);
         },
         3},
        // A write of our own re-reads the file it changes, then the next read parses the result.
        {"OwnWrite", [&] { ASSERT_TRUE(ini.WriteInteger("Form", "A", 4)); }, 4},
    };
    // Holds the open count after the last change, so the check after removal can show that no
    // further open happened.
    int opens = 1;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        const int before = counter.Opens();
        for (int i = 0; i < 50; ++i) EXPECT_EQ(ini.ReadInteger("Form", "A", 0), c.expectedA);
        // After each change, the 50 reads must cost exactly one new open.
        EXPECT_EQ(counter.Opens(), before + 1);
        opens = counter.Opens();
    }
    // Gone: defaults, and nothing is read.
    std::remove(Path.c_str());
    EXPECT_EQ(ini.ReadInteger("Form", "A", 9), 9);
    EXPECT_EQ(counter.Opens(), opens);
}

#endif  // _WIN32

}  // namespace
