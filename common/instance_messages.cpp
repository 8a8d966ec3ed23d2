#include "common/instance_messages.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace instance_messages {
namespace {

std::size_t LimitOf(TKind kind) { return kind == TKind::Request ? kMaxRequestBytes : kMaxTextBytes; }

std::string Frame(TKind kind, std::string_view payload) {
    std::string f(1, static_cast<char>(kind));
    const auto n = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) f += static_cast<char>((n >> (8 * i)) & 0xFF);
    f.append(payload);
    return f;
}

}  // namespace

std::optional<std::string> EncodeRequest(const std::vector<std::string>& Parts) {
    std::string payload;
    for (const std::string& part : Parts) {
        if (part.find('\0') != std::string::npos) return std::nullopt;
        payload += part;
        payload += '\0';
    }
    if (payload.size() > kMaxRequestBytes) return std::nullopt;
    return Frame(TKind::Request, payload);
}

std::optional<std::vector<std::string>> DecodeRequest(std::string_view Payload) {
    if (!Payload.empty() && Payload.back() != '\0') return std::nullopt;
    std::vector<std::string> parts;
    while (!Payload.empty()) {
        const std::size_t end = Payload.find('\0');
        parts.emplace_back(Payload.substr(0, end));
        Payload.remove_prefix(end + 1);
    }
    return parts;
}

std::string EncodeText(TKind Kind, std::string_view Text) {
    std::string frames;
    do {
        const std::size_t n = std::min(Text.size(), kMaxTextBytes);
        frames += Frame(Kind, Text.substr(0, n));
        Text.remove_prefix(n);
    } while (!Text.empty());
    return frames;
}

std::string EncodeExit(int Status) { return Frame(TKind::Exit, std::to_string(Status)); }

std::optional<int> DecodeExit(std::string_view Payload) {
    int status = 0;
    const auto [end, ec] = std::from_chars(Payload.data(), Payload.data() + Payload.size(), status);
    if (ec != std::errc() || end != Payload.data() + Payload.size() || status < 0 || status > 255)
        return std::nullopt;
    return status;
}

TFrameReader::TFrameReader(std::vector<TKind> Accepted) : FAccepted(std::move(Accepted)) {}

bool TFrameReader::Feed(std::string_view Bytes) {
    if (FBad) return false;
    FBuffer.append(Bytes);
    while (FBuffer.size() >= kHeaderBytes) {
        const auto kind = static_cast<TKind>(FBuffer[0]);
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(FBuffer[1 + i])) << (8 * i);
        if (std::find(FAccepted.begin(), FAccepted.end(), kind) == FAccepted.end() || n > LimitOf(kind)) {
            FBad = true;
            FBuffer.clear();
            return false;
        }
        if (FBuffer.size() < kHeaderBytes + n) break;
        FFrames.push_back({kind, FBuffer.substr(kHeaderBytes, n)});
        FBuffer.erase(0, kHeaderBytes + n);
    }
    return true;
}

std::vector<TFrame> TFrameReader::Take() { return std::exchange(FFrames, {}); }

TAnswerReader::TAnswerReader(TTextSink OnText) : FOnText(std::move(OnText)) {}

bool TAnswerReader::Feed(std::string_view Bytes) {
    if (FEnded || !FReader.Feed(Bytes)) return false;
    for (const TFrame& f : FReader.Take()) {
        if (f.Kind == TKind::Exit) {
            FStatus = DecodeExit(f.Payload);
            FEnded = true;
            return false;
        }
        if (FOnText) FOnText(f.Kind, f.Payload);
    }
    return true;
}

}  // namespace instance_messages
