// The settings dialog's frame at the densities of a desktop: at 96 dpi the
// design's pixels, on a denser screen each length through the one rounding
// rule, the parts meeting edge to edge whatever the factor.
#include <gtest/gtest.h>

#include "settings/dialog/dialog_scale.h"

namespace {

TEST(DialogScale, FactorOfTheSystemDpi) {
    struct Case {
        double dpi, factor;
    };
    // Below 96, past four times it and no density at all count as 96.
    for (const Case c : {Case{96, 1.0}, Case{120, 1.25}, Case{144, 1.5}, Case{192, 2.0}, Case{384, 4.0},
                         Case{72, 1.0}, Case{480, 1.0}, Case{0, 1.0}, Case{-96, 1.0}})
        EXPECT_EQ(TDialogScale::ForDpi(c.dpi).Factor, c.factor) << c.dpi << " dpi";
}

TEST(DialogScale, FrameAtTheDesignDensityAndTwiceIt) {
    struct Case {
        double factor;
        TDialogFrame frame;
    };
    const Case cases[] = {
        {1.0,
         {{0, 0, 560, 320}, {0, 0, 130, 280}, {130, 0, 430, 280}, {0, 280, 560, 40}, {370, 8, 75, 25},
          {465, 8, 75, 25}}},
        {2.0,
         {{0, 0, 1120, 640}, {0, 0, 260, 560}, {260, 0, 860, 560}, {0, 560, 1120, 80}, {740, 16, 150, 50},
          {930, 16, 150, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const TDialogFrame f = TDialogScale{c.factor}.Frame(560, 320);
        EXPECT_EQ(f.Client, c.frame.Client);
        EXPECT_EQ(f.Tree, c.frame.Tree);
        EXPECT_EQ(f.Page, c.frame.Page);
        EXPECT_EQ(f.Bar, c.frame.Bar);
        EXPECT_EQ(f.OK, c.frame.OK);
        EXPECT_EQ(f.Cancel, c.frame.Cancel);
    }
    EXPECT_EQ(TDialogScale{2.0}.Margins(dialog_design::ControlMargins), (TDialogMargins{10, 4, 10, 4}));
}

// Rounded on its own, a part could leave a one-pixel seam or overlap its
// neighbour at an odd factor; the edges are shared instead.
TEST(DialogScale, PartsMeetWithoutSeamsAtEveryFactor) {
    for (const double factor : {1.0, 1.1, 1.25, 1.3, 1.5, 1.75, 2.25, 3.0, 4.0}) {
        for (const auto& [width, height] : {std::pair{560, 320}, std::pair{561, 321}, std::pair{100, 30}}) {
            SCOPED_TRACE(testing::Message() << factor << " " << width << "x" << height);
            const TDialogScale scale{factor};
            const TDialogFrame f = scale.Frame(width, height);
            EXPECT_EQ(f.Client.Width, ScaleLength(width, factor));
            EXPECT_EQ(f.Client.Height, ScaleLength(height, factor));
            EXPECT_EQ(f.Tree.Left + f.Tree.Width, f.Page.Left);
            EXPECT_EQ(f.Page.Left + f.Page.Width, f.Client.Width);
            EXPECT_EQ(f.Tree.Height, f.Bar.Top);
            EXPECT_EQ(f.Page.Height, f.Bar.Top);
            EXPECT_EQ(f.Bar.Top + f.Bar.Height, f.Client.Height);
            EXPECT_EQ(f.Bar.Width, f.Client.Width);
            for (const TDialogBox& button : {f.OK, f.Cancel}) {
                EXPECT_EQ(button.Width, scale.Px(75));
                EXPECT_EQ(button.Height, scale.Px(25));
            }
            EXPECT_EQ(f.Cancel.Left - (f.OK.Left + f.OK.Width), f.Client.Width - (f.Cancel.Left + f.Cancel.Width))
                << "the gap between the buttons and the one to the right edge differ";
        }
    }
}

}  // namespace
