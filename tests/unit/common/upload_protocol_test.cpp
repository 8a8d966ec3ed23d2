// The shared vocabulary of the upload form: picture kinds by name, caption
// and check box values, and the fitting rule both sides reduce pictures by.
#include <gtest/gtest.h>

#include "common/upload_protocol.h"

using namespace upload;

namespace {

struct KindCase {
    const char* name;
    TPicKind kind;
    const char* ext;
};

class PicKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(PicKind, FromTheEndOfTheName) {
    EXPECT_EQ(PicKindByName(GetParam().name), GetParam().kind);
    EXPECT_EQ(PicExtName(PicKindByName(GetParam().name)), GetParam().ext);
}

using enum TPicKind;
INSTANTIATE_TEST_SUITE_P(Names, PicKind,
                         ::testing::Values(KindCase{"photo.JPG", pkJpeg, "jpeg"}, KindCase{"holiday.jpeg", pkJpeg, "jpeg"},
                                           KindCase{"/a/b/c.Jpeg", pkJpeg, "jpeg"}, KindCase{"image.png", pkPng, "png"},
                                           KindCase{"anim.gif", pkGif, "gif"}, KindCase{"scan.tiff", pkUnknown, ""},
                                           KindCase{"old.bmp", pkUnknown, ""}, KindCase{"jpgfile", pkUnknown, ""},
                                           KindCase{"nodotjpg", pkJpeg, "jpeg"}, KindCase{"x.png.txt", pkUnknown, ""},
                                           KindCase{"", pkUnknown, ""}, KindCase{"снимок.PNG", pkPng, "png"}));

struct FitCase {
    int32_t maxW, maxH, w, h;
    bool reduce;
    int32_t newW, newH;
};

class FitSize : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitSize, KeepsTheAspectAndRoundsHalfToEven) {
    const FitCase& c = GetParam();
    int32_t nw = -7, nh = -7;
    EXPECT_EQ(FitPictureSize(c.maxW, c.maxH, c.w, c.h, nw, nh), c.reduce);
    // Nothing to do leaves the size as it was.
    EXPECT_EQ(nw, c.reduce ? c.newW : c.w);
    EXPECT_EQ(nh, c.reduce ? c.newH : c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitSize,
    ::testing::Values(FitCase{1024, 1024, 3000, 2000, true, 1024, 683},  // width limits
                      FitCase{1024, 1024, 800, 2000, true, 410, 1024},   // height limits
                      FitCase{1024, 1024, 1024, 768, false, 0, 0},       // fits
                      FitCase{1024, 1024, 1024, 1024, false, 0, 0},      // fits exactly
                      FitCase{1024, 0, 800, 5000, false, 0, 0},          // only the free side exceeds
                      FitCase{0, 1024, 5000, 2048, true, 2500, 1024},    // height limit only
                      FitCase{1024, 0, 2000, 100, true, 1024, 51},       // width limit only
                      FitCase{0, 0, 5000, 5000, false, 0, 0},            // no limits
                      FitCase{-1, -1, 5000, 5000, false, 0, 0},          // negative: no limit
                      FitCase{1024, -3, 2000, 100, true, 1024, 51},      // negative height: free
                      FitCase{0, 100, 5, 200, true, 2, 100},             // 2.5 rounds to 2
                      FitCase{0, 100, 7, 200, true, 4, 100},             // 3.5 rounds to 4
                      FitCase{1024, 1024, 3, 2048, true, 2, 1024},       // 1.5 rounds to 2
                      FitCase{0, 1024, 1, 5000, true, 1, 1024},          // never below one pixel
                      FitCase{1024, 0, 100000, 2, true, 1024, 1},        // never below one pixel
                      FitCase{100, 100, 0, 500, false, 0, 0},            // empty picture
                      FitCase{100, 100, 500, 0, false, 0, 0},
                      // Square boxes: the host's limit on the longer side.
                      FitCase{640, 640, 1000, 1000, true, 640, 640},
                      FitCase{100, 100, 401, 1, true, 100, 1},
                      FitCase{100, 100, 1, 5000, true, 1, 100},
                      FitCase{100, 100, 250, 100, true, 100, 40}));

TEST(ThumbCaption, EachCaptionIsReadBackFromTheValueWritten) {
    for (TThumbCaption caption : {TThumbCaption::Size, TThumbCaption::Text, TThumbCaption::None})
        EXPECT_EQ(ThumbCaptionFromValue(ThumbCaptionValue(caption)), caption);
    EXPECT_EQ(ThumbCaptionValue(TThumbCaption::Size), "size");
    EXPECT_EQ(ThumbCaptionValue(TThumbCaption::Text), "text");
    EXPECT_EQ(ThumbCaptionValue(TThumbCaption::None), "no");
    EXPECT_EQ(ThumbCaptionFromValue(" SIZE "), TThumbCaption::Size);
    EXPECT_EQ(ThumbCaptionFromValue("5"), TThumbCaption::None);
    EXPECT_EQ(ThumbCaptionFromValue(""), TThumbCaption::None);
}

TEST(ThumbCaption, FromTheStoredSetting) {
    EXPECT_EQ(ThumbCaptionFromSetting(0), TThumbCaption::Size);
    EXPECT_EQ(ThumbCaptionFromSetting(1), TThumbCaption::Text);
    for (int32_t other : {-1, 2, 7}) EXPECT_EQ(ThumbCaptionFromSetting(other), TThumbCaption::None) << other;
}

TEST(CheckedValue, WhatCountsAsOn) {
    for (const char* on : {"1", "on", "ON", " true ", "yes"}) EXPECT_TRUE(IsCheckedValue(on)) << on;
    for (const char* off : {"0", "off", "", "2", "onn", "no"}) EXPECT_FALSE(IsCheckedValue(off)) << off;
    // The values the program itself writes.
    EXPECT_TRUE(IsCheckedValue(kCheckedOn));
    EXPECT_TRUE(IsCheckedValue(kOrigResizeOn));
}

}  // namespace
