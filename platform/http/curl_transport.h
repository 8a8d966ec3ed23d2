#pragma once
// Requests run by libcurl in this process. The library is loaded while a
// transport exists (see curl_api.h).
#include <memory>

#include "platform/http/http_transport.h"

namespace platform {

class TCurlTransport final : public IHttpTransport {
public:
    TCurlTransport();
    ~TCurlTransport() override;
    TCurlTransport(const TCurlTransport&) = delete;
    TCurlTransport& operator=(const TCurlTransport&) = delete;

    THttpResult Get(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url) override;
    THttpResult Post(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url,
                     const std::string& ContentType, const THttpBodySource& Body,
                     const THttpPostProgress& Progress) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
