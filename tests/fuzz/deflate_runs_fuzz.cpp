// fuzz-links: z
// fuzz-sources: platform/codecs/deflate_runs.cpp
// The PNG writer's run encoder: any bytes, cut into pieces anywhere, come
// back whole through zlib's inflate with zlib's checksum, whether the pieces
// go to one encoder or each to its own encoder with the streams joined, as
// the writer's slices are. Input: one byte of how to cut, then the data.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "platform/codecs/deflate_runs.h"
#include "tests/support/raw_inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "deflate_runs_fuzz: %s\n", what);
    std::abort();
}

Bytes Inflate(const Bytes& stream, std::size_t expected) {
    std::optional<Bytes> out = testsupport::InflateRaw(stream, expected);
    Require(out.has_value(), "the stream is damaged, has no final block or bytes after it");
    return std::move(*out);
}

void Append(Bytes& to, std::span<const uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t how = data[0];
    const Bytes all(data + 1, data + size);
    // Up to eight pieces at cut points spread by the control byte.
    std::vector<std::size_t> cuts{0};
    const int pieces = 1 + (how & 7);
    for (int k = 1; k < pieces; ++k) cuts.push_back(all.size() * k / pieces + (how >> 4) % 3);
    cuts.push_back(all.size());
    for (std::size_t k = 1; k < cuts.size(); ++k) cuts[k] = std::min(std::max(cuts[k], cuts[k - 1]), all.size());

    const uint32_t adler = static_cast<uint32_t>(adler32_z(adler32(0, nullptr, 0), all.data(), all.size()));
    if (how & 8) {
        // Each piece on an encoder of its own, the streams joined.
        Bytes stream;
        uLong combined = adler32(0, nullptr, 0);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            codecs::RunDeflater deflater;
            const std::size_t length = cuts[k + 1] - cuts[k];
            deflater.Compress(all.data() + cuts[k], length, cuts[k]);
            deflater.Finish(k + 2 == cuts.size());
            Append(stream, deflater.Output());
            combined = adler32_combine(combined, deflater.Adler(), static_cast<z_off_t>(length));
        }
        Require(Inflate(stream, all.size()) == all, "joined streams inflate to other bytes");
        Require(combined == adler, "the pieces' checksums do not combine to the whole one");
    } else {
        codecs::RunDeflater deflater;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
            deflater.Compress(all.data() + cuts[k], cuts[k + 1] - cuts[k], cuts[k]);
        deflater.Finish(true);
        const Bytes stream(deflater.Output().begin(), deflater.Output().end());
        Require(Inflate(stream, all.size()) == all, "the stream inflates to other bytes");
        Require(deflater.Adler() == adler, "the checksum is not zlib's");
    }
    return 0;
}
