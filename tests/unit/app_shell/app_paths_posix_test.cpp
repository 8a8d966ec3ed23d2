#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_paths.h"

namespace fs = std::filesystem;

namespace {

class AppPathsTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vornika-paths-" + std::to_string(getpid()));
        fs::create_directories(root / "home/.config");
        fs::create_directories(root / "bin");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    }
    void TearDown() override {
        fs::permissions(root / "bin", fs::perms::owner_all);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(AppPathsTest, PortableInstallKeepsEverythingBesideTheProgram) {
    const AppPaths p = ResolveAppPaths((root / "bin/vornika").string());
    const std::string dir = (root / "bin").string() + "/";
    EXPECT_EQ(p.AppDir, dir);
    EXPECT_EQ(p.IniPath, dir + "vornika.ini");
    EXPECT_EQ(p.ScrShotDir, dir + "ScreenShots/");
    EXPECT_EQ(p.ResDir, dir + "Res/");
}

// Resolves the paths as an ordinary user would, for whom a 0555 folder is
// read-only (root writes anywhere): in a child process that drops to nobody
// when the test runs as root. Returns what the child resolved, one per line.
std::string ResolveAsUser(const fs::path& exe) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
        const AppPaths p = ResolveAppPaths(exe.string());
        const std::string out = p.IniPath + "\n" + p.ResDir + "\n" + p.ScrShotDir + "\n";
        _exit(write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

TEST_F(AppPathsTest, UnwritableProgramFolderMovesFilesToTheUsersFolders) {
    fs::permissions(root, fs::perms::all);
    fs::permissions(root / "bin", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
    const std::string home = (root / "home").string();
    EXPECT_EQ(ResolveAsUser(root / "bin/vornika"),
              home + "/.config/vornika/vornika.ini\n" + home + "/.config/vornika/Res/\n" + home +
                  "/Pictures/Vornika/\n");
}

TEST_F(AppPathsTest, PicturesFolderComesFromUserDirs) {
    fs::permissions(root, fs::perms::all);
    fs::permissions(root / "bin", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    std::ofstream(root / "home/.config/user-dirs.dirs") << "# generated\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    fs::permissions(root / "home/.config/user-dirs.dirs", fs::perms::all);
    const std::string text = ResolveAsUser(root / "bin/vornika");
    EXPECT_NE(text.find((root / "home/Bilder/Vornika/").string()), std::string::npos) << text;
}

}  // namespace
