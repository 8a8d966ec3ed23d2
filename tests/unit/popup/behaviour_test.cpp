/*
 * Drives a popup window through its mouse entry point, PopupWndProc, and checks what it reports
 * and what it draws. The BehaviourTest fixture builds one window whose first item is a 200×100
 * background picture placed at screen position 30,40. The fixture turns alignment off, sets close
 * to hide, and sends every event to a recorder. Its helpers add 20×10 buttons, green normally and
 * red when pressed, and send press and release messages in window coordinates. ListBehaviourTest
 * adds a marked-up list box with a linked scroll item, while AlignTest and ScaledWindowTest check
 * placement and scaling. Hit tests and pixel reads come after Show, and Hide lets go of the
 * surface.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/cursor_pos.h"
#include "platform/work_area.h"
#include "popup/popup_scale.h"
#include "popup_test_util.h"

namespace {

using platform::PopupMouseAction;
using popup_test::At;

class BehaviourTest : public testing::Test {
protected:
    // The window item is added first because later items win hit tests, so it lies under every
    // button. Its 200×100 picture gives the window its size when Show runs.
    void SetUp() override {
        base = wnd.Add("WndTest", TItemType::itWnd, "", 0, 0);
        base->NormImagePath = popup_test::WritePicture(dir, "bg.png", 200, 100, 0xFF204060);
        // Every report the window sends is stored, so tests can read it back through rec.events
        // and rec.CountOf.
        wnd.OnEvent = rec.Proc();
        // With alignment off, Show keeps Left and Top at 30,40, so screen and window coordinates
        // differ by a known offset; the drag test relies on this.
        wnd.Align = false;
        wnd.Left = 30;
        wnd.Top = 40;
        // Hiding instead of destroying lets a test Show the window again after a close; a fresh
        // window defaults to caClose.
        wnd.CloseAction = TCloseAction::caHide;
    }
    // Passing withDown as false leaves DownImagePath unset, for tests where only the normal
    // picture matters.
    TPopupWndItem* Button(const std::string& name, int x, int y, bool withDown = true) {
        TPopupWndItem* b = wnd.Add(name, TItemType::itBtn, "", x, y);
        b->NormImagePath = popup_test::WritePicture(dir, name + "n.png", 20, 10, 0xFF00FF00);
        if (withDown) b->DownImagePath = popup_test::WritePicture(dir, name + "d.png", 20, 10, 0xFFFF0000);
        return b;
    }
    void Press(int x, int y) { wnd.PopupWndProc(At(PopupMouseAction::Press, x, y)); }
    void Release(int x, int y) { wnd.PopupWndProc(At(PopupMouseAction::Release, x, y)); }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // A completed click arrives as WM_LBUTTONUP from the clicked item, so filtering on that
    // message separates clicks from show, move and other reports.
    std::vector<popup_test::Event> Clicks() const {
        std::vector<popup_test::Event> out;
        for (const auto& e : rec.events)
            if (e.msg == WM_LBUTTONUP) out.push_back(e);
        return out;
    }

    // Declared before wnd, so it is destroyed after it and the picture files stay on disk for as
    // long as the window can load them.
    popup_test::TempDir dir;
    TPopupWnd wnd;
    TPopupWndItem* base = nullptr;
    popup_test::Recorder rec;
};

// Font colour defaults depend on the item type: radio text is light grey and plain text is black.
// The other defaults checked below are the same for both types.
TEST_F(BehaviourTest, AddSetsTheDefaultsOfEachType) {
    TPopupWndItem* radio = wnd.Add("R", TItemType::itTextRadio, "r", 1, 2);
    TPopupWndItem* text = wnd.Add("T", TItemType::itText, "t", 3, 4);
    EXPECT_EQ(radio->Font.Color, RGBColor(200, 200, 200));
    EXPECT_EQ(text->Font.Color, RGBColor(0, 0, 0));
    for (TPopupWndItem* it : {radio, text}) {
        EXPECT_EQ(it->Font.ColorChecked, RGBColor(25, 200, 0));
        EXPECT_EQ(it->Font.ColorDown, RGBColor(0, 0, 0));
        EXPECT_EQ(it->Font.Font, "Tahoma");
        EXPECT_EQ(it->Font.Size, 11);
        EXPECT_EQ(it->ProgressMax, 100);
        EXPECT_EQ(it->RadioGroup, -1);
        EXPECT_EQ(it->CountVisibleRows, 5);
        // clickP stays at -1,-1 until a press stores the point where it landed, as the drag test
        // shows.
        EXPECT_EQ(it->clickP, (TPoint{-1, -1}));
        EXPECT_TRUE(it->Visible());
        EXPECT_FALSE(it->Down());
        EXPECT_EQ(it->Parent, &wnd);
    }
    EXPECT_EQ(radio->Left, 1);
    EXPECT_EQ(text->Top, 4);
    EXPECT_EQ(wnd.CloseAction, TCloseAction::caHide);
    // A window built outside the fixture shows the constructor defaults that SetUp overrode: close
    // destroys, Left is -1, and alignment is on.
    TPopupWnd fresh;
    EXPECT_EQ(fresh.CloseAction, TCloseAction::caClose);
    EXPECT_EQ(fresh.Left, -1);
    EXPECT_TRUE(fresh.Align);
}

// The name lookup is exact and case-sensitive. The window item is named WndTest, so wndtest finds
// nothing.
TEST_F(BehaviourTest, ItemByNameFindsTheFirstExactMatch) {
    TPopupWndItem* first = wnd.Add("Text2", TItemType::itText, "a", 0, 0);
    wnd.Add("Text2", TItemType::itText, "b", 0, 0);
    EXPECT_EQ(wnd.ItemByName("Text2"), first);
    // The index is 1 because the fixture's window item holds index 0; the duplicate at index 2 is
    // never returned.
    EXPECT_EQ(wnd.ItemIndexByName("Text2"), 1);
    EXPECT_EQ(wnd.ItemByName("wndtest"), nullptr);
    EXPECT_EQ(wnd.ItemIndexByName("Nope"), -1);
    // An index out of range gives nullptr.
    EXPECT_EQ(wnd.Items(99), nullptr);
}

// RePaintCount counts repaints. A setter repaints only when the value really changes and the
// window is shown, so setting the same caption twice costs nothing.
TEST_F(BehaviourTest, SettersRepaintOnlyChangesOfAVisibleWindow) {
    TPopupWndItem* t = wnd.Add("T", TItemType::itText, "one", 10, 10);
    t->SetCaption("two");  // not built: nothing to draw
    EXPECT_EQ(wnd.RePaintCount(), 0);
    wnd.Show();
    const int64_t shown = wnd.RePaintCount();
    t->SetCaption("two");
    EXPECT_EQ(wnd.RePaintCount(), shown);
    t->SetCaption("three");
    EXPECT_EQ(wnd.RePaintCount(), shown + 1);
    base->SetDown(true);  // the window item is never repainted for Down
    EXPECT_EQ(wnd.RePaintCount(), shown + 1);
    // Hiding an item is a change on a shown window, so it costs one repaint.
    t->SetVisible(false);
    EXPECT_EQ(wnd.RePaintCount(), shown + 2);
    // While the window is hidden, setters draw nothing but still store their values. The next Show
    // measures the longer caption again, so the item grows by more than 40 pixels.
    wnd.Hide();
    t->SetVisible(true);
    t->SetCaption("a much longer caption");
    EXPECT_EQ(wnd.RePaintCount(), shown + 2);
    const int32_t oldWidth = t->Width;
    wnd.Show();  // draws the new text
    EXPECT_GT(wnd.RePaintCount(), shown + 2);
    EXPECT_GT(t->Width, oldWidth + 40);

}

// Hit testing lets a later item win where two overlap, and each rectangle includes Left and Top
// but excludes Right and Bottom. A covers x 10..29 and y 10..19, and B covers x 20..39. So 19,19
// hits A and 20,10 hits B, 40,10 and 15,20 fall back to the background, and x 200 is past the
// 200-wide window.
TEST_F(BehaviourTest, LaterItemsWinAndRightBottomAreExcluded) {
    TPopupWndItem* a = Button("A", 10, 10);
    TPopupWndItem* b = Button("B", 20, 10);  // overlaps A at x 20..29
    wnd.Show();
    struct Case {
        int x, y;
        TPopupWndItem* want;
    };
    for (const Case& c : {Case{10, 10, a}, Case{19, 19, a}, Case{20, 10, b}, Case{39, 19, b}, Case{40, 10, base},
                          Case{15, 20, base}, Case{199, 99, base}, Case{200, 50, nullptr}})
        EXPECT_EQ(wnd.ItemAtPoint({c.x, c.y}), c.want) << c.x << "," << c.y;
    // Invisible items are skipped, so A is hit again where B covered it.
    b->SetVisible(false);
    EXPECT_EQ(wnd.ItemAtPoint({25, 15}), a);
}

// The region is built from the picture's opaque pixels. The transparent top-left corner at window
// point 51,51 falls through to the background, while 56,51 and 51,56 hit the button, so a click in
// the corner is reported by the background.
TEST_F(BehaviourTest, RegionButtonIgnoresItsTransparentCorner) {
    TPopupWndItem* r = wnd.Add("Btn1", TItemType::itBtnRgn, "", 50, 50);
    r->NormImagePath = popup_test::WritePicture(dir, "rgn.png", 20, 20, 0xFF00FF00, 5);
    wnd.Show();
    EXPECT_FALSE(r->Rgn.empty());
    EXPECT_EQ(wnd.ItemAtPoint({51, 51}), base);
    EXPECT_EQ(wnd.ItemAtPoint({56, 51}), r);
    EXPECT_EQ(wnd.ItemAtPoint({51, 56}), r);
    Click(51, 51);
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].sender, base);
}

// A click is reported only when press and release hit the same item. Items other than list boxes
// report -1 in both wParam and lParam.
TEST_F(BehaviourTest, ClickNeedsPressAndReleaseOnTheSameItem) {
    TPopupWndItem* a = Button("A", 10, 10);
    TPopupWndItem* b = Button("B", 50, 10);
    wnd.Show();
    Click(15, 15);
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].sender, a);
    EXPECT_EQ(Clicks()[0].wParam, -1);
    EXPECT_EQ(Clicks()[0].lParam, -1);
    // A to B: nothing for either.
    Press(15, 15);
    EXPECT_TRUE(a->Down());
    // Pressing swaps in the red Down picture at once. Releasing over another item restores green
    // and reports nothing.
    EXPECT_EQ(wnd.Surface()->GetPixel(15, 15), 0xFFFF0000u);
    Release(55, 15);
    EXPECT_EQ(Clicks().size(), 1u);
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(wnd.Surface()->GetPixel(15, 15), 0xFF00FF00u);
    // Released outside the window (negative point reads as a large one).
    Press(55, 15);
    Release(-5, 300);
    EXPECT_EQ(Clicks().size(), 1u);
    EXPECT_FALSE(b->Down());
    // The release clears MouseDownItem even though no click was reported, so the next press starts
    // fresh.
    EXPECT_EQ(wnd.MouseDownItem, nullptr);
}

TEST_F(BehaviourTest, DoubleClickReportsOneClickAndOneDoubleClick) {
    TPopupWndItem* a = Button("A", 10, 10);
    wnd.Show();
    Press(15, 15);
    Release(15, 15);
    // The double-click message takes the place of the second press. The first pair reports one
    // WM_LBUTTONUP, the double-click reports WM_LBUTTONDBLCLK from A, and the release after it
    // adds no second click.
    wnd.PopupWndProc(At(PopupMouseAction::DoubleClick, 15, 15));
    Release(15, 15);
    EXPECT_EQ(rec.CountOf(WM_LBUTTONUP), 1);
    ASSERT_EQ(rec.CountOf(WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(rec.events.back().sender, a);
}

// A close button reports no click. The window hides as caHide asks, and the only report is
// WM_SHOWWINDOW with wParam 0, sent by the window itself.
TEST_F(BehaviourTest, CloseButtonHidesAndReportsWithoutAClick) {
    TPopupWndItem* c = wnd.Add("CloseBtn", TItemType::itCloseBtn, "", 180, 5);
    c->NormImagePath = popup_test::WritePicture(dir, "cl.png", 15, 15, 0xFFAA0000);
    wnd.Show();
    ASSERT_TRUE(wnd.IsVisible());
    // Drops the show report from Show so that only the reports of the close are counted.
    rec.events.clear();
    Click(185, 10);
    EXPECT_FALSE(wnd.IsVisible());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].msg, WM_SHOWWINDOW);
    EXPECT_EQ(rec.events[0].wParam, 0);
    EXPECT_EQ(rec.events[0].sender, &wnd);
    wnd.Hide();  // reports again although already hidden
    EXPECT_EQ(rec.CountOf(WM_SHOWWINDOW), 2);
}

// With caClose the OS window is destroyed. A later Show leaves it hidden, while IsBuilt still
// reports true.
TEST_F(BehaviourTest, CloseWithCaCloseDestroysTheOsWindowForGood) {
    wnd.CloseAction = TCloseAction::caClose;
    wnd.Show();
    wnd.Close();
    EXPECT_FALSE(wnd.IsVisible());
    wnd.Show();
    EXPECT_FALSE(wnd.IsVisible());
    EXPECT_TRUE(wnd.IsBuilt());
}

// A radio click is reported before the group changes, so the handler sees png still unchecked.
// Afterwards png is checked and every other item with the same RadioGroup is unchecked, while
// other groups keep their state.
TEST_F(BehaviourTest, RadioClickReportsFirstThenSelectsTheGroup) {
    TPopupWndItem* png = wnd.Add("TextExtPng", TItemType::itTextRadio, "png", 10, 10);
    TPopupWndItem* jpg = wnd.Add("TextExtJpg", TItemType::itTextRadio, "jpg", 60, 10);
    TPopupWndItem* other = wnd.Add("Other", TItemType::itTextRadio, "x", 110, 10);
    for (TPopupWndItem* it : {png, jpg}) it->RadioGroup = 1;
    jpg->Checked = true;
    other->Checked = true;  // another group stays as it is
    bool checkedAtEvent = true;
    wnd.OnEvent = [&](TObject* s, uint32_t m, int32_t, int32_t) {
        if (m == WM_LBUTTONUP && s == png) checkedAtEvent = png->Checked;
    };
    wnd.Show();
    Click(png->Left + 2, png->Top + 2);
    EXPECT_FALSE(checkedAtEvent);
    EXPECT_TRUE(png->Checked);
    EXPECT_FALSE(jpg->Checked);
    EXPECT_TRUE(other->Checked);
    int clicks = 0;
    wnd.OnEvent = [&](TObject*, uint32_t m, int32_t, int32_t) { clicks += m == WM_LBUTTONUP; };
    Click(png->Left + 2, png->Top + 2);  // already checked: reported, nothing changes
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(png->Checked);
    EXPECT_FALSE(jpg->Checked);
}

// Dragging the background moves the window by the cursor's screen movement since the press. The
// cursor goes from 130,90 to 155,97, a change of +25,+7, so Left and Top go from 30,40 to 55,47.
// The window reports one WM_MOUSEMOVE with itself as sender.
TEST_F(BehaviourTest, DraggingTheBackgroundMovesAndReportsEveryMove) {
    wnd.Show();
    // Each mouse message is paired with a platform cursor position in screen coordinates: the
    // window's Left and Top plus the window point.
    platform::SetCursorPos(wnd.Left + 100, wnd.Top + 50);
    Press(100, 50);
    ASSERT_EQ(wnd.MouseDownItem, base);
    EXPECT_EQ(base->clickP, (TPoint{100, 50}));
    platform::SetCursorPos(30 + 100 + 25, 40 + 50 + 7);
    wnd.PopupWndProc(At(PopupMouseAction::Move, 125, 57));
    EXPECT_EQ(wnd.Left, 55);
    EXPECT_EQ(wnd.Top, 47);
    ASSERT_EQ(rec.CountOf(WM_MOUSEMOVE), 1);
    EXPECT_EQ(rec.events.back().sender, &wnd);
    // The press and the release both hit the background, so the drag still ends in a click.
    Release(100, 50);
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].sender, base);
}

class ListBehaviourTest : public BehaviourTest {
protected:
    // Each row has two segments: plain text at Left 2 and an ItemType 1 segment at Left 60, which
    // the cursor test treats as a link. SclParentItem ties the scroll item to the list, and Show
    // lays out both.
    void Build(int rows) {
        lb = wnd.Add("ListBox1", TItemType::itListBox, "", 10, 10);
        lb->Width = 150;
        // Indent is the gap between rows. The scaled test expects the height to be five rows plus
        // four gaps of -2 pixels plus one.
        lb->Indent = -2;
        std::string caption;
        for (int r = 0; r < rows; ++r) caption += "<Left=2>row||<ItemType=1;Left=60>open\r\n";
        lb->SetCaption(caption);
        sc = wnd.Add("Scroll1", TItemType::itScroll, "", 0, 0);
        sc->SclParentItem = lb;
        wnd.Show();
    }
    // Window point in the middle of segment j of row i as shown now.
    TPoint SegmentPoint(int i, int j) const {
        // Segment rectangles are in list-image coordinates. Adding the list's Left and Top plus
        // one, and subtracting ScrollPos, maps them to where they are drawn in the window.
        const TRect r = lb->ListTools[static_cast<std::size_t>(i)].Tools[static_cast<std::size_t>(j)].Rect;
        return {lb->Left + 1 + (r.Left + r.Right) / 2, lb->Top + 1 + (r.Top + r.Bottom) / 2 - lb->ScrollPos};
    }
    TPopupWndItem* lb = nullptr;
    TPopupWndItem* sc = nullptr;
};

// A list click reports the segment and row under the release point, not the press point. Here the
// press is on row 1, segment 0 and the release on row 3, segment 1, so wParam is 1 and lParam is
// 3. The whole list counts as one item, so any press and release inside it makes a click.
TEST_F(ListBehaviourTest, ClickReportsSegmentAndRowUnderThePointer) {
    Build(7);
    const TPoint p1 = SegmentPoint(1, 0), p3 = SegmentPoint(3, 1);
    Press(p1.X, p1.Y);
    Release(p3.X, p3.Y);
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].sender, lb);
    EXPECT_EQ(Clicks()[0].wParam, 1);
    EXPECT_EQ(Clicks()[0].lParam, 3);
    Click(lb->Left + 120, lb->Top + 3);  // empty list space
    ASSERT_EQ(Clicks().size(), 2u);
    // A click in empty list space reports -1 for both segment and row.
    EXPECT_EQ(Clicks()[1].wParam, -1);
    EXPECT_EQ(Clicks()[1].lParam, -1);
}

TEST_F(ListBehaviourTest, ScrolledRowsAreHitWhereTheyAreShown) {
    Build(9);
    // Nine rows overflow the five visible ones, so the scroll item is visible.
    ASSERT_TRUE(sc->Visible());
    // ScrollPos is set directly here, so RePaint is called to draw the list at the new offset.
    lb->ScrollPos = 20;
    wnd.RePaint(lb);
    const TPoint p = SegmentPoint(4, 1);
    EXPECT_EQ(wnd.ItemAtPoint(p), lb);
    // ItemAtPoint also records the segment and row under the point in ListBoxItemUnderCur. The
    // point where row 4, segment 1 is now drawn maps back to it, and 20 pixels lower maps
    // elsewhere.
    EXPECT_EQ(lb->ListBoxItemUnderCur, (TPoint{1, 4}));
    EXPECT_NE(wnd.ItemAtPoint({p.X, p.Y + 20}), nullptr);
    EXPECT_NE(lb->ListBoxItemUnderCur, (TPoint{1, 4}));
}

// Move messages set the cursor from the segment under the pointer: a hand over ItemType 1, an
// arrow over text, and an arrow again over empty space after a link.
TEST_F(ListBehaviourTest, CursorIsAHandOverLinkSegmentsOnly) {
    Build(3);
    const TPoint link = SegmentPoint(0, 1), text = SegmentPoint(0, 0);
    wnd.PopupWndProc(At(PopupMouseAction::Move, link.X, link.Y));
    EXPECT_EQ(wnd.CurrentCursor(), TCursorItem::ciHand);
    wnd.PopupWndProc(At(PopupMouseAction::Move, text.X, text.Y));
    EXPECT_EQ(wnd.CurrentCursor(), TCursorItem::ciArrow);
    wnd.PopupWndProc(At(PopupMouseAction::Move, link.X, link.Y));
    wnd.PopupWndProc(At(PopupMouseAction::Move, lb->Left + 130, lb->Top + 3));
    EXPECT_EQ(wnd.CurrentCursor(), TCursorItem::ciArrow);
}

// Each wheel notch of 120 moves the thumb 3 pixels, downward for a negative delta, kept within
// 0..ScrollMaxPos. The list's ScrollPos follows as overflow × thumb position ÷ maxPos, rounded to
// the nearest integer. For example, with 120 pixels of overflow and maxPos 40, one notch gives
// thumb 3 and list 9.
TEST_F(ListBehaviourTest, WheelMovesTheThumbThreePixelsAndTheContentProportionally) {
    Build(9);
    const int maxPos = sc->ScrollMaxPos;
    ASSERT_GT(maxPos, 6);
    const auto over = [&](int delta) { return At(PopupMouseAction::Wheel, lb->Left + 20, lb->Top + 5, delta); };
    wnd.PopupWndProc(over(-120));  // toward the user: down
    EXPECT_EQ(sc->ScrollPos, 3);
    const double overflow = lb->ListCacheImgHeight - lb->Height;
    EXPECT_EQ(lb->ScrollPos, static_cast<int>(std::nearbyint(overflow / maxPos * 3)));
    // Two notches up from 3 stop at 0 rather than going to -3, and the list offset returns to 0
    // with the thumb.
    wnd.PopupWndProc(over(120));
    wnd.PopupWndProc(over(120));
    EXPECT_EQ(sc->ScrollPos, 0);
    EXPECT_EQ(lb->ScrollPos, 0);
    // Fifty notches overshoot, so both values stop at their maximum. At the maximum the list
    // offset equals the whole overflow.
    for (int i = 0; i < 50; ++i) wnd.PopupWndProc(over(-120));
    EXPECT_EQ(sc->ScrollPos, maxPos);
    EXPECT_EQ(lb->ScrollPos, static_cast<int>(overflow));
}

// A window on a monitor left of and above the primary one: its screen
// coordinates are negative, and the wheel must still find the list under it.
TEST_F(ListBehaviourTest, WheelScrollsAWindowAtNegativeScreenCoordinates) {
    Build(9);
    wnd.Left = -1500;
    wnd.Top = -900;
    const int x = lb->Left + 20, y = lb->Top + 5;
    // The event is built by hand so that its screen fields equal the window offset plus the point,
    // and both are negative here.
    wnd.PopupWndProc({PopupMouseAction::Wheel, x, y, wnd.Left + x, wnd.Top + y, -120});
    EXPECT_EQ(sc->ScrollPos, 3);
    EXPECT_GT(lb->ScrollPos, 0);
}

// Dragging the thumb moves it by the cursor's vertical change: 4 pixels down gives ScrollPos 4,
// shifts the thumb rectangle by 4 and scrolls the list. The press hit the scroll item rather than
// the background, so the window does not move and reports no WM_MOUSEMOVE.
TEST_F(ListBehaviourTest, DraggingTheThumbScrollsTheList) {
    Build(9);
    const TRect thumb = sc->Rect;
    platform::SetCursorPos(wnd.Left + thumb.Left + 2, wnd.Top + thumb.Top + 2);
    Press(thumb.Left + 2, thumb.Top + 2);
    ASSERT_EQ(wnd.MouseDownItem, sc);
    platform::SetCursorPos(wnd.Left + thumb.Left + 2, wnd.Top + thumb.Top + 6);
    wnd.PopupWndProc(At(PopupMouseAction::Move, thumb.Left + 2, thumb.Top + 6));
    EXPECT_EQ(sc->ScrollPos, 4);
    EXPECT_GT(lb->ScrollPos, 0);
    EXPECT_EQ(sc->Rect.Top, thumb.Top + 4);
    EXPECT_EQ(rec.CountOf(WM_MOUSEMOVE), 0);  // the window did not move
}

// The click handler frees the window in the middle of its own report. The test expects no further
// callback and no use of the window after WM_LBUTTONUP, even with a grouped radio whose group
// update follows the report.
TEST_F(BehaviourTest, HandlerMayDestroyTheWindowThatSentTheEvent) {
    auto owned = std::make_unique<TPopupWnd>();
    TPopupWnd* w = owned.get();
    TPopupWndItem* b = w->Add("WndX", TItemType::itWnd, "", 0, 0);
    // Reusing the fixture's background file gives the second window the same 200×100 size.
    b->NormImagePath = base->NormImagePath;
    TPopupWndItem* radio = w->Add("R", TItemType::itTextRadio, "r", 10, 10);
    radio->RadioGroup = 1;
    w->Align = false;
    int events = 0;
    w->OnEvent = [&](TObject*, uint32_t m, int32_t, int32_t) {
        ++events;
        if (m == WM_LBUTTONUP) owned.reset();  // rebuild-style teardown inside the handler
    };
    w->Show();
    // The point 12,12 lies inside the radio item placed at 10,10.
    w->PopupWndProc(At(PopupMouseAction::Press, 12, 12));
    w->PopupWndProc(At(PopupMouseAction::Release, 12, 12));
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(events, 2);  // shown, clicked; nothing after the teardown
}

// A missing file and an unknown resource name leave NormImage null without an exception, and the
// rest of the window still lays out and measures its text.
TEST_F(BehaviourTest, MissingPicturesAreNoError) {
    TPopupWndItem* b = Button("A", 10, 10, false);
    b->NormImagePath = dir.File("missing.png");
    b->NormResName = "no_such_resource_name";
    TPopupWndItem* text = wnd.Add("T", TItemType::itText, "still here", 40, 40);
    EXPECT_NO_THROW(wnd.Show());
    EXPECT_TRUE(wnd.IsVisible());
    EXPECT_EQ(b->NormImage, nullptr);
    EXPECT_GT(text->Width, 0);
}

// An item with both Width and Height set has its file picture stretched to that size, so 7×5
// becomes 30×20. An item with neither set takes the picture's size. With only Width set, Height
// stays 0. The window item's picture gives the window 200×100.
TEST_F(BehaviourTest, FilePictureIsStretchedAndGivesTheSizeWhenNoneIsSet) {
    TPopupWndItem* sized = wnd.Add("S", TItemType::itImage, "", 0, 0);
    sized->NormImagePath = popup_test::WritePicture(dir, "s.png", 7, 5, 0xFF0000FF);
    sized->Width = 30;
    sized->Height = 20;
    TPopupWndItem* own = wnd.Add("O", TItemType::itImage, "", 0, 0);
    own->NormImagePath = sized->NormImagePath;
    TPopupWndItem* half = wnd.Add("H", TItemType::itImage, "", 0, 0);
    half->NormImagePath = sized->NormImagePath;
    half->Width = 30;
    wnd.Show();
    EXPECT_EQ(sized->NormImage->Width(), 30);
    EXPECT_EQ(sized->NormImage->Height(), 20);
    EXPECT_EQ(own->Width, 7);
    EXPECT_EQ(own->Height, 5);
    EXPECT_EQ(half->Height, 0);  // not resized from its picture
    EXPECT_EQ(base->Width, 200);
    EXPECT_EQ(wnd.Width(), 200);
    EXPECT_EQ(wnd.Height(), 100);
}

// ListBoxAddImage does nothing on an item that is not a list box: the count stays 0 and the list
// stays empty.
TEST_F(BehaviourTest, ListBoxImagesOnlyForListBoxes) {
    TPopupWndItem* t = wnd.Add("T", TItemType::itText, "", 0, 0);
    t->ListBoxAddImage("del_norm");
    EXPECT_EQ(t->ListBoxImagesCount, 0);
    EXPECT_TRUE(t->ListBoxImages.empty());
}

// Each drop stores its data and sends a report, even when the same text is dropped twice. A file
// drop reports WM_DROPFILES with the file count in wParam, and paths containing spaces or | are
// kept whole.
TEST_F(BehaviourTest, DropsStoreTheirDataAndReport) {
    wnd.DropTextReceived("http://example.test/a.png");
    wnd.DropTextReceived("http://example.test/a.png");
    EXPECT_EQ(wnd.DropText, "http://example.test/a.png");
    EXPECT_EQ(rec.CountOf(WM_DROPTEXT), 2);
    wnd.DropFilesReceived({"/tmp/a b.png", "/tmp/c|d.jpg"});
    ASSERT_EQ(rec.events.back().msg, WM_DROPFILES);
    EXPECT_EQ(rec.events.back().wParam, 2);
    EXPECT_EQ(rec.events.back().sender, &wnd);
    EXPECT_EQ(wnd.DroppedFiles, (std::vector<std::string>{"/tmp/a b.png", "/tmp/c|d.jpg"}));
}

// Every pixel of the window's surface, row by row.
std::vector<uint32_t> Pixels(const TPopupWnd& w) {
    std::vector<uint32_t> out;
    // The surface is dereferenced without a check, so callers must have the window shown.
    const platform::Bitmap& s = *w.Surface();
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetPixel(x, y));
    return out;
}

// Hide drops the surface, and RePaint while hidden draws nothing. Showing again repaints every
// item to exactly the pixels of the first Show, including the Cyrillic label.
TEST_F(BehaviourTest, AHiddenWindowKeepsNoPixelsAndIsDrawnTheSameWhenShownAgain) {
    TPopupWndItem* a = Button("A", 10, 10);
    TPopupWndItem* label = wnd.Add("Label", TItemType::itText, "Сохранить", 60, 40);
    label->Width = 120;
    label->Height = 20;
    wnd.Show();
    const std::vector<uint32_t> first = Pixels(wnd);

    wnd.Hide();
    EXPECT_EQ(wnd.Surface(), nullptr);
    wnd.RePaint(a);  // nothing to draw on while hidden
    wnd.RePaint();
    EXPECT_EQ(wnd.Surface(), nullptr);

    wnd.Show();
    ASSERT_NE(wnd.Surface(), nullptr);
    EXPECT_EQ(Pixels(wnd), first);
    // The background under an item is taken afresh from the new surface.
    a->SetVisible(false);
    EXPECT_EQ(wnd.Surface()->GetPixel(15, 15), 0xFF204060u);
}

// Hide lets go of pictures loaded by resource name, including a resource that stands in for a
// missing file. It keeps the background picture and pictures decoded from files. The next Show
// reloads the resources, so both the normal and the pressed pixels match the first time.
TEST_F(BehaviourTest, AHiddenWindowLetsGoOfItsSkinPicturesButKeepsThoseFromFiles) {
    TPopupWndItem* skin = wnd.Add("Skin", TItemType::itBtn, "", 10, 10);
    skin->NormResName = "btn_norm";
    skin->DownResName = "btn_down";
    TPopupWndItem* fallback = wnd.Add("Fallback", TItemType::itBtn, "", 10, 50);
    fallback->NormImagePath = dir.File("missing.png");  // the skin stands in for it
    fallback->NormResName = "cl_norm";
    TPopupWndItem* file = Button("File", 120, 10);
    wnd.Show();
    ASSERT_NE(skin->NormImage, nullptr);
    ASSERT_NE(skin->DownImage, nullptr);
    ASSERT_NE(fallback->NormImage, nullptr);
    const std::vector<uint32_t> first = Pixels(wnd);
    Press(15, 15);
    const std::vector<uint32_t> pressed = Pixels(wnd);
    ASSERT_NE(pressed, first);
    Release(15, 15);
    // The address is kept to show below that the file picture is the same object after Hide and
    // Show, not a reload.
    const platform::Bitmap* thumbnail = file->NormImage.get();

    wnd.Hide();
    EXPECT_EQ(skin->NormImage, nullptr);
    EXPECT_EQ(skin->DownImage, nullptr);
    EXPECT_EQ(fallback->NormImage, nullptr);
    EXPECT_EQ(file->NormImage.get(), thumbnail);
    ASSERT_NE(base->NormImage, nullptr);

    wnd.Show();
    ASSERT_NE(skin->NormImage, nullptr);
    ASSERT_NE(skin->DownImage, nullptr);
    EXPECT_EQ(Pixels(wnd), first);
    EXPECT_EQ(file->NormImage.get(), thumbnail);
    Press(15, 15);
    EXPECT_EQ(Pixels(wnd), pressed);
}

// Changes made while hidden, an item hidden and a button set Down, are drawn on the next Show.
// Background colour appears where A was and red where B is.
TEST_F(BehaviourTest, WhatChangedWhileHiddenIsShownOnTheNextShow) {
    TPopupWndItem* a = Button("A", 10, 10);
    TPopupWndItem* b = Button("B", 50, 10);
    wnd.Show();
    wnd.Hide();
    a->SetVisible(false);
    b->SetDown(true);
    wnd.Show();
    EXPECT_EQ(wnd.Surface()->GetPixel(15, 15), 0xFF204060u);
    EXPECT_EQ(wnd.Surface()->GetPixel(55, 15), 0xFFFF0000u);
    // A window closed for good holds no pixels either.
    wnd.CloseAction = TCloseAction::caClose;
    wnd.Close();
    EXPECT_EQ(wnd.Surface(), nullptr);
    wnd.Show();
    EXPECT_EQ(wnd.Surface(), nullptr);
}

struct AlignCase {
    TRect area;
    TAlignment h;
    TVerticalAlignment v;
    int32_t w, hgt;
    TPoint want;
};

// Lets gtest print a failing parameter as its area and box size.
void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.area.Left << "," << c.area.Top << "," << c.area.Right << "," << c.area.Bottom << " " << c.w << "x" << c.hgt;
}

class AlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignTest, PlacesInTheArea) {
    const AlignCase& c = GetParam();
    EXPECT_EQ(AlignInArea(c.area, c.h, c.v, c.w, c.hgt), c.want);
}

// AlignInArea puts a w×hgt box in the area. Right or bottom alignment subtracts the size from the
// far edge, and centring adds half the leftover space using integer division. For example, (1925 -
// 300) / 2 = 812, and in the area 50..850 the leftover 500 / 2 = 250 gives 300. A box larger than
// the area gets a negative offset: (100 - 301) / 2 truncates to -100, and (100 - 121) / 2
// truncates to -10.
INSTANTIATE_TEST_SUITE_P(
    Areas, AlignTest,
    testing::Values(
        AlignCase{{0, 0, 1920, 1040}, TAlignment::taRightJustify, TVerticalAlignment::taAlignBottom, 300, 120, {1620, 920}},
        AlignCase{{0, 0, 1925, 1040}, TAlignment::taCenter, TVerticalAlignment::taAlignTop, 300, 120, {812, 0}},
        AlignCase{{0, 0, 1920, 1040}, TAlignment::taCenter, TVerticalAlignment::taVerticalCenter, 300, 120, {810, 460}},
        AlignCase{{50, 30, 850, 630}, TAlignment::taLeftJustify, TVerticalAlignment::taAlignTop, 300, 120, {50, 30}},
        AlignCase{{50, 30, 850, 631}, TAlignment::taCenter, TVerticalAlignment::taVerticalCenter, 300, 120, {300, 270}},
        AlignCase{{0, 0, 100, 100}, TAlignment::taCenter, TVerticalAlignment::taVerticalCenter, 301, 121, {-100, -10}}));

// With alignment on, Show places the window in the work area by hAlign and vAlign and then adds
// the deltas. Right alignment with -10 gives Left = right - 200 - 10. With alignment off, Show
// keeps Left and Top as set.
TEST_F(BehaviourTest, ShowAlignsToTheWorkAreaThenAddsTheDeltas) {
    wnd.Align = true;
    wnd.hAlign = TAlignment::taRightJustify;
    wnd.vAlign = TVerticalAlignment::taAlignBottom;
    wnd.dHorizontal = -10;
    wnd.dVertical = -10;
    wnd.Show();
    // Offscreen, the work area is the primary screen's available geometry.
    const platform::WorkArea a = platform::GetWorkArea();
    ASSERT_GT(a.right - a.left, 200);
    EXPECT_EQ(wnd.Left, a.right - 200 - 10);
    EXPECT_EQ(wnd.Top, a.bottom - 100 - 10);
    wnd.Hide();
    wnd.Align = false;
    wnd.Left = 7;
    wnd.Top = 9;
    wnd.Show();
    EXPECT_EQ(wnd.Left, 7);
    EXPECT_EQ(wnd.Top, 9);
}

// A window on a denser screen: its items, their pictures, the list's rows
// and markup positions, the scroll bar, the wheel step and the placement
// deltas grow by the window's factor by one rule; hits follow what is drawn.
class ScaledWindowTest : public ListBehaviourTest, public testing::WithParamInterface<double> {};

TEST_P(ScaledWindowTest, LayoutScalesAndHitsFollow) {
    // TScale computes each expected value from the same factor that is given to the window.
    const TScale s{GetParam()};
    wnd.Scale = GetParam();
    wnd.Align = true;
    wnd.hAlign = TAlignment::taRightJustify;
    wnd.vAlign = TVerticalAlignment::taAlignBottom;
    wnd.dHorizontal = -10;
    wnd.dVertical = -7;
    TPopupWndItem* b = Button("B", 170, 75);
    Build(9);
    EXPECT_EQ(wnd.ScaleFactor(), GetParam());
    EXPECT_EQ(wnd.Width(), s.Px(200));
    EXPECT_EQ(wnd.Height(), s.Px(100));
    const platform::WorkArea a = platform::GetWorkArea();
    // The deltas are scaled on their own and then added to the aligned position.
    EXPECT_EQ(wnd.Left, a.right - s.Px(200) + s.Px(-10));
    EXPECT_EQ(wnd.Top, a.bottom - s.Px(100) + s.Px(-7));

    // The button's picture file is stretched to its scaled size, which is its hit rectangle.
    EXPECT_EQ(b->Rect, s.Rect({170, 75, 190, 85}));
    EXPECT_EQ(b->NormImage->Width(), s.Px(20));
    // The click lands on the bottom-right pixel inside the scaled rectangle; for factors above 1
    // that pixel lies outside the unscaled one.
    Click(b->Rect.Right - 1, b->Rect.Bottom - 1);
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].sender, b);

    EXPECT_EQ(lb->Font.Size, s.FontSize(11));
    // Five visible rows of TextHeight, four scaled Indent gaps and one extra pixel.
    EXPECT_EQ(lb->Height, 5 * lb->TextHeight + 4 * s.Px(-2) + 1);
    EXPECT_EQ(lb->ListTools[0].Tools[1].Rect.Left, s.Px(60) + 1);  // <Left=60>
    EXPECT_EQ(sc->Left, lb->Left + lb->Width - s.Px(10));
    EXPECT_EQ(sc->Width, s.Px(8));
    const TPoint p = SegmentPoint(3, 1);
    Click(p.X, p.Y);
    ASSERT_EQ(Clicks().size(), 2u);
    EXPECT_EQ(Clicks()[1].wParam, 1);
    EXPECT_EQ(Clicks()[1].lParam, 3);
    wnd.PopupWndProc(At(PopupMouseAction::Wheel, lb->Left + 20, lb->Top + 5, -120));
    // The wheel step of three pixels scales with the window too.
    EXPECT_EQ(sc->ScrollPos, s.Px(3));
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledWindowTest, testing::Values(1.0, 1.25, 1.5, 2.0));

}  // namespace
