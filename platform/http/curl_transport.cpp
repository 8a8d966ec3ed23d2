#include "platform/http/curl_transport.h"

#include "platform/http/curl_api.h"
#include "platform/http/post_progress.h"

#include <chrono>
#include <mutex>

namespace platform {
namespace {

// Only called while a client holds an easy handle, so the library is loaded.
const curl::Api& Curl() { return curl::Current(); }

// Whether libcurl can have a name lookup still running on its own thread
// after a request ended this way: it ended while the lookup may have been
// under way. The outcomes that come after the lookup (or from its failure)
// are listed; any other keeps the library loaded for good.
bool MayLeaveLookupRunning(CURLcode rc) {
    switch (rc) {
        case CURLE_OK:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return false;
        default:
            return true;
    }
}

std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
    return s.substr(a, b - a);
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() {
        if (list) Curl().slist_free_all(list);
    }
    void Add(const std::string& line) {
        if (curl_slist* n = Curl().slist_append(list, line.c_str())) list = n;
    }
};

}  // namespace

struct TCurlTransport::Impl {
    bool loaded = false;  // holds a use of the library
    CURL* curl = nullptr;
    // Those of the request in progress.
    THttpSettings settings;
    const std::atomic<bool>* abort = nullptr;

    // State of the request in progress.
    std::string body;
    bool tooLarge = false;
    const THttpBodySource* source = nullptr;
    // The answer's time begins at the start of a GET, at the end of a post's body.
    TPostProgressState post;
    bool answerLate = false;

    bool Aborted() const { return abort && abort->load(); }

    bool AnswerLate() {
        const long answerMs = settings.Timeouts.AnswerMs;
        if (!answerLate && answerMs > 0 &&
            std::chrono::steady_clock::now() - post.AnswerClock > std::chrono::milliseconds(answerMs))
            answerLate = true;
        return answerLate;
    }

    static size_t Write(char* data, size_t size, size_t n, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t len = size * n;
        if (self->source && !self->post.SendDone) {
            // The answer has begun: whatever went out is all that will.
            curl_off_t sent = 0;
            Curl().easy_getinfo(self->curl, CURLINFO_SIZE_UPLOAD_T, &sent);
            self->post.NoteSent(static_cast<uint64_t>(sent));
            self->post.FinishSending();
        }
        if (self->body.size() + len > self->settings.MaxAnswerBytes) {
            self->tooLarge = true;
            return 0;  // ends the transfer with an error
        }
        self->body.append(data, len);
        return len;
    }

    static size_t Read(char* dest, size_t size, size_t n, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (self->Aborted()) return CURL_READFUNC_ABORT;
        if (!self->source || !self->source->Read) return 0;
        const std::size_t got = self->source->Read(dest, size * n);
        return got == THttpBodySource::kReadFailed ? CURL_READFUNC_ABORT : got;
    }

    static int XferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* self = static_cast<Impl*>(user);
        if (self->Aborted()) return 1;
        if (self->source && !self->post.SendDone) {
            self->post.NoteSent(static_cast<uint64_t>(ulnow));
            if (self->post.LastSent >= self->source->Size) self->post.FinishSending();
        }
        // libcurl calls here about once a second even while nothing arrives.
        const bool waitingForAnswer = !self->source || self->post.SendDone;
        if (waitingForAnswer && self->AnswerLate()) return 1;
        return self->Aborted() ? 1 : 0;
    }

    // Options shared by both requests; the easy handle is reset first so
    // that nothing from the previous request leaks into the next one while
    // the connection stays open for reuse.
    void Prepare(const std::string& url, HeaderList& list) {
        const THttpTimeouts& timeouts = settings.Timeouts;
        const THttpProxy& proxy = settings.Proxy;
        Curl().easy_reset(curl);
        Curl().easy_setopt(curl, CURLOPT_URL, url.c_str());
        Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
        Curl().easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.ConnectMs);
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timeouts.LowSpeedBytes);
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.LowSpeedSeconds);
        if (!settings.UserAgent.empty()) Curl().easy_setopt(curl, CURLOPT_USERAGENT, settings.UserAgent.c_str());
        if (proxy.Use && !proxy.Host.empty()) {
            Curl().easy_setopt(curl, CURLOPT_PROXY, proxy.Host.c_str());
            if (proxy.Port > 0 && proxy.Port <= 65535) Curl().easy_setopt(curl, CURLOPT_PROXYPORT, long(proxy.Port));
            Curl().easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
            if (!Trimmed(proxy.UserName).empty()) {
                // Basic only: the credentials go with the first request, no challenge round.
                Curl().easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
                Curl().easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.UserName.c_str());
                Curl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.Password.c_str());
            }
        } else {
            // An empty proxy also turns off http_proxy and friends from the environment.
            Curl().easy_setopt(curl, CURLOPT_PROXY, "");
        }
        for (const auto& h : settings.Headers) list.Add(h);
        Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::Write);
        Curl().easy_setopt(curl, CURLOPT_WRITEDATA, this);
        Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::XferInfo);
        Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        body.clear();
        tooLarge = false;
        source = nullptr;
        post = {};
        answerLate = false;
    }

    THttpResult Perform() {
        THttpResult r;
        if (Aborted()) return r;
        const CURLcode rc = Curl().easy_perform(curl);
        if (MayLeaveLookupRunning(rc)) curl::Pin();
        Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.Status);
        r.Ok = rc == CURLE_OK && !tooLarge && !answerLate && r.Status >= 200 && r.Status < 300;
        if (tooLarge)
            r.Error = "the answer is too large";
        else if (answerLate)
            r.Error = "the answer took too long";
        else if (rc != CURLE_OK)
            r.Error = Curl().easy_strerror(rc);
        else if (!r.Ok)
            r.Error = "HTTP status " + std::to_string(r.Status);
        if (r.Ok) r.Body = std::move(body);
        body.clear();
        return r;
    }
};

namespace {
THttpResult NoCurl() {
    THttpResult r;
    r.Error = "libcurl cannot be loaded";
    return r;
}
}  // namespace

TCurlTransport::TCurlTransport() : d(std::make_unique<Impl>()) {
    if (const curl::Api* api = curl::Acquire()) {
        d->loaded = true;
        d->curl = api->easy_init();
    }
}

TCurlTransport::~TCurlTransport() {
    if (d->curl) Curl().easy_cleanup(d->curl);
    // The last client unloads the library: an idle program holds no network code.
    if (d->loaded) curl::Release();
}

THttpResult TCurlTransport::Get(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url) {
    if (!d->curl) return NoCurl();
    d->settings = Settings;
    d->abort = Abort;
    HeaderList list;
    d->Prepare(Url, list);
    Curl().easy_setopt(d->curl, CURLOPT_HTTPGET, 1L);
    Curl().easy_setopt(d->curl, CURLOPT_HTTPHEADER, list.list);
    return d->Perform();
}

THttpResult TCurlTransport::Post(const THttpSettings& Settings, const std::atomic<bool>* Abort, const std::string& Url,
                                 const std::string& ContentType, const THttpBodySource& Body,
                                 const THttpPostProgress& Progress) {
    if (!d->curl) return NoCurl();
    d->settings = Settings;
    d->abort = Abort;
    HeaderList list;
    d->Prepare(Url, list);
    list.Add("Content-Type: " + ContentType);
    list.Add("Expect:");  // the body follows the headers at once
    list.Add("Transfer-Encoding:");
    Curl().easy_setopt(d->curl, CURLOPT_POST, 1L);
    Curl().easy_setopt(d->curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Body.Size));
    Curl().easy_setopt(d->curl, CURLOPT_READFUNCTION, &Impl::Read);
    Curl().easy_setopt(d->curl, CURLOPT_READDATA, d.get());
    Curl().easy_setopt(d->curl, CURLOPT_HTTPHEADER, list.list);
    d->source = &Body;
    d->post.Progress = &Progress;
    if (d->Aborted()) return {};
    if (Progress.Start) Progress.Start(Body.Size);
    THttpResult r = d->Perform();
    d->post.FinishSending();
    if (r.Status != 0 && !d->Aborted() && Progress.ReceiveDone) Progress.ReceiveDone();
    d->source = nullptr;
    d->post.Progress = nullptr;
    return r;
}

}  // namespace platform
