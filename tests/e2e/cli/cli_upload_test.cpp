// "vornika upload" with good and bad entries, alone and through a running
// copy, against the real reference host.
#include <filesystem>
#include <fstream>

#include "cli_fixture.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"

namespace fs = std::filesystem;

namespace clitest {
namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

Image Picture(int w, int h, uint32_t tint) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 4) << 8 | tint;
    return img;
}

class CliUpload : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (HasFatalFailure()) return;
        dir = app->dir() + "/pictures";
        fs::create_directories(dir + "/folder.png");
        png = dir + "/a.png";
        jpg = dir + "/b.JPG";
        WriteFile(png, AsString(codecs::EncodePng(Picture(40, 30, 0x11))));
        WriteFile(jpg, AsString(codecs::EncodeJpeg(Picture(50, 20, 0x77))));
        WriteFile(dir + "/notes.png", "just some text, not a picture");
    }
    std::string dir, png, jpg;
};

TEST_F(CliUpload, GoodEntriesGoAndEachBadOneIsNamed) {
    struct Mode {
        const char* name;
        bool runningCopy;
    };
    for (const Mode mode : {Mode{"alone", false}, Mode{"through the running copy", true}}) {
        SCOPED_TRACE(mode.name);
        UseHost();
        if (mode.runningCopy) StartRunningCopy();
        const Outcome o = Run({"upload", png, "missing.png", dir + "/folder.png", dir + "/notes.png", jpg,
                               "https://example.org/c.png", "http://example.org/readme.txt", "--print"});
        EXPECT_EQ(o.status, 4);
        for (const char* named : {"vornika: missing.png: no such file\n", "/folder.png: is a directory\n",
                                  "/notes.png: is not a PNG, JPEG or GIF picture\n",
                                  "vornika: https://example.org/c.png: is not an http:// address",
                                  "vornika: http://example.org/readme.txt: is not a picture address"})
            EXPECT_NE(o.err.find(named), std::string::npos) << named << "\n" << o.err;
        EXPECT_EQ(LineCount(o.err), 5) << o.err;
        EXPECT_EQ(o.err.find('\r'), std::string::npos) << "no progress bar when stderr is not a terminal";

        EXPECT_EQ(AllPrinted(o.out, "file"), (std::vector<std::string>{png, jpg})) << o.out;
        const std::vector<std::string> links = AllPrinted(o.out, "link");
        ASSERT_EQ(links.size(), 2u) << o.out;
        EXPECT_EQ(Fetch(links[0]), ReadBytes(png));
        EXPECT_EQ(Fetch(links[1]), ReadBytes(jpg));
        if (mode.runningCopy) {
            EXPECT_TRUE(x.WaitForWindow("WndListPics", true)) << "the pictures join the running copy's list";
            EXPECT_TRUE(app->running());
        }
        app->process().Kill();
        host.reset();
    }
}

TEST_F(CliUpload, AHostThatIsDownFailsEachPictureWithStatusFour) {
    UseNoHost();
    const Outcome o = Run({"upload", png, jpg, "--print", "--copy", "link"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(LineCount(o.err), 2) << o.err;
    EXPECT_NE(o.err.find("vornika: " + png + ": upload failed: the service localhost:"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("vornika: " + jpg + ": upload failed: "), std::string::npos) << o.err;
}

TEST_F(CliUpload, NothingUploadableEndsAtOnce) {
    // Nothing is sent, so no host is needed.
    const Outcome o = Run({"upload", dir + "/notes.png", "missing.gif"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(LineCount(o.err), 2) << o.err;
    EXPECT_EQ(o.out, "");
}

}  // namespace
}  // namespace clitest
