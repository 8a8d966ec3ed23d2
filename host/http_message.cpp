#include "host/http_message.h"

#include "common/text.h"

std::string THttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers)
        if (key == name) return value;
    return {};
}

std::vector<std::string> THttpRequest::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : Headers)
        if (key == name) values.push_back(value);
    return values;
}

void THttpResponse::Set(std::string_view name, std::string value) {
    for (auto& [key, existing] : Headers)
        if (EqualsNoCaseAscii(key, name)) {
            existing = std::move(value);
            return;
        }
    Headers.emplace_back(std::string(name), std::move(value));
}

std::string THttpResponse::Get(std::string_view name) const {
    for (const auto& [key, value] : Headers)
        if (EqualsNoCaseAscii(key, name)) return value;
    return {};
}
