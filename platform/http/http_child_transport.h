#pragma once
// Requests run by a helper process: the program at Program started with
// kHttpHelperArgument (http_helper.h), which runs them with libcurl and
// answers through its stdout. One helper per transport, started on the first
// request and kept for the next ones (their connection stays open in it);
// closing its stdin when the transport goes ends it. A helper that dies,
// cannot be started or sends something malformed fails the request in a few
// words, and the next request starts a new one; an abort kills it.
#include <sys/types.h>

#include <string>

#include "platform/http/http_transport.h"

namespace platform {

class THttpChildTransport final : public IHttpTransport {
public:
    explicit THttpChildTransport(std::string Program);
    ~THttpChildTransport() override;
    THttpChildTransport(const THttpChildTransport&) = delete;
    THttpChildTransport& operator=(const THttpChildTransport&) = delete;

    THttpResult Get(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url) override;
    THttpResult Post(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url,
                     const std::string& ContentType, const THttpBodySource& Body,
                     const THttpPostProgress& Progress) override;

    // The running helper, -1 when there is none (for tests).
    pid_t HelperPid() const { return FPid; }

private:
    struct TExchange;
    bool Start(std::string& Error);
    void Stop(bool Kill);
    // Head: the request's frame; Body and Progress only for a post.
    THttpResult Request(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Head,
                        const THttpBodySource* Body, const THttpPostProgress* Progress);
    THttpResult Run(TExchange& X);

    std::string FProgram;
    pid_t FPid = -1;
    int FToHelper = -1;    // its stdin
    int FFromHelper = -1;  // its stdout
};

}  // namespace platform
