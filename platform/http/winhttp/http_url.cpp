/*
 * Prepares plain http requests for the WinHTTP client. ParseHttpUrl splits an address into host,
 * port and target. HostHeaderValue and BasicCredentials build header values from those parts, and
 * HeadLines puts the head lines in their fixed order. IsLocalhostName picks out the names that go
 * to the loopback address.
 */
#include "platform/http/winhttp/http_url.h"

#include <charconv>

#include "common/text.h"

namespace platform::winhttp {

std::optional<THttpUrl> ParseHttpUrl(std::string_view url, TUrlProblem& problem) {
    // Malformed is the default. Every failed return keeps it except the one for a scheme other
    // than http.
    problem = TUrlProblem::Malformed;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    if (!EqualsNoCaseAscii(url.substr(0, schemeEnd), "http")) {
        problem = TUrlProblem::Unsupported;
        return std::nullopt;
    }
    std::string_view rest = url.substr(schemeEnd + 3);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const std::size_t authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    THttpUrl out;
    out.Target = authorityEnd == std::string_view::npos ? "/" : std::string(rest.substr(authorityEnd));
    if (out.Target.front() == '?') out.Target.insert(out.Target.begin(), '/');
    std::string_view host = authority;
    // A bracketed IPv6 address carries colons of its own.
    const std::size_t closing = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
        host = authority.substr(0, colon);
        const std::string_view port = authority.substr(colon + 1);
        // An empty port, as in "h:", keeps port 80 with PortWritten false.
        if (!port.empty()) {
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
            if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
                return std::nullopt;
            out.Port = static_cast<uint16_t>(value);
            // An explicit :80 counts as not written, so the Host header carries no port.
            out.PortWritten = value != 80;
        }
    }
    // Spaces, line breaks and '@' in the host make the address malformed.
    if (host.empty() || host.find_first_of(" \t\r\n@") != std::string_view::npos) return std::nullopt;
    out.Host = std::string(host);
    problem = TUrlProblem::None;
    return out;
}

bool IsLocalhostName(std::string_view host) {
    // The size check needs a name before the suffix: "a.localhost" matches, ".localhost" alone
    // does not.
    return EqualsNoCaseAscii(host, "localhost") ||
           (host.size() > 10 && EqualsNoCaseAscii(host.substr(host.size() - 10), ".localhost"));
}

std::string HostHeaderValue(const THttpUrl& url) {
    return url.PortWritten ? url.Host + ":" + std::to_string(url.Port) : url.Host;
}

std::string BasicCredentials(const std::string& user, const std::string& password) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = user + ":" + password;
    std::string out = "Basic ";
    // Each group of three bytes gives four characters, and a short last group is padded with '='.
    // Seven input bytes give two full groups and one lone byte, so 12 characters ending in "==".
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(plain[i]) << 16;
        if (i + 1 < plain.size()) n |= static_cast<uint8_t>(plain[i + 1]) << 8;
        if (i + 2 < plain.size()) n |= static_cast<uint8_t>(plain[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < plain.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < plain.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

std::vector<std::string> HeadLines(const THeadLinesInput& in) {
    std::vector<std::string> lines;
    // Host comes first, then the proxy lines, then the caller's lines in their order, and the
    // body's lines last.
    lines.push_back("Host: " + HostHeaderValue(*in.Url));
    // Proxy authorization is only sent when the request goes through the proxy.
    if (in.ViaProxy && !in.ProxyAuthorization.empty()) lines.push_back("Proxy-Authorization: " + in.ProxyAuthorization);
    if (!in.UserAgent.empty()) lines.push_back("User-Agent: " + in.UserAgent);
    if (in.ViaProxy) lines.push_back("Proxy-Connection: Keep-Alive");
    if (in.Headers) lines.insert(lines.end(), in.Headers->begin(), in.Headers->end());
    if (!in.ContentType.empty()) lines.push_back("Content-Type: " + in.ContentType);
    if (in.ContentLength) lines.push_back("Content-Length: " + std::to_string(*in.ContentLength));
    return lines;
}

}  // namespace platform::winhttp
