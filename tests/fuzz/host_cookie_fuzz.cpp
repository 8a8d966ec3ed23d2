// fuzz-links: vornika_hostlib
// The request headers the host reads itself: Cookie (the puid), Host (the
// service domain), Origin with Sec-Fetch-Site, and Range. Input: the
// header values separated by newlines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/byte_range.h"
#include "host/host_server.h"
#include "host/identifiers.h"
#include "host/origin_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    while (fields.size() < 3) {
        auto newline = text.find('\n');
        fields.push_back(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    }
    std::string_view whole(reinterpret_cast<const char*>(data), size);

    std::string puid = PuidFromCookie(whole);
    if (!puid.empty() && (!IsPuid(puid) || whole.find(puid) == std::string_view::npos)) std::abort();

    std::string domain = DomainFromHostHeader(fields[0], fields[1]);
    for (char c : domain)
        if (c >= 'A' && c <= 'Z') std::abort();
    if (domain.size() > fields[0].size()) std::abort();

    IsCrossSiteWrite(fields[0], fields[1], fields[2]);

    uint64_t fileSize = size * 7;
    TByteRange range = ChooseRange(fields[0], fileSize);
    switch (range.Kind) {
        case TRangeKind::Whole:
            if (range.Offset != 0 || range.Length != fileSize) std::abort();
            break;
        case TRangeKind::Part:
            if (range.Length == 0 || range.Offset + range.Length > fileSize) std::abort();
            break;
        case TRangeKind::Unsatisfiable: break;
    }
    return 0;
}
