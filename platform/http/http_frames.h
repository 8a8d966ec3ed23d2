#pragma once
// The frames between a THttpClient and its helper process, over the
// helper's stdin and stdout: an 8-byte header (type, payload length; both
// 32-bit little-endian) and the payload. Every header is checked before its
// payload is taken: a type the reading side does not expect or a length over
// the limit ends the exchange.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform::httpframes {

enum class TFrameType : uint32_t {
    // To the helper.
    Settings = 1,   // the client's settings, before each request
    Get = 2,        // url
    Post = 3,       // url, content type, body size; body frames follow
    BodyChunk = 4,  // the next bytes of the body
    BodyEnd = 5,    // the body's end (TBodyEnd); always the last frame of a post
    // From the helper.
    Progress = 16,     // TProgressKind, count
    AnswerChunk = 17,  // the next bytes of the answer's body
    Result = 18,       // ok, status, error: the request is over
};

enum class TBodyEnd : uint8_t { Complete = 0, Failed = 1, Stopped = 2 };
enum class TProgressKind : uint8_t { Start = 0, Sent = 1, SendDone = 2, ReceiveDone = 3 };

inline constexpr std::size_t kHeaderBytes = 8;
// Body and answer go in chunks of at most this size; no frame is larger than
// kMaxPayload (settings with long header lines included).
inline constexpr std::size_t kChunkBytes = 64 * 1024;
inline constexpr std::size_t kMaxPayload = 1024 * 1024;

struct TFrame {
    TFrameType Type{};
    std::string Payload;
};

std::string EncodeFrame(TFrameType Type, std::string_view Payload);

// Takes frames out of a byte stream that arrives in pieces of any size.
class TFrameReader {
public:
    enum class TStatus { Frame, NeedMore, Bad };

    explicit TFrameReader(std::initializer_list<TFrameType> Accepted, std::size_t MaxPayload = kMaxPayload);

    void Feed(const char* Data, std::size_t Size);
    // The next whole frame into Out; Bad for good once a header was wrong.
    TStatus Next(TFrame& Out);
    // Whether bytes of an unfinished frame are waiting (the stream ending
    // now would cut a frame short).
    bool Partial() const { return FBuffer.size() > FStart; }
    const std::string& Problem() const { return FProblem; }

private:
    std::vector<TFrameType> FAccepted;
    std::size_t FMaxPayload;
    std::string FBuffer;
    std::size_t FStart = 0;  // where the next frame begins in FBuffer
    std::string FProblem;
};

// Payload fields: integers little-endian, strings with a 32-bit length.
class TPayloadWriter {
public:
    TPayloadWriter& U8(uint8_t V);
    TPayloadWriter& U64(uint64_t V);
    TPayloadWriter& I64(int64_t V) { return U64(static_cast<uint64_t>(V)); }
    TPayloadWriter& Str(std::string_view V);
    std::string Take() { return std::move(FBytes); }

private:
    std::string FBytes;
};

// Reads fields in order; any read past the end fails, and so does every one after it.
class TPayloadReader {
public:
    explicit TPayloadReader(std::string_view Bytes) : FBytes(Bytes) {}
    bool U8(uint8_t& V);
    bool U64(uint64_t& V);
    bool I64(int64_t& V);
    bool Str(std::string& V);
    // Whether every field was read and nothing is left over.
    bool Done() const { return FOk && FPos == FBytes.size(); }

private:
    bool Take(std::size_t N, const char*& At);
    std::string_view FBytes;
    std::size_t FPos = 0;
    bool FOk = true;
};

}  // namespace platform::httpframes
