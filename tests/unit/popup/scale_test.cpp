// The one rounding rule that takes a window's design pixels to a screen's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "popup/popup_scale.h"

namespace {

struct ScaleCase {
    const char* name;
    double factor;
    int32_t px10, px15, pxMinus10, px300, px11;  // Px of 10, 15, -10, 300 and 11
    TRect rect;                                  // of (24, 87) sized 112 x 32
    int32_t font11, font1;
};

class ScaleRule : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleRule, SizesRectsAndFonts) {
    const ScaleCase& c = GetParam();
    const TScale s{c.factor};
    EXPECT_EQ(s.Px(10), c.px10);
    EXPECT_EQ(s.Px(15), c.px15);
    EXPECT_EQ(s.Px(-10), c.pxMinus10);
    EXPECT_EQ(s.Px(300), c.px300);
    EXPECT_EQ(s.Px(11), c.px11);
    EXPECT_EQ(s.Px(0), 0);
    EXPECT_EQ(s.Rect({24, 87, 24 + 112, 87 + 32}), c.rect);
    EXPECT_EQ(s.FontSize(11), c.font11);
    EXPECT_EQ(s.FontSize(1), c.font1);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, ScaleRule,
    testing::Values(
        // At 1 nothing moves: today's windows pixel for pixel.
        ScaleCase{"One", 1.0, 10, 15, -10, 300, 11, {24, 87, 136, 119}, 11, 1},
        // 13.75 -> 14; a half rounds away from zero, on both sides of it.
        ScaleCase{"OneAndAQuarter", 1.25, 13, 19, -13, 375, 14, {30, 109, 30 + 140, 109 + 40}, 14, 1},
        // 22.5 -> 23; a rectangle keeps its size wherever it starts (36 + 168).
        ScaleCase{"OneAndAHalf", 1.5, 15, 23, -15, 450, 17, {36, 131, 36 + 168, 131 + 48}, 17, 2},
        ScaleCase{"Two", 2.0, 20, 30, -20, 600, 22, {48, 174, 48 + 224, 174 + 64}, 22, 2}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(ScaleRule, EqualSizesStayEqualWhereverTheyStart) {
    // Two buttons 112 wide at 24 and at 164: at 1.25 both are 140 wide.
    const TScale s{1.25};
    const TRect a = s.Rect({24, 87, 136, 119}), b = s.Rect({164, 87, 276, 119});
    EXPECT_EQ(a.Right - a.Left, b.Right - b.Left);
}

TEST(UsableScaleFactor, KeepsFactorsFromOneToFourAndTakesOneOtherwise) {
    struct Case {
        double in, out;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{1.25, 1.25}, Case{2.0, 2.0}, Case{4.0, 4.0}, Case{0.75, 1.0},
                         Case{0.0, 1.0}, Case{-2.0, 1.0}, Case{4.5, 1.0},
                         Case{std::numeric_limits<double>::quiet_NaN(), 1.0},
                         Case{std::numeric_limits<double>::infinity(), 1.0}})
        EXPECT_DOUBLE_EQ(UsableScaleFactor(c.in), c.out) << c.in;
}

}  // namespace
