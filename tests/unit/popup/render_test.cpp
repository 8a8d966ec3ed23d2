/*
 * Checks what TPopupWnd paints by reading single pixels of its surface after Show(), rather than
 * comparing whole images. Each test builds a base itWnd item through RenderTest::Base, optionally
 * backed by a one-colour picture in a temporary folder. It then adds progress bars, text, images,
 * list boxes with a linked scroll item or buttons, shows the window and probes pixels or item
 * rectangles. Surface coordinates match item coordinates: the window's own Left and Top of 5 never
 * enter the pixel reads. Several tests change an item after Show() to check that it is repainted
 * in place.
 */
#include <gtest/gtest.h>

#include "popup_test_util.h"

namespace {

using popup_test::Alpha;

// Expected colours: kGrey for the frame that MakeImgFrame draws around an image, kThumb for the
// scroll thumb of a list box.
constexpr uint32_t kGrey = 0xFFC8C8C8;
constexpr uint32_t kThumb = 0xFFC8E6FF;

class RenderTest : public testing::Test {
protected:
    // A window of w x h; bg 0 leaves it without a picture (transparent surface).
    TPopupWndItem* Base(int w, int h, uint32_t bg) {
        // The itWnd item's Width and Height size the surface that Px reads.
        TPopupWndItem* it = wnd.Add("WndRender", TItemType::itWnd, "", 0, 0);
        it->Width = w;
        it->Height = h;
        // The picture has the window's size, so every pixel that no item covers shows bg, which is
        // the colour the tests compare against.
        if (bg) it->NormImagePath = popup_test::WritePicture(dir, "bg.png", w, h, bg);
        wnd.Align = false;
        wnd.Left = 5;
        wnd.Top = 5;
        return it;
    }
    uint32_t Px(int x, int y) const { return wnd.Surface()->GetPixel(x, y); }

    // dir is declared before wnd, so wnd is destroyed first and the picture files stay on disk for
    // as long as the window refers to their paths.
    popup_test::TempDir dir;
    TPopupWnd wnd;
};

// One progress bar setting and the last x, in surface coordinates, that the fill is expected to
// reach on row 14.
struct ProgressCase {
    int32_t pos, max;
    int lastFilled;  // -1: no fill
};

// Lets gtest name a case as 50_of_100 in failure messages instead of printing raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.pos << "_of_" << c.max; }

class ProgressTest : public RenderTest, public testing::WithParamInterface<ProgressCase> {};

// The bar spans x 10..109 and y 10..19. Its one-pixel frame leaves a gap at x 11, so the fill area
// is 12..107, 96 pixels wide. The cases expect pos * 96 / max filled pixels: 50 of 100 gives 48,
// ending at 12 + 48 - 1 = 59.
TEST_P(ProgressTest, FillStartsTwoPixelsInsideAndFollowsTheFormula) {
    Base(200, 40, 0xFF204060);
    TPopupWndItem* pb = wnd.Add("ProgressBar1", TItemType::itProgressBar, "", 10, 10);
    pb->Width = 100;
    pb->Height = 10;
    pb->Color = 0xFFFA9300;
    pb->ProgressPos = GetParam().pos;
    pb->ProgressMax = GetParam().max;
    wnd.Show();
    // Frame at the item's edges.
    EXPECT_EQ(Px(10, 10), 0xFFFA9300u);
    EXPECT_EQ(Px(109, 19), 0xFFFA9300u);
    EXPECT_EQ(Px(11, 14), 0xFF204060u);  // gap between frame and fill
    if (GetParam().lastFilled < 0) {
        EXPECT_EQ(Px(12, 14), 0xFF204060u);
    } else {
        EXPECT_EQ(Px(12, 14), 0xFFFA9300u);
        // Rows 12 and 17 are the fill's top and bottom, two pixels inside the frame rows 10 and
        // 19.
        EXPECT_EQ(Px(12, 12), 0xFFFA9300u);
        EXPECT_EQ(Px(12, 17), 0xFFFA9300u);
        EXPECT_EQ(Px(GetParam().lastFilled, 14), 0xFFFA9300u);
        // The pixel after the last filled one must show background, so the fill width is checked
        // exactly, not only as a minimum.
        EXPECT_EQ(Px(GetParam().lastFilled + 1, 14), 0xFF204060u);
    }
}

INSTANTIATE_TEST_SUITE_P(Fills, ProgressTest,
                         testing::Values(ProgressCase{50, 100, 59},   // 48 px from x = 12
                                         ProgressCase{25, 100, 35},   // 24 px
                                         ProgressCase{1, 2, 59},      // 50 %
                                         ProgressCase{0, 100, -1},    // frame only
                                         ProgressCase{5, 0, -1}));    // no division by zero

// The surface has no picture, so only the glyphs carry alpha; the highest alpha anywhere shows
// that the text is drawn at 254, never fully opaque.
TEST_F(RenderTest, TextIsPaintedWithAlpha254) {
    Base(120, 30, 0);
    TPopupWndItem* t = wnd.Add("Text2", TItemType::itText, "ЖЖЖ", 4, 4);
    t->Font.Size = 16;
    t->Font.Color = 0xFF102030;
    wnd.Show();
    int maxAlpha = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) maxAlpha = std::max<int>(maxAlpha, Alpha(Px(x, y)));
    EXPECT_EQ(maxAlpha, 254);
}

TEST_F(RenderTest, ImageFrameIsLightGreyOnTheItemsEdge) {
    Base(60, 60, 0);
    for (bool frame : {true, false}) {
        // Each pass builds a fresh window, so the framed and unframed runs do not share a surface.
        TPopupWnd w;
        TPopupWndItem* base = w.Add("W", TItemType::itWnd, "", 0, 0);
        base->Width = 60;
        base->Height = 60;
        w.Align = false;
        TPopupWndItem* img = w.Add("Img1", TItemType::itImage, "", 5, 5);
        img->NormImagePath = popup_test::WritePicture(dir, "red.png", 7, 9, 0xFFFF0000);
        img->Width = 20;
        img->Height = 20;  // the file is stretched to the item's size
        img->MakeImgFrame = frame;
        w.Show();
        const platform::Bitmap& s = *w.Surface();
        // The 7 x 9 picture stretched to 20 x 20 at (5, 5) covers 5..24. With a frame, the edge
        // pixels (5,5), (24,24) and (24,10) turn grey while (6,6) stays red. (25,25) lies outside
        // the item, on bare surface.
        const uint32_t edge = frame ? kGrey : 0xFFFF0000u;
        EXPECT_EQ(s.GetPixel(5, 5), edge);
        EXPECT_EQ(s.GetPixel(24, 24), edge);
        EXPECT_EQ(s.GetPixel(24, 10), edge);
        EXPECT_EQ(s.GetPixel(6, 6), 0xFFFF0000u);
        EXPECT_EQ(s.GetPixel(25, 25), 0u);
    }
}

class ListRenderTest : public RenderTest {
protected:
    // Fills a list box at (10, 22), 280 wide, with one line per row, each carrying a <Left=2> tag
    // and a [num] placeholder and ending in \r\n. Five rows are visible, and an Indent of -2
    // overlaps neighbouring rows by two pixels. The scroll item is bound to the list through
    // SclParentItem.
    TPopupWndItem* List(int rows) {
        Base(300, 120, 0xFF336699);
        lb = wnd.Add("ListBox1", TItemType::itListBox, "", 10, 22);
        lb->Width = 280;
        lb->Indent = -2;
        lb->CountVisibleRows = 5;
        std::string caption;
        for (int r = 0; r < rows; ++r) caption += "<Left=2>row [num]\r\n";
        lb->SetCaption(caption);
        scroll = wnd.Add("Scroll1", TItemType::itScroll, "", 0, 0);
        scroll->SclParentItem = lb;
        return lb;
    }
    TPopupWndItem* lb = nullptr;
    TPopupWndItem* scroll = nullptr;
};

TEST_F(ListRenderTest, SevenRowsShowAThumbThatShrinksByTheOverflow) {
    List(7);
    wnd.Show();
    const int th = lb->TextHeight;
    ASSERT_GT(th, 8);
    // The height counts five rows and four gaps of Indent, plus one. With a TextHeight of 15 it is
    // 75 - 8 + 1 = 68, and the seven-row cache is 105 - 12 + 1 = 94.
    EXPECT_EQ(lb->Height, 5 * th + 4 * -2 + 1);
    EXPECT_EQ(lb->ListCacheImgHeight, 7 * th + 6 * -2 + 1);
    EXPECT_TRUE(scroll->Visible());
    // The bar sits 10 pixels in from the list's right edge (290 - 10 = 280), 2 pixels below the
    // list's top, and is 4 pixels shorter than the list.
    EXPECT_EQ(scroll->Left, 10 + 280 - 10);
    EXPECT_EQ(scroll->Top, 24);
    EXPECT_EQ(scroll->Height, lb->Height - 4);
    // The thumb is the bar's height less the hidden overflow. With the numbers above it is 64 -
    // (94 - 68) = 38, leaving 26 pixels of travel in ScrollMaxPos; Rect is the thumb, 8 wide.
    const int thumb = scroll->Height - (lb->ListCacheImgHeight - lb->Height);
    EXPECT_EQ(scroll->ScrollMaxPos, scroll->Height - thumb);
    EXPECT_EQ(scroll->Rect, (TRect{scroll->Left, scroll->Top, scroll->Left + 8, scroll->Top + thumb}));
    // Thumb colour inside the thumb, track below it.
    EXPECT_EQ(Px(scroll->Left + 4, scroll->Top + thumb / 2), kThumb);
    // Two pixels below the thumb, the track must have its own colour, neither the thumb's nor the
    // window background's.
    const uint32_t track = Px(scroll->Left + 4, scroll->Top + thumb + 2);
    EXPECT_NE(track, kThumb);
    EXPECT_NE(track, 0xFF336699u);
}

TEST_F(ListRenderTest, FiveRowsShowNoScrollBar) {
    List(5);
    wnd.Show();
    EXPECT_FALSE(scroll->Visible());
    // lb->Left + 274 = 284 falls inside the 280..288 column a bar would take; every third row is
    // sampled.
    for (int y = 24; y < 24 + lb->Height - 4; y += 3) EXPECT_NE(Px(lb->Left + 280 - 6, y), kThumb) << y;
}

TEST_F(ListRenderTest, ThumbNeverGetsShorterThanTheBarIsWide) {
    List(60);
    wnd.Show();
    // With sixty rows the overflow is larger than the bar, so the thumb is held at 8 pixels, the
    // bar's width, and the travel is the bar's height less 8.
    EXPECT_EQ(scroll->Rect.Bottom - scroll->Rect.Top, 8);
    EXPECT_EQ(scroll->ScrollMaxPos, scroll->Height - 8);
}

TEST_F(ListRenderTest, WhiteGroundIsKeyedOutButTextEdgesStayOpaque) {
    Base(300, 120, 0xFF336699);
    lb = wnd.Add("ListBox1", TItemType::itListBox, "", 10, 10);
    lb->Width = 280;
    lb->Font.Size = 14;
    lb->SetCaption("<Color=$FFFFFF>WWWWWW||<Left=120;Color=$000000>WWWWWW");
    wnd.Show();
    // Checks the list's cached row image directly. Each pixel must be either fully transparent or
    // opaque, and ink is counted per segment by the segment's x range.
    const platform::Bitmap& cache = *lb->ListCacheImg;
    const TRect white = lb->ListTools[0].Tools[0].Rect;
    const TRect black = lb->ListTools[0].Tools[1].Rect;
    int whiteInk = 0, blackInk = 0, partial = 0;
    for (int y = 0; y < cache.Height(); ++y)
        for (int x = 0; x < cache.Width(); ++x) {
            const uint8_t a = Alpha(cache.GetPixel(x, y));
            if (a != 0 && a != 255) ++partial;
            if (a == 0) continue;
            if (x >= white.Left && x < white.Right) ++whiteInk;
            if (x >= black.Left && x < black.Right) ++blackInk;
        }
    EXPECT_EQ(partial, 0);  // only keyed-out or opaque pixels
    EXPECT_GT(blackInk, 40);
    EXPECT_LT(whiteInk, blackInk / 2);  // the white text is gone but for its blended edges
    // The window background shows through the keyed-out ground.
    EXPECT_EQ(Px(200, 30), 0xFF336699u);
}

TEST_F(ListRenderTest, RightAlignedSegmentEndsAtRightPlusOne) {
    Base(300, 120, 0xFF336699);
    lb = wnd.Add("ListBox1", TItemType::itListBox, "", 10, 10);
    lb->Width = 280;
    lb->SetCaption("<Left=90;Right=50>wide||<Left=80>x\r\n<Right=30>[num]:[num]");
    wnd.Show();
    // Left is shifted by one as well. Rows start one pixel above their nominal top: -1 for the
    // first, TextHeight + Indent - 1 for the second.
    EXPECT_EQ(lb->ListTools[0].Tools[0].Rect.Right, 51);
    EXPECT_EQ(lb->ListTools[0].Tools[1].Rect.Left, 81);
    EXPECT_EQ(lb->ListTools[0].Tools[0].Rect.Top, -1);
    EXPECT_EQ(lb->ListTools[1].Tools[0].Rect.Top, lb->TextHeight + lb->Indent - 1);
    // Only the first placeholder is replaced: "2:[num]" is wider than "2:2".
    const platform::GSizeF once = platform::MeasureString("2:[num]", {platform::GenericSansSerifFamily(), 11, 0});
    const TRect r = lb->ListTools[1].Tools[0].Rect;
    EXPECT_NEAR(r.Right - r.Left, once.Width, 1.0);
}

TEST_F(ListRenderTest, PictureSegmentsDrawOnlyExistingPictures) {
    Base(300, 120, 0xFF336699);
    lb = wnd.Add("ListBox1", TItemType::itListBox, "", 10, 10);
    lb->Width = 280;
    // An empty path still adds a slot, so the count is 1. ImgNum=0 points at that empty slot and
    // ImgNum=3 past the end. Each segment, the ItemType=7 one included, ends with an empty
    // rectangle.
    lb->ListBoxAddImage("");  // an empty slot
    lb->SetCaption("<ItemType=2;ImgNum=0>||<ItemType=2;ImgNum=3>||<ItemType=7>odd");
    wnd.Show();
    for (const TListTool& t : lb->ListTools[0].Tools) EXPECT_EQ(t.Rect, TRect{});
    EXPECT_EQ(lb->ListBoxImagesCount, 1);
}

TEST_F(RenderTest, ShortenedTextErasesTheOldTextAndShrinksItsHitRectangle) {
    Base(200, 40, 0xFF204060);
    TPopupWndItem* t = wnd.Add("Text2", TItemType::itText, "WWWWWWWWWW", 10, 10);
    wnd.Show();
    const int oldRight = t->Rect.Right;
    t->SetCaption("W");
    // SetCaption alone, with no further Show(), shrinks the hit rectangle by more than 40 pixels
    // to Left + Width. It also repaints with background every column from two past the new right
    // edge up to the old one.
    EXPECT_LT(t->Rect.Right, oldRight - 40);
    EXPECT_EQ(t->Rect.Right, t->Left + t->Width);
    for (int x = t->Rect.Right + 2; x < oldRight; ++x)
        for (int y = 10; y < 10 + t->Height; ++y) ASSERT_EQ(Px(x, y), 0xFF204060u) << x << "," << y;
}

TEST_F(RenderTest, AlignedTextKeepsItsBoxAndIsCentred) {
    Base(300, 40, 0xFF204060);
    TPopupWndItem* t = wnd.Add("Text2", TItemType::itText, "ab", 100, 5);
    t->Width = 150;
    t->Font.hAlign = StringAlignmentCenter;
    wnd.Show();
    EXPECT_EQ(t->Width, 150);
    // Height stays 0 while the text still paints. The centre of all non-background pixels must sit
    // near 100 + 150 / 2 = 175.
    EXPECT_EQ(t->Height, 0);
    int minX = 1000, maxX = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            if (Px(x, y) != 0xFF204060u) minX = std::min(minX, x), maxX = std::max(maxX, x);
    ASSERT_GE(maxX, minX);
    EXPECT_NEAR((minX + maxX) / 2.0, 175, 3);
}

TEST_F(RenderTest, PressedButtonShowsItsDownPictureOnlyWhenItHasOne) {
    Base(100, 40, 0xFF000000);
    TPopupWndItem* a = wnd.Add("A", TItemType::itBtn, "", 0, 0);
    a->NormImagePath = popup_test::WritePicture(dir, "an.png", 10, 10, 0xFF00FF00);
    a->DownImagePath = popup_test::WritePicture(dir, "ad.png", 10, 10, 0xFFFF0000);
    TPopupWndItem* b = wnd.Add("B", TItemType::itBtn, "", 20, 0);
    b->NormImagePath = a->NormImagePath;
    TPopupWndItem* m = wnd.Add("M", TItemType::itBtn, "", 40, 0);
    m->NormImagePath = a->NormImagePath;
    m->DownImagePath = a->DownImagePath;
    m->AllowMoveWindow = true;
    wnd.Show();
    // a has a down picture and turns red; b has none and keeps green. m has one but
    // AllowMoveWindow set, and also keeps green. Releasing a brings back its normal picture.
    for (TPopupWndItem* it : {a, b, m}) it->SetDown(true);
    EXPECT_EQ(Px(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Px(25, 5), 0xFF00FF00u);
    EXPECT_EQ(Px(45, 5), 0xFF00FF00u);
    a->SetDown(false);
    EXPECT_EQ(Px(5, 5), 0xFF00FF00u);
}

TEST_F(RenderTest, HiddenItemRestoresItsSavedBackgroundAsOpaque) {
    Base(100, 40, 0x80FFFFFF);  // translucent white window
    TPopupWndItem* a = wnd.Add("A", TItemType::itBtn, "", 10, 10);
    a->NormImagePath = popup_test::WritePicture(dir, "an.png", 10, 10, 0xFF00FF00);
    wnd.Show();
    EXPECT_EQ(Px(15, 15), 0xFF00FF00u);
    // Hiding repaints the item's area from what lay behind it. That area comes back with alpha
    // 255, while the rest of the surface keeps 0x80.
    a->SetVisible(false);
    const uint32_t restored = Px(15, 15);
    EXPECT_EQ(Alpha(restored), 255);
    EXPECT_NEAR(static_cast<int>(restored & 0xFF), 128, 1);  // the stored channels, now opaque
    EXPECT_EQ(Alpha(Px(30, 30)), 0x80);                      // elsewhere still translucent
}

}  // namespace
