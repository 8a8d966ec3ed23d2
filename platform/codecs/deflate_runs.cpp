#include "platform/codecs/deflate_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace codecs {
namespace {

static_assert(std::endian::native == std::endian::little, "the bit writer stores whole words in stream order");

constexpr uint32_t kAdlerBase = 65521;
constexpr std::size_t kMaxRepeat = 258;
// Adler sums stay far from overflowing 64 bits over this many bytes; a
// block never spans more.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Repeat lengths 3..258 by length symbol (257 + index): first length, extra bits.
constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

constexpr std::array<uint8_t, kMaxRepeat + 1> LengthIndexTable() {
    std::array<uint8_t, kMaxRepeat + 1> t{};
    // Ascending, so that 258 ends on its own symbol (285) rather than 284's top.
    for (int i = 0; i < 29; ++i)
        for (int len = kLenBase[i]; len < kLenBase[i] + (1 << kLenExtra[i]) && len <= 258; ++len)
            t[static_cast<std::size_t>(len)] = static_cast<uint8_t>(i);
    return t;
}
constexpr std::array<uint8_t, kMaxRepeat + 1> kLenIndex = LengthIndexTable();

// The order in which a dynamic block lists the code lengths of its code-length code.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bytes a and b have in common from the start, at most limit (b may
// overlap a: that is a run).
std::size_t MatchLength(const uint8_t* a, const uint8_t* b, std::size_t limit) {
    std::size_t k = 0;
    while (k + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) return k + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
        k += 8;
    }
    while (k < limit && a[k] == b[k]) ++k;
    return k;
}

// Huffman code lengths for the symbol frequencies, none longer than limit.
// Always at least two symbols get a code: every decoder accepts a complete
// code, not all accept a code of one symbol or none.
void BuildLengths(const uint32_t* freq, int n, int limit, uint8_t* len) {
    std::fill(len, len + n, uint8_t{0});
    int used[286];
    uint32_t weightOf[286];
    int m = 0;
    for (int s = 0; s < n; ++s)
        if (freq[s]) {
            used[m] = s;
            weightOf[s] = freq[s];
            ++m;
        }
    if (m < 2) {
        const int a = m ? used[0] : 0;
        len[a] = 1;
        len[a == 0 ? 1 : 0] = 1;
        return;
    }
    uint32_t weight[2 * 286];
    int parent[2 * 286];
    uint8_t depth[2 * 286];
    for (;;) {
        std::sort(used, used + m, [&](int a, int b) { return weightOf[a] != weightOf[b] ? weightOf[a] < weightOf[b] : a < b; });
        for (int k = 0; k < m; ++k) weight[k] = weightOf[used[k]];
        // Two queues: the sorted leaves, and the inner nodes in the order
        // they are made (their weights never decrease).
        int leaf = 0, inner = m;
        auto take = [&](int made) { return leaf < m && (inner >= made || weight[leaf] <= weight[inner]) ? leaf++ : inner++; };
        for (int made = m; made < 2 * m - 1; ++made) {
            const int a = take(made), b = take(made);
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = made;
        }
        depth[2 * m - 2] = 0;
        int deepest = 0;
        for (int k = 2 * m - 3; k >= 0; --k) {
            depth[k] = static_cast<uint8_t>(depth[parent[k]] + 1);
            if (k < m) deepest = std::max<int>(deepest, depth[k]);
        }
        if (deepest <= limit) {
            for (int k = 0; k < m; ++k) len[used[k]] = depth[k];
            return;
        }
        // Too deep: flatten the frequencies and build again.
        for (int k = 0; k < m; ++k) weightOf[used[k]] = (weightOf[used[k]] + 1) / 2;
    }
}

// Canonical codes for the lengths, bit-reversed: deflate sends Huffman codes
// from their top bit, into a stream that is filled from the low bit.
void CanonicalCodes(const uint8_t* len, int n, uint16_t* code) {
    uint16_t count[16] = {}, next[16] = {};
    for (int s = 0; s < n; ++s) ++count[len[s]];
    count[0] = 0;
    uint16_t c = 0;
    for (int bits = 1; bits < 16; ++bits) {
        c = static_cast<uint16_t>((c + count[bits - 1]) << 1);
        next[bits] = c;
    }
    for (int s = 0; s < n; ++s) {
        if (!len[s]) continue;
        uint16_t v = next[len[s]]++, r = 0;
        for (int b = 0; b < len[s]; ++b, v >>= 1) r = static_cast<uint16_t>(r << 1 | (v & 1));
        code[s] = r;
    }
}

// Code lengths as a dynamic block sends them: runs of a length or of zeros
// shortened with symbols 16, 17 and 18. Each entry is symbol | extra << 8.
void RunsOfLengths(const uint8_t* len, int n, std::vector<uint16_t>& seq) {
    for (int i = 0; i < n;) {
        const int cur = len[i];
        int run = 1;
        while (i + run < n && len[i + run] == cur) ++run;
        i += run;
        if (cur == 0) {
            for (; run >= 11; run -= std::min(run, 138)) seq.push_back(static_cast<uint16_t>(18 | (std::min(run, 138) - 11) << 8));
            if (run >= 3) {
                seq.push_back(static_cast<uint16_t>(17 | (run - 3) << 8));
                run = 0;
            }
            for (; run > 0; --run) seq.push_back(0);
        } else {
            seq.push_back(static_cast<uint16_t>(cur));
            for (--run; run >= 3; run -= std::min(run, 6)) seq.push_back(static_cast<uint16_t>(16 | (std::min(run, 6) - 3) << 8));
            for (; run > 0; --run) seq.push_back(static_cast<uint16_t>(cur));
        }
    }
}

}  // namespace

RunDeflater::RunDeflater() = default;

void RunDeflater::Compress(const uint8_t* data, std::size_t size, std::size_t before) {
    for (std::size_t at = 0; at < size; at += kPiece) {
        Tokenize(data + at, std::min(kPiece, size - at), before + at);
        WriteBlock();
        s1_ %= kAdlerBase;
        s2_ %= kAdlerBase;
    }
}

void RunDeflater::Tokenize(const uint8_t* d, std::size_t n, std::size_t before) {
    if (tokens_.size() < n) tokens_.resize(n);
    uint16_t* t = tokens_.data();
    std::size_t count = 0;
    uint64_t s1 = s1_, s2 = s2_;
    // The token at i: a repeat of the byte or the pixel before, or a literal.
    // back1 and back3 say whether 1 and 3 bytes lie behind; only the first
    // positions of a stream lack them. Returns where the next token starts.
    auto step = [&](std::size_t i, bool back1, bool back3) {
        // Bytes behind are read through a pointer at i: d[i - 1] would
        // wrap the unsigned index at the start of a piece.
        const uint8_t* at = d + i;
        const uint8_t b = *at;
        const std::size_t room = std::min(kMaxRepeat, n - i);
        std::size_t len = 0;
        int dist = 0;
        if (room >= 3) {
            if (back1 && at[-1] == b) {
                len = MatchLength(at, at - 1, room);
                dist = 1;
            }
            if (len < room && back3 && at[-3] == b) {
                const std::size_t pixel = MatchLength(at, at - 3, room);
                if (pixel > len) {
                    len = pixel;
                    dist = 3;
                }
            }
        }
        if (len < 3) {
            t[count++] = b;
            ++litFreq_[b];
            s1 += b;
            s2 += s1;
            return i + 1;
        }
        t[count++] = static_cast<uint16_t>(kRepeat | (dist == 3 ? kPixel : 0) | len);
        ++litFreq_[257 + kLenIndex[len]];
        ++distFreq_[dist - 1];
        if (dist == 1) {
            // len more bytes equal to b, summed in closed form.
            s2 += len * s1 + b * (len * (len + 1) / 2);
            s1 += len * b;
        } else {
            for (std::size_t k = 0; k < len; ++k) {
                s1 += d[i + k];
                s2 += s1;
            }
        }
        return i + len;
    };
    const std::size_t start = before >= 3 ? 0 : std::min(n, 3 - before);
    std::size_t i = 0;
    while (i < start) i = step(i, i + before >= 1, i + before >= 3);
    while (i < n) i = step(i, true, true);
    tokenCount_ = count;
    s1_ = s1;
    s2_ = s2;
}

void RunDeflater::WriteBlock() {
    if (tokenCount_ == 0) return;
    litFreq_[256] = 1;  // the end of the block
    uint8_t litLen[286], distLen[30], clLen[19];
    uint16_t litCode[286] = {}, distCode[30] = {}, clCode[19] = {};
    BuildLengths(litFreq_, 286, 15, litLen);
    BuildLengths(distFreq_, 30, 15, distLen);
    CanonicalCodes(litLen, 286, litCode);
    CanonicalCodes(distLen, 30, distCode);

    int hlit = 286, hdist = 30;
    while (hlit > 257 && !litLen[hlit - 1]) --hlit;
    while (hdist > 1 && !distLen[hdist - 1]) --hdist;
    lengthRuns_.clear();
    RunsOfLengths(litLen, hlit, lengthRuns_);
    RunsOfLengths(distLen, hdist, lengthRuns_);
    uint32_t clFreq[19] = {};
    for (uint16_t e : lengthRuns_) ++clFreq[e & 0xFF];
    BuildLengths(clFreq, 19, 7, clLen);
    CanonicalCodes(clLen, 19, clCode);
    int hclen = 19;
    while (hclen > 4 && !clLen[kCodeLengthOrder[hclen - 1]]) --hclen;

    // A token takes at most 15 + 5 + 15 bits; the header under 600 bytes.
    Reserve(tokenCount_ * 5 + 1024);
    Put(2 << 1, 3);  // not the last block; dynamic codes
    Put(static_cast<uint32_t>(hlit - 257), 5);
    Put(static_cast<uint32_t>(hdist - 1), 5);
    Put(static_cast<uint32_t>(hclen - 4), 4);
    for (int k = 0; k < hclen; ++k) Put(clLen[kCodeLengthOrder[k]], 3);
    static const int kExtraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (uint16_t e : lengthRuns_) {
        const int sym = e & 0xFF;
        Put(clCode[sym], clLen[sym]);
        if (kExtraBits[sym]) Put(e >> 8, kExtraBits[sym]);
    }

    const uint16_t* t = tokens_.data();
    for (std::size_t k = 0; k < tokenCount_; ++k) {
        const uint16_t v = t[k];
        if (!(v & kRepeat)) {
            Put(litCode[v], litLen[v]);
            continue;
        }
        const uint32_t len = v & 0x1FF;
        const int i = kLenIndex[len];
        Put(litCode[257 + i], litLen[257 + i]);
        if (kLenExtra[i]) Put(len - kLenBase[i], kLenExtra[i]);
        const int d = v & kPixel ? 2 : 0;  // the codes of distances 3 and 1; neither has extra bits
        Put(distCode[d], distLen[d]);
    }
    Put(litCode[256], litLen[256]);

    std::fill(std::begin(litFreq_), std::end(litFreq_), 0u);
    std::fill(std::begin(distFreq_), std::end(distFreq_), 0u);
    tokenCount_ = 0;
}

void RunDeflater::Finish(bool last) {
    Reserve(16);
    if (last) {
        Put(1 | 1 << 1, 3);  // the last block, fixed codes
        Put(0, 7);           // its end: code 256 is seven zero bits
        AlignToByte();
    } else {
        Put(0, 3);  // an empty stored block: its length starts on a byte boundary
        AlignToByte();
        static const uint8_t kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
        std::memcpy(out_.get() + used_, kEmptyStored, 4);
        used_ += 4;
    }
}

void RunDeflater::AlignToByte() {
    for (; count_ > 0; count_ -= 8) {
        out_[used_++] = static_cast<uint8_t>(bits_);
        bits_ >>= 8;
    }
    bits_ = 0;
    count_ = 0;
}

void RunDeflater::Reserve(std::size_t bytes) {
    if (room_ - used_ >= bytes) return;
    room_ = std::max(room_ * 2, used_ + bytes);
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(room_);
    if (used_) std::memcpy(grown.get(), out_.get(), used_);
    out_ = std::move(grown);
}

uint32_t RunDeflater::Adler() const {
    return static_cast<uint32_t>((s2_ % kAdlerBase) << 16 | (s1_ % kAdlerBase));
}

}  // namespace codecs
