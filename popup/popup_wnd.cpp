// The item model: windows, items, their defaults, setters and pictures.
#include "popup/popup_wnd.h"

#include <cstdio>

#include "common/text.h"
#include "platform/popup_window_host.h"
#include "popup/list_markup.h"
#include "popup/popup_pictures.h"

// Hands the OS window's input to its window object.
class TPopupHostListener final : public platform::IPopupHostListener {
public:
    // wnd_ is the window that owns this listener through FListener; each host callback forwards
    // straight to it.
    explicit TPopupHostListener(TPopupWnd* w) : wnd_(w) {}
    void HostMouse(const platform::PopupMouseEvent& event) override {
        // The pointer position of this event, not of the moment it is handled.
        std::shared_ptr<bool> alive = wnd_->FAlive;
        wnd_->FEventCursor = TPoint{event.screenX, event.screenY};
        wnd_->PopupWndProc(event);
        // When the handler freed the window, wnd_ now points to freed memory, so the pointer
        // position is cleared only while the window still lives.
        if (*alive) wnd_->FEventCursor.reset();
    }
    void HostDropText(const std::string& text) override { wnd_->DropTextReceived(text); }
    void HostDropFiles(const std::vector<std::string>& paths) override { wnd_->DropFilesReceived(paths); }

private:
    TPopupWnd* wnd_;
};

// Items ----------------------------------------------------------------------

TPopupWndItem::TPopupWndItem(TPopupWnd* parent) : Parent(parent) {}
TPopupWndItem::~TPopupWndItem() = default;

void TPopupWndItem::SetCaption(const std::string& value) {
    // An unchanged caption returns here, so there is no re-parse, no scroll reset and no repaint.
    if (value == FCaption) return;
    FCaption = value;
    if (ItemType == TItemType::itListBox) {
        // The cached list drawing no longer matches the new rows, so it is dropped and drawn
        // again.
        ListCacheImg.reset();
        const std::size_t oldRows = ListStr.size();
        ListStr = SplitLines(value);
        // The scroll position resets only when the row count changes. With 10 rows before and 10
        // after, ScrollPos is kept; going from 10 rows to 3 puts both the list and its scroll bar
        // item back at 0.
        if (ListStr.size() != oldRows) {
            ScrollPos = 0;
            if (SclItem) SclItem->ScrollPos = 0;
        }
        ParseListStr(*this);
    }
    // Add calls this while Parent is still null, so a new item never triggers a repaint.
    if (FVisible && Parent && Parent->IsVisible()) Parent->RePaint(this);
}

void TPopupWndItem::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    // This also repaints when the item becomes hidden, so its area is drawn again without it.
    if (Parent && Parent->IsVisible()) Parent->RePaint(this);
}

void TPopupWndItem::SetDown(bool value) {
    if (value == FDown) return;
    FDown = value;
    // The itWnd background has no pressed look, so its down state never repaints.
    if (Parent && ItemType != TItemType::itWnd && Parent->IsVisible()) Parent->RePaint(this);
}

void TPopupWndItem::ListBoxAddImage(const std::string& ResName) {
    if (ItemType != TItemType::itListBox) return;
    // Before the window is built, ScaleFactor is 1, so the picture is decoded at design size.
    // LoadItemPictures decodes it again later at the window's factor.
    const TScale scale{Parent ? Parent->ScaleFactor() : 1.0};
    ListBoxImages.push_back(LoadResourcePicture(ResName, scale));
    // The names stay parallel to ListBoxImages, and the count grows even for an empty slot, so
    // image numbers in the markup keep their positions.
    FListBoxImageNames.push_back(ResName);
    ++ListBoxImagesCount;
}

// Windows --------------------------------------------------------------------

TPopupWnd::TPopupWnd()
    : FAlive(std::make_shared<bool>(true)), FListener(std::make_unique<TPopupHostListener>(this)) {}

// The flag is cleared first, so any caller holding a copy of FAlive sees the window as gone.
TPopupWnd::~TPopupWnd() {
    *FAlive = false;
    // The OS window goes first, so no input reaches the items being freed.
    FHost.reset();
    // MouseDownItem points into FItems and is cleared before the items are freed.
    MouseDownItem = nullptr;
    FItems.clear();
}

TPopupWndItem* TPopupWnd::Add(const std::string& Name, TItemType ItemType, const std::string& Caption, int32_t Left,
                              int32_t Top) {
    // Parent stays null until every default is set. Because of this, SetCaption here parses rows
    // but cannot repaint.
    FItems.push_back(std::make_unique<TPopupWndItem>(nullptr));
    TPopupWndItem* item = FItems.back().get();
    item->Name = Name;
    item->ItemType = ItemType;
    // The caption is parsed before the font defaults are set, as the item
    // has no window yet nothing is repainted.
    item->SetCaption(Caption);
    item->Left = Left;
    item->Top = Top;
    item->ListBoxItemUnderCur = {0, 0};
    item->FVisible = true;
    item->Cursor = TCursorItem::ciArrow;
    item->Color = RGBColor(0, 0, 0);
    item->ProgressMax = 100;
    item->ProgressPos = 0;
    item->RadioGroup = -1;
    item->CountVisibleRows = 5;
    item->clickP = {-1, -1};
    item->Font.Font = "Tahoma";
    item->Font.Size = 11;
    item->Font.Style = 0;
    // Radio texts start grey, which is their unchecked colour. Checked ones use ColorChecked.
    item->Font.Color = ItemType == TItemType::itTextRadio ? RGBColor(200, 200, 200) : RGBColor(0, 0, 0);
    item->Font.ColorDown = RGBColor(0, 0, 0);
    item->Font.ColorChecked = RGBColor(25, 200, 0);
    item->Font.hAlign = StringAlignmentNear;
    item->Font.vAlign = StringAlignmentNear;
    item->Parent = this;
    // FDown starts false, so this call returns at once and never repaints.
    item->SetDown(false);
    return item;
}

TPopupWndItem* TPopupWnd::ItemByName(const std::string& ItemName) const {
    const int32_t i = ItemIndexByName(ItemName);
    return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)].get();
}

int32_t TPopupWnd::ItemIndexByName(const std::string& ItemName) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name == ItemName) return static_cast<int32_t>(i);
    return -1;
}

TPopupWndItem* TPopupWnd::Items(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[static_cast<std::size_t>(index)].get();
}

// The window's size is item 0's size, which is why the itWnd item must be added first.
int32_t TPopupWnd::Width() const { return FItems.empty() ? 0 : FItems[0]->Width; }
int32_t TPopupWnd::Height() const { return FItems.empty() ? 0 : FItems[0]->Height; }

bool TPopupWnd::IsVisible() const { return FHost && FHost->IsVisible(); }

bool TPopupWnd::Notify(TObject* sender, uint32_t msg, int32_t wParam, int32_t lParam) {
    // With no handler there is nothing that could destroy the window, so it counts as alive.
    if (!OnEvent) return true;
    // The handler may free this window: keep what the call needs on the stack.
    std::shared_ptr<bool> alive = FAlive;
    // The handler is copied because destroying the window frees OnEvent, and that would free the
    // function while it is still running.
    TEventProc handler = OnEvent;
    handler(sender, msg, wParam, lParam);
    return *alive;
}

void TPopupWnd::DropTextReceived(const std::string& text) {
    DropText = text;
    Notify(this, WM_DROPTEXT, -1, -1);
}

void TPopupWnd::DropFilesReceived(const std::vector<std::string>& paths) {
    DroppedFiles = paths;
    Notify(this, WM_DROPFILES, static_cast<int32_t>(paths.size()), -1);
}

// Pictures -------------------------------------------------------------------

void TPopupWnd::LoadItemPictures(TPopupWndItem& item) {
    const TScale scale{FScaleFactor};
    item.NormImage = LoadFilePicture(item.NormImagePath, item.Width, item.Height, scale);
    item.DownImage = LoadFilePicture(item.DownImagePath, item.Width, item.Height, scale);
    // A null picture, from a missing path or a failed load, marks the slot for the built-in skin,
    // which LoadSkinPictures then fills.
    item.FNormFromSkin = !item.NormImage;
    item.FDownFromSkin = !item.DownImage;
    LoadSkinPictures(item);
    // A 0 x 0 item takes the size of its normal picture. Only both sizes at zero trigger this.
    if (item.Width == 0 && item.Height == 0 && item.NormImage) {
        item.Width = item.NormImage->Width();
        item.Height = item.NormImage->Height();
    }
    // The list pictures were decoded at factor 1 by ListBoxAddImage, so they are decoded again
    // from the kept names at the window's factor.
    if (!scale.IsOne()) {
        item.ListBoxImages.clear();
        for (const std::string& name : item.FListBoxImageNames) item.ListBoxImages.push_back(LoadResourcePicture(name, scale));
    }
}

void TPopupWnd::LoadSkinPictures(TPopupWndItem& item) {
    const TScale scale{FScaleFactor};
    // Only skin-origin slots that are empty are refilled. Pictures loaded from files are never
    // replaced here.
    if (item.FNormFromSkin && !item.NormImage) item.NormImage = LoadResourcePicture(item.NormResName, scale);
    if (item.FDownFromSkin && !item.DownImage) item.DownImage = LoadResourcePicture(item.DownResName, scale);
}

void TPopupWnd::ScaleItem(TPopupWndItem& item) {
    const TScale scale{FScaleFactor};
    if (scale.IsOne()) return;
    // Width and height come from the scaled edges rather than being scaled alone, so each item
    // spans exactly what TScale::Rect gives for its rectangle.
    const TRect r = scale.Rect({item.Left, item.Top, item.Left + item.Width, item.Top + item.Height});
    item.Left = r.Left;
    item.Top = r.Top;
    item.Width = r.Right - r.Left;
    item.Height = r.Bottom - r.Top;
    item.Font.Size = scale.FontSize(item.Font.Size);
    item.Indent = scale.Px(item.Indent);
}

// Px goes through the same TScale rule as ScaleItem, so extra distances round like the items do.
int32_t TPopupWnd::Px(int32_t v) const { return TScale{FScaleFactor}.Px(v); }
