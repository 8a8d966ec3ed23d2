#pragma once
// Requests and answers as the host's handlers see them, apart from the
// library that carries them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpRequest {
    std::string Method;         // "GET", "POST", ... ("HEAD" arrives as "GET" with Head set)
    bool Head = false;
    std::string Target;         // as sent: path and query
    std::string Path;           // the target without its query
    THttpHeaders Headers;       // names in lower case, in the order sent
    std::string Body;
    std::string RemoteAddress;  // of the client

    // The first value of a header (name in lower case), or empty.
    std::string Header(std::string_view name) const;
    std::vector<std::string> HeaderValues(std::string_view name) const;
};

struct THttpResponse {
    int Status = 200;
    THttpHeaders Headers;
    std::string Body;
    // When set, the body is this part of the file instead, sent from the file
    // piece by piece.
    std::filesystem::path File;
    uint64_t FileOffset = 0, FileLength = 0;

    // Replaces a header of that name, or adds it.
    void Set(std::string_view name, std::string value);
    std::string Get(std::string_view name) const;
};
