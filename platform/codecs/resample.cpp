#include "platform/codecs/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace codecs {
namespace {

constexpr double kBoxRadius = 0.5;

double BoxFilter(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

// The source pixels and weights that make one output pixel.
struct Contributions {
    std::vector<int> first;     // per output pixel: start index into taps
    std::vector<int> count;     // per output pixel: number of taps
    std::vector<int> index;     // source pixel of each tap
    std::vector<double> weight; // normalised weight of each tap
};

// Source positions outside the picture are mirrored at its edges, so an edge
// pixel is averaged with its inner neighbours rather than with a border
// colour; then clamped for very small pictures.
int MirrorIndex(int j, int length) {
    if (j < 0) j = -j;
    if (j >= length) j = 2 * length - 1 - j;
    return std::clamp(j, 0, length - 1);
}

Contributions Prepare(int oldLength, int newLength) {
    // The scale maps the first and last pixel centres onto each other.
    double scale = (oldLength > 1 && newLength > 1) ? double(newLength - 1) / double(oldLength - 1)
                                                     : double(newLength) / double(oldLength);
    Contributions c;
    c.first.resize(newLength);
    c.count.resize(newLength);
    for (int i = 0; i < newLength; ++i) {
        const double center = (oldLength > 1 && newLength > 1) ? i / scale : (i + 0.5) / scale - 0.5;
        const double fscale = scale < 1.0 ? 1.0 / scale : 1.0;
        const double width = kBoxRadius * fscale;
        const int left = static_cast<int>(std::floor(center - width));
        const int right = static_cast<int>(std::ceil(center + width));
        c.first[i] = static_cast<int>(c.index.size());
        double sum = 0;
        for (int j = left; j <= right; ++j) {
            const double w = BoxFilter((center - j) / fscale);
            if (w == 0.0) continue;
            c.index.push_back(MirrorIndex(j, oldLength));
            c.weight.push_back(w);
            sum += w;
        }
        if (sum == 0.0) {  // no tap fell inside the box: take the nearest pixel
            c.index.push_back(MirrorIndex(static_cast<int>(std::lround(center)), oldLength));
            c.weight.push_back(1.0);
            sum = 1.0;
        }
        c.count[i] = static_cast<int>(c.index.size()) - c.first[i];
        // Normalising keeps flat areas exactly flat whatever the tap count.
        for (int k = c.first[i]; k < c.first[i] + c.count[i]; ++k) c.weight[k] /= sum;
    }
    return c;
}

inline uint32_t Pack(double r, double g, double b) {
    const auto q = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return 0xFF000000u | (q(r) << 16) | (q(g) << 8) | q(b);
}

}  // namespace

Image BoxResample(const Image& source, int newWidth, int newHeight) {
    if (source.empty() || newWidth < 1 || newHeight < 1) return {};
    const int oldW = source.width, oldH = source.height;

    // Rows first: old height x new width, kept as doubles-free 8-bit pixels.
    const Contributions cx = Prepare(oldW, newWidth);
    Image tmp(newWidth, oldH);
    for (int y = 0; y < oldH; ++y) {
        const uint32_t* src = source.pixels.data() + static_cast<std::size_t>(y) * oldW;
        uint32_t* dst = tmp.pixels.data() + static_cast<std::size_t>(y) * newWidth;
        for (int x = 0; x < newWidth; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = cx.first[x]; k < cx.first[x] + cx.count[x]; ++k) {
                const uint32_t p = src[cx.index[k]];
                const double w = cx.weight[k];
                r += w * ((p >> 16) & 0xFF);
                g += w * ((p >> 8) & 0xFF);
                b += w * (p & 0xFF);
            }
            dst[x] = Pack(r, g, b);
        }
    }

    // Then the columns, a row of output at a time.
    const Contributions cy = Prepare(oldH, newHeight);
    Image out(newWidth, newHeight);
    std::vector<double> acc(static_cast<std::size_t>(newWidth) * 3);
    for (int y = 0; y < newHeight; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int k = cy.first[y]; k < cy.first[y] + cy.count[y]; ++k) {
            const uint32_t* src = tmp.pixels.data() + static_cast<std::size_t>(cy.index[k]) * newWidth;
            const double w = cy.weight[k];
            for (int x = 0; x < newWidth; ++x) {
                const uint32_t p = src[x];
                acc[3 * x] += w * ((p >> 16) & 0xFF);
                acc[3 * x + 1] += w * ((p >> 8) & 0xFF);
                acc[3 * x + 2] += w * (p & 0xFF);
            }
        }
        uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * newWidth;
        for (int x = 0; x < newWidth; ++x) dst[x] = Pack(acc[3 * x], acc[3 * x + 1], acc[3 * x + 2]);
    }
    return out;
}

}  // namespace codecs
