// fuzz-links: vornika_hostlib
// Picture addresses a client posts, and the address classifier: what the
// parser accepts it must give back in a form it reads the same way again,
// and every IP address must classify and print without fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/address_check.h"
#include "host/fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    THttpAddress first;
    if (ParseHttpAddress(text, first)) {
        THttpAddress again;
        if (!ParseHttpAddress(CanonicalAddress(first), again)) std::abort();
        if (again.Https != first.Https || again.Host != first.Host || again.Port != first.Port ||
            again.Target != first.Target)
            std::abort();
        if (first.Port < 1 || first.Port > 65535 || first.Target.empty() || first.Target[0] != '/') std::abort();
    }
    TIpAddress parsed;
    if (ParseIpText(text, parsed)) NonPublicReason(parsed);
    if (size >= 17) {
        TIpAddress raw;
        raw.V6 = data[0] & 1;
        std::memcpy(raw.Bytes.data(), data + 1, 16);
        if (!raw.V6) std::memset(raw.Bytes.data() + 4, 0, 12);
        NonPublicReason(raw);
        TIpAddress back;
        if (!ParseIpText(FormatIp(raw), back) || back.V6 != raw.V6 || back.Bytes != raw.Bytes) std::abort();
    }
    return 0;
}
