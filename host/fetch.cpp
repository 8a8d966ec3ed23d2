#include "host/fetch.h"

#include <httplib.h>

#include <charconv>
#include <chrono>

#include "common/text.h"

bool ParseHttpAddress(std::string_view address, THttpAddress& out) {
    constexpr std::string_view scheme = "http://";
    if (address.size() <= scheme.size() || LowerAscii(address.substr(0, scheme.size())) != scheme) return false;
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    std::string_view rest = address.substr(scheme.size());
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    auto slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    std::string target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (target.front() == '?') target.insert(target.begin(), '/');
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    THttpAddress result;
    std::string_view portText;
    if (authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        result.Host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
            if (portText.empty()) return false;
        }
        for (char c : result.Host)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    } else {
        auto colon = authority.find(':');
        result.Host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return false;
        }
        if (result.Host.empty()) return false;
        for (char c : result.Host) {
            bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
            if (!ok) return false;
        }
    }
    if (!portText.empty()) {
        int port = 0;
        auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || ptr != portText.data() + portText.size() || port < 1 || port > 65535)
            return false;
        result.Port = port;
    }
    result.Target = std::move(target);
    out = std::move(result);
    return true;
}

TFetchResult FetchHttp(std::string_view address, std::size_t maxBytes, int timeoutSeconds) {
    TFetchResult result;
    THttpAddress parsed;
    if (!ParseHttpAddress(address, parsed)) {
        result.Outcome = TFetchOutcome::BadAddress;
        result.Error = "not a plain http:// address";
        return result;
    }
    httplib::Client client(parsed.Host, parsed.Port);
    client.set_follow_location(false);
    client.set_connection_timeout(timeoutSeconds, 0);
    client.set_read_timeout(timeoutSeconds, 0);
    client.set_write_timeout(timeoutSeconds, 0);
    // The read time-out covers one stalled read; the deadline also stops a
    // server that trickles a few bytes at a time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool tooLarge = false, late = false;
    int status = 0;
    auto answer = client.Get(
        parsed.Target,
        [&](const httplib::Response& response) {
            status = response.status;
            if (status != 200) return false;
            if (response.has_header("Content-Length")) {
                std::string length = response.get_header_value("Content-Length");
                unsigned long long declared = 0;
                auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
                if (ec == std::errc() && declared > maxBytes) {
                    tooLarge = true;
                    return false;
                }
            }
            return true;
        },
        [&](const char* data, std::size_t length) {
            if (result.Body.size() + length > maxBytes) {
                tooLarge = true;
                return false;
            }
            result.Body.append(data, length);
            if (std::chrono::steady_clock::now() > deadline) {
                late = true;
                return false;
            }
            return true;
        });
    result.Status = status;
    if (tooLarge) {
        result.Outcome = TFetchOutcome::TooLarge;
        result.Error = "the picture is larger than " + std::to_string(maxBytes) + " bytes";
    } else if (late) {
        result.Outcome = TFetchOutcome::TimedOut;
        result.Error = "fetching took longer than " + std::to_string(timeoutSeconds) + " s";
    } else if (status != 0 && status != 200) {
        result.Outcome = TFetchOutcome::HttpError;
        result.Error = "the address answered HTTP " + std::to_string(status);
    } else if (!answer) {
        bool timedOut = answer.error() == httplib::Error::Read || answer.error() == httplib::Error::ConnectionTimeout;
        result.Outcome = timedOut ? TFetchOutcome::TimedOut : TFetchOutcome::Unreachable;
        result.Error = "cannot fetch the address: " + httplib::to_string(answer.error());
    } else {
        result.Outcome = TFetchOutcome::Ok;
        return result;
    }
    result.Body.clear();
    return result;
}
