/*
 * Builds and takes apart the frames between client and helper. EncodeFrame puts a little-endian
 * 4-byte type and 4-byte length before the payload. TFrameReader collects stream bytes through
 * Feed and hands out whole frames through Next. TPayloadWriter and TPayloadReader lay out and read
 * back the fields inside a payload. Both sides share PutLe and GetLe, so their byte order always
 * matches.
 */
#include "platform/http/http_frames.h"

#include <algorithm>

namespace platform::httpframes {
namespace {

// Appends the low bytes of v, lowest first: PutLe(out, 0x0102, 4) appends 02 01 00 00.
void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t GetLe(const char* at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    return v;
}

}  // namespace

std::string EncodeFrame(TFrameType Type, std::string_view Payload) {
    std::string out;
    out.reserve(kHeaderBytes + Payload.size());
    PutLe(out, static_cast<uint32_t>(Type), 4);
    PutLe(out, Payload.size(), 4);
    out.append(Payload);
    return out;
}

TFrameReader::TFrameReader(std::initializer_list<TFrameType> Accepted, std::size_t MaxPayload)
    : FAccepted(Accepted), FMaxPayload(MaxPayload) {}

void TFrameReader::Feed(const char* Data, std::size_t Size) {
    // Once a problem is recorded, input is dropped, since Next can only report Bad from then on.
    if (!FProblem.empty()) return;
    // What was taken already goes before the buffer grows again.
    if (FStart > 0 && FStart >= FBuffer.size() / 2) {
        // For example, with 100 bytes buffered and FStart at 60 the first 60 are erased; with
        // FStart at 40 nothing moves yet.
        FBuffer.erase(0, FStart);
        FStart = 0;
    }
    FBuffer.append(Data, Size);
}

TFrameReader::TStatus TFrameReader::Next(TFrame& Out) {
    if (!FProblem.empty()) return TStatus::Bad;
    if (FBuffer.size() - FStart < kHeaderBytes) return TStatus::NeedMore;
    const char* head = FBuffer.data() + FStart;
    const uint64_t type = GetLe(head, 4);
    const uint64_t length = GetLe(head + 4, 4);
    // Type and length are judged as soon as the 8 header bytes are present, so a bad header fails
    // before any of its payload arrives.
    if (std::find(FAccepted.begin(), FAccepted.end(), static_cast<TFrameType>(type)) == FAccepted.end()) {
        FProblem = "unexpected frame type " + std::to_string(type);
        return TStatus::Bad;
    }
    if (length > FMaxPayload) {
        FProblem = "frame of " + std::to_string(length) + " bytes";
        return TStatus::Bad;
    }
    // The check above leaves at least kHeaderBytes unread, so this subtraction cannot wrap.
    if (FBuffer.size() - FStart - kHeaderBytes < length) return TStatus::NeedMore;
    Out.Type = static_cast<TFrameType>(type);
    Out.Payload.assign(head + kHeaderBytes, length);
    FStart += kHeaderBytes + length;
    // When everything buffered has been taken, the buffer is emptied outright instead of waiting
    // for Feed to compact it.
    if (FStart == FBuffer.size()) {
        FBuffer.clear();
        FStart = 0;
    }
    return TStatus::Frame;
}

TPayloadWriter& TPayloadWriter::U8(uint8_t V) {
    FBytes.push_back(static_cast<char>(V));
    return *this;
}

TPayloadWriter& TPayloadWriter::U64(uint64_t V) {
    PutLe(FBytes, V, 8);
    return *this;
}

TPayloadWriter& TPayloadWriter::Str(std::string_view V) {
    PutLe(FBytes, V.size(), 4);
    FBytes.append(V);
    return *this;
}

bool TPayloadReader::Take(std::size_t N, const char*& At) {
    // FOk stays false after a failure, so every later read fails too and Done reports false. FPos
    // never exceeds the size, so the subtraction cannot wrap.
    if (!FOk || FBytes.size() - FPos < N) return FOk = false;
    At = FBytes.data() + FPos;
    FPos += N;
    return true;
}

bool TPayloadReader::U8(uint8_t& V) {
    const char* at = nullptr;
    if (!Take(1, at)) return false;
    V = static_cast<uint8_t>(*at);
    return true;
}

bool TPayloadReader::U64(uint64_t& V) {
    const char* at = nullptr;
    if (!Take(8, at)) return false;
    V = GetLe(at, 8);
    return true;
}

bool TPayloadReader::I64(int64_t& V) {
    uint64_t u = 0;
    if (!U64(u)) return false;
    V = static_cast<int64_t>(u);
    return true;
}

bool TPayloadReader::Str(std::string& V) {
    const char* at = nullptr;
    if (!Take(4, at)) return false;
    // A 4-byte length comes first, then that many bytes. A length beyond what is left fails in the
    // second Take before anything is copied.
    const auto n = static_cast<std::size_t>(GetLe(at, 4));
    if (!Take(n, at)) return false;
    V.assign(at, n);
    return true;
}

}  // namespace platform::httpframes
