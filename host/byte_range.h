#pragma once
// The Range header of a request for a picture file.
#include <cstdint>
#include <string_view>

enum class TRangeKind { Whole, Part, Unsatisfiable };

struct TByteRange {
    TRangeKind Kind = TRangeKind::Whole;
    uint64_t Offset = 0, Length = 0;  // the bytes to send (the whole file for Whole)
};

// One range ("bytes=a-b", "bytes=a-", "bytes=-n") of a file of the given
// size is served as that part. Several ranges, another unit or a malformed
// header give the whole file, as HTTP lets a server do; one range that
// starts past the end is unsatisfiable (416).
TByteRange ChooseRange(std::string_view header, uint64_t size);
