#pragma once
// The program as the HTTP helper of THttpClient (see http_child_transport.h):
// started with kHttpHelperArgument and its parent's process id, it runs the
// requests that arrive on stdin with libcurl and answers on stdout. Nothing
// else of the program starts: no display, no settings.
#include <optional>

namespace platform {

inline constexpr const char* kHttpHelperArgument = "--http-helper";

// When the arguments ask for the helper, runs it until its input ends and
// gives the exit status; otherwise nothing happens and nothing is returned.
std::optional<int> RunIfHttpHelper(int argc, char** argv);

}  // namespace platform
