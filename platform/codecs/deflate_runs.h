#pragma once
// A deflate encoder for filtered screen rows, several times faster than
// zlib's fastest level at the same size on desktop content. It looks only
// for repeats of the previous byte and of the previous pixel (distances 1
// and 3), which is where filtered screens compress: flat areas, repeated
// rows and gradients. Each call to Compress becomes one block with its own
// Huffman codes.
//
// The stream it writes is raw deflate. Finish(false) ends it on a byte
// boundary with an empty stored block, so the output of another encoder can
// follow it directly: that is how slices compressed on several threads
// become one stream. Only the last piece is finished with Finish(true).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace codecs {

class RunDeflater {
public:
    RunDeflater();

    // Compresses size bytes at data. The `before` bytes in front of data are
    // readable and are what this stream held just before them (0 at the
    // start of a stream); up to 3 of them are used.
    void Compress(const uint8_t* data, std::size_t size, std::size_t before);

    // Ends the stream: with the final block when last, else on a byte
    // boundary ready for more blocks from elsewhere.
    void Finish(bool last);

    // The bytes written so far (all of them after Finish); valid until the
    // next call.
    std::span<const uint8_t> Output() const { return {out_.get(), used_}; }

    // The Adler-32 checksum of all bytes given to Compress.
    uint32_t Adler() const;

private:
    void Tokenize(const uint8_t* data, std::size_t size, std::size_t before);
    void WriteBlock();
    void Reserve(std::size_t bytes);
    void Put(uint32_t value, int count) {
        bits_ |= static_cast<uint64_t>(value) << count_;
        count_ += count;
        if (count_ >= 32) {
            const uint32_t low = static_cast<uint32_t>(bits_);  // the stream is little-endian, as the host
            std::memcpy(out_.get() + used_, &low, 4);
            used_ += 4;
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    void AlignToByte();

    // A token is a literal byte (< 256) or a repeat: kRepeat | length, with
    // kPixel for a distance of 3 bytes rather than 1.
    static constexpr uint16_t kRepeat = 0x8000, kPixel = 0x4000;
    std::vector<uint16_t> tokens_;
    std::size_t tokenCount_ = 0;
    std::vector<uint16_t> lengthRuns_;  // a block's code lengths as sent
    uint32_t litFreq_[286] = {};
    uint32_t distFreq_[30] = {};

    // Grown by hand: a vector would fill its room with zeros first, and
    // most of the room stays unused.
    std::unique_ptr<uint8_t[]> out_;
    std::size_t room_ = 0, used_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;

    uint64_t s1_ = 1, s2_ = 0;  // Adler-32 sums, reduced after every piece
};

}  // namespace codecs
