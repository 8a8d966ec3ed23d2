#include <gtest/gtest.h>

#include "capture/loupe.h"
#include "capture_fixture.h"

using namespace capture;

namespace {

struct FitCase {
    int screen, scale, count, expected;
};

class LoupeFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(LoupeFitting, CountFitsHalfTheScreen) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitZoomCount(c.screen, c.scale, c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LoupeFitting,
                         ::testing::Values(FitCase{1000, 9, 55, 55},    // 496 <= 500 stays
                                           FitCase{1000, 9, 57, 54},    // 514 > 500: (500-10)/9, even
                                           FitCase{1000, 9, 56, 54},    // 505 > 500
                                           FitCase{992, 9, 55, 55},     // half 496: exactly fits
                                           FitCase{990, 9, 55, 53},     // half 495: (495-10)/9
                                           FitCase{1080, 9, 31, 31},    // the defaults on a common screen
                                           FitCase{1920, 7, 30, 30}));

TEST(LoupeFitting, WidthAfterLowering) {
    const TLoupeGeometry g = FitLoupe(1000, 1000, true, 9, 57, 31);
    EXPECT_TRUE(g.visible);
    EXPECT_EQ(g.countX, 54);
    EXPECT_EQ(g.width, 487);
    EXPECT_EQ(g.countY, 31);
    EXPECT_EQ(g.height, 9 * 31 + 1);
}

// Whatever the INI holds, the loupe is either hidden or lies inside the
// screen with its margins, and its sizes agree with its cells.
TEST(LoupeFitting, BadStoredValuesAreClamped) {
    const int values[] = {-2147483647 - 1, -5, -1, 0, 1, 2, 3, 9, 20, 99, 1000, 65535, 2147483647};
    const int screens[][2] = {{1920, 1080}, {640, 480}, {30, 30}, {1, 1}};
    for (auto& s : screens) {
        const Image pic = capturetest::NoisePicture(s[0], s[1], 1);
        for (int scale : values)
            for (int count : values) {
                const TLoupeGeometry g = FitLoupe(s[0], s[1], true, scale, count, count);
                if (!g.visible) continue;
                SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " scale " << scale << " count " << count);
                EXPECT_GE(g.scale, 1);
                EXPECT_GE(g.countX, 1);
                EXPECT_GE(g.countY, 1);
                EXPECT_EQ(g.width, g.scale * g.countX + 1);
                EXPECT_EQ(g.height, g.scale * g.countY + 1);
                EXPECT_LE(g.width + LoupeLeft, s[0]);
                EXPECT_LE(g.height + 10, s[1]);
                // Both placements stay on the screen.
                EXPECT_GE(LoupeTopFor(g, s[1], 0, s[1] - 1), 0);
                EXPECT_LE(LoupeTopFor(g, s[1], s[0] - 1, 0) + g.height, s[1]);
                // Drawing at the corners stays inside the buffer (checked by
                // the sanitizer build) and fills it exactly.
                Image buf;
                DrawLoupe(g, pic, 0, 0, buf);
                DrawLoupe(g, pic, s[0] - 1, s[1] - 1, buf);
                EXPECT_EQ(buf.width, g.width);
                EXPECT_EQ(buf.height, g.height);
            }
    }
    EXPECT_FALSE(FitLoupe(1920, 1080, false, 9, 51, 31).visible);
    EXPECT_FALSE(FitLoupe(20, 20, true, 9, 51, 31).visible);   // no cell fits
    EXPECT_TRUE(FitLoupe(1920, 1080, true, 0, 0, -3).visible);  // raised to 1
}

struct PlaceCase {
    int x, y;
    bool top;
};

class LoupePlacement : public ::testing::TestWithParam<PlaceCase> {};

// Screen 800x600, loupe 56 x 46: the bottom-left zone is x < 66, y > 544.
TEST_P(LoupePlacement, CornerFollowsTheCursor) {
    const TLoupeGeometry g = FitLoupe(800, 600, true, 5, 11, 9);
    ASSERT_EQ(g.width, 56);
    ASSERT_EQ(g.height, 46);
    const PlaceCase& c = GetParam();
    EXPECT_EQ(LoupeTopFor(g, 600, c.x, c.y), c.top ? 5 : 600 - 5 - 46);
}

INSTANTIATE_TEST_SUITE_P(Table, LoupePlacement,
                         ::testing::Values(PlaceCase{65, 599, true},    // AW + 9 near the bottom
                                           PlaceCase{66, 599, false},   // AW + 10 stays at the bottom
                                           PlaceCase{0, 545, true}, PlaceCase{0, 544, false},
                                           PlaceCase{0, 0, false}, PlaceCase{799, 599, false}));

// A 3x3 picture with known colours, loupe of odd and even counts.
class LoupePixels : public ::testing::Test {
protected:
    static constexpr int S = 7;
    Image pic{3, 3};
    void SetUp() override {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) pic.at(x, y) = 0x102030u + static_cast<uint32_t>(x * 0x10 + y * 0x1000);
        pic.at(2, 2) = 0xFFFFFF;
        pic.at(1, 1) = 0x000000;
        pic.at(2, 0) = 0xEFF0F1;
    }
    static TLoupeGeometry Geometry(int nx, int ny) {
        TLoupeGeometry g;
        g.visible = true;
        g.scale = S;
        g.countX = nx;
        g.countY = ny;
        g.width = S * nx + 1;
        g.height = S * ny + 1;
        return g;
    }
    // The ring pixel (top-left of the ring) and a fill pixel of cell (i, j).
    static uint32_t Ring(const Image& b, int i, int j) { return b.at(i * S + 1, j * S + 1); }
    static uint32_t Fill(const Image& b, int i, int j) { return b.at(i * S + 2 + 1, j * S + 2 + 1); }
};

TEST_F(LoupePixels, CellsAtTheTopLeftCorner) {
    const TLoupeGeometry g = Geometry(7, 5);  // centre (3, 2)
    Image b;
    DrawLoupe(g, pic, 0, 0, b);
    struct Cell {
        int i, j;
        uint32_t ring, fill;
    } cells[] = {
        {3, 2, 0x1F2F3F, 0x102030},   // centre shows (0,0), ring lightened by 15
        {2, 2, 0xFFFFFF, 0x000000},   // column -1: white ring, black fill
        {3, 1, 0xFFFFFF, 0x000000},   // row -1
        {2, 1, 0xFFFFFF, 0x000000},   // (-1,-1)
        {1, 2, 0x000000, 0x000000},   // column -2: all black
        {3, 0, 0x000000, 0x000000},   // row -2
        {4, 3, 0x0F0F0F, 0x000000},   // (1,1) is black: ring 0x0F0F0F
        {5, 4, 0xFFFFFF, 0xFFFFFF},   // (2,2) white: no byte below 240
        {5, 2, 0xFEF0F1, 0xEFF0F1},   // 0xEF is raised, bytes of 240 and more stay
        {6, 2, 0xFFFFFF, 0x000000},   // column 3 = the width: first beyond the right edge
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(Ring(b, c.i, c.j), c.ring) << c.i << "," << c.j;
        EXPECT_EQ(Fill(b, c.i, c.j), c.fill) << c.i << "," << c.j;
        // The ring is a frame, the fill a square inside it.
        EXPECT_EQ(b.at(c.i * S + S - 1, c.j * S + S - 1), c.ring);
        EXPECT_EQ(b.at(c.i * S + 2, c.j * S + S - 2), c.fill);
        EXPECT_EQ(b.at(c.i * S + S - 2, c.j * S + 2), c.fill);
    }
}

TEST_F(LoupePixels, GridCentreAndAxisFrames) {
    const TLoupeGeometry g = Geometry(9, 7);  // centre (4, 3)
    Image b;
    DrawLoupe(g, pic, 1, 1, b);
    struct Px {
        const char* what;
        int x, y;
        uint32_t colour;
    } px[] = {
        {"outer frame top-left", 0, 0, LoupeGridColour},
        {"outer frame bottom-right", 9 * S, 7 * S, LoupeGridColour},
        {"grid line", 1 * S, 1, LoupeGridColour},
        {"horizontal grid line", 1, 1 * S, LoupeGridColour},
        {"centre frame left", 4 * S, 3 * S + 3, LoupeCentreColour},
        {"centre frame right", 5 * S, 3 * S + 3, LoupeCentreColour},
        {"centre frame bottom", 4 * S + 3, 4 * S, LoupeCentreColour},
        {"row neighbour keeps grid colour", 3 * S + 3, 3 * S, LoupeGridColour},
        {"column neighbour keeps grid colour", 4 * S, 2 * S + 3, LoupeGridColour},
        {"arm frame shares the neighbour's top edge", 4 * S + 3, 2 * S, LoupeAxisColour},
        {"row arm left", 2 * S + 3, 3 * S, LoupeAxisColour},
        {"row arm right end", 8 * S + 3, 4 * S, LoupeAxisColour},
        {"outer frame under the arm end", 9 * S, 3 * S + 3, LoupeAxisColour},
        {"column arm top", 4 * S + 3, 0, LoupeAxisColour},
        {"column arm bottom", 5 * S, 6 * S + 3, LoupeAxisColour},
        {"ring of a cell beyond the top edge", 4 * S + 3, 2 * S - 1, 0xFFFFFF},
    };
    for (const Px& p : px) EXPECT_EQ(b.at(p.x, p.y), p.colour) << p.what;
}

TEST_F(LoupePixels, EvenCountPutsCentreLeftAndUp) {
    const TLoupeGeometry g = Geometry(54, 4);  // cx = 26, cy = 1
    Image big(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) big.at(x, y) = static_cast<uint32_t>(x << 8 | y);
    Image b;
    DrawLoupe(g, big, 50, 50, b);
    EXPECT_EQ(Fill(b, 26, 1), big.at(50, 50));
    EXPECT_EQ(Fill(b, 0, 1), big.at(24, 50));   // 26 cells left of the centre
    EXPECT_EQ(Fill(b, 53, 1), big.at(77, 50));  // 27 to its right
    EXPECT_EQ(Fill(b, 26, 0), big.at(50, 49));
    EXPECT_EQ(Fill(b, 26, 3), big.at(50, 52));
    EXPECT_EQ(b.at(26 * S, 1 * S + 2), LoupeCentreColour);
}

}  // namespace
