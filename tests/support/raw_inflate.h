#pragma once
// A raw deflate stream (no zlib header) inflated by zlib, for tests of our
// own encoder: nothing when zlib finds the stream damaged, not ended by a
// final block, or followed by more bytes.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

inline std::optional<std::vector<uint8_t>> InflateRaw(const std::vector<uint8_t>& stream, std::size_t expected) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out(expected + 1);  // one more: a stream longer than expected shows
    zs.next_in = const_cast<uint8_t*>(stream.data());
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const std::size_t produced = out.size() - zs.avail_out;
    const bool wholeInput = zs.avail_in == 0;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || !wholeInput) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace testsupport
