#pragma once
// What carries a THttpClient's requests: libcurl in this process, or a helper
// process running it. Both get the client's settings with every request.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/http/http_client.h"

namespace platform {

struct THttpSettings {
    THttpProxy Proxy;
    THttpTimeouts Timeouts;
    std::string UserAgent;
    std::vector<std::string> Headers;
    std::size_t MaxAnswerBytes = 1 << 20;
};

class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    virtual THttpResult Get(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url) = 0;
    virtual THttpResult Post(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url,
                             const std::string& ContentType, const THttpBodySource& Body,
                             const THttpPostProgress& Progress) = 0;
};

}  // namespace platform
