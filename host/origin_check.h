#pragma once
// Refusing writes that a web page on another site makes a browser send:
// any page the user visits could otherwise post to a host on the user's
// own machine or network. Programs that are not browsers send neither
// header and are not affected.
#include <string_view>

// True when the Origin header names another host than the Host header, or
// is "null", or when Sec-Fetch-Site says "cross-site". Empty headers count
// as absent; default ports (80, 443) are ignored in the comparison.
bool IsCrossSiteWrite(std::string_view origin, std::string_view secFetchSite, std::string_view host);
