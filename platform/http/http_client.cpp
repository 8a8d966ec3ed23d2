/*
 * Decides where a client's requests run and keeps its settings between them. The constructor puts
 * either libcurl in this process or a helper-process transport behind IHttpTransport. The setters
 * only store values in the settings or the abort pointer. Get and Post pass the whole settings,
 * the abort flag and their own arguments to that transport on every call.
 */
#include "platform/http/http_client.h"

#include "platform/http/curl_transport.h"
#include "platform/http/http_child_transport.h"
#include "platform/http/http_transport.h"

namespace platform {

THttpTransport HelperProcessTransport() {
    // Still the program that runs, even after an upgrade replaced its file.
    return {"/proc/self/exe"};
}

struct THttpClient::Impl {
    THttpSettings settings;
    const std::atomic<bool>* abort = nullptr;
    std::unique_ptr<IHttpTransport> transport;
};

// An empty helper program path selects the in-process libcurl transport. Any other path is handed
// to the child transport, which runs requests through that program.
THttpClient::THttpClient(const THttpTransport& Transport) : d(std::make_unique<Impl>()) {
    if (Transport.HelperProgram.empty())
        d->transport = std::make_unique<TCurlTransport>();
    else
        d->transport = std::make_unique<THttpChildTransport>(Transport.HelperProgram);
}

THttpClient::~THttpClient() = default;

void THttpClient::SetProxy(const THttpProxy& Proxy) { d->settings.Proxy = Proxy; }
void THttpClient::SetTimeouts(const THttpTimeouts& Timeouts) { d->settings.Timeouts = Timeouts; }
void THttpClient::SetUserAgent(const std::string& UserAgent) { d->settings.UserAgent = UserAgent; }
void THttpClient::SetHeaders(const std::vector<std::string>& Lines) { d->settings.Headers = Lines; }
void THttpClient::SetAbortFlag(const std::atomic<bool>* Abort) { d->abort = Abort; }
void THttpClient::SetMaxAnswerBytes(std::size_t Bytes) { d->settings.MaxAnswerBytes = Bytes; }

// Settings are read at each call, so a setter called between two requests affects the next one.
THttpResult THttpClient::Get(const std::string& Url) { return d->transport->Get(d->settings, d->abort, Url); }

THttpResult THttpClient::Post(const std::string& Url, const std::string& ContentType, const THttpBodySource& Body,
                              const THttpPostProgress& Progress) {
    return d->transport->Post(d->settings, d->abort, Url, ContentType, Body, Progress);
}

}  // namespace platform
