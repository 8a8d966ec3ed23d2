// The OS side of a popup window: building it, mouse input, hit testing,
// radio groups, scrolling, showing, hiding and placing it.
#include <cmath>

#include "platform/cursor_pos.h"
#include "platform/popup_window_host.h"
#include "platform/screens.h"
#include "platform/work_area.h"
#include "popup/popup_scale.h"
#include "popup/popup_wnd.h"

namespace {

// An item drags the whole window when it is the window item itself or has AllowMoveWindow set;
// PopupWndProc asks this on Press, to make clickP window-relative, and again on Move, to
// reposition.
bool MovesWindow(const TPopupWndItem& it) { return it.ItemType == TItemType::itWnd || it.AllowMoveWindow; }

}  // namespace

// Gives the top-left corner of a width x height box placed in area. Centring uses integer
// division: for an area from 0 to 100 and width 31, X = 0 + (100 - 31) / 2 = 34. Nothing is
// clamped, so a box wider than the area gets an X left of area.Left.
TPoint AlignInArea(const TRect& area, TAlignment h, TVerticalAlignment v, int32_t width, int32_t height) {
    TPoint p;
    switch (h) {
        case TAlignment::taLeftJustify: p.X = area.Left; break;
        case TAlignment::taRightJustify: p.X = area.Right - width; break;
        case TAlignment::taCenter: p.X = area.Left + (area.Right - area.Left - width) / 2; break;
    }
    switch (v) {
        case TVerticalAlignment::taAlignTop: p.Y = area.Top; break;
        case TVerticalAlignment::taAlignBottom: p.Y = area.Bottom - height; break;
        case TVerticalAlignment::taVerticalCenter: p.Y = area.Top + (area.Bottom - area.Top - height) / 2; break;
    }
    return p;
}

// Starts from the general work area. When FollowPointer is set and a screen lies under the cursor,
// it narrows that area to the screen through WorkAreaOn; with no screen under the cursor the
// general area stays. Only Left and Top change here, and Show moves the host afterwards.
void TPopupWnd::AlignToWorkArea(int32_t width, int32_t height) {
    platform::WorkArea a = platform::GetWorkArea();
    if (FollowPointer) {
        const platform::ScreenList screens = platform::Screens();
        if (const platform::Screen* s = platform::ScreenAt(screens, platform::GetCursorPos()))
            a = platform::WorkAreaOn(a, s->rect);
    }
    const TPoint p = AlignInArea({a.left, a.top, a.right, a.bottom}, hAlign, vAlign, width, height);
    Left = p.X;
    Top = p.Y;
}

// True only when the window's rectangle meets none of the listed screens. An empty list counts as
// on screen, so Show's fallback below runs only when at least one screen is listed.
bool TPopupWnd::OffEveryScreen() const {
    const platform::ScreenList screens = platform::Screens();
    if (screens.empty()) return false;
    const platform::ScreenRect window{Left, Top, Width(), Height()};
    for (const platform::Screen& s : screens)
        if (!platform::Intersect(window, s.rect).empty()) return false;
    return true;
}

// Gives the scale of the screen the window opens on: the one under the cursor with FollowPointer,
// otherwise the primary one. It gives 1.0 when no such screen is found.
double TPopupWnd::PlacementScreenScale() const {
    const platform::ScreenList screens = platform::Screens();
    const platform::Screen* s =
        FollowPointer ? platform::ScreenAt(screens, platform::GetCursorPos()) : platform::PrimaryScreen(screens);
    return s ? s->scale : 1.0;
}

void TPopupWnd::InitWindow() {
    // An explicit Scale above 0 wins over the screen's own scale; the factor is fixed once, before
    // any item is scaled.
    FScaleFactor = UsableScaleFactor(Scale > 0 ? Scale : PlacementScreenScale());
    for (auto& owned : FItems) {
        TPopupWndItem& it = *owned;
        ScaleItem(it);
        LoadItemPictures(it);
        // Rect is taken from the already scaled geometry, so hit tests work in screen pixels. A
        // scroll item is moved below after this, and its Rect is set later by DrawScrollBar.
        it.Rect = {it.Left, it.Top, it.Left + it.Width, it.Top + it.Height};
        // Link captions get fixed colours, style 4 and a hand cursor, replacing whatever the item
        // had.
        if (it.LinkText) {
            it.Font.Color = RGBColor(0, 0, 255);
            it.Font.ColorDown = RGBColor(128, 0, 0);
            it.Font.Style = 4;
            it.Cursor = TCursorItem::ciHand;
        }
        // A region button is hit-tested by the opaque runs of its normal picture, offset to the
        // item's position, so its transparent parts take no clicks.
        if (it.ItemType == TItemType::itBtnRgn && it.NormImage) {
            it.Rgn.clear();
            for (const platform::GRect& r : platform::AlphaRuns(*it.NormImage, it.Left, it.Top))
                it.Rgn.push_back({r.X, r.Y, r.X + r.Width, r.Y + r.Height});
        }
        // The scroll bar is pinned inside the parent's right edge: 10 scaled pixels in, 2 down and
        // 8 wide; its height comes when it is drawn. The parent's Left, Top and Width are read as
        // they are at this point of the loop, so they are scaled only when the parent comes
        // earlier in FItems. The bar starts hidden when every row fits, for example 5 visible rows
        // and 4 lines.
        if (it.ItemType == TItemType::itScroll && it.SclParentItem) {
            TPopupWndItem& p = *it.SclParentItem;
            it.Left = p.Left + p.Width - Px(10);
            it.Top = p.Top + Px(2);
            it.Width = Px(8);
            p.SclItem = &it;
            if (p.CountVisibleRows >= static_cast<int32_t>(p.ListStr.size())) it.FVisible = false;
        }
        // Only the first itWnd item names the window and creates the OS host. The surface takes
        // that item's size, and a non-empty WndName makes later Show calls skip this build.
        if (it.ItemType == TItemType::itWnd && WndName.empty()) {
            WndName = it.Name;
            FHost = platform::CreatePopupWindowHost(it.Name, it.Width, it.Height, FListener.get());
            EnsureSurface();
        }
    }
}

// Builds the window on the first call, then brings back what ReleasePixels dropped, repaints every
// item and places the window. With Align the position is worked out again on each show, plus the
// scaled dHorizontal and dVertical offsets; otherwise the stored Left and Top are kept unless they
// lie off every screen.
void TPopupWnd::Show() {
    if (FItems.empty()) return;
    if (WndName.empty()) {
        InitWindow();
        // A window without an itWnd item has nothing to show.
        if (WndName.empty()) return;
    }
    // After a caClose the host is gone but WndName stays set, so InitWindow does not run again and
    // every later Show stops here.
    if (!FHost) return;  // closed for good (caClose)
    // Skin pictures and the surface must be back before RePaint, which draws nothing without a
    // surface.
    for (auto& it : FItems) LoadSkinPictures(*it);
    EnsureSurface();
    RePaint();
    if (Align) {
        AlignToWorkArea(Width(), Height());
        Left += Px(dHorizontal);
        Top += Px(dVertical);
    } else if (OffEveryScreen()) {
        // Stored on a monitor that is gone: the primary one's work area takes it.
        const platform::ScreenList screens = platform::Screens();
        const platform::WorkArea a = platform::WorkAreaOn(platform::GetWorkArea(), platform::PrimaryScreen(screens)->rect);
        const TPoint p = AlignInArea({a.left, a.top, a.right, a.bottom}, hAlign, vAlign, Width(), Height());
        Left = p.X;
        Top = p.Y;
    }
    // The window is moved before it is raised, so it first appears at its final place.
    FHost->Move(Left, Top);
    FHost->ShowRaised();
    Notify(this, WM_SHOWWINDOW, 1, -1);
}

// Only the drawn pixels go: the host and items stay, and the next Show reloads the skin pictures
// and rebuilds the surface.
void TPopupWnd::Hide() {
    if (FHost) FHost->Hide();
    ReleasePixels();
    Notify(this, WM_SHOWWINDOW, 0, -1);
}

void TPopupWnd::EnsureSurface() {
    if (FSurface) return;
    if (const TPopupWndItem* wnd = ItemByName(WndName))
        FSurface = std::make_unique<platform::Bitmap>(std::max(1, wnd->Width), std::max(1, wnd->Height));
}

// The windows stay built while hidden, so that a tray click brings back the
// last one at once; their drawn pixels would be the larger part of what they
// hold. The built-in skin pictures decode again in a millisecond; pictures
// read from files stay, a thumbnail is costly to make again.
void TPopupWnd::ReleasePixels() {
    // Without a surface RePaint and Push do nothing until EnsureSurface runs again.
    FSurface.reset();
    for (auto& it : FItems) {
        it->CacheBackGround.reset();
        it->ListCacheImg.reset();
        // Only pictures flagged as coming from the skin are dropped; pictures read from files stay
        // loaded.
        if (it->FNormFromSkin) it->NormImage.reset();
        if (it->FDownFromSkin) it->DownImage.reset();
    }
}

void TPopupWnd::Close() {
    if (CloseAction == TCloseAction::caHide) {
        Hide();
        return;
    }
    // The OS window goes; the object stays built and is not shown again.
    MouseDownItem = nullptr;
    FHost.reset();
    ReleasePixels();
}

// Every visible item is tested, and the last one in FItems that contains the point wins, matching
// RePaint's drawing order. An item with a Rgn is hit only inside one of its rectangles; any other
// item is hit inside its Rect.
TPopupWndItem* TPopupWnd::ItemAtPoint(TPoint p) {
    TPopupWndItem* found = nullptr;
    for (auto& owned : FItems) {
        TPopupWndItem& it = *owned;
        if (!it.Visible()) continue;
        bool hit = false;
        if (!it.Rgn.empty()) {
            for (const TRect& r : it.Rgn)
                if (r.Contains(p.X, p.Y)) {
                    hit = true;
                    break;
                }
        } else {
            hit = it.Rect.Contains(p.X, p.Y);
        }
        if (hit) found = &it;
    }
    // For a list box, this also records the (segment, row) under the point, or (-1, -1). Segment
    // rectangles are relative to the cache, so they are shifted by the item's corner plus 1 for
    // the frame, and up by ScrollPos. For example, a segment at (5, 0)-(40, 14) in a list at (100,
    // 50) scrolled by 14 is tested over x 106..141 and y 37..51. Where segments overlap, the last
    // one wins.
    if (found && found->ItemType == TItemType::itListBox) {
        TPopupWndItem& lb = *found;
        lb.ListBoxItemUnderCur = {-1, -1};
        for (std::size_t i = 0; i < lb.ListTools.size(); ++i) {
            const TListTools& row = lb.ListTools[i];
            for (std::size_t j = 0; j < row.Tools.size(); ++j) {
                const TRect& r = row.Tools[j].Rect;
                const TRect test{lb.Left + r.Left + 1, lb.Top + r.Top + 1 - lb.ScrollPos, lb.Left + r.Right + 1,
                                 lb.Top + r.Bottom + 1 - lb.ScrollPos};
                if (test.Contains(p.X, p.Y)) lb.ListBoxItemUnderCur = {static_cast<int32_t>(j), static_cast<int32_t>(i)};
            }
        }
    }
    return found;
}

// Over a list-box segment the cursor is a hand for links and an arrow otherwise; elsewhere it is
// the item's own Cursor. The host is called only when the shape differs from FCursor, the last one
// set.
void TPopupWnd::UpdateCursor(TPopupWndItem* item) {
    if (!item) return;
    TCursorItem shape = item->Cursor;
    if (item->ItemType == TItemType::itListBox && item->ListBoxItemUnderCur.X >= 0 &&
        item->ListBoxItemUnderCur.Y >= 0) {
        const TListTool& seg = item->ListTools[static_cast<std::size_t>(item->ListBoxItemUnderCur.Y)]
                                   .Tools[static_cast<std::size_t>(item->ListBoxItemUnderCur.X)];
        shape = seg.ItemType == TListBoxItemType::lbitLinkText ? TCursorItem::ciHand : TCursorItem::ciArrow;
    }
    if (shape == FCursor) return;
    FCursor = shape;
    if (FHost) FHost->SetCursor(shape == TCursorItem::ciHand ? platform::PopupCursor::Hand : platform::PopupCursor::Arrow);
}

void TPopupWnd::ResetDownStates() {
    for (auto& it : FItems) it->SetDown(false);
}

// Checking an already checked item does nothing. Otherwise every other item in the same RadioGroup
// is unchecked and repainted, with -1 meaning no group.
void TPopupWnd::SelectRadio(TPopupWndItem* item) {
    if (item->Checked) return;
    if (item->RadioGroup != -1) {
        for (auto& other : FItems) {
            if (other.get() == item || other->RadioGroup != item->RadioGroup) continue;
            other->Checked = false;
            RePaint(other.get());
        }
    }
    item->Checked = true;
    RePaint(item);
}

// The value is clamped to 0..ScrollMaxPos and stored as the thumb position, and the list offset
// follows in proportion. For example, a cache 200 high in a list 100 high, with ScrollMaxPos 60
// and the thumb at 30, gives 100 / 60 * 30 = 50. When the whole cache fits, the list's ScrollPos
// is left as it was. ScrollMaxPos comes from DrawScrollBar, so it reflects the last drawing.
void TPopupWnd::SetScrollPosition(TPopupWndItem* s, int32_t value) {
    TPopupWndItem* p = s->SclParentItem;
    if (value < 0) value = 0;
    if (value > s->ScrollMaxPos) value = s->ScrollMaxPos;
    s->ScrollPos = value;
    if (!p) return;
    if (p->ListCacheImgHeight > p->Height) {
        // A track with no room to move (list boxes of 12 pixels or less) shows the top.
        if (s->ScrollMaxPos <= 0)
            p->ScrollPos = 0;
        else
            p->ScrollPos = static_cast<int32_t>(std::nearbyint(static_cast<double>(p->ListCacheImgHeight - p->Height) /
                                                               s->ScrollMaxPos * s->ScrollPos));
    }
}

// FEventCursor, when set, takes precedence over asking the platform for the cursor position.
TPoint TPopupWnd::CursorScreenPos() const {
    if (FEventCursor) return *FEventCursor;
    const platform::ScreenPoint c = platform::GetCursorPos();
    return {c.x, c.y};
}

void TPopupWnd::PopupWndProc(const platform::PopupMouseEvent& e) {
    using platform::PopupMouseAction;
    if (!IsBuilt()) return;
    const TPoint at{e.x, e.y};
    switch (e.action) {
        case PopupMouseAction::Move: {
            // Each move updates the cursor shape; dragging happens only while an item is pressed.
            TPopupWndItem* item = ItemAtPoint(at);
            if (item) UpdateCursor(item);
            TPopupWndItem* down = MouseDownItem;
            if (!down) break;
            const TPoint cur = CursorScreenPos();
            if (MovesWindow(*down)) {
                // The window's corner follows the cursor, less the grab offset saved on Press, so
                // the grabbed point stays under the pointer.
                Left = cur.X - down->clickP.X;
                Top = cur.Y - down->clickP.Y;
                if (FHost) FHost->Move(Left, Top);
                Notify(this, WM_MOUSEMOVE, -1, -1);
            } else if (down->ItemType == TItemType::itScroll) {
                // The thumb moves by the vertical distance since the press. For example, pressed
                // at screen y 300 with ScrollPos 10 and now at 320, the new position is 30 before
                // clamping.
                SetScrollPosition(down, cur.Y - down->clickP.Y + down->ScrollPosLast);
                if (down->SclParentItem) RePaint(down->SclParentItem);
                RePaint(down);
            }
            break;
        }
        case PopupMouseAction::Press: {
            TPopupWndItem* item = ItemAtPoint(at);
            if (!item) break;
            item->SetDown(true);
            MouseDownItem = item;
            // The toolkit grabs the pointer for the pressed window until the release.
            item->clickP = CursorScreenPos();
            // clickP becomes the cursor's offset from the window's corner, taken from the host's
            // geometry when there is a host and from the stored values otherwise.
            if (MovesWindow(*item)) {
                platform::PopupGeometry g = FHost ? FHost->Geometry() : platform::PopupGeometry{Left, Top, Width(), Height()};
                item->clickP.X -= g.x;
                item->clickP.Y -= g.y;
            }
            // The thumb position at the press is the base for every later drag step.
            if (item->ItemType == TItemType::itScroll) item->ScrollPosLast = item->ScrollPos;
            break;
        }
        case PopupMouseAction::Release: {
            MouseDownItem = nullptr;
            TPopupWndItem* item = ItemAtPoint(at);
            if (!item) {
                ResetDownStates();
                break;
            }
            // A click counts only when the release lands on the item that is still marked down;
            // any other release just clears the down states.
            const bool wasDown = item->Down();
            ResetDownStates();
            if (!wasDown) break;
            // The close button closes the window without notifying the handler.
            if (item->ItemType == TItemType::itCloseBtn) {
                Close();
                break;
            }
            const bool list = item->ItemType == TItemType::itListBox;
            // List boxes report the segment and row under the cursor; other items report -1, -1.
            const int32_t x = list ? item->ListBoxItemUnderCur.X : -1;
            const int32_t y = list ? item->ListBoxItemUnderCur.Y : -1;
            if (!Notify(item, WM_LBUTTONUP, x, y)) return;  // the handler freed this window
            // The radio is checked only after the handler has run and the window is still there.
            if (item->ItemType == TItemType::itTextRadio) SelectRadio(item);
            break;
        }
        case PopupMouseAction::DoubleClick: {
            TPopupWndItem* item = ItemAtPoint(at);
            if (item) Notify(item, WM_LBUTTONDBLCLK, -1, -1);
            break;
        }
        case PopupMouseAction::Wheel: {
            TPopupWndItem* item = ItemAtPoint(at);
            if (!item) break;
            // Each wheel event moves by 3 scaled pixels, whatever the size of the delta; a
            // positive delta scrolls toward the top.
            const int32_t step = e.wheelDelta > 0 ? -Px(3) : Px(3);
            if (item->ItemType == TItemType::itListBox && item->SclItem) {
                SetScrollPosition(item->SclItem, item->SclItem->ScrollPos + step);
                // Repainting the list box also draws its scroll bar, so the bar needs no separate
                // repaint.
                RePaint(item);
            } else if (item->ItemType == TItemType::itScroll) {
                SetScrollPosition(item, item->ScrollPos + step);
                if (item->SclParentItem) RePaint(item->SclParentItem);
            }
            break;
        }
    }
}
