// The run encoder on its own: whatever bytes it is given, zlib inflates its
// stream back to them, and its checksum is zlib's.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/codecs/deflate_runs.h"
#include "tests/support/raw_inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::InflateRaw;

// Bytes of the kinds a filtered screen has, each in its own stretch.
Bytes Pattern(const std::string& kind, std::size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (kind == "zeros") b[i] = 0;
        else if (kind == "noise") b[i] = static_cast<uint8_t>(rng());
        else if (kind == "pixel_steps") b[i] = i % 3 == 2 ? 1 : 0;  // a vertical gradient under the Up filter
        else if (kind == "short_runs") b[i] = static_cast<uint8_t>((i / (1 + i % 5)) & 3);
        else if (kind == "text") b[i] = rng() % 8 ? 0 : static_cast<uint8_t>(rng() % 3 ? 0x40 : 0xC0);
    }
    return b;
}

// Literal frequencies that grow like the Fibonacci numbers: a plain Huffman
// code for them is deeper than deflate's 15 bits.
Bytes SkewedLiterals() {
    Bytes b;
    uint32_t f0 = 1, f1 = 1;
    for (int sym = 0; sym < 26; ++sym) {
        b.insert(b.end(), f0, static_cast<uint8_t>(sym * 7));
        const uint32_t next = f0 + f1;
        f0 = f1;
        f1 = next;
    }
    std::shuffle(b.begin(), b.end(), std::mt19937(3));
    return b;
}

struct RunCase {
    const char* name;
    std::vector<Bytes> pieces;  // each handed to Compress on its own
};

class RunDeflaterRoundTrip : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunDeflaterRoundTrip, InflatesToTheInputWithZlibsChecksum) {
    const RunCase& c = GetParam();
    Bytes all;
    codecs::RunDeflater deflater;
    for (const Bytes& piece : c.pieces) {
        // Earlier pieces are what the encoder may look back to.
        const std::size_t before = all.size();
        all.insert(all.end(), piece.begin(), piece.end());
        deflater.Compress(all.data() + before, piece.size(), before);
    }
    deflater.Finish(true);
    const Bytes stream(deflater.Output().begin(), deflater.Output().end());
    const auto back = InflateRaw(stream, all.size());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), all.size());
    EXPECT_TRUE(*back == all);
    EXPECT_EQ(deflater.Adler(), adler32_z(adler32(0, nullptr, 0), all.data(), all.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunDeflaterRoundTrip,
    ::testing::Values(RunCase{"nothing", {}},
                      RunCase{"one_byte", {{0x7F}}},
                      RunCase{"two_bytes", {{5, 5}}},
                      RunCase{"zeros_longer_than_a_repeat", {Pattern("zeros", 1000, 0)}},
                      RunCase{"noise", {Pattern("noise", 5000, 1)}},
                      RunCase{"pixel_steps", {Pattern("pixel_steps", 3000, 0)}},
                      RunCase{"short_runs", {Pattern("short_runs", 3000, 0)}},
                      RunCase{"skewed_literals", {SkewedLiterals()}},
                      // Repeats reaching back into the piece before.
                      RunCase{"pieces", {Pattern("text", 700, 2), Pattern("zeros", 2, 0), Pattern("pixel_steps", 900, 0),
                                         {0}, Pattern("noise", 300, 4), Pattern("zeros", 4000, 0)}},
                      // More than one block per call, and checksum sums over
                      // millions of bytes.
                      RunCase{"large_pieces", {Pattern("text", 3 << 20, 5), Pattern("noise", (1 << 20) + 7, 6)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams ended with Finish(false) take the next encoder's blocks right
// after them, at any bit position their last block ended on.
TEST(RunDeflater, StreamsJoinIntoOne) {
    const std::vector<Bytes> parts = {Pattern("text", 10000, 7), Pattern("noise", 1, 8), Pattern("zeros", 3, 0),
                                      Pattern("pixel_steps", 20000, 0), Pattern("short_runs", 17, 0)};
    Bytes stream, all;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        codecs::RunDeflater deflater;
        deflater.Compress(parts[i].data(), parts[i].size(), 0);
        deflater.Finish(i + 1 == parts.size());
        stream.insert(stream.end(), deflater.Output().begin(), deflater.Output().end());
        all.insert(all.end(), parts[i].begin(), parts[i].end());
    }
    const auto back = InflateRaw(stream, all.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == all);
}

}  // namespace
