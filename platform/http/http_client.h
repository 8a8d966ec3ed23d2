#pragma once
// The HTTP client of the upload worker, over libcurl. One object per worker:
// it keeps one connection for the worker's requests and is the sender of
// the worker's events (it is a TObject so the receiver can tell it by type).
//
// On Linux the requests can run in a helper process instead (THttpTransport):
// libcurl and the TLS libraries it brings then never enter the calling
// process, which gets back all of their memory when the helper ends.
//
// Host names of the form "<name>.localhost" reach the loopback interface:
// libcurl resolves "localhost" and every name below it to 127.0.0.1/::1 by
// itself, without asking the system resolver.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/events.h"

namespace platform {

struct THttpProxy {
    bool Use = false;
    std::string Host;
    int32_t Port = 0;
    std::string UserName;  // basic authentication when not blank after trimming
    std::string Password;
};

struct THttpTimeouts {
    long ConnectMs = 20000;      // the whole connect, proxy included
    long LowSpeedBytes = 1;      // a transfer slower than this (bytes per second) ...
    long LowSpeedSeconds = 30;   // ... for this long is given up
    // The whole answer must have arrived this long after the request went out
    // (for a post: after its body was sent), however it trickles in.
    long AnswerMs = 120000;
};

struct THttpResult {
    bool Ok = false;         // a complete answer with a 2xx status
    long Status = 0;         // HTTP status, 0 when none arrived
    std::string Body;        // the answer's body (empty unless Ok)
    std::string Error;       // why it is not Ok, in a few words for the user
};

// A request body produced while it is sent: Read fills up to size bytes at
// dest and returns how many it wrote (0 only at the end), or kReadFailed
// when the body cannot be produced: the request is then given up rather
// than sent short.
struct THttpBodySource {
    static constexpr std::size_t kReadFailed = static_cast<std::size_t>(-1);
    uint64_t Size = 0;
    std::function<std::size_t(char* dest, std::size_t size)> Read;
};

// Upload progress of a post: Start(total) before the body goes out,
// Sent(bytes so far) as it goes, SendDone() once when sending ends (also when
// it ends early) and ReceiveDone() once an answer has been read.
struct THttpPostProgress {
    std::function<void(uint64_t total)> Start;
    std::function<void(uint64_t sent)> Sent;
    std::function<void()> SendDone;
    std::function<void()> ReceiveDone;
};

// Where a client's requests run: in this process when HelperProgram is
// empty, else in a helper process started from HelperProgram (this program,
// which answers kHttpHelperArgument; see http_helper.h) on the first request
// and ended with the client. The helper ends with the thread that started it.
struct THttpTransport {
    std::string HelperProgram;
};

// The transport that keeps the network libraries out of the calling process:
// the running program as helper on Linux; in the process on Windows, whose
// system HTTP client costs it no memory for good.
THttpTransport HelperProcessTransport();

class THttpClient : public TObject {
public:
    explicit THttpClient(const THttpTransport& Transport = {});
    ~THttpClient() override;
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Without a proxy, proxies named in the environment (http_proxy ...) are
    // not used either: the user's settings decide alone.
    void SetProxy(const THttpProxy& Proxy);
    void SetTimeouts(const THttpTimeouts& Timeouts);
    void SetUserAgent(const std::string& UserAgent);
    // Full header lines ("Accept: ..."), sent in this order with every request.
    void SetHeaders(const std::vector<std::string>& Lines);
    // Set from another thread to end a running request soon.
    void SetAbortFlag(const std::atomic<bool>* Abort);
    // Answers larger than this are failures (protects the worker's memory).
    void SetMaxAnswerBytes(std::size_t Bytes);

    THttpResult Get(const std::string& Url);
    // POST with the exact body length (no chunking, no "Expect: 100-continue").
    THttpResult Post(const std::string& Url, const std::string& ContentType, const THttpBodySource& Body,
                     const THttpPostProgress& Progress);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
