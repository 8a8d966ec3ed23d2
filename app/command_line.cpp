#include "app/command_line.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/file_io.h"
#include "common/text.h"
#include "common/web_address.h"

namespace app {
namespace {

struct TLinkKindName {
    const char* Name;
    int Kind;
};
constexpr TLinkKindName kLinkKinds[] = {{"link", 1}, {"bbcode", 2}, {"preview", 3}};

std::optional<int> LinkKindByName(const std::string& name) {
    for (const TLinkKindName& k : kLinkKinds)
        if (name == k.Name) return k.Kind;
    return std::nullopt;
}

// --screen's words, by the value of the Screenshot Screen setting.
constexpr const char* kScreenNames[] = {"primary", "pointer", "all"};

std::optional<int> ScreenByName(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kScreenNames[i]) return i;
    return std::nullopt;
}

// Seconds as a plain decimal number ("2", "0.5"); milliseconds, rounded.
std::optional<int> DelayMs(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds > kMaxDelaySeconds)
        return std::nullopt;
    return static_cast<int>(std::lround(seconds * 1000));
}

bool IsPictureOutputName(const std::string& name, bool& png) {
    const std::string lower = LowerAscii(Utf8FromPath(PathFromUtf8(name).extension()));
    png = lower == ".png";
    return png || lower == ".jpg" || lower == ".jpeg";
}

TCommandLine Bad(std::string error) {
    TCommandLine c;
    c.Command = TCommand::BadUsage;
    c.Error = std::move(error);
    return c;
}

// Reads the options of a command from args[i...]; upload items go to Items.
class TOptionReader {
public:
    TOptionReader(const std::vector<std::string>& args, std::size_t first, TCommandLine& command)
        : FArgs(args), FNext(first), FCommand(command) {}

    // False with FCommand.Error set on the first bad argument.
    bool Run() {
        bool onlyItems = false;
        while (FNext < FArgs.size()) {
            const std::string arg = FArgs[FNext++];
            if (onlyItems || arg.size() < 2 || arg[0] != '-') {
                if (FCommand.Command != TCommand::Upload) return Fail("unexpected argument \"" + arg + "\"");
                FCommand.Items.push_back(arg);
                continue;
            }
            if (arg == "--") {
                onlyItems = true;
                continue;
            }
            if (!Option(arg)) return false;
        }
        return true;
    }

    bool HelpAsked() const { return FHelp; }

private:
    bool Option(const std::string& arg) {
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        std::optional<std::string> inlineValue;
        if (eq != std::string::npos) inlineValue = arg.substr(eq + 1);
        const bool capture = FCommand.Command == TCommand::Capture;

        if (name == "--help" || name == "-h") {
            FHelp = true;
            return !inlineValue || Fail("--help takes no value");
        }
        if (name == "--print" || (capture && name == "--upload")) {
            if (inlineValue) return Fail(name + " takes no value");
            (name == "--print" ? FCommand.Print : FCommand.Upload) = true;
            return true;
        }
        if (name == "--copy") {
            std::string value;
            if (!Value(name, inlineValue, value)) return false;
            const std::optional<int> kind = LinkKindByName(value);
            if (!kind) return Fail("--copy takes link, bbcode or preview, not \"" + value + "\"");
            FCommand.CopyKind = *kind;
            return true;
        }
        if (capture && name == "--delay") {
            std::string value;
            if (!Value(name, inlineValue, value)) return false;
            const std::optional<int> ms = DelayMs(value);
            if (!ms)
                return Fail("--delay takes seconds from 0 to " + std::to_string(kMaxDelaySeconds) + ", not \"" +
                            value + "\"");
            FCommand.DelayMs = *ms;
            return true;
        }
        if (capture && name == "--screen") {
            std::string value;
            if (!Value(name, inlineValue, value)) return false;
            const std::optional<int> screen = ScreenByName(value);
            if (!screen) return Fail("--screen takes primary, pointer or all, not \"" + value + "\"");
            FCommand.Screen = *screen;
            return true;
        }
        if (capture && name == "--output") {
            std::string value;
            if (!Value(name, inlineValue, value)) return false;
            bool png = false;
            if (!IsPictureOutputName(value, png))
                return Fail("--output needs a file name ending in .png, .jpg or .jpeg, not \"" + value + "\"");
            FCommand.Output = value;
            return true;
        }
        return Fail("unknown option \"" + name + "\"");
    }

    bool Value(const std::string& name, const std::optional<std::string>& inlineValue, std::string& value) {
        if (inlineValue) {
            value = *inlineValue;
        } else if (FNext < FArgs.size()) {
            value = FArgs[FNext++];
        } else {
            return Fail(name + " needs a value");
        }
        return !value.empty() || Fail(name + " needs a value");
    }

    bool Fail(const std::string& error) {
        FCommand.Error = error;
        return false;
    }

    const std::vector<std::string>& FArgs;
    std::size_t FNext;
    TCommandLine& FCommand;
    bool FHelp = false;
};

std::string Absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || PathFromUtf8(path).is_absolute()) return path;
    return Utf8FromPath((PathFromUtf8(cwd) / PathFromUtf8(path)).lexically_normal());
}

// Items that are neither addresses nor absolute paths are files named
// relative to the working folder.
bool IsRelativeFileItem(const std::string& item) {
    return !item.empty() && item.find("://") == std::string::npos && !PathFromUtf8(item).is_absolute();
}

}  // namespace

bool TCommandLine::OutputIsPng() const {
    bool png = false;
    IsPictureOutputName(Output, png);
    return png;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine c;
    if (args.empty()) return c;
    const std::string& first = args.front();
    if (!first.empty() && first.front() == '/') {
        c.Hide = LowerAscii(first) == "/hide";
        return c;
    }
    if (first == "--help" || first == "-h") {
        c.Command = TCommand::Help;
        return c;
    }
    if (first == "--version") {
        c.Command = TCommand::Version;
        return c;
    }

    std::size_t next = 1;
    if (first == "capture") {
        c.Command = TCommand::Capture;
        const std::string area = args.size() > 1 ? args[1] : std::string();
        if (area == "--help" || area == "-h") return ParseCommandLine({"--help"});
        if (area == "screen") c.Area = TCaptureArea::Screen;
        else if (area == "window") c.Area = TCaptureArea::Window;
        else if (area == "region") c.Area = TCaptureArea::Region;
        else return Bad(area.empty() ? "capture needs screen, window or region"
                                     : "capture takes screen, window or region, not \"" + area + "\"");
        next = 2;
    } else if (first == "upload") {
        c.Command = TCommand::Upload;
    } else if (first.size() > 1 && first[0] == '-') {
        return Bad("unknown option \"" + first.substr(0, first.find('=')) + "\"");
    } else {
        return Bad("unknown command \"" + first + "\"");
    }

    TOptionReader reader(args, next, c);
    const bool ok = reader.Run();
    if (reader.HelpAsked()) return ParseCommandLine({"--help"});
    if (!ok) return Bad(c.Error);
    if (c.Command == TCommand::Upload && c.Items.empty()) return Bad("upload needs at least one file or address");
    // The list of pictures to upload holds one entry per line: a name with a
    // line break would become two entries, neither of them the file meant.
    for (const std::string& item : c.Items)
        if (item.find_first_of("\r\n") != std::string::npos)
            return Bad("a file name or address with a line break cannot be uploaded: \"" + PrintableText(item) + "\"");
    // A link to copy needs an upload first.
    if (c.Command == TCommand::Capture && c.CopyKind != 0) c.Upload = true;
    return c;
}

std::vector<std::string> CommandArguments(const TCommandLine& c, const std::string& cwd) {
    std::vector<std::string> args;
    switch (c.Command) {
        case TCommand::Tray:
            if (c.Hide) args.push_back("/hide");
            return args;
        case TCommand::Help: return {"--help"};
        case TCommand::Version: return {"--version"};
        case TCommand::BadUsage: return {};
        case TCommand::Capture:
            args = {"capture", c.Area == TCaptureArea::Screen   ? "screen"
                               : c.Area == TCaptureArea::Window ? "window"
                                                                : "region"};
            if (c.DelayMs != 0) {
                // Whole milliseconds, written as seconds the parser reads back exactly.
                const std::string ms = std::to_string(1000 + c.DelayMs % 1000).substr(1);
                args.insert(args.end(), {"--delay", std::to_string(c.DelayMs / 1000) + "." + ms});
            }
            if (c.Screen >= 0 && c.Screen < 3) args.insert(args.end(), {"--screen", kScreenNames[c.Screen]});
            if (!c.Output.empty()) args.insert(args.end(), {"--output", Absolute(c.Output, cwd)});
            if (c.Upload) args.push_back("--upload");
            break;
        case TCommand::Upload:
            args = {"upload"};
            break;
    }
    if (c.CopyKind != 0) args.insert(args.end(), {"--copy", LinkKindName(c.CopyKind)});
    if (c.Print) args.push_back("--print");
    if (c.Command == TCommand::Upload) {
        args.push_back("--");
        for (const std::string& item : c.Items) args.push_back(IsRelativeFileItem(item) ? Absolute(item, cwd) : item);
    }
    return args;
}

namespace {
constexpr const char* kRemoteProtocol = "vornika-command-1";
constexpr const char* kTerminal = "terminal";
constexpr const char* kNoTerminal = "no-terminal";
}  // namespace

std::vector<std::string> RemoteRequestParts(const TCommandLine& command, const std::string& cwd, bool errIsTerminal) {
    std::vector<std::string> parts = {kRemoteProtocol, errIsTerminal ? kTerminal : kNoTerminal};
    for (std::string& arg : CommandArguments(command, cwd)) parts.push_back(std::move(arg));
    return parts;
}

std::optional<TRemoteRequest> ParseRemoteRequest(const std::vector<std::string>& parts) {
    if (parts.size() < 2 || parts[0] != kRemoteProtocol || (parts[1] != kTerminal && parts[1] != kNoTerminal))
        return std::nullopt;
    return TRemoteRequest{ParseCommandLine({parts.begin() + 2, parts.end()}), parts[1] == kTerminal};
}

const char* LinkKindName(int kind) {
    for (const TLinkKindName& k : kLinkKinds)
        if (k.Kind == kind) return k.Name;
    return "";
}

std::string VersionText(const std::vector<std::string>& builtBackends, const std::string& backendInUse) {
    std::string built;
    for (const std::string& name : builtBackends) built += (built.empty() ? "" : ", ") + name;
    return std::string("Vornika ") + VORNIKA_VERSION + "\nbackends: " + built + "\nthis session: " + backendInUse +
           "\n";
}

std::string UsageText() {
    return "Usage: vornika [/hide]\n"
           "       vornika capture screen|window|region [--delay SECONDS] [--screen primary|pointer|all]\n"
           "                       [--output FILE] [--upload] [--copy link|bbcode|preview] [--print]\n"
           "       vornika upload FILE|ADDRESS... [--print] [--copy link|bbcode|preview]\n"
           "       vornika --help | --version\n";
}

std::string HelpText() {
    return UsageText() +
           "\n"
           "Without a command Vornika starts in the system tray (/hide: without showing its window).\n"
           "When it already runs for this user and display, a command is carried out by that copy\n"
           "(with its one-picture window and automatic upload settings); otherwise the command\n"
           "works on its own, without a tray icon, and ends.\n"
           "\n"
           "Commands:\n"
           "  capture screen            the whole screen\n"
           "      vornika capture screen --print\n"
           "  capture window            the active window\n"
           "      vornika capture window --output ~/window.png\n"
           "  capture region            a region chosen with the mouse (Escape cancels)\n"
           "      vornika capture region --upload --copy link\n"
           "  upload FILE|ADDRESS...    PNG, JPEG or GIF files and http:// picture addresses\n"
           "      vornika upload ~/a.png http://example.org/b.jpg --print\n"
           "\n"
           "Options:\n"
           "  --delay SECONDS   wait before the capture\n"
           "      vornika capture screen --delay 5\n"
           "  --screen WHICH    the primary screen, the one under the pointer, or all as one picture\n"
           "                    (instead of the Screenshot setting)\n"
           "      vornika capture region --screen all\n"
           "  --output FILE     also write the capture to FILE, as PNG or JPEG by its extension\n"
           "      vornika capture screen --output shot.jpg\n"
           "  --upload          upload the capture to the picture service\n"
           "      vornika capture window --upload --print\n"
           "  --copy KIND       put the link on the clipboard: link, bbcode or preview (uploads a capture)\n"
           "      vornika capture region --copy bbcode\n"
           "  --print           print the file and, after an upload, the links, one labelled line each\n"
           "      vornika upload a.png --print\n"
           "  --help            this text\n"
           "  --version         the version and the desktop backends of this build\n"
           "\n"
           "Exit status: 0 done, 1 cancelled (Escape), 2 bad usage, 3 capture failed, 4 upload failed.\n";
}

}  // namespace app
