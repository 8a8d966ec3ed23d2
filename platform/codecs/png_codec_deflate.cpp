#include "platform/codecs/png_codec_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace codecs {
namespace {

constexpr std::size_t kWindow = 32768;  // deflate's look-back distance

// Rows [first, last) filtered and laid out as the PNG stream has them: one
// filter byte and width * 3 bytes per row.
class RowFilter {
public:
    RowFilter(const Image& image, PngRowFilter filter)
        : image_(image), filter_(filter), rowBytes_(static_cast<std::size_t>(image.width) * 3),
          prev_(rowBytes_), cur_(rowBytes_), cand_(filter == PngRowFilter::Adaptive ? 3 * rowBytes_ : 0) {}

    std::size_t RowSize() const { return rowBytes_ + 1; }

    // Appends row y to out (which has room for it at offset at).
    void Filter(int y, uint8_t* out) {
        if (y != lastRow_ + 1) {
            if (y > 0) ToRgb(y - 1, prev_.data());
            else std::fill(prev_.begin(), prev_.end(), uint8_t{0});
        } else {
            std::swap(prev_, cur_);
        }
        ToRgb(y, cur_.data());
        lastRow_ = y;

        if (y > 0 && std::memcmp(image_.pixels.data() + static_cast<std::size_t>(y) * image_.width,
                                 image_.pixels.data() + static_cast<std::size_t>(y - 1) * image_.width,
                                 static_cast<std::size_t>(image_.width) * 4) == 0) {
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
            case PngRowFilter::Up:
                out[0] = 2;
                Up(out + 1);
                return;
            case PngRowFilter::Paeth:
                out[0] = 4;
                Paeth(out + 1);
                return;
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
    void ToRgb(int y, uint8_t* dst) const {
        const uint32_t* src = image_.pixels.data() + static_cast<std::size_t>(y) * image_.width;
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

    const Image& image_;
    PngRowFilter filter_;
    std::size_t rowBytes_;
    std::vector<uint8_t> prev_, cur_, cand_;
    int lastRow_ = -2;
};

struct Slice {
    int first = 0, last = 0;
    std::vector<uint8_t> out;
    uLong adler = 1;
    std::size_t inputSize = 0;
    bool ok = false;
};

void DeflateSlice(const Image& image, const PngTuning& tuning, Slice& slice, bool isLast) {
    RowFilter filter(image, tuning.filter);
    const std::size_t rowSize = filter.RowSize();

    // The end of the previous slice's stream primes the window, so the cut
    // costs next to nothing in file size.
    std::vector<uint8_t> dict;
    if (slice.first > 0) {
        const int dictRows = static_cast<int>(std::min<std::size_t>((kWindow + rowSize - 1) / rowSize,
                                                                    static_cast<std::size_t>(slice.first)));
        dict.resize(dictRows * rowSize);
        for (int r = 0; r < dictRows; ++r) filter.Filter(slice.first - dictRows + r, dict.data() + r * rowSize);
    }

    const std::size_t rows = static_cast<std::size_t>(slice.last - slice.first);
    std::vector<uint8_t> in(rows * rowSize);
    for (std::size_t r = 0; r < rows; ++r) filter.Filter(slice.first + static_cast<int>(r), in.data() + r * rowSize);
    slice.inputSize = in.size();
    slice.adler = adler32_z(adler32(0L, Z_NULL, 0), in.data(), in.size());

    z_stream zs{};
    if (deflateInit2(&zs, tuning.level, Z_DEFLATED, -15, 9, tuning.strategy) != Z_OK) return;
    if (!dict.empty()) {
        const std::size_t take = std::min(dict.size(), kWindow);
        deflateSetDictionary(&zs, dict.data() + dict.size() - take, static_cast<uInt>(take));
    }
    slice.out.resize(deflateBound(&zs, in.size()) + 16);
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = slice.out.data();
    zs.avail_out = static_cast<uInt>(slice.out.size());
    // Only the last slice closes the stream; the others end on a byte
    // boundary so that the pieces can simply be joined.
    const int rc = deflate(&zs, isLast ? Z_FINISH : Z_SYNC_FLUSH);
    slice.ok = isLast ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_in == 0);
    slice.out.resize(slice.out.size() - zs.avail_out);
    deflateEnd(&zs);
}

int ThreadCount(const Image& image, const PngTuning& tuning) {
    int threads = tuning.threads > 0 ? tuning.threads
                                     : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (uint64_t{static_cast<uint32_t>(image.width)} * image.height < 250000) threads = 1;
    return std::min(threads, image.height);
}

}  // namespace

std::vector<uint8_t> DeflateRgbRows(const Image& image, const PngTuning& tuning) {
    if (image.empty()) return {};
    // One deflate call per slice takes a 32-bit length.
    const uint64_t rowSize = uint64_t{static_cast<uint32_t>(image.width)} * 3 + 1;
    int threads = ThreadCount(image, tuning);
    while (rowSize * ((image.height + threads - 1) / threads) > 0x7FFF0000ull) ++threads;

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
        if (!s.ok) return {};
        total += s.out.size();
    }
    std::vector<uint8_t> z;
    z.reserve(total);
    z.push_back(0x78);  // deflate, 32 KiB window
    z.push_back(0x01);  // header check bits for the above, no dictionary
    uLong adler = slices[0].adler;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        z.insert(z.end(), slices[i].out.begin(), slices[i].out.end());
        if (i > 0) adler = adler32_combine(adler, slices[i].adler, static_cast<z_off_t>(slices[i].inputSize));
    }
    for (int sh = 24; sh >= 0; sh -= 8) z.push_back(static_cast<uint8_t>(adler >> sh));
    return z;
}

}  // namespace codecs
