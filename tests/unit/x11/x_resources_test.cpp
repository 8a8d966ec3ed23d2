// The screen density read from the X resource database text.
#include <gtest/gtest.h>

#include <string>

#include "platform/x11/x_resources.h"

namespace {

struct DpiCase {
    const char* name;
    std::string resources;
    double scale;
};

class XftDpi : public testing::TestWithParam<DpiCase> {};

TEST_P(XftDpi, GivesTheScale) {
    EXPECT_DOUBLE_EQ(platform::x11::ScaleFromResources(GetParam().resources), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, XftDpi,
    testing::Values(DpiCase{"Empty", "", 1.0},
                    DpiCase{"Absent", "Xft.antialias:\t1\nXcursor.size:\t24\n", 1.0},
                    DpiCase{"At96", "Xft.dpi:\t96\n", 1.0},
                    DpiCase{"At120", "Xft.dpi:\t120\n", 1.25},
                    DpiCase{"At144", "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
                    DpiCase{"At192WithoutNewline", "Xft.dpi:\t192", 2.0},
                    DpiCase{"SpacesAndCrLf", "Xft.dpi :  192 \r\n", 2.0},
                    DpiCase{"Fractional", "Xft.dpi:\t115.2\n", 1.2},
                    DpiCase{"Garbage", "Xft.dpi:\tlarge\n", 1.0},
                    DpiCase{"NumberWithJunk", "Xft.dpi:\t192px\n", 1.0},
                    DpiCase{"Zero", "Xft.dpi:\t0\n", 1.0},
                    DpiCase{"Negative", "Xft.dpi:\t-192\n", 1.0},
                    DpiCase{"Infinite", "Xft.dpi:\tinf\n", 1.0},
                    DpiCase{"NoValue", "Xft.dpi:\n", 1.0},
                    DpiCase{"OtherProgramsDpi", "Emacs.dpi:\t192\nXft.dpiX:\t192\n", 1.0},
                    DpiCase{"LineWithoutColon", "Xft.dpi 192\n", 1.0}),
    [](const testing::TestParamInfo<DpiCase>& info) { return std::string(info.param.name); });

}  // namespace
