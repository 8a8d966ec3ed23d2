// THttpClient over WinHTTP, for the Windows build. The requests carry the
// same head lines in the same order as the Linux client's (see http_url.h);
// the failures read as the Linux client's do, so the user sees the same
// reasons on both systems.
#include "platform/http/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/text.h"
#include "common/wide_text.h"
#include "platform/http/winhttp/http_url.h"

namespace platform {
namespace {

using winhttp::THttpUrl;
using Clock = std::chrono::steady_clock;

// The Linux client's wording for the same failures.
constexpr const char* kCannotConnect = "Couldn't connect to server";
constexpr const char* kCannotResolveHost = "Couldn't resolve host name";
constexpr const char* kCannotResolveProxy = "Couldn't resolve proxy name";
constexpr const char* kTimedOut = "Timeout was reached";
constexpr const char* kReceiveFailed = "Failure when receiving data from the peer";
constexpr const char* kSendFailed = "Failed sending data to the peer";
constexpr const char* kWeirdReply = "Weird server reply";
constexpr const char* kAborted = "Operation was aborted by an application callback";
constexpr const char* kUnsupported = "Unsupported protocol";
constexpr const char* kMalformed = "URL using bad/illegal format or missing URL";
constexpr const char* kTooLarge = "the answer is too large";
constexpr const char* kTooLong = "the answer took too long";

constexpr uint16_t kCurlDefaultProxyPort = 1080;
constexpr std::size_t kChunk = 64 * 1024;

struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET v) : h(v) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
};

// Closes the request handle once the abort flag is raised: that ends a
// blocking send or receive, which a flag checked between chunks could not.
class TAbortWatch {
public:
    TAbortWatch(const std::atomic<bool>* abort, HINTERNET request) {
        if (!abort) return;
        FThread = std::thread([this, abort, request] {
            std::unique_lock lock(FMutex);
            while (!FDone) {
                if (abort->load()) {
                    FFired = true;
                    WinHttpCloseHandle(request);
                    return;
                }
                FWake.wait_for(lock, std::chrono::milliseconds(100));
            }
        });
    }
    ~TAbortWatch() { Stop(); }
    // After this the request handle is the caller's to close, unless Fired().
    void Stop() {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
    }
    bool Fired() const { return FFired; }

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    bool FFired = false;
    std::thread FThread;
};

}  // namespace

struct THttpClient::Impl {
    THttpProxy proxy;
    THttpTimeouts timeouts;
    std::string userAgent;
    std::vector<std::string> headers;
    const std::atomic<bool>* abort = nullptr;
    std::size_t maxAnswer = 1 << 20;

    bool Aborted() const { return abort && abort->load(); }
    bool ViaProxy() const { return proxy.Use && !TrimBlanks(proxy.Host).empty(); }

    DWORD LowSpeedMs() const {
        return static_cast<DWORD>(std::max<long>(1, timeouts.LowSpeedSeconds) * 1000);
    }

    // What went wrong in a WinHTTP call, in the Linux client's words.
    std::string Reason(DWORD error, bool sending) const {
        switch (error) {
            case ERROR_WINHTTP_CANNOT_CONNECT: return kCannotConnect;
            case ERROR_WINHTTP_CONNECTION_ERROR: return sending ? kSendFailed : kReceiveFailed;
            case ERROR_WINHTTP_NAME_NOT_RESOLVED: return ViaProxy() ? kCannotResolveProxy : kCannotResolveHost;
            case ERROR_WINHTTP_TIMEOUT:
            case WSAETIMEDOUT: return kTimedOut;
            case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return kWeirdReply;
            case ERROR_WINHTTP_OPERATION_CANCELLED:
            case ERROR_INVALID_HANDLE: return kAborted;
            default:
                return std::string(sending ? kSendFailed : kReceiveFailed) + " (WinHTTP error " +
                       std::to_string(error) + ")";
        }
    }

    THttpResult Request(const std::string& Url, const std::string& ContentType, const THttpBodySource* source,
                        const THttpPostProgress* progress);
};

namespace {

struct TRequestState {
    const THttpBodySource* Source = nullptr;
    const THttpPostProgress* Progress = nullptr;
    uint64_t LastSent = 0;
    bool SendDone = false;
    Clock::time_point AnswerClock = Clock::now();

    void NoteSent(uint64_t sent) {
        if (sent == LastSent) return;
        LastSent = sent;
        if (Progress && Progress->Sent) Progress->Sent(sent);
    }
    void FinishSending() {
        if (SendDone) return;
        SendDone = true;
        AnswerClock = Clock::now();
        if (Progress && Progress->SendDone) Progress->SendDone();
    }
};

}  // namespace

THttpResult THttpClient::Impl::Request(const std::string& Url, const std::string& ContentType,
                                       const THttpBodySource* source, const THttpPostProgress* progress) {
    THttpResult r;
    TRequestState state;
    state.Source = source;
    state.Progress = progress;
    // A post's sending ends with the request, also when it ends early.
    struct SendEnd {
        TRequestState& state;
        ~SendEnd() {
            if (state.Source) state.FinishSending();
        }
    } sendEnd{state};
    auto fail = [&r](std::string why) {
        r.Ok = false;
        r.Error = std::move(why);
        return r;
    };

    winhttp::TUrlProblem problem{};
    const std::optional<THttpUrl> url = winhttp::ParseHttpUrl(Url, problem);
    if (!url) return fail(problem == winhttp::TUrlProblem::Unsupported ? kUnsupported : kMalformed);
    if (source && source->Size > 0xFFFFFFFFull) return fail(kSendFailed);

    const bool viaProxy = ViaProxy();
    std::wstring proxyName;
    if (viaProxy) {
        std::string host = TrimBlanks(proxy.Host);
        if (StartsWith(LowerAscii(host), "http://")) host = host.substr(7);
        const bool portGiven = proxy.Port > 0 && proxy.Port <= 65535;
        proxyName = WideFromUtf8(host + ":" + std::to_string(portGiven ? proxy.Port : kCurlDefaultProxyPort));
    }
    // No user agent here: the head lines carry it, in their own place.
    Handle session(WinHttpOpen(nullptr, viaProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                               viaProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.h) return fail(Reason(GetLastError(), false));
    const int connectMs = static_cast<int>(std::max<long>(1, timeouts.ConnectMs));
    const int lowSpeedMs = static_cast<int>(LowSpeedMs());
    WinHttpSetTimeouts(session.h, connectMs, connectMs, lowSpeedMs, lowSpeedMs);

    // A name below localhost never reaches the resolver (it would not know
    // it); the Host line still names it.
    const std::string connectHost = !viaProxy && winhttp::IsLocalhostName(url->Host) ? "127.0.0.1" : url->Host;
    Handle connection(WinHttpConnect(session.h, WideFromUtf8(connectHost).c_str(), url->Port, 0));
    if (!connection.h) return fail(Reason(GetLastError(), false));
    const wchar_t* verb = source ? L"POST" : L"GET";
    HINTERNET request = WinHttpOpenRequest(connection.h, verb, WideFromUtf8(url->Target).c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY);
    if (!request) return fail(Reason(GetLastError(), false));
    // The request handle is closed here unless the abort watch closed it.
    TAbortWatch watch(abort, request);
    struct Closer {
        TAbortWatch& watch;
        HINTERNET request;
        ~Closer() {
            watch.Stop();
            if (!watch.Fired()) WinHttpCloseHandle(request);
        }
    } closer{watch, request};

    // The service's answers are taken as they come: no redirects followed, no
    // cookie store, no authentication rounds (the proxy's credentials go with
    // the first request).
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);

    winhttp::THeadLinesInput head;
    head.Url = &*url;
    head.ViaProxy = viaProxy;
    if (viaProxy && !TrimBlanks(proxy.UserName).empty())
        head.ProxyAuthorization = winhttp::BasicCredentials(proxy.UserName, proxy.Password);
    head.UserAgent = userAgent;
    head.Headers = &headers;
    if (source) {
        head.ContentType = ContentType;
        head.ContentLength = source->Size;
    }
    std::string joined;
    for (const std::string& line : winhttp::HeadLines(head)) joined += line + "\r\n";
    const std::wstring wideHead = WideFromUtf8(joined);
    if (!WinHttpAddRequestHeaders(request, wideHead.c_str(), static_cast<DWORD>(wideHead.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        return fail(Reason(GetLastError(), false));

    if (Aborted()) return fail(kAborted);
    const DWORD total = source ? static_cast<DWORD>(source->Size) : 0;
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, total, 0))
        return fail(watch.Fired() ? kAborted : Reason(GetLastError(), false));

    if (source) {
        std::vector<char> chunk(kChunk);
        uint64_t sent = 0;
        while (sent < source->Size) {
            if (Aborted()) return fail(kAborted);
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kChunk, source->Size - sent));
            const std::size_t got = source->Read ? source->Read(chunk.data(), want) : 0;
            // A body that cannot be produced in full is not sent short.
            if (got == THttpBodySource::kReadFailed || got == 0) return fail(kAborted);
            DWORD written = 0;
            if (!WinHttpWriteData(request, chunk.data(), static_cast<DWORD>(got), &written))
                return fail(watch.Fired() ? kAborted : Reason(GetLastError(), true));
            sent += got;
            state.NoteSent(sent);
        }
        state.FinishSending();
    } else {
        state.AnswerClock = Clock::now();
    }

    // The whole answer has to arrive within AnswerMs of the request (of the
    // body's end for a post); each wait is cut to what is left of that.
    auto remainingMs = [&]() -> long {
        if (timeouts.AnswerMs <= 0) return lowSpeedMs;
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state.AnswerClock).count();
        return std::min<long>(lowSpeedMs, timeouts.AnswerMs - static_cast<long>(spent));
    };
    auto late = [&] { return timeouts.AnswerMs > 0 && remainingMs() <= 0; };
    auto limitWait = [&] {
        DWORD ms = static_cast<DWORD>(std::max<long>(1, remainingMs()));
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
    };
    auto receiveFailure = [&](DWORD error) {
        if (watch.Fired() || Aborted()) return std::string(kAborted);
        if (late()) return std::string(kTooLong);
        return Reason(error, false);
    };

    limitWait();
    if (!WinHttpReceiveResponse(request, nullptr)) return fail(receiveFailure(GetLastError()));
    DWORD status = 0;
    DWORD size = sizeof status;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        r.Status = static_cast<long>(status);

    std::string body;
    std::vector<char> chunk(kChunk);
    for (;;) {
        if (late()) return fail(kTooLong);
        limitWait();
        DWORD got = 0;
        if (!WinHttpReadData(request, chunk.data(), static_cast<DWORD>(chunk.size()), &got))
            return fail(receiveFailure(GetLastError()));
        if (got == 0) break;
        if (body.size() + got > maxAnswer) return fail(kTooLarge);
        body.append(chunk.data(), got);
    }
    if (r.Status < 200 || r.Status >= 300) return fail("HTTP status " + std::to_string(r.Status));
    r.Ok = true;
    r.Body = std::move(body);
    return r;
}

THttpClient::THttpClient() : d(std::make_unique<Impl>()) {}
THttpClient::~THttpClient() = default;

void THttpClient::SetProxy(const THttpProxy& Proxy) { d->proxy = Proxy; }
void THttpClient::SetTimeouts(const THttpTimeouts& Timeouts) { d->timeouts = Timeouts; }
void THttpClient::SetUserAgent(const std::string& UserAgent) { d->userAgent = UserAgent; }
void THttpClient::SetHeaders(const std::vector<std::string>& Lines) { d->headers = Lines; }
void THttpClient::SetAbortFlag(const std::atomic<bool>* Abort) { d->abort = Abort; }
void THttpClient::SetMaxAnswerBytes(std::size_t Bytes) { d->maxAnswer = Bytes; }

THttpResult THttpClient::Get(const std::string& Url) {
    if (d->Aborted()) return {};
    return d->Request(Url, {}, nullptr, nullptr);
}

THttpResult THttpClient::Post(const std::string& Url, const std::string& ContentType, const THttpBodySource& Body,
                              const THttpPostProgress& Progress) {
    if (d->Aborted()) return {};
    if (Progress.Start) Progress.Start(Body.Size);
    THttpResult r = d->Request(Url, ContentType, &Body, &Progress);
    if (r.Status != 0 && !d->Aborted() && Progress.ReceiveDone) Progress.ReceiveDone();
    return r;
}

}  // namespace platform
