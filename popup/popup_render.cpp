// Drawing of the items onto the window's composition surface.
#include <cmath>

#include "platform/graphics.h"
#include "platform/popup_window_host.h"
#include "popup/popup_wnd.h"

using platform::Bitmap;
using platform::TextFont;
using platform::Graphics;

namespace {

constexpr uint32_t kFrameGrey = 0xFFC8C8C8u;  // RGB(200, 200, 200)
constexpr uint32_t kTrackFill = 0x82C8E6FFu;  // ARGB(130, 200, 230, 255)
constexpr uint32_t kTrackLine = 0xB9C8E6FFu;  // ARGB(185, 200, 230, 255)
constexpr uint32_t kThumbFill = 0xFFC8E6FFu;  // ARGB(255, 200, 230, 255)
constexpr uint32_t kThumbLine = 0xFF96B4FFu;  // ARGB(255, 150, 180, 255)

// Text is painted with alpha 254 and the colour's RGB.
uint32_t TextColor(uint32_t color) { return 0xFE000000u | (color & 0x00FFFFFFu); }

// Halves to even, as the rest of the layout rounds.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Only the first "[num]" is replaced. In row 3, "[num]. [num]" becomes "3. [num]".
std::string ReplaceFirstNum(const std::string& text, int32_t number) {
    const std::size_t pos = text.find("[num]");
    if (pos == std::string::npos) return text;
    std::string out = text;
    out.replace(pos, 5, std::to_string(number));
    return out;
}

}  // namespace

// Static drawing helpers that all draw into the window's FSurface; RePaint calls them only when a
// surface exists.
class TPopupRenderer {
public:
    static void DrawItem(TPopupWnd& w, TPopupWndItem& it) {
        switch (it.ItemType) {
            case TItemType::itWnd: DrawWindowItem(w, it); break;
            case TItemType::itBtn:
            case TItemType::itBtnRgn:
            case TItemType::itCloseBtn: DrawButton(w, it); break;
            case TItemType::itImage: DrawImageItem(w, it); break;
            case TItemType::itProgressBar: DrawProgressBar(w, it); break;
            case TItemType::itListBox:
                // The flag stops a list box from being drawn again while its own drawing is still
                // running. The guard clears the flag on every way out of DrawListBox.
                if (!it.IsDrawing) {
                    struct Guard {
                        bool& flag;
                        ~Guard() { flag = false; }
                    } guard{it.IsDrawing};
                    it.IsDrawing = true;
                    DrawListBox(w, it);
                }
                break;
            default: break;
        }
        const bool captioned = it.ItemType == TItemType::itBtn || it.ItemType == TItemType::itBtnRgn ||
                               it.ItemType == TItemType::itText || it.ItemType == TItemType::itTextRadio;
        // Captions are drawn after the item's body, so they lie on top of a button's picture.
        if (captioned && !it.Caption().empty()) DrawCaption(w, it);
    }

    // The first call captures what lies under the item on the surface, and the copy is kept until
    // it is reset; items of zero width or height are skipped.
    static void SaveItemBackground(TPopupWnd& w, TPopupWndItem& it) {
        if (it.Width == 0 || it.Height == 0 || it.CacheBackGround) return;
        it.CacheBackGround = w.FSurface->OpaqueCopy(it.Left, it.Top, it.Width, it.Height);
    }

    // Drawing the saved copy back wipes the item's previous drawing, so semi-transparent pictures
    // do not build up over repeated paints.
    static void RestoreItemBackground(TPopupWnd& w, TPopupWndItem& it) {
        if (it.Width == 0 || it.Height == 0 || !it.CacheBackGround) return;
        Graphics g(*w.FSurface);
        g.DrawImage(*it.CacheBackGround, {it.Left, it.Top, it.Width, it.Height}, {0, 0, it.Width, it.Height});
    }

    static void DrawWindowItem(TPopupWnd& w, TPopupWndItem& it) {
        if (!it.NormImage) return;
        Graphics g(*w.FSurface);
        // The whole surface is cleared before the window picture, so any item earlier in FItems
        // than the window item is wiped by this.
        g.Clear(0);
        g.DrawImage(*it.NormImage, {it.Left, it.Top, it.Width, it.Height}, {0, 0, it.Width, it.Height});
    }

    static void DrawButton(TPopupWnd& w, TPopupWndItem& it) {
        // A button that moves the window always shows its normal picture, even while pressed.
        const Bitmap* picture = (!it.Down() || it.AllowMoveWindow) ? it.NormImage.get() : it.DownImage.get();
        if (!picture) return;  // the previous state stays on the surface
        SaveItemBackground(w, it);
        RestoreItemBackground(w, it);
        Graphics g(*w.FSurface);
        g.DrawImage(*picture, {it.Left, it.Top, it.Width, it.Height}, {0, 0, it.Width, it.Height});
    }

    static void DrawImageItem(TPopupWnd& w, TPopupWndItem& it) {
        if (!it.NormImage) return;
        SaveItemBackground(w, it);
        RestoreItemBackground(w, it);
        Graphics g(*w.FSurface);
        g.DrawImage(*it.NormImage, {it.Left, it.Top, it.Width, it.Height}, {0, 0, it.Width, it.Height});
        if (it.MakeImgFrame) g.DrawRectangle(kFrameGrey, {it.Left, it.Top, it.Width - 1, it.Height - 1});
    }

    static void DrawCaption(TPopupWnd& w, TPopupWndItem& it) {
        const bool textItem = it.ItemType == TItemType::itText || it.ItemType == TItemType::itTextRadio;
        // Text items have no picture of their own, so their old text is removed by restoring the
        // background.
        if (textItem) RestoreItemBackground(w, it);
        const TextFont font{it.Font.Font, static_cast<float>(it.Font.Size), it.Font.Style};
        uint32_t color = it.Font.Color;
        if (it.LinkText && it.Down())
            color = it.Font.ColorDown;
        else if (it.ItemType == TItemType::itTextRadio && it.Checked)
            color = it.Font.ColorChecked;
        platform::GRectF box;
        const bool aligned = it.Font.hAlign != StringAlignmentNear || it.Font.vAlign != StringAlignmentNear;
        if (aligned) {
            box = {static_cast<float>(it.Left), static_cast<float>(it.Top), static_cast<float>(it.Width),
                   static_cast<float>(it.Height)};
        } else {
            // A caption with near alignment on both axes resizes its item to the measured text,
            // and the item's Rect follows.
            const platform::GSizeF size = platform::MeasureString(it.Caption(), font);
            it.Width = RoundEven(size.Width);
            it.Height = RoundEven(size.Height);
            it.Rect.Right = it.Left + it.Width;
            it.Rect.Bottom = it.Top + it.Height;
            // Laid out from the item's corner without limits: the measured box holds the text exactly.
            box = {static_cast<float>(it.Left), static_cast<float>(it.Top), 0, 0};
        }
        if (textItem) {
            // The saved background is taken again at the new size; the restore above used the old
            // one.
            it.CacheBackGround.reset();
            SaveItemBackground(w, it);
        }
        Graphics g(*w.FSurface);
        g.DrawString(it.Caption(), font, TextColor(color), box, it.Font.hAlign, it.Font.vAlign);
    }

    static void DrawProgressBar(TPopupWnd& w, TPopupWndItem& it) {
        SaveItemBackground(w, it);
        RestoreItemBackground(w, it);
        Graphics g(*w.FSurface);
        g.DrawRectangle(it.Color, {it.Left, it.Top, it.Width - 1, it.Height - 1});
        // A maximum of 0 or less has no meaningful fill: draw the frame only.
        if (it.ProgressPos > 0 && it.ProgressMax > 0) {
            const int32_t inset = w.Px(2);
            // The bar fills in proportion to position over maximum. For example, position 30,
            // maximum 60 and width 104 with an inset of 2 give 30 / 0.6 * (100 / 100) = 50 pixels.
            const float fill = static_cast<float>(it.ProgressPos) / (static_cast<float>(it.ProgressMax) / 100.0f) *
                               (static_cast<float>(it.Width - 2 * inset) / 100.0f);
            g.FillRectangle(it.Color, {static_cast<float>(it.Left + inset), static_cast<float>(it.Top + inset), fill,
                                       static_cast<float>(it.Height - 2 * inset)});
        }
    }

    static void RebuildListCache(TPopupWnd& w, TPopupWndItem& it) {
        const std::string sans = platform::GenericSansSerifFamily();
        const float size = static_cast<float>(it.Font.Size);
        // The row height is measured from a fixed sample string in the generic sans-serif family
        // at the list's size and style.
        it.TextHeight = RoundEven(platform::MeasureString("Текст", {sans, size, it.Font.Style}).Height);
        const int32_t rows = static_cast<int32_t>(it.ListStr.size());
        // With 10 rows, TextHeight 16 and Indent 2, the cache is 10*16 + 9*2 + 1 = 179 high. With
        // CountVisibleRows 5, the item becomes 5*16 + 4*2 + 1 = 89 high.
        it.ListCacheImgHeight = rows * it.TextHeight + (rows - 1) * it.Indent + 1;
        it.Height = it.CountVisibleRows * it.TextHeight + (it.CountVisibleRows - 1) * it.Indent + 1;
        it.Rect.Bottom = it.Top + it.Height;
        SaveItemBackground(w, it);

        // The cache is as wide as the whole window, not just the list box.
        const int32_t width = w.Width();
        Bitmap temp = Bitmap::CreateRgb(width, it.ListCacheImgHeight, 0xFFFFFFFFu);
        {
            Graphics g(temp);
            for (int32_t r = 0; r < rows && r < static_cast<int32_t>(it.ListTools.size()); ++r) {
                TListTools& row = it.ListTools[static_cast<std::size_t>(r)];
                const int32_t rowTop = (it.TextHeight + it.Indent) * r - 1;
                for (TListTool& seg : row.Tools) {
                    // Segment rectangles are recomputed here in cache coordinates, and ItemAtPoint
                    // uses them. A segment that is skipped keeps an empty rectangle and so cannot
                    // be hit.
                    seg.Rect = {};
                    if (seg.ItemType == TListBoxItemType::lbitText || seg.ItemType == TListBoxItemType::lbitLinkText) {
                        const TextFont font{sans, size, seg.Style};
                        const std::string text = ReplaceFirstNum(seg.Str, r + 1);
                        const platform::GSizeF m = platform::MeasureString(text, font);
                        // A Right other than -1 right-aligns the text so that it ends at that
                        // scaled x.
                        const float x = seg.Right == -1 ? static_cast<float>(w.Px(seg.Left) + 1)
                                                        : static_cast<float>(w.Px(seg.Right) + 1) - m.Width;
                        const float y = static_cast<float>(rowTop);
                        seg.Rect = {RoundEven(x), RoundEven(y), RoundEven(x + m.Width), RoundEven(y + m.Height)};
                        g.DrawString(text, font, TextColor(seg.Color), {x, y, 0, 0}, StringAlignmentNear,
                                     StringAlignmentNear);
                    } else if (seg.ItemType == TListBoxItemType::lbitImage) {
                        if (seg.ImgNum == -1 || seg.ImgNum < 0 || seg.ImgNum >= it.ListBoxImagesCount ||
                            seg.ImgNum >= static_cast<int32_t>(it.ListBoxImages.size()))
                            continue;
                        const Bitmap* pic = it.ListBoxImages[static_cast<std::size_t>(seg.ImgNum)].get();
                        if (!pic) continue;
                        const int32_t x = w.Px(seg.Left) + 1, y = rowTop + w.Px(seg.Top);
                        seg.Rect = {x, y, x + pic->Width(), y + pic->Height()};
                        g.DrawImage(*pic, x, y);
                    }
                }
            }
        }
        // The white ground becomes transparent; anti-aliased edges stay blended with white.
        it.ListCacheImg = std::make_unique<Bitmap>(width, it.ListCacheImgHeight);
        platform::ReplaceColor(temp, *it.ListCacheImg, 0x00FFFFFFu, 0xFFFFFFFFu);
    }

    static void DrawListBox(TPopupWnd& w, TPopupWndItem& it) {
        // The cache is built lazily; ReleasePixels drops it, and the next draw rebuilds it.
        RestoreItemBackground(w, it);
        if (!it.ListCacheImg) RebuildListCache(w, it);
        {
            Graphics g(*w.FSurface);
            g.DrawRectangle(kFrameGrey, {it.Left, it.Top, it.Width - 1, it.Height - 1});
            // Inside the frame, less the strip at the right kept for the scroll bar.
            const int32_t shown = it.Width - 2 - w.Px(10);
            if (it.ListCacheImg && !it.ListCacheImg->IsNull())
                g.DrawImage(*it.ListCacheImg, {it.Left + 1, it.Top + 1, shown, it.Height - 2},
                            {0, it.ScrollPos, shown, it.Height - 2});
        }
        if (TPopupWndItem* s = it.SclItem) {
            // The bar's visibility is worked out again on each draw from the row count.
            s->SetVisible(static_cast<int32_t>(it.ListStr.size()) > it.CountVisibleRows);
            if (s->Visible()) DrawScrollBar(w, *s, it);
        }
    }

    static void DrawScrollBar(TPopupWnd& w, TPopupWndItem& s, TPopupWndItem& p) {
        // The thumb is the track less the hidden part of the list, but never shorter than the bar
        // is wide. For example, a list 89 high with a cache 179 high and Px(2) = 2 has a track of
        // 85 and a thumb of 85 - 90 = -5, raised to the width 8, which gives ScrollMaxPos 77.
        s.Height = p.Height - 2 * w.Px(2);
        int32_t thumb = s.Height - (p.ListCacheImgHeight - p.Height);
        thumb = std::min(thumb, s.Height);
        thumb = std::max(thumb, s.Width);
        // Rect covers only the thumb, so a click on the bare track falls through to whatever lies
        // beneath.
        s.Rect = {s.Left, s.Top + s.ScrollPos, s.Left + s.Width, s.Top + s.ScrollPos + thumb};
        s.ScrollMaxPos = s.Height - thumb;
        Graphics g(*w.FSurface);
        const int32_t corner = w.Px(6);
        const platform::GraphicsPath track = platform::RoundRectPath({s.Left, s.Top, s.Width, s.Height}, corner);
        g.FillPath(kTrackFill, track);
        g.DrawPath(kTrackLine, track);
        const platform::GraphicsPath knob =
            platform::RoundRectPath({s.Left, s.Top + s.ScrollPos, s.Width, thumb}, corner);
        g.FillPath(kThumbFill, knob);
        g.DrawPath(kThumbLine, knob);
    }
};

// Draws one item or every visible one in FItems order. A hidden item is erased by restoring its
// saved background. Each call pushes the surface to the host.
void TPopupWnd::RePaint(TPopupWndItem* Item) {
    if (FItems.empty() || !FSurface) return;
    if (Item) {
        if (Item->Visible())
            TPopupRenderer::DrawItem(*this, *Item);
        else
            TPopupRenderer::RestoreItemBackground(*this, *Item);
    } else {
        for (auto& it : FItems)
            if (it->Visible()) TPopupRenderer::DrawItem(*this, *it);
    }
    Push();
}

void TPopupWnd::Push() {
    // The count grows on every push, with or without a host.
    ++FRePaintCount;
    if (FHost && FSurface) FHost->SetSurface(*FSurface);
}
