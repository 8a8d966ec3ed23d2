#pragma once
// The payloads of the frames between a client and its helper (http_frames.h).
// Each Decode fails on a payload that is short, has bytes left over or holds
// an out-of-range value.
#include <cstdint>
#include <string>

#include "platform/http/http_frames.h"
#include "platform/http/http_transport.h"

namespace platform::httpframes {

std::string EncodeSettings(const THttpSettings& S);
bool DecodeSettings(const std::string& Payload, THttpSettings& S);

struct TPostHead {
    std::string Url;
    std::string ContentType;
    uint64_t Size = 0;
};
std::string EncodePostHead(const TPostHead& H);
bool DecodePostHead(const std::string& Payload, TPostHead& H);

struct TProgress {
    TProgressKind Kind = TProgressKind::Start;
    uint64_t Count = 0;
};
std::string EncodeProgress(const TProgress& P);
bool DecodeProgress(const std::string& Payload, TProgress& P);

// The result without its body, which goes ahead of it in answer chunks.
std::string EncodeResult(const THttpResult& R);
bool DecodeResult(const std::string& Payload, THttpResult& R);

std::string EncodeBodyEnd(TBodyEnd End);
bool DecodeBodyEnd(const std::string& Payload, TBodyEnd& End);

}  // namespace platform::httpframes
