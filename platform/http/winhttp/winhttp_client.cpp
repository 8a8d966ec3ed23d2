// THttpClient over WinHTTP, for the Windows build. The requests carry the
// same head lines in the same order as the Linux client's (see http_url.h);
// the failures read as the Linux client's do, so the user sees the same
// reasons on both systems.
#include "platform/http/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/text.h"
#include "common/wide_text.h"
#include "platform/http/post_progress.h"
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

// What one request's asynchronous calls report, shared with WinHTTP's status
// callback: the callback holds a reference until the request handle is
// closing, so a call given up (abort flag, answer too late) may still
// complete into the buffer afterwards.
struct TAsyncState {
    HANDLE Completed = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // one signal per call
    std::atomic<DWORD> Error{0};
    std::atomic<DWORD> Bytes{0};
    std::vector<char> Buffer = std::vector<char>(kChunk);
    TAsyncState() = default;
    TAsyncState(const TAsyncState&) = delete;
    TAsyncState& operator=(const TAsyncState&) = delete;
    ~TAsyncState() {
        if (Completed) CloseHandle(Completed);
    }
};
using TAsyncRef = std::shared_ptr<TAsyncState>;

void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* ref = reinterpret_cast<TAsyncRef*>(context);
    if (!ref) return;
    TAsyncState& s = **ref;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            s.Bytes = status == WINHTTP_CALLBACK_STATUS_READ_COMPLETE ? length : 0;
            s.Error = 0;
            SetEvent(s.Completed);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            const DWORD error = static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError;
            s.Error = error != 0 ? error : ERROR_WINHTTP_INTERNAL_ERROR;
            SetEvent(s.Completed);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
            // The request's last word: its reference goes.
            const std::unique_ptr<TAsyncRef> last(ref);
            break;
        }
        default: break;
    }
}

enum class TWait { Done, Failed, Aborted, Late, Stalled };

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

// A request's post progress, and the body it sends.
struct TRequestState : TPostProgressState {
    const THttpBodySource* Source = nullptr;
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
    // Asynchronous calls, waited for here: the abort flag and the answer's
    // deadline end a wait at once, whatever the network does.
    Handle session(WinHttpOpen(nullptr, viaProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                               viaProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                               WINHTTP_FLAG_ASYNC));
    if (!session.h) return fail(Reason(GetLastError(), false));
    // WinHTTP times connecting and stalled transfers too, where it can; the
    // waits below hold the same limits whatever it does.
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
    // The callback's reference to the shared state, released when the handle closes.
    auto callbackRef = std::make_unique<TAsyncRef>(std::make_shared<TAsyncState>());
    const TAsyncRef async = *callbackRef;
    auto context = reinterpret_cast<DWORD_PTR>(callbackRef.get());
    const bool hooked =
        WinHttpSetStatusCallback(request, &StatusCallback,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) != WINHTTP_INVALID_STATUS_CALLBACK &&
        WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    if (hooked) callbackRef.release();  // the callback's own from here on
    const Handle requestHandle(request);
    if (!hooked || !async->Completed) return fail(Reason(GetLastError(), false));

    const auto noDeadline = Clock::time_point::max();
    // Waits for the call just started, until the answer's deadline, or until
    // it has made no progress for stallMs (a call ends as soon as anything
    // moves). WinHTTP keeps working on a call given up until the handle
    // closes, into the shared state's buffer.
    auto await = [&](Clock::time_point deadline, long stallMs) {
        const Clock::time_point stalled = Clock::now() + std::chrono::milliseconds(stallMs);
        for (;;) {
            if (WaitForSingleObject(async->Completed, 50) == WAIT_OBJECT_0)
                return async->Error == 0 ? TWait::Done : TWait::Failed;
            if (Aborted()) return TWait::Aborted;
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return TWait::Late;
            if (now >= stalled) return TWait::Stalled;
        }
    };
    auto why = [&](TWait outcome, bool sending) -> std::string {
        switch (outcome) {
            case TWait::Aborted: return kAborted;
            case TWait::Late: return kTooLong;
            case TWait::Stalled: return kTimedOut;
            default: return Reason(async->Error, sending);
        }
    };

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
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, total, context))
        return fail(Reason(GetLastError(), false));
    if (const TWait w = await(noDeadline, connectMs + lowSpeedMs); w != TWait::Done) return fail(why(w, false));

    if (source) {
        uint64_t sent = 0;
        while (sent < source->Size) {
            if (Aborted()) return fail(kAborted);
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kChunk, source->Size - sent));
            const std::size_t got = source->Read ? source->Read(async->Buffer.data(), want) : 0;
            // A body that cannot be produced in full is not sent short.
            if (got == THttpBodySource::kReadFailed || got == 0) return fail(kAborted);
            if (!WinHttpWriteData(request, async->Buffer.data(), static_cast<DWORD>(got), nullptr))
                return fail(Reason(GetLastError(), true));
            if (const TWait w = await(noDeadline, lowSpeedMs); w != TWait::Done) return fail(why(w, true));
            sent += got;
            state.NoteSent(sent);
        }
        state.FinishSending();
    } else {
        state.AnswerClock = Clock::now();
    }

    // The whole answer has to arrive within AnswerMs of the request (of the
    // body's end for a post).
    const Clock::time_point deadline =
        timeouts.AnswerMs > 0 ? state.AnswerClock + std::chrono::milliseconds(timeouts.AnswerMs) : noDeadline;
    if (!WinHttpReceiveResponse(request, nullptr)) return fail(Reason(GetLastError(), false));
    if (const TWait w = await(deadline, lowSpeedMs); w != TWait::Done) return fail(why(w, false));
    DWORD status = 0;
    DWORD size = sizeof status;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        r.Status = static_cast<long>(status);

    std::string body;
    for (;;) {
        if (!WinHttpReadData(request, async->Buffer.data(), static_cast<DWORD>(async->Buffer.size()), nullptr))
            return fail(Reason(GetLastError(), false));
        if (const TWait w = await(deadline, lowSpeedMs); w != TWait::Done) return fail(why(w, false));
        const DWORD got = async->Bytes;
        if (got == 0) break;
        if (body.size() + got > maxAnswer) return fail(kTooLarge);
        body.append(async->Buffer.data(), got);
    }
    if (r.Status < 200 || r.Status >= 300) return fail("HTTP status " + std::to_string(r.Status));
    r.Ok = true;
    r.Body = std::move(body);
    return r;
}

// WinHTTP brings nothing into the process that stays after it: requests
// always run here.
THttpClient::THttpClient(const THttpTransport&) : d(std::make_unique<Impl>()) {}

THttpTransport HelperProcessTransport() { return {}; }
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
