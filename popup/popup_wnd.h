#pragma once
// The popup window engine: skinned, per-pixel translucent, always-on-top tool
// windows built from a list of typed items (background, picture buttons,
// texts, radio texts, pictures, a progress bar, a list box with a scroll bar).
//
// Use: create a TPopupWnd, set OnEvent, Add the itWnd item first and then the
// others, set the items' public fields, then Show. The OS window is built by
// the first Show. Later change items through SetCaption / SetVisible /
// SetDown, or change fields directly and call RePaint(item).
//
// Every call happens on the UI thread. An OnEvent handler may destroy the
// window that sent the event (for example rebuild it): the engine notices and
// touches nothing of it after the handler returns.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/events.h"
#include "platform/graphics.h"

namespace platform {
class IPopupWindowHost;
class IPopupHostListener;
struct PopupMouseEvent;
}

using platform::StringAlignment;
using platform::StringAlignmentCenter;
using platform::StringAlignmentFar;
using platform::StringAlignmentNear;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left and top inclusive, right and bottom exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

enum class TItemType : uint8_t {
    itWnd = 0,
    itBtn = 1,
    itBtnRgn = 2,
    itCloseBtn = 3,
    itText = 4,
    itTextRadio = 5,
    itImage = 6,
    itProgressBar = 7,
    itListBox = 8,
    itScroll = 9
};
// Kind of one list-box row segment; values other than these are neither drawn nor hit.
enum class TListBoxItemType : uint8_t { lbitText = 0, lbitLinkText = 1, lbitImage = 2 };
enum class TCursorItem : uint8_t { ciArrow = 0, ciHand = 1 };
enum class TCloseAction : uint8_t { caHide = 0, caClose = 1 };
enum class TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum class TVerticalAlignment : uint8_t { taAlignTop = 0, taAlignBottom = 1, taVerticalCenter = 2 };

// ARGB colour from red, green and blue (opaque).
constexpr uint32_t RGBColor(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// Text appearance of an item.
struct TFont {
    uint32_t Color = 0;         // only RGB is used: text alpha is always 254
    uint32_t ColorDown = 0;     // LinkText item while pressed
    uint32_t ColorChecked = 0;  // checked itTextRadio
    StringAlignment vAlign = StringAlignmentNear;
    StringAlignment hAlign = StringAlignmentNear;
    std::string Font;  // family name; a missing family falls back to DejaVu Sans
    int32_t Size = 0;  // em size in pixels
    int32_t Style = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
};

// One segment of a list-box row.
struct TListTool {
    std::string Str;
    TListBoxItemType ItemType = TListBoxItemType::lbitText;
    int32_t Left = 0;
    int32_t Right = -1;  // -1: not given
    int32_t Top = 0;
    int32_t Style = 0;
    uint32_t Color = 0;
    int32_t ImgNum = -1;  // -1: none
    TRect Rect;           // where it was last drawn, in list-content coordinates
};

// One list-box row.
struct TListTools {
    std::vector<TListTool> Tools;
    int32_t Count = 0;
};

// List-box caption markup. One row per line; a row is segments separated by
// "||"; a segment may start with a tag "<Key=Value;...>" (keys ItemType, Left,
// Right, Top, Color ($RRGGBB), Style, ImgNum, any letter case).
//
// Outside text (a file name, an address) can hold "|", "<", ">" or line
// breaks that would be read as markup. Pass it through ListMarkupLiteral
// before putting it into a row: the result is shown exactly as the text
// passed in, never read as a separator, tag or new row. The encoding uses the
// control byte 0x01, which plain markup never contains.
std::string ListMarkupLiteral(std::string_view text);
// The text a segment shows for markup text (undoes ListMarkupLiteral).
std::string ListMarkupUnescape(std::string_view text);

class TPopupWnd;

class TPopupWndItem : public TObject {
public:
    explicit TPopupWndItem(TPopupWnd* parent);
    ~TPopupWndItem() override;
    TPopupWndItem(const TPopupWndItem&) = delete;
    TPopupWndItem& operator=(const TPopupWndItem&) = delete;

    std::unique_ptr<platform::Bitmap> NormImage;
    std::unique_ptr<platform::Bitmap> DownImage;
    std::unique_ptr<platform::Bitmap> CacheBackGround;
    TPoint ListBoxItemUnderCur;  // X segment, Y row under the pointer; (-1, -1) none
    int32_t ListBoxImagesCount = 0;
    std::vector<std::unique_ptr<platform::Bitmap>> ListBoxImages;  // a slot may be null

    const std::string& Caption() const { return FCaption; }
    // Nothing when unchanged; a list box re-parses its rows. Repaints only
    // when the item is visible and its window is on screen.
    void SetCaption(const std::string& value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Down() const { return FDown; }
    void SetDown(bool value);

    std::string Name;
    TItemType ItemType = TItemType::itWnd;
    std::vector<TRect> Rgn;  // itBtnRgn: hit region (window coordinates); empty = use Rect
    TRect Rect;              // hit rectangle, window coordinates
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TFont Font;
    std::string NormImagePath;
    std::string DownImagePath;
    bool MakeImgFrame = false;
    bool AllowMoveWindow = false;
    TPopupWnd* Parent = nullptr;
    TCursorItem Cursor = TCursorItem::ciArrow;
    bool LinkText = false;
    uint32_t Color = RGBColor(0, 0, 0);
    int32_t ProgressMax = 100;
    int32_t ProgressPos = 0;
    bool Checked = false;
    int32_t RadioGroup = -1;
    std::vector<std::string> ListStr;  // list box rows (lines of Caption)
    std::vector<TListTools> ListTools; // parsed rows, one per line of ListStr
    std::unique_ptr<platform::Bitmap> ListCacheImg;
    int32_t Indent = 0;
    int32_t CountVisibleRows = 5;
    int32_t ListCacheImgHeight = 0;
    TPopupWndItem* SclItem = nullptr;
    bool IsDrawing = false;
    int32_t TextHeight = 0;
    int32_t ScrollPos = 0;
    int32_t ScrollPosLast = 0;
    int32_t ScrollMaxPos = 0;
    TPopupWndItem* SclParentItem = nullptr;
    TPoint clickP{-1, -1};
    std::string NormResName;
    std::string DownResName;

    // List box only: appends the resource picture ResName (an empty name
    // appends an empty slot). A missing resource appends an empty slot too.
    void ListBoxAddImage(const std::string& ResName);

private:
    friend class TPopupWnd;
    std::string FCaption;
    std::vector<std::string> FListBoxImageNames;  // to draw them again for the screen's density
    // The picture came from the built-in skin (no file, or the file would not
    // load): a hidden window lets it go and decodes it again when shown.
    bool FNormFromSkin = false;
    bool FDownFromSkin = false;
    bool FVisible = true;
    bool FDown = false;
};

class TPopupWnd : public TObject {
public:
    TPopupWnd();
    ~TPopupWnd() override;  // also destroys the OS window and its drop registration
    TPopupWnd(const TPopupWnd&) = delete;
    TPopupWnd& operator=(const TPopupWnd&) = delete;

    // Appends an item with the defaults of its type and returns it (owned by the window).
    TPopupWndItem* Add(const std::string& Name, TItemType ItemType, const std::string& Caption, int32_t Left,
                       int32_t Top);
    // First item with exactly that name (case-sensitive), or null.
    TPopupWndItem* ItemByName(const std::string& ItemName) const;
    int32_t ItemIndexByName(const std::string& ItemName) const;  // -1 when none
    TPopupWndItem* Items(int32_t index) const;                   // null when out of range
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    int32_t Width() const;   // of item 0
    int32_t Height() const;  // of item 0

    // Builds the window at the first call, redraws, places and raises it,
    // then reports WM_SHOWWINDOW (1).
    void Show();
    // Hides and reports WM_SHOWWINDOW (0), also when already hidden. A hidden
    // window keeps no drawn pixels: Show draws it afresh.
    void Hide();
    // caHide: Hide. caClose: the OS window is destroyed; the object stays built.
    void Close();
    // Draws one item (or every visible item when null) and pushes the surface.
    // Does nothing before the window is built or while it is hidden.
    void RePaint(TPopupWndItem* Item = nullptr);
    bool IsVisible() const;  // the OS window is on screen
    bool IsBuilt() const { return !WndName.empty(); }

    // Places Left/Top in the work area by hAlign/vAlign: the desktop's, or
    // with FollowPointer that of the screen holding the pointer.
    void AlignToWorkArea(int32_t width, int32_t height);
    // True when the window at Left/Top would show on no screen.
    bool OffEveryScreen() const;
    // The item under a window-relative point (later items win), or null; for
    // a list box also sets its ListBoxItemUnderCur.
    TPopupWndItem* ItemAtPoint(TPoint p);
    // Mouse input of the OS window, hit-tested at the event's window point.
    void PopupWndProc(const platform::PopupMouseEvent& e);
    // Delivery of dropped data (from the OS window's drop handling).
    void DropTextReceived(const std::string& text);
    void DropFilesReceived(const std::vector<std::string>& paths);

    // The composition surface (null before the window is built and while it is hidden).
    const platform::Bitmap* Surface() const { return FSurface.get(); }

    std::string WndName;  // Name of the itWnd item once built; empty = not built
    int32_t Left = -1;
    int32_t Top = -1;
    int32_t dHorizontal = 0;
    int32_t dVertical = 0;
    bool Align = true;
    bool FollowPointer = false;
    // Screen pixels per design pixel. 0: the scale of the screen the window
    // goes to (the pointer's with FollowPointer, else the primary), asked when
    // the window is built. Items, fonts, hit rectangles and the deltas are
    // laid out in design pixels and scaled once, by one rule, at that moment;
    // Left and Top are screen positions and never scaled.
    double Scale = 0;
    // The factor the built window uses (1 before it is built).
    double ScaleFactor() const { return FScaleFactor; }
    TAlignment hAlign = TAlignment::taCenter;
    TVerticalAlignment vAlign = TVerticalAlignment::taVerticalCenter;
    TEventProc OnEvent;
    TPopupWndItem* MouseDownItem = nullptr;
    TCloseAction CloseAction = TCloseAction::caClose;
    std::string DropText;  // text of the last text drop (WM_DROPTEXT)
    // Local paths of the last file drop. WM_DROPFILES carries their number in
    // wParam; the owner reads the paths here.
    std::vector<std::string> DroppedFiles;
    // The pointer shape last installed (ciArrow or ciHand).
    TCursorItem CurrentCursor() const { return FCursor; }
    // How many times the surface was drawn and pushed to the screen (diagnostics).
    int64_t RePaintCount() const { return FRePaintCount; }

private:
    friend class TPopupWndItem;
    friend class TPopupRenderer;
    friend class TPopupHostListener;
    void InitWindow();
    // The composition surface, the size of the itWnd item, when there is none.
    void EnsureSurface();
    // Frees the surface, the items' drawing caches and their built-in skin
    // pictures; all are made again when the window is next shown.
    void ReleasePixels();
    void LoadItemPictures(TPopupWndItem& item);
    // The item's skin pictures that are not in memory, decoded again.
    void LoadSkinPictures(TPopupWndItem& item);
    void ScaleItem(TPopupWndItem& item);
    double PlacementScreenScale() const;
    // A design distance in this window's screen pixels.
    int32_t Px(int32_t v) const;
    void UpdateCursor(TPopupWndItem* item);
    void ResetDownStates();
    void SelectRadio(TPopupWndItem* item);
    void SetScrollPosition(TPopupWndItem* s, int32_t value);
    void Push();
    // Sends an event; false when the handler destroyed this window.
    bool Notify(TObject* sender, uint32_t msg, int32_t wParam, int32_t lParam);
    TPoint CursorScreenPos() const;

    std::vector<std::unique_ptr<TPopupWndItem>> FItems;
    std::unique_ptr<platform::Bitmap> FSurface;
    std::shared_ptr<bool> FAlive;  // false once destroyed; held across event handlers
    std::unique_ptr<platform::IPopupHostListener> FListener;
    std::unique_ptr<platform::IPopupWindowHost> FHost;
    TCursorItem FCursor = TCursorItem::ciArrow;
    double FScaleFactor = 1.0;
    int64_t FRePaintCount = 0;
    std::optional<TPoint> FEventCursor;  // pointer position of the event being handled
};

// Position of a window of that size in the area (left, top, right, bottom)
// by the alignments; halves truncate toward zero.
TPoint AlignInArea(const TRect& area, TAlignment h, TVerticalAlignment v, int32_t width, int32_t height);
