#pragma once
// Some desktops refuse to run as root (sway among them) while CI runs tests
// as root. A test program that needs one calls RunAsSessionUser first in
// main(): started as root, it creates the unprivileged user "vornika-wl" once,
// copies the built programs where that user can read them, and runs the tests
// in a child process as that user (VORNIKA_BUILD_DIR names the copies); the
// root process then exits with the child's status. As any other user, or when
// only listing the tests, it returns at once.
namespace testsupport {

void RunAsSessionUser(int argc, char** argv);

}  // namespace testsupport
