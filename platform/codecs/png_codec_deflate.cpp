#include "platform/codecs/png_codec_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/codecs/deflate_runs.h"

namespace codecs {
namespace {

constexpr std::size_t kWindow = 32768;         // deflate's look-back distance
constexpr std::size_t kChunkBytes = 256 << 10;  // filtered rows handed to deflate at a time: stays in cache

#if defined(__x86_64__) || defined(__i386__)
// The start of a row under the Up filter, four pixels at a time: one byte
// shuffle drops the top byte and puts R, G, B in order. Each store writes
// 16 bytes and moves on by 12, so it stops 6 pixels short of the row's end;
// returns how many pixels it did.
__attribute__((target("ssse3"))) int UpPixelsSsse3(const uint32_t* cur, const uint32_t* above, uint8_t* o, int w) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= w; x += 4, o += 12) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + x));
        if (above) d = _mm_sub_epi8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(d, order));
    }
    return x;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Rows filtered and laid out as the PNG stream has them: one filter byte and
// width * 3 bytes per row, read straight from the picture's 32-bit pixels.
class RowFilter {
public:
    RowFilter(const ImageView& image, PngRowFilter filter)
        : image_(image), filter_(filter), rowBytes_(static_cast<std::size_t>(image.width) * 3),
          prev_(filter == PngRowFilter::Up ? 0 : rowBytes_ + 1), cur_(prev_.size()),
          cand_(filter == PngRowFilter::Adaptive ? 3 * rowBytes_ : 0) {}

    std::size_t RowSize() const { return rowBytes_ + 1; }

    // Writes row y to out, which has room for RowSize() + 1 bytes (the
    // last byte is scratch).
    void Filter(int y, uint8_t* out) {
        if (filter_ == PngRowFilter::Up) {
            // The common case in one pass: subtract the row above pixel by
            // pixel and drop the unused top byte on the way.
            out[0] = 2;
            UpFromPixels(image_.row(y), y > 0 ? image_.row(y - 1) : nullptr, out + 1);
            return;
        }
        if (y != lastRow_ + 1) {
            if (y > 0) ToRgb(y - 1, prev_.data());
            else std::fill(prev_.begin(), prev_.end(), uint8_t{0});
        } else {
            std::swap(prev_, cur_);
        }
        ToRgb(y, cur_.data());
        lastRow_ = y;

        if (y > 0 && SameRgb(image_.row(y), image_.row(y - 1))) {
            // A repeated row (common on screens) is all zeros under Up.
            out[0] = 2;
            std::memset(out + 1, 0, rowBytes_);
            return;
        }
        switch (filter_) {
            case PngRowFilter::None:
                out[0] = 0;
                std::memcpy(out + 1, cur_.data(), rowBytes_);
                return;
            case PngRowFilter::Sub:
                out[0] = 1;
                Sub(out + 1);
                return;
            case PngRowFilter::Paeth:
                out[0] = 4;
                Paeth(out + 1);
                return;
            case PngRowFilter::Up:
            case PngRowFilter::Adaptive:
                break;
        }
        // The usual heuristic: the filter whose output has the smallest sum
        // of magnitudes (bytes read as signed).
        uint8_t* c[3] = {cand_.data(), cand_.data() + rowBytes_, cand_.data() + 2 * rowBytes_};
        const uint64_t s[3] = {Sub(c[0]), Up(c[1]), Paeth(c[2])};
        static const uint8_t kinds[3] = {1, 2, 4};
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (s[i] < s[best]) best = i;
        out[0] = kinds[best];
        std::memcpy(out + 1, c[best], rowBytes_);
    }

private:
    // Byte-wise differences of two pixels, each byte on its own (no borrow
    // between them).
    static uint32_t ByteDiff(uint32_t c, uint32_t p) {
        return ((c | 0x80808080u) - (p & 0x7F7F7F7Fu)) ^ ((c ^ ~p) & 0x80808080u);
    }
    // 0x??RRGGBB pixels to R, G, B bytes minus those of the row above. Past
    // the vector loop each pixel stores four bytes and moves on by three; the
    // fourth lands on the scratch byte after the last one.
    void UpFromPixels(const uint32_t* cur, const uint32_t* above, uint8_t* o) const {
        const int w = image_.width;
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (HasSsse3()) x = UpPixelsSsse3(cur, above, o, w);
#endif
        for (; x < w; ++x) {
            const uint32_t d = above ? ByteDiff(cur[x], above[x]) : cur[x];
            const uint32_t rgb = __builtin_bswap32(d) >> 8;  // bytes R, G, B, 0 in memory
            std::memcpy(o + 3 * static_cast<std::size_t>(x), &rgb, 4);
        }
    }
    bool SameRgb(const uint32_t* a, const uint32_t* b) const {
        for (int x = 0; x < image_.width; ++x)
            if ((a[x] ^ b[x]) & 0xFFFFFFu) return false;
        return true;
    }
    void ToRgb(int y, uint8_t* dst) const {
        const uint32_t* src = image_.row(y);
        for (int x = 0; x < image_.width; ++x) {
            const uint32_t p = src[x];
            dst[0] = static_cast<uint8_t>(p >> 16);
            dst[1] = static_cast<uint8_t>(p >> 8);
            dst[2] = static_cast<uint8_t>(p);
            dst += 3;
        }
    }
    static unsigned Mag(uint8_t v) { return v < 128 ? v : 256u - v; }
    uint64_t Sub(uint8_t* o) const {
        uint64_t sum = 0;
        const uint8_t* c = cur_.data();
        for (std::size_t i = 0; i < 3 && i < rowBytes_; ++i) {
            o[i] = c[i];
            sum += Mag(o[i]);
        }
        for (std::size_t i = 3; i < rowBytes_; ++i) {
            o[i] = static_cast<uint8_t>(c[i] - c[i - 3]);
            sum += Mag(o[i]);
        }
        return sum;
    }
    uint64_t Up(uint8_t* o) const {
        uint64_t sum = 0;
        const uint8_t* c = cur_.data();
        const uint8_t* p = prev_.data();
        for (std::size_t i = 0; i < rowBytes_; ++i) {
            o[i] = static_cast<uint8_t>(c[i] - p[i]);
            sum += Mag(o[i]);
        }
        return sum;
    }
    uint64_t Paeth(uint8_t* o) const {
        uint64_t sum = 0;
        const uint8_t* c = cur_.data();
        const uint8_t* p = prev_.data();
        for (std::size_t i = 0; i < rowBytes_; ++i) {
            const int a = i >= 3 ? c[i - 3] : 0;
            const int b = p[i];
            const int cc = i >= 3 ? p[i - 3] : 0;
            const int pa = std::abs(b - cc), pb = std::abs(a - cc), pc = std::abs(a + b - 2 * cc);
            const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : cc);
            o[i] = static_cast<uint8_t>(c[i] - pred);
            sum += Mag(o[i]);
        }
        return sum;
    }

    ImageView image_;
    PngRowFilter filter_;
    std::size_t rowBytes_;
    std::vector<uint8_t> prev_, cur_, cand_;
    int lastRow_ = -2;
};

struct Slice {
    int first = 0, last = 0;
    std::vector<uint8_t> zlibOut;
    RunDeflater runs;
    std::span<const uint8_t> out;  // in zlibOut or runs
    uLong adler = 1;
    uLong crc = 0;  // of out
    std::size_t inputSize = 0;
    bool ok = false;
};

// Runs deflate over the input given, growing out as it fills.
bool Compress(z_stream& zs, std::vector<uint8_t>& out, std::size_t& used, const uint8_t* in, std::size_t size,
              int flush) {
    zs.next_in = const_cast<uint8_t*>(in);
    zs.avail_in = static_cast<uInt>(size);
    for (;;) {
        if (out.size() - used < 4096) out.resize(std::max<std::size_t>(out.size() * 2, 64 << 10));
        zs.next_out = out.data() + used;
        zs.avail_out = static_cast<uInt>(out.size() - used);
        const int rc = deflate(&zs, flush);
        used = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END) return true;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
        // Done once the input is taken and deflate left room in the output
        // (with room left it has nothing more to write for this flush).
        if (zs.avail_in == 0 && zs.avail_out != 0 && flush != Z_FINISH) return true;
    }
}

// Filtered rows of a slice, handed on a chunk at a time through one small
// buffer: the slice never holds a filtered copy of the picture. In front of
// each chunk lie the last bytes of the one before, which the run encoder
// looks back to.
class SliceChunks {
public:
    static constexpr std::size_t kBack = 4;  // a row has at least 4 bytes

    SliceChunks(const ImageView& image, const PngTuning& tuning, const Slice& slice)
        : filter_(image, tuning.filter), rowSize_(filter_.RowSize()),
          chunkRows_(std::max<std::size_t>(1, kChunkBytes / rowSize_)), first_(slice.first),
          rows_(static_cast<std::size_t>(slice.last - slice.first)), buffer_(kBack + chunkRows_ * rowSize_ + 1) {}

    std::size_t InputSize() const { return rows_ * rowSize_; }

    // The last filtered rows before the slice, at most window bytes of them,
    // to prime a compressor with.
    std::pair<const uint8_t*, std::size_t> RowsBefore(std::size_t window) {
        const int rows = static_cast<int>(std::min<std::size_t>(std::min((window + rowSize_ - 1) / rowSize_, chunkRows_),
                                                                static_cast<std::size_t>(first_)));
        uint8_t* chunk = buffer_.data() + kBack;
        for (int r = 0; r < rows; ++r) filter_.Filter(first_ - rows + r, chunk + r * rowSize_);
        const std::size_t size = rows * rowSize_, take = std::min(size, window);
        return {chunk + size - take, take};
    }

    // Calls take(data, size, before) for each chunk in order, until it returns false.
    template <class Take>
    bool ForEach(Take take) {
        uint8_t* chunk = buffer_.data() + kBack;
        std::size_t before = 0;
        for (std::size_t r = 0; r < rows_; r += chunkRows_) {
            const std::size_t n = std::min(chunkRows_, rows_ - r);
            for (std::size_t i = 0; i < n; ++i) filter_.Filter(first_ + static_cast<int>(r + i), chunk + i * rowSize_);
            if (!take(chunk, n * rowSize_, before)) return false;
            std::memmove(chunk - kBack, chunk + n * rowSize_ - kBack, kBack);
            before = kBack;
        }
        return true;
    }

private:
    RowFilter filter_;
    std::size_t rowSize_, chunkRows_;
    int first_;
    std::size_t rows_;
    std::vector<uint8_t> buffer_;
};

void DeflateSliceZlib(const ImageView& image, const PngTuning& tuning, Slice& slice, bool isLast) {
    SliceChunks chunks(image, tuning, slice);
    z_stream zs{};
    if (deflateInit2(&zs, tuning.level, Z_DEFLATED, -15, 9, tuning.strategy) != Z_OK) return;
    // The end of the previous slice's stream primes the window, so the cut
    // costs next to nothing in file size.
    if (slice.first > 0) {
        const auto [dict, size] = chunks.RowsBefore(kWindow);
        deflateSetDictionary(&zs, dict, static_cast<uInt>(size));
    }

    slice.inputSize = chunks.InputSize();
    // Screens compress to a tenth or less: start there and grow when needed.
    std::vector<uint8_t>& out = slice.zlibOut;
    out.resize(std::max<std::size_t>(slice.inputSize / 10, 64 << 10));
    std::size_t used = 0;
    uLong adler = adler32(0L, Z_NULL, 0);
    bool ok = chunks.ForEach([&](const uint8_t* data, std::size_t size, std::size_t) {
        adler = adler32_z(adler, data, size);
        return Compress(zs, out, used, data, size, Z_NO_FLUSH);
    });
    // Only the last slice closes the stream; the others end on a byte
    // boundary so that the pieces can simply be joined.
    if (ok) ok = Compress(zs, out, used, nullptr, 0, isLast ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&zs);
    slice.out = std::span<const uint8_t>(out.data(), used);
    slice.adler = adler;
    slice.ok = ok;
}

void DeflateSliceRuns(const ImageView& image, const PngTuning& tuning, Slice& slice, bool isLast) {
    SliceChunks chunks(image, tuning, slice);
    RunDeflater& deflater = slice.runs;
    chunks.ForEach([&](const uint8_t* data, std::size_t size, std::size_t before) {
        deflater.Compress(data, size, before);
        return true;
    });
    deflater.Finish(isLast);
    slice.inputSize = chunks.InputSize();
    slice.out = deflater.Output();
    slice.adler = deflater.Adler();
    slice.ok = true;
}

void DeflateSlice(const ImageView& image, const PngTuning& tuning, Slice& slice, bool isLast) {
    if (tuning.deflater == PngDeflater::Zlib) DeflateSliceZlib(image, tuning, slice, isLast);
    else DeflateSliceRuns(image, tuning, slice, isLast);
    // The chunk's checksum is summed here, on the slice's thread, and joined after.
    if (slice.ok) slice.crc = crc32_z(crc32(0L, Z_NULL, 0), slice.out.data(), slice.out.size());
}

int ThreadCount(const ImageView& image, const PngTuning& tuning) {
    int threads = tuning.threads > 0 ? tuning.threads
                                     : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (uint64_t{static_cast<uint32_t>(image.width)} * image.height < 250000) threads = 1;
    return std::min(threads, image.height);
}

}  // namespace

bool DeflateRgbRows(const ImageView& image, const PngTuning& tuning, std::vector<uint8_t>& out, uint32_t& crc) {
    if (image.empty() || image.stride < static_cast<std::size_t>(image.width)) return false;
    const int threads = ThreadCount(image, tuning);
    std::vector<Slice> slices(threads);
    for (int i = 0; i < threads; ++i) {
        slices[i].first = static_cast<int>(static_cast<int64_t>(image.height) * i / threads);
        slices[i].last = static_cast<int>(static_cast<int64_t>(image.height) * (i + 1) / threads);
    }
    {
        std::vector<std::jthread> workers;
        for (int i = 1; i < threads; ++i)
            workers.emplace_back([&, i] { DeflateSlice(image, tuning, slices[i], i == threads - 1); });
        DeflateSlice(image, tuning, slices[0], threads == 1);
    }

    std::size_t total = 6;
    for (const Slice& s : slices) {
        if (!s.ok) return false;
        total += s.out.size();
    }
    out.reserve(out.size() + total);
    const uint8_t header[2] = {0x78, 0x01};  // deflate with a 32 KiB window, no dictionary; check bits
    out.insert(out.end(), header, header + 2);
    uLong sum = crc32(crc32(0L, Z_NULL, 0), header, 2);
    uLong adler = slices[0].adler;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        out.insert(out.end(), slices[i].out.begin(), slices[i].out.end());
        sum = crc32_combine(sum, slices[i].crc, static_cast<z_off_t>(slices[i].out.size()));
        if (i > 0) adler = adler32_combine(adler, slices[i].adler, static_cast<z_off_t>(slices[i].inputSize));
    }
    const uint8_t trailer[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                                static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
    out.insert(out.end(), trailer, trailer + 4);
    crc = static_cast<uint32_t>(crc32(sum, trailer, 4));
    return true;
}

}  // namespace codecs
