#pragma once
// The compressed image data (the zlib stream of all IDAT chunks) of an RGB
// PNG, built in parallel slices of rows. The top byte of every pixel is
// ignored.
#include <cstdint>
#include <vector>

#include "common/image.h"

namespace codecs {

enum class PngRowFilter : uint8_t { None = 0, Sub = 1, Up = 2, Paeth = 4, Adaptive = 255 };

// Who compresses the filtered rows: our run encoder (deflate_runs.h) or zlib
// with the level and strategy given.
enum class PngDeflater : uint8_t { Runs, Zlib };

// The default is what screenshots are written with. Measured on desktop
// content (bench/capture): the Up filter with the run encoder, in one slice
// per core, is the fastest of the tunings tried (several times zlib's level
// 1, per-row adaptive filtering costs twice the time for no gain here) and
// its files are about the size of those of common screenshot tools.
struct PngTuning {
    int level = 1;     // zlib only
    int strategy = 0;  // zlib only: Z_DEFAULT_STRATEGY
    PngRowFilter filter = PngRowFilter::Up;
    int threads = 0;  // 0: one per core, at most 4; small pictures use one
    PngDeflater deflater = PngDeflater::Runs;
};

// Appends the zlib stream of the picture's filtered rows to out, and gives
// the CRC-32 of what it appended. False (out may have grown) for an empty
// picture or when compression fails. The default tuning is the one the
// program writes with; benchmarks compare others.
bool DeflateRgbRows(const ImageView& image, const PngTuning& tuning, std::vector<uint8_t>& out, uint32_t& crc);

// A whole PNG file's bytes written with the given tuning (EncodePng uses the default).
std::vector<uint8_t> EncodePngTuned(const ImageView& image, const PngTuning& tuning);

}  // namespace codecs
