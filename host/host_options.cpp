#include "host/host_options.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "common/file_io.h"
#include "common/text.h"
#include "common/version.h"

namespace {

bool ParseInt(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc() || ptr != end || text.empty() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// A label of a host name: letters, digits and inner hyphens.
bool IsHostLabel(const std::string& text) {
    if (text.empty() || text.size() > 63 || text.front() == '-' || text.back() == '-') return false;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool ParseByteSize(const std::string& text, std::size_t& bytes) {
    if (text.empty()) return false;
    std::string digits = text;
    unsigned shift = 0;
    switch (digits.back()) {
        case 'k': case 'K': shift = 10; break;
        case 'm': case 'M': shift = 20; break;
        case 'g': case 'G': shift = 30; break;
        default: break;
    }
    if (shift) digits.pop_back();
    unsigned long long value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end || value == 0) return false;
    if (value > (std::numeric_limits<std::size_t>::max() >> shift)) return false;
    bytes = static_cast<std::size_t>(value << shift);
    return true;
}

std::filesystem::path DefaultHostDataDir() {
#ifdef _WIN32
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return std::filesystem::path(local) / "vornika-host";
#endif
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "vornika-host";
    const char* home = std::getenv("HOME");
    std::filesystem::path base = (home && *home) ? std::filesystem::path(home) : std::filesystem::current_path();
    return base / ".local" / "share" / "vornika-host";
}

std::string HostUsage() {
    return "Usage: vornika-host [options]\n"
           "Reference picture host for Vornika: answers /uploadparams/ and /uploadpic/,\n"
           "stores the pictures and serves them with their pages.\n"
           "\n"
           "  --port N          port to listen on (default 8642; 0 picks a free one)\n"
           "  --bind ADDR       address to listen on (default 127.0.0.1)\n"
           "  --data DIR        data folder (default $XDG_DATA_HOME/vornika-host)\n"
           "  --domain HOST     host[:port] used in the returned addresses\n"
           "                    (default: the request's Host without the upload server label)\n"
           "  --usn NAME        upload server label handed out (default up1)\n"
           "  --appver VER      program version announced (default " VORNIKA_VERSION ")\n"
           "  --max-body SIZE   largest request body, e.g. 32M (default 32M)\n"
           "  --max-fetch SIZE  largest picture fetched from an address (default 32M)\n"
           "  --fetch-timeout S seconds allowed for fetching an address (default 20)\n"
           "  --allow-private-fetch  also fetch addresses on this machine and the local\n"
           "                    network (loopback, private, link-local); for tests and LANs\n"
           "  --request-timeout S  seconds a request may take to arrive (default 30)\n"
           "  --max-connections-per-address N  open connections one client address\n"
           "                    may hold (default 16)\n"
           "  --max-megapixels N  millions of pixels all pictures being worked on may\n"
           "                    hold together; also the largest picture (default 80)\n"
           "  --short-answer    answer uploads with three lines (no short address)\n"
           "  --no-usn          leave the usn line out of /uploadparams/\n"
           "  --quiet           no request log\n"
           "  --help            this text\n";
}

THostCommand ParseHostOptions(const std::vector<std::string>& args, THostOptions& options,
                              std::string& message) {
    THostOptions result;
    result.DataDir = DefaultHostDataDir();
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasInlineValue = false;
        if (StartsWith(name, "--")) {
            auto eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                hasInlineValue = true;
            }
        }
        auto flag = [&](bool& target) {
            if (hasInlineValue) {
                message = name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        auto takeValue = [&]() {
            if (hasInlineValue) return true;
            if (i + 1 >= args.size()) {
                message = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto bad = [&](const std::string& what) {
            message = "invalid value for " + name + ": \"" + value + "\" (" + what + ")";
            return THostCommand::Error;
        };

        if (name == "--help" || name == "-h") {
            message = HostUsage();
            return THostCommand::Help;
        } else if (name == "--short-answer") {
            if (!flag(result.ShortAnswer)) return THostCommand::Error;
        } else if (name == "--no-usn") {
            if (!flag(result.NoUsn)) return THostCommand::Error;
        } else if (name == "--quiet") {
            if (!flag(result.Quiet)) return THostCommand::Error;
        } else if (name == "--allow-private-fetch") {
            if (!flag(result.AllowPrivateFetch)) return THostCommand::Error;
        } else if (name == "--request-timeout") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseInt(value, 1, 3600, result.RequestTimeout)) return bad("1..3600 seconds");
        } else if (name == "--max-connections-per-address") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseInt(value, 1, 10000, result.MaxConnectionsPerAddress)) return bad("1..10000");
        } else if (name == "--max-megapixels") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseInt(value, 1, 100000, result.MaxMegapixels)) return bad("1..100000");
        } else if (name == "--port") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseInt(value, 0, 65535, result.Port)) return bad("0..65535");
        } else if (name == "--bind") {
            if (!takeValue()) return THostCommand::Error;
            if (value.empty()) return bad("an address");
            result.Bind = value;
        } else if (name == "--data") {
            if (!takeValue()) return THostCommand::Error;
            if (value.empty()) return bad("a folder");
            result.DataDir = PathFromUtf8(value);
        } else if (name == "--domain") {
            if (!takeValue()) return THostCommand::Error;
            if (value.empty() || value.find_first_of("/ \t\r\n\"'<>") != std::string::npos)
                return bad("host or host:port");
            result.Domain = value;
        } else if (name == "--usn") {
            if (!takeValue()) return THostCommand::Error;
            if (!IsHostLabel(value)) return bad("one host name label");
            result.Usn = value;
        } else if (name == "--appver") {
            if (!takeValue()) return THostCommand::Error;
            if (value.find_first_of("\r\n") != std::string::npos) return bad("one line");
            result.AppVer = value;
        } else if (name == "--max-body") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseByteSize(value, result.MaxBody)) return bad("a size such as 32M");
        } else if (name == "--max-fetch") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseByteSize(value, result.MaxFetch)) return bad("a size such as 32M");
        } else if (name == "--fetch-timeout") {
            if (!takeValue()) return THostCommand::Error;
            if (!ParseInt(value, 1, 3600, result.FetchTimeout)) return bad("1..3600 seconds");
        } else {
            message = "unknown option " + args[i] + "\n" + HostUsage();
            return THostCommand::Error;
        }
    }
    options = std::move(result);
    return THostCommand::Run;
}
