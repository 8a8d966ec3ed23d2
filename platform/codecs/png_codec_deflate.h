#pragma once
// The compressed image data (the zlib stream of all IDAT chunks) of an RGB
// PNG, built in parallel slices of rows.
#include <cstdint>
#include <vector>

#include "common/image.h"

namespace codecs {

enum class PngRowFilter : uint8_t { None = 0, Sub = 1, Up = 2, Paeth = 4, Adaptive = 255 };

enum class PngCompressor : uint8_t { Zlib, Libdeflate };

// The default is what screenshots are written with. Measured on desktop
// content (bench/capture): the Up filter with libdeflate at level 2 is the
// fastest of the tunings and its files are smaller than those of common
// screenshot tools; per-row adaptive filtering costs twice the time for no gain.
struct PngTuning {
    int level = 2;
    int strategy = 0;  // zlib only: Z_DEFAULT_STRATEGY
    PngRowFilter filter = PngRowFilter::Up;
    int threads = 0;  // 0: one per core, at most 4; small pictures use one
    // zlib compresses slices in parallel; libdeflate compresses the whole
    // stream in one go (rows are still filtered in parallel).
    PngCompressor compressor = PngCompressor::Libdeflate;
};

// The default tuning is the one the program writes with; benchmarks compare others.
std::vector<uint8_t> DeflateRgbRows(const Image& image, const PngTuning& tuning = {});

// A whole PNG file's bytes written with the given tuning (EncodePng uses the default).
std::vector<uint8_t> EncodePngTuned(const Image& image, const PngTuning& tuning);

}  // namespace codecs
