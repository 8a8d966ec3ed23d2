#include "host/fetch.h"

#include <cctype>
#include <charconv>

#include "common/text.h"
#include "host/address_check.h"

bool ParseHttpAddress(std::string_view address, THttpAddress& out) {
    THttpAddress result;
    std::string_view rest;
    if (address.size() > 7 && LowerAscii(address.substr(0, 7)) == "http://") {
        rest = address.substr(7);
    } else if (address.size() > 8 && LowerAscii(address.substr(0, 8)) == "https://") {
        rest = address.substr(8);
        result.Https = true;
        result.Port = 443;
    } else {
        return false;
    }
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    auto slash = rest.find_first_of("/?\\");
    std::string_view authority = rest.substr(0, slash);
    std::string target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (target.front() == '\\') return false;
    if (target.front() == '?') target.insert(target.begin(), '/');
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    std::string_view portText;
    bool hasPort = false;
    if (authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        result.Host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
            hasPort = true;
        }
        TIpAddress ip;
        if (!ParseIpText(result.Host, ip) || !ip.V6) return false;
    } else {
        auto colon = authority.find(':');
        result.Host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
        if (result.Host.empty() || result.Host.size() > 253) return false;
        for (char c : result.Host) {
            bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
            if (!ok) return false;
        }
    }
    if (hasPort) {
        int port = 0;
        auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || ec != std::errc() || ptr != portText.data() + portText.size() || port < 1 ||
            port > 65535)
            return false;
        result.Port = port;
    }
    result.Target = std::move(target);
    out = std::move(result);
    return true;
}

std::string CanonicalAddress(const THttpAddress& address) {
    bool v6 = address.Host.find(':') != std::string::npos;
    return std::string(address.Https ? "https://" : "http://") + (v6 ? "[" + address.Host + "]" : address.Host) +
           ":" + std::to_string(address.Port) + address.Target;
}
