#pragma once
// The parts of a plain http:// address the WinHTTP client needs, and the
// request head lines it sends, in the order the Linux (libcurl) client sends
// them, so that both builds put the same bytes on the wire.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::winhttp {

struct THttpUrl {
    std::string Host;        // as written, without the port
    uint16_t Port = 80;
    bool PortWritten = false;  // the address named a port other than 80
    std::string Target;      // path and query, "/" when the address has none
};

enum class TUrlProblem { None, Unsupported, Malformed };

// Only "http://" (any letter case) is taken; a fragment is dropped.
std::optional<THttpUrl> ParseHttpUrl(std::string_view url, TUrlProblem& problem);

// "localhost" and every name below it: reached on 127.0.0.1 without asking
// the resolver, as libcurl does on Linux.
bool IsLocalhostName(std::string_view host);

// The Host header's value: the name, and the port unless it is 80.
std::string HostHeaderValue(const THttpUrl& url);

// "Basic " and the base64 of user:password.
std::string BasicCredentials(const std::string& user, const std::string& password);

struct THeadLinesInput {
    const THttpUrl* Url = nullptr;
    bool ViaProxy = false;
    std::string ProxyAuthorization;  // the header's value, empty: none
    std::string UserAgent;
    const std::vector<std::string>* Headers = nullptr;
    // A post's body header lines.
    std::string ContentType;
    std::optional<uint64_t> ContentLength;
};

std::vector<std::string> HeadLines(const THeadLinesInput& in);

}  // namespace platform::winhttp
