/*
 * Encodes and decodes each frame payload with TPayloadWriter and TPayloadReader. Each Decode reads
 * fields in exactly the order its Encode writes them, checks every bounded value and ends with
 * Done, so trailing bytes are refused.
 */
#include "platform/http/http_messages.h"

#include <limits>

namespace platform::httpframes {
namespace {

// Caps the header count read from the stream before a vector of that size is made.
constexpr uint64_t kMaxHeaderLines = 1000;

// long values travel as 64 bits. Where long is narrower, a value outside its range is refused
// rather than cut.
bool LongValue(TPayloadReader& r, long& v) {
    int64_t x = 0;
    if (!r.I64(x) || x < std::numeric_limits<long>::min() || x > std::numeric_limits<long>::max()) return false;
    v = static_cast<long>(x);
    return true;
}

}  // namespace

std::string EncodeSettings(const THttpSettings& S) {
    TPayloadWriter w;
    // The field order here is the wire format: DecodeSettings must read the same sequence.
    w.U8(S.Proxy.Use ? 1 : 0).Str(S.Proxy.Host).I64(S.Proxy.Port).Str(S.Proxy.UserName).Str(S.Proxy.Password);
    w.I64(S.Timeouts.ConnectMs).I64(S.Timeouts.LowSpeedBytes).I64(S.Timeouts.LowSpeedSeconds).I64(S.Timeouts.AnswerMs);
    w.Str(S.UserAgent).U64(S.Headers.size());
    for (const std::string& line : S.Headers) w.Str(line);
    w.U64(S.MaxAnswerBytes);
    return w.Take();
}

// Fields of S are written as they are read, so S may be partly changed when this returns false.
bool DecodeSettings(const std::string& Payload, THttpSettings& S) {
    TPayloadReader r(Payload);
    uint8_t use = 0;
    int64_t port = 0;
    uint64_t lines = 0, maxAnswer = 0;
    if (!r.U8(use) || use > 1 || !r.Str(S.Proxy.Host) || !r.I64(port) || port < 0 || port > 65535 ||
        !r.Str(S.Proxy.UserName) || !r.Str(S.Proxy.Password))
        return false;
    S.Proxy.Use = use == 1;
    S.Proxy.Port = static_cast<int32_t>(port);
    if (!LongValue(r, S.Timeouts.ConnectMs) || !LongValue(r, S.Timeouts.LowSpeedBytes) ||
        !LongValue(r, S.Timeouts.LowSpeedSeconds) || !LongValue(r, S.Timeouts.AnswerMs))
        return false;
    if (!r.Str(S.UserAgent) || !r.U64(lines) || lines > kMaxHeaderLines) return false;
    // Sized from the already capped count. Each line then reads its own length-prefixed string,
    // and a payload that is too short fails at that line.
    S.Headers.assign(lines, {});
    for (std::string& line : S.Headers)
        if (!r.Str(line)) return false;
    // Refuses a limit that does not fit size_t, which can happen where size_t is 32 bits.
    if (!r.U64(maxAnswer) || maxAnswer > std::numeric_limits<std::size_t>::max()) return false;
    S.MaxAnswerBytes = static_cast<std::size_t>(maxAnswer);
    return r.Done();
}

std::string EncodePostHead(const TPostHead& H) { return TPayloadWriter().Str(H.Url).Str(H.ContentType).U64(H.Size).Take(); }

bool DecodePostHead(const std::string& Payload, TPostHead& H) {
    TPayloadReader r(Payload);
    return r.Str(H.Url) && r.Str(H.ContentType) && r.U64(H.Size) && r.Done();
}

std::string EncodeProgress(const TProgress& P) {
    return TPayloadWriter().U8(static_cast<uint8_t>(P.Kind)).U64(P.Count).Take();
}

bool DecodeProgress(const std::string& Payload, TProgress& P) {
    TPayloadReader r(Payload);
    uint8_t kind = 0;
    // Kinds above ReceiveDone are refused, so the cast below always gives a named kind.
    if (!r.U8(kind) || kind > static_cast<uint8_t>(TProgressKind::ReceiveDone) || !r.U64(P.Count)) return false;
    P.Kind = static_cast<TProgressKind>(kind);
    return r.Done();
}

std::string EncodeResult(const THttpResult& R) {
    return TPayloadWriter().U8(R.Ok ? 1 : 0).I64(R.Status).Str(R.Error).Take();
}

bool DecodeResult(const std::string& Payload, THttpResult& R) {
    TPayloadReader r(Payload);
    uint8_t ok = 0;
    if (!r.U8(ok) || ok > 1 || !LongValue(r, R.Status) || !r.Str(R.Error)) return false;
    R.Ok = ok == 1;
    return r.Done();
}

std::string EncodeBodyEnd(TBodyEnd End) { return TPayloadWriter().U8(static_cast<uint8_t>(End)).Take(); }

bool DecodeBodyEnd(const std::string& Payload, TBodyEnd& End) {
    TPayloadReader r(Payload);
    uint8_t v = 0;
    // Values above Stopped are refused, so the cast always gives one of the three named ends.
    if (!r.U8(v) || v > static_cast<uint8_t>(TBodyEnd::Stopped)) return false;
    End = static_cast<TBodyEnd>(v);
    return r.Done();
}

}  // namespace platform::httpframes
