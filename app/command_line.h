#pragma once
// The command line, read without touching the display: --help and --version
// work anywhere, and bad usage ends before anything starts.
//
//   vornika [/hide]                                   the tray program
//   vornika capture screen|window|region [options]    one screenshot
//   vornika upload FILE|ADDRESS... [options]          pictures to the service
//   vornika --help | --version
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class TCommand { Tray, Help, Version, Capture, Upload, BadUsage };
enum class TCaptureArea { Screen, Window, Region };

// Exit statuses a script can rely on.
inline constexpr int kExitDone = 0;
inline constexpr int kExitCancelled = 1;  // also: no display for the tray program
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCaptureFailed = 3;
inline constexpr int kExitUploadFailed = 4;

// The longest --delay: anything longer is a typo, not a plan.
inline constexpr int kMaxDelaySeconds = 3600;

struct TCommandLine {
    TCommand Command = TCommand::Tray;
    bool Hide = false;  // "/hide": the tray program starts without a window
    TCaptureArea Area = TCaptureArea::Screen;
    int DelayMs = 0;
    int Screen = -1;     // --screen: 0 primary, 1 under the pointer, 2 all; -1 the setting's choice
    std::string Output;  // --output: also write the capture here (PNG or JPEG by its extension)
    bool Upload = false;
    int CopyKind = 0;    // --copy: 0 none, else the link kind of MakeLinkText (1 link, 2 bbcode, 3 preview)
    bool Print = false;
    std::vector<std::string> Items;  // upload: files and addresses, as given
    std::string Error;               // BadUsage: what was wrong, for one line on stderr

    bool OutputIsPng() const;
};

// args: the arguments after the program's name. The first argument "/hide"
// (any case) or any other one starting with '/' gives the tray program, as
// the autostart entry and older launchers expect.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The arguments that ParseCommandLine reads back as the same command, with
// relative paths (--output, upload files) made absolute against cwd: how a
// command travels to the running copy, whose working folder is not ours.
std::vector<std::string> CommandArguments(const TCommandLine& command, const std::string& cwd);

// A command as a request to the running copy: a protocol mark, whether the
// asker's stderr is a terminal (for progress bars), then its arguments.
std::vector<std::string> RemoteRequestParts(const TCommandLine& command, const std::string& cwd, bool errIsTerminal);
struct TRemoteRequest {
    TCommandLine Command;
    bool ErrIsTerminal = false;
};
// Nothing when the parts are not such a request (another version of the program).
std::optional<TRemoteRequest> ParseRemoteRequest(const std::vector<std::string>& parts);

// --help: every command and option with an example.
std::string HelpText();
// The short usage printed with a usage error.
std::string UsageText();

// --version: the program's version, the backends this build holds and the
// one this session would use.
std::string VersionText(const std::vector<std::string>& builtBackends, const std::string& backendInUse);

// "link", "bbcode", "preview" for the kinds 1..3.
const char* LinkKindName(int kind);

}  // namespace app
