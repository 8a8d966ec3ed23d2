// libjpeg is in the process only while a JPEG is read or written: a tray
// program at rest keeps none of it mapped.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codecs/jpeg_codec.h"

namespace {

// Each line of /proc/self/maps names a file mapped into this process, so a substring match on
// "/libjpeg.so" also catches a versioned name such as libjpeg.so.8 and tells whether the shared
// library is loaded right now.
bool LibjpegMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libjpeg.so") != std::string::npos) return true;
    return false;
}

// Red grows with x and green with y over one 0..255 sweep, blue stays 0x40 and alpha is opaque; at
// x=32 of w=64, red is 32*255/64 = 127.
Image Gradient(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at(x, y) = 0xFF000000u | (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | 0x40u;
    return image;
}

TEST(JpegLibrary, IsLoadedForEachPictureAndGoneAfterIt) {
    // Checked before any codec call, since a library linked into the test program would stay
    // mapped and make every later check pass or fail for the wrong reason.
    ASSERT_FALSE(LibjpegMapped()) << "this test program must not link libjpeg itself";
    const Image picture = Gradient(64, 48);
    // A second round shows the library can be loaded again once it has gone.
    for (int round = 0; round < 2; ++round) {
        const std::vector<uint8_t> jpeg = codecs::EncodeJpeg(picture, 90);
        ASSERT_FALSE(jpeg.empty());
        EXPECT_FALSE(LibjpegMapped());
        const std::optional<Image> back = codecs::DecodeJpeg(jpeg);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, 64);
        EXPECT_EQ(back->height, 48);
        EXPECT_EQ(codecs::JpegSize(jpeg), std::make_pair(64, 48));
        EXPECT_FALSE(LibjpegMapped());
        // A broken file ends in a failure, and the library goes all the same.
        EXPECT_FALSE(codecs::DecodeJpeg(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 40), true));
        EXPECT_FALSE(LibjpegMapped());
    }
}

TEST(JpegLibrary, ThreadsShareOneLoadedCopy) {
    const Image picture = Gradient(320, 200);
    const std::vector<uint8_t> reference = codecs::EncodeJpeg(picture, 85);
    ASSERT_FALSE(reference.empty());
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own slot of results, so the vector needs no lock, and i
            // is captured by value so each lambda keeps its own index.
            for (int n = 0; n < 20; ++n) results[i] = codecs::EncodeJpeg(picture, 85);
        });
    for (std::thread& t : threads) t.join();
    // Equal bytes from every thread mean overlapping loads gave the same encoder output as the
    // single-threaded reference.
    for (const std::vector<uint8_t>& r : results) EXPECT_EQ(r, reference);
    EXPECT_FALSE(LibjpegMapped());
}

}  // namespace
