// The options each upload worker gets, read from a real INI file through the
// settings catalogue.
#include <gtest/gtest.h>

#include "app/upload_settings.h"
#include "app_fixture.h"

namespace {

using behaviourtest::SettingsOn;

// ini is the whole INI file the settings are read from. The other fields are the values the
// worker's options must end up with.
struct ParamsCase {
    const char* name;
    const char* ini;
    int32_t origResize, jpegQuality, thumbSize, maxH, maxV;
};

// Each test gets its own program folder. dir is declared after folder, so folder exists before
// Path() is called.
class UploadParamsFromSettings : public ::testing::TestWithParam<ParamsCase> {
protected:
    behaviourtest::TProgramFolder folder{"vornika-params"};
    std::string dir = folder.Path();
};

// The domain is passed through unchanged, whatever the INI holds.
TEST_P(UploadParamsFromSettings, SizesQualityAndLimits) {
    const ParamsCase& c = GetParam();
    auto settings = SettingsOn(dir + "vornika.ini", c.ini);
    TUploadParams p;
    app::ReadUploadParams(*settings, "localhost:1234", p);
    EXPECT_EQ(p.orig_resize, c.origResize);
    EXPECT_EQ(p.jpeg_quality, c.jpegQuality);
    EXPECT_EQ(p.thumb_size, c.thumbSize);
    EXPECT_EQ(p.MaxSize_H, c.maxH);
    EXPECT_EQ(p.MaxSize_V, c.maxV);
    EXPECT_EQ(p.ServiceDomain, "localhost:1234");
}

// Zero stored values fall back to 640, 75 and 180. PicResizeType 0 limits both sides, 1 only the
// width and 2 only the height. Type 3 or PicResize=0 sets no limit. PicResize=1 alone limits both
// sides to 1024.
INSTANTIATE_TEST_SUITE_P(
    Ini, UploadParamsFromSettings,
    ::testing::Values(
        ParamsCase{"Defaults", "", 640, 75, 180, 0, 0},
        ParamsCase{"ZerosMeanUsualValues", "[Upload]\r\nResizePicSize=0\r\nQualityJPEG=0\r\nSizePreview=0\r\n", 640, 75,
                   180, 0, 0},
        ParamsCase{"StoredValues", "[Upload]\r\nResizePicSize=800\r\nQualityJPEG=90\r\nSizePreview=250\r\n", 800, 90,
                   250, 0, 0},
        ParamsCase{"LargerSide", "[PictureSize]\r\nPicResize=1\r\nPicResizeType=0\r\nPicResizeSize=800\r\n", 640, 75,
                   180, 800, 800},
        ParamsCase{"Horizontally", "[PictureSize]\r\nPicResize=1\r\nPicResizeType=1\r\nPicResizeSize=800\r\n", 640, 75,
                   180, 800, 0},
        ParamsCase{"Vertically", "[PictureSize]\r\nPicResize=1\r\nPicResizeType=2\r\nPicResizeSize=600\r\n", 640, 75,
                   180, 0, 600},
        ParamsCase{"UnknownType", "[PictureSize]\r\nPicResize=1\r\nPicResizeType=3\r\nPicResizeSize=800\r\n", 640, 75,
                   180, 0, 0},
        ParamsCase{"LimitsOff", "[PictureSize]\r\nPicResize=0\r\nPicResizeType=1\r\nPicResizeSize=800\r\n", 640, 75,
                   180, 0, 0},
        ParamsCase{"LimitOnDefaultSize", "[PictureSize]\r\nPicResize=1\r\n", 640, 75, 180, 1024, 1024}),
    [](const ::testing::TestParamInfo<ParamsCase>& info) { return std::string(info.param.name); });

TEST_F(UploadParamsFromSettings, ProxyWatermarkAndCaption) {
    // The Cyrillic texts must come back unchanged, so the INI's UTF-8 text is read without
    // conversion.
    auto settings = SettingsOn(dir + "vornika.ini",
                               "[Proxy]\r\nProxy=1\r\nProxyServer=proxy.lan\r\nProxyLogin=user\r\nProxyPass=secret\r\n"
                               "ProxyPort=3128\r\n[Upload]\r\nWatermark=1\r\nWatermarkText=мой текст\r\nResizePic=1\r\n"
                               "ConvertToJPEG=1\r\nPreview=1\r\nPreviewText=Смотреть\r\n");
    TUploadParams p;
    app::ReadUploadParams(*settings, "example.org", p);
    EXPECT_TRUE(p.Proxy);
    EXPECT_EQ(p.ProxyServer, "proxy.lan");
    EXPECT_EQ(p.ProxyUserName, "user");
    EXPECT_EQ(p.ProxyPassword, "secret");
    EXPECT_EQ(p.ProxyPort, 3128);
    EXPECT_TRUE(p.watermark_checked);
    EXPECT_EQ(p.watermark_text, "мой текст");
    EXPECT_TRUE(p.check_orig_resize);
    EXPECT_TRUE(p.check_optimization);
    EXPECT_EQ(p.check_thumb, 1);
    EXPECT_EQ(p.thumb_text, "Смотреть");
    EXPECT_EQ(p.ServiceDomain, "example.org");
}

// A change in the settings applies to the next worker: nothing is cached.
TEST_F(UploadParamsFromSettings, ReadAnewEachTime) {
    // The same p is filled twice. The second read replaces jpeg_quality with the value written in
    // between, which shows nothing from the first read is kept.
    auto settings = SettingsOn(dir + "vornika.ini", "");
    TUploadParams p;
    app::ReadUploadParams(*settings, "h", p);
    EXPECT_EQ(p.jpeg_quality, 75);
    settings->WriteSettingsItem("Upload", "QualityJPEG", int32_t{60});
    app::ReadUploadParams(*settings, "h", p);
    EXPECT_EQ(p.jpeg_quality, 60);
}

}  // namespace
