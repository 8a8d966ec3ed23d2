#pragma once
// Fetching a picture from an address a client posted (send = 2).
#include <cstddef>
#include <string>
#include <string_view>

struct THttpAddress {
    std::string Host;   // name or IPv4 address; an IPv6 address without brackets
    int Port = 80;
    std::string Target; // path and query, starting with "/"
};

// Splits an "http://host[:port][/path][?query]" address. Only plain http is
// accepted; user info, fragments' contents, blanks and control characters
// are refused. The fragment is dropped.
bool ParseHttpAddress(std::string_view address, THttpAddress& out);

enum class TFetchOutcome { Ok, BadAddress, Unreachable, HttpError, TooLarge, TimedOut };

struct TFetchResult {
    TFetchOutcome Outcome = TFetchOutcome::BadAddress;
    int Status = 0;        // HTTP status of the answer, when one came
    std::string Body;
    std::string Error;     // readable reason when not Ok
};

// GET of the address with at most maxBytes of body, within timeoutSeconds
// overall. Redirects are not followed (they could lead off plain http).
TFetchResult FetchHttp(std::string_view address, std::size_t maxBytes, int timeoutSeconds);
