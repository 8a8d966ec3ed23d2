#pragma once
// The messages between copies of the program over the single-instance
// channel: a later copy sends one request (a list of texts), the running
// copy answers with text for the asker's stdout and stderr and ends with an
// exit status. Every message is a frame: one kind byte, the payload's length
// (4 bytes, little-endian) and the payload. Sizes are bounded, so a peer
// cannot make the other side hold more than one frame's worth of memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace instance_messages {

enum class TKind : char { Request = 'r', Out = 'o', Err = 'e', Exit = 'x' };

inline constexpr std::size_t kHeaderBytes = 5;
inline constexpr std::size_t kMaxRequestBytes = 256 * 1024;
inline constexpr std::size_t kMaxTextBytes = 64 * 1024;

struct TFrame {
    TKind Kind = TKind::Exit;
    std::string Payload;
};

// The request frame; nothing when a part holds a NUL byte or the whole is
// larger than kMaxRequestBytes.
std::optional<std::string> EncodeRequest(const std::vector<std::string>& Parts);
// The parts of a request frame's payload; nothing when it is malformed.
std::optional<std::vector<std::string>> DecodeRequest(std::string_view Payload);

// Text frames of at most kMaxTextBytes each (a longer text is split), or
// the exit frame.
std::string EncodeText(TKind Kind, std::string_view Text);
std::string EncodeExit(int Status);
std::optional<int> DecodeExit(std::string_view Payload);

// Collects frames from the bytes as they arrive, accepting only the given
// kinds, each up to its size limit.
class TFrameReader {
public:
    explicit TFrameReader(std::vector<TKind> Accepted);
    // False once the stream is malformed (unknown kind, frame too large);
    // it stays so.
    bool Feed(std::string_view Bytes);
    // Frames completed so far, taken out in order.
    std::vector<TFrame> Take();
    bool Bad() const { return FBad; }

private:
    std::vector<TKind> FAccepted;
    std::string FBuffer;
    std::vector<TFrame> FFrames;
    bool FBad = false;
};

// The asking copy's side of an answer: each text frame goes to OnText as it
// completes; the exit frame ends the answer with its status.
class TAnswerReader {
public:
    using TTextSink = std::function<void(TKind Kind, const std::string& Text)>;
    explicit TAnswerReader(TTextSink OnText);
    // False once the stream is malformed or the answer has ended.
    bool Feed(std::string_view Bytes);
    bool Ended() const { return FEnded; }
    // The exit frame's status; nothing before it, or when it was malformed.
    std::optional<int> Status() const { return FStatus; }

private:
    TFrameReader FReader{{TKind::Out, TKind::Err, TKind::Exit}};
    TTextSink FOnText;
    bool FEnded = false;
    std::optional<int> FStatus;
};

}  // namespace instance_messages
