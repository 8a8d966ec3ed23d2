#pragma once
// Fetching a picture from an address a client posted (send = 2).
#include <cstddef>
#include <string>
#include <string_view>

struct THttpAddress {
    bool Https = false;
    std::string Host;   // name or IPv4 address; an IPv6 address without brackets
    int Port = 80;
    std::string Target; // path and query, starting with "/"
};

// Splits an "http(s)://host[:port][/path][?query]" address. User info,
// blanks and control characters are refused; the fragment is dropped.
bool ParseHttpAddress(std::string_view address, THttpAddress& out);

// The address put together again from its parts, as it is handed to the
// HTTP client (so the client never reads it differently from us).
std::string CanonicalAddress(const THttpAddress& address);

// What every failed fetch tells the client: whether an address was refused,
// unreachable, slow or answered badly is not told, so that the host cannot
// be used to probe the network it sits in.
inline constexpr const char* kFetchFailedText = "the address could not be fetched";

struct TFetchLimits {
    std::size_t MaxBytes = 32u << 20;
    int TimeoutMs = 20000;         // the whole fetch: name lookup, connect, headers and body
    bool AllowPrivate = false;     // also fetch from loopback, private and link-local addresses
};

struct TFetchResult {
    bool Ok = false;
    std::string Body;
    std::string Reason;  // why it failed, for the host's log only
};

// GET of the address over http or https. The name is looked up once and
// every address the client is about to connect to is checked first (unless
// AllowPrivate), so a name cannot lead to a refused address. Redirects are
// not followed and no proxy is used.
TFetchResult FetchPicture(std::string_view address, const TFetchLimits& limits);
