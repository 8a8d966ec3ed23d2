#include "tests/support/session_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/app_under_test.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr char kUser[] = "vornika-wl";
// The programs a session test starts.
constexpr const char* kPrograms[] = {"vornika", "vornika-host", "vornika-dbus-standin"};

// Two test programs may start at once: useradd then fails on its lock, and
// the user appears a moment later.
const passwd* EnsureUser() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const passwd* pw = getpwnam(kUser)) return pw;
        const std::string command = std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                                    kUser + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return getpwnam(kUser);
}

bool IsListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

}  // namespace

void RunAsSessionUser(int argc, char** argv) {
    if (geteuid() != 0 || IsListing(argc, argv)) return;
    const passwd* pw = EnsureUser();
    if (!pw) {
        std::fprintf(stderr, "cannot create the user %s for the desktop session\n", kUser);
        std::exit(1);
    }
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;

    const std::string copies = MakeTempDir("vornika-wl-programs");
    chmod(copies.c_str(), 0755);
    for (const char* name : kPrograms) {
        std::error_code ec;
        fs::copy_file(BuiltProgram(name), copies + "/" + name, fs::copy_options::overwrite_existing, ec);
        if (ec) std::fprintf(stderr, "cannot copy %s: %s\n", BuiltProgram(name).c_str(), ec.message().c_str());
    }

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
        setenv("VORNIKA_BUILD_DIR", copies.c_str(), 1);
        // The user has no home; each test gives its processes their own.
        setenv("HOME", "/tmp", 1);
        if (chdir("/") != 0) _exit(1);
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    fs::remove_all(copies, ec);
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace testsupport
