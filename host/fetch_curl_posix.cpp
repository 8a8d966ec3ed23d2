// FetchPicture over libcurl, whose socket hook lets every address be checked
// right before it is connected.
#include <curl/curl.h>

#include <memory>

#include "host/address_check.h"
#include "host/fetch.h"

namespace {

struct TFetchState {
    const TFetchLimits* Limits = nullptr;
    CURL* Curl = nullptr;
    std::string Body;
    std::string Reason;
};

// Called for every socket the client is about to connect, with the address
// it will connect to: the address checked is the address used.
curl_socket_t OpenCheckedSocket(void* data, curlsocktype purpose, curl_sockaddr* address) {
    auto* state = static_cast<TFetchState*>(data);
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    TIpAddress ip;
    if (!IpFromSockaddr(&address->addr, address->addrlen, ip)) {
        state->Reason = "not an IP address";
        return CURL_SOCKET_BAD;
    }
    if (!state->Limits->AllowPrivate) {
        std::string why = NonPublicReason(ip);
        if (!why.empty()) {
            state->Reason = FormatIp(ip) + " is a " + why + " address";
            return CURL_SOCKET_BAD;
        }
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<TFetchState*>(user);
    std::size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(state->Curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        state->Reason = "answered HTTP " + std::to_string(status);
        return 0;
    }
    if (state->Body.size() + length > state->Limits->MaxBytes) {
        state->Reason = "larger than " + std::to_string(state->Limits->MaxBytes) + " bytes";
        return 0;
    }
    state->Body.append(data, length);
    return length;
}

struct TCurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

TFetchResult FetchPicture(std::string_view address, const TFetchLimits& limits) {
    TFetchResult result;
    THttpAddress parsed;
    if (!ParseHttpAddress(address, parsed)) {
        result.Reason = "not an http(s) address";
        return result;
    }
    std::unique_ptr<CURL, TCurlFree> curl(curl_easy_init());
    if (!curl) {
        result.Reason = "no HTTP client";
        return result;
    }
    TFetchState state;
    state.Limits = &limits;
    state.Curl = curl.get();
    std::string url = CanonicalAddress(parsed);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy from the environment: it would be connected instead of the
    // checked address.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.TimeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.TimeoutMs));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.MaxBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "vornika-host");
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenCheckedSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK && status == 200) {
        result.Ok = true;
        result.Body = std::move(state.Body);
        return result;
    }
    if (!state.Reason.empty())
        result.Reason = state.Reason;
    else if (code == CURLE_OK)
        result.Reason = "answered HTTP " + std::to_string(status);
    else
        result.Reason = curl_easy_strerror(code);
    return result;
}
