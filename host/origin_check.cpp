#include "host/origin_check.h"

#include <string>

#include "common/text.h"

namespace {

std::string WithoutDefaultPort(std::string authority, bool https) {
    std::string port = https ? ":443" : ":80";
    if (EndsWith(authority, port)) authority.resize(authority.size() - port.size());
    return authority;
}

}  // namespace

bool IsCrossSiteWrite(std::string_view origin, std::string_view secFetchSite, std::string_view host) {
    if (EqualsNoCaseAscii(TrimBlanks(secFetchSite), "cross-site")) return true;
    std::string from = LowerAscii(TrimBlanks(origin));
    if (from.empty()) return false;
    bool https = StartsWith(from, "https://");
    if (!https && !StartsWith(from, "http://")) return true;  // "null" and anything odd
    std::string authority = from.substr(https ? 8 : 7);
    if (authority.empty() || authority.find_first_of("/?#@") != std::string::npos) return true;
    std::string own = LowerAscii(TrimBlanks(host));
    if (own.empty()) return true;
    // The Host header carries no scheme: default ports of both are dropped.
    return WithoutDefaultPort(authority, https) != WithoutDefaultPort(WithoutDefaultPort(own, false), true);
}
