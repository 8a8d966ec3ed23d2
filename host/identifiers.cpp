#include "host/identifiers.h"

#include <random>

namespace {

constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string RandomToken(std::size_t length) {
    // random_device reads the kernel's generator: identifiers must not be
    // guessable from earlier ones, since a picture page is reachable by anyone
    // who knows its identifier.
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string token;
    token.reserve(length);
    for (std::size_t i = 0; i < length; ++i) token.push_back(kAlphabet[pick(device)]);
    return token;
}

bool AllOf(std::string_view text, bool (*allowed)(char)) {
    for (char c : text)
        if (!allowed(c)) return false;
    return true;
}

bool IsLowerAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

bool IsPuidChar(char c) {
    return IsLowerAlnum(c) || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

}  // namespace

std::string NewPictureId() { return RandomToken(12); }

std::string NewPuid() { return RandomToken(20); }

bool IsPictureId(std::string_view id) {
    return id.size() >= 8 && id.size() <= 32 && AllOf(id, IsLowerAlnum);
}

bool IsPuid(std::string_view puid) {
    return !puid.empty() && puid.size() <= 64 && AllOf(puid, IsPuidChar);
}
