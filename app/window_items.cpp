// Item layouts of the three application windows.
#include "app/window_items.h"

#include "common/version.h"

namespace app {
namespace {

using enum TItemType;

constexpr int32_t kBold = 1;
constexpr int32_t kUnderline = 4;

void SetSkin(TPopupWndItem& item, const std::string& resDir, const std::string& norm, const std::string& down) {
    item.NormImagePath = resDir + norm + ".png";
    item.NormResName = norm;
    if (!down.empty()) {
        item.DownImagePath = resDir + down + ".png";
        item.DownResName = down;
    }
}

void SetResources(TPopupWndItem& item, const std::string& norm, const std::string& down) {
    item.NormResName = norm;
    item.DownResName = down;
}

void SetLinkStyle(TPopupWndItem& item) {
    item.Cursor = TCursorItem::ciHand;
    item.Font.Style = kUnderline;
    item.Font.Color = kLinkColor;
}

void Centre(TPopupWndItem& item) {
    item.Font.hAlign = StringAlignmentCenter;
    item.Font.vAlign = StringAlignmentCenter;
}

TPopupWndItem& AddHidden(TPopupWnd& W, const std::string& name, TItemType type, const std::string& caption,
                         int32_t left, int32_t top) {
    TPopupWndItem& item = *W.Add(name, type, caption, left, top);
    item.SetVisible(false);
    return item;
}

// Background, the two large buttons and the top-right buttons.
void AddCommonItems(TPopupWnd& W, TAppWindowKind kind, const TWindowInputs& in) {
    TPopupWndItem& wnd = *W.Add("Wnd", itWnd, "", 0, 0);
    SetSkin(wnd, in.ResDir, "wnd_norm", "");
    wnd.Width = 300;
    wnd.Height = 120;
    W.CloseAction = TCloseAction::caHide;

    for (const char* name : {"Btn1", "Btn2"}) {
        TPopupWndItem& btn = *W.Add(name, itBtnRgn, "", name == std::string("Btn1") ? 24 : 164, 87);
        SetSkin(btn, in.ResDir, "btn_norm", "btn_down");
        btn.Font.Color = kButtonTextColor;
        btn.Font.Style = kBold;
        Centre(btn);
    }
    // Btn1 takes its size from its picture; Btn2 has it fixed, so a skin file
    // of another size is stretched into the same box.
    TPopupWndItem& btn2 = *W.ItemByName("Btn2");
    btn2.Width = 112;
    btn2.Height = 32;

    if (kind != TAppWindowKind::Main) SetResources(*W.Add("BtnBack", itBtn, "", 228, 5), "bck_norm", "bck_down");
    SetResources(*W.Add("BtnSetting", itBtn, "", 255, 5), "set_norm", "set_down");
    SetResources(*W.Add("CloseBtn", itCloseBtn, "", 275, 5), "cl_norm", "cl_down");
}

void AddMainItems(TPopupWnd& W, const TWindowInputs& in) {
    W.ItemByName("Btn1")->SetCaption("Загрузить\r\nфайлы");
    W.ItemByName("Btn2")->SetCaption("Сделать\r\nскриншот");

    TPopupWndItem& logo = *W.Add("Logo", itImage, "", 25, 15);
    SetSkin(logo, in.ResDir, "logo", "");
    logo.Width = 81;
    logo.Height = 64;
    logo.AllowMoveWindow = true;

    if (HasUpdateNotice(in.ServAppVer)) {
        TPopupWndItem& notice = *W.Add("Text2", itText, "Новая версия программы доступна для загрузки:", 120, 25);
        notice.Width = 150;
        notice.Font.hAlign = StringAlignmentCenter;
        notice.AllowMoveWindow = true;
        SetLinkStyle(*W.Add("Text2-1", itText, "Обновить программу", 140, 55));
    } else {
        TPopupWndItem& hint = *W.Add(
            "Text2", itText,
            "Для загрузки изображений перетащите сюда файлы картинок с компьютера или картинки из браузера", 120, 20);
        hint.Width = 150;
        hint.Height = 60;
        Centre(hint);
        hint.AllowMoveWindow = true;
    }
}

void AddOnePicItems(TPopupWnd& W, const TWindowInputs& in) {
    W.ItemByName("Btn1")->SetCaption("Сохранить");
    W.ItemByName("Btn2")->SetCaption("Загрузить на\r\nфотохостинг");

    TPopupWndItem& img = *W.Add("Img1", itImage, "", 26, 15);
    img.NormImagePath = in.ScreenshotPath;
    img.MakeImgFrame = true;
    img.Width = 65;
    img.Height = 65;

    W.Add("Text2", itText, "Размер:", 95, 12);
    W.Add("Text2", itText, std::to_string(in.ScrShotWidth) + "x" + std::to_string(in.ScrShotHeight), 140, 12)
        ->Font.Style = kBold;
    W.Add("TextExt", itText, "Формат:", 95, 27);
    auto radio = [&W](const std::string& name, const std::string& caption, int32_t left, int32_t top, int32_t group,
                      bool checked) -> TPopupWndItem& {
        TPopupWndItem& item = *W.Add(name, itTextRadio, caption, left, top);
        item.RadioGroup = group;
        item.Checked = checked;
        item.Font.Style = kBold;
        return item;
    };
    radio("TextExtJpg", "jpg", 170, 27, 1, !in.IsPng);
    radio("TextExtPng", "png", 145, 27, 1, in.IsPng);

    const int32_t kind = LinkKindFromSetting(in.OnePicLinkKind);
    AddHidden(W, "TextView", itText, "Вид:", 95, 42);
    radio("TextViewUrl", "Ссылка", 125, 42, 2, kind == 1).SetVisible(false);
    radio("TextViewImg", "Картинка", 175, 42, 2, kind == 2).SetVisible(false);
    radio("TextViewPreview", "Превью", 235, 42, 2, kind == 3).SetVisible(false);

    AddHidden(W, "Text4", itText, "Ссылка:", 95, 65);
    SetLinkStyle(AddHidden(W, "Text4-1", itText, "открыть", 145, 65));
    SetLinkStyle(AddHidden(W, "Text4-2", itText, "копировать", 205, 65));
    AddHidden(W, "Text5", itText, "Загрузка:", 95, 65);

    TPopupWndItem& bar = AddHidden(W, "ProgressBar1", itProgressBar, "", 155, 67);
    bar.Width = 100;
    bar.Height = 10;
    bar.Color = kProgressColor;
    bar.ProgressMax = 100;
    bar.ProgressPos = 1;

    AddHidden(W, "TextUploadError", itText, "Ошибка загрузки", 155, 65).Font.Color = kUploadErrorColor;

    struct Share { const char* name; const char* res; int32_t top; };
    for (const Share& s : {Share{"Btn_s_b", "s_b", 14}, Share{"Btn_s_t", "s_t", 32}, Share{"Btn_s_o", "s_o", 50},
                           Share{"Btn_s_f", "s_f", 68}}) {
        TPopupWndItem& btn = AddHidden(W, s.name, itBtn, "", 9, s.top);
        SetResources(btn, std::string(s.res) + "_norm", std::string(s.res) + "_down");
        btn.Cursor = TCursorItem::ciHand;
    }
}

void AddListPicsItems(TPopupWnd& W, const TWindowInputs& in) {
    W.ItemByName("Btn1")->SetCaption("Загрузить\r\nфайлы");
    W.ItemByName("Btn2")->SetCaption("Загрузить на\r\nфотохостинг");

    TPopupWndItem& list = *W.Add("ListBox1", itListBox, "", 10, 22);
    list.Width = 280;
    list.Indent = -2;
    list.CountVisibleRows = 5;
    list.ListBoxAddImage("del_norm");

    W.Add("Scroll1", itScroll, "", 0, 0)->SclParentItem = &list;

    W.Add("TextAll", itText, "Все:", 10, 7);
    SetResources(*W.Add("BtnErase", itBtn, "", 35, 7), "erase_n", "erase_d");
    SetResources(AddHidden(W, "BtnBrowser", itBtn, "", 60, 7), "brw_norm", "brw_down");
    SetResources(AddHidden(W, "BtnClipboard", itBtn, "", 80, 7), "clp_norm", "clp_down");
    AddHidden(W, "TextView", itText, "Вид:", 112, 7);

    const int32_t kind = LinkKindFromSetting(in.ListLinkKind);
    TPopupWndItem& view = AddHidden(W, LinkKindItemName(kind), itTextRadio, LinkKindCaption(kind), 140, 7);
    view.Checked = true;
    view.Font.Style = kBold;
}

}  // namespace

const char* WindowName(TAppWindowKind kind) {
    switch (kind) {
        case TAppWindowKind::Main: return "WndMain";
        case TAppWindowKind::OnePic: return "WndOnePic";
        case TAppWindowKind::ListPics: return "WndListPics";
    }
    return "WndMain";
}

bool HasUpdateNotice(const std::string& servAppVer) { return !servAppVer.empty() && servAppVer != kAppVersion; }

bool IsPngExt(const std::string& picExt) { return picExt == "png"; }

int32_t LinkKindFromSetting(int32_t value) { return value >= 1 && value <= 3 ? value : 1; }

const char* LinkKindItemName(int32_t kind) {
    switch (LinkKindFromSetting(kind)) {
        case 2: return "TextViewImg";
        case 3: return "TextViewPreview";
        default: return "TextViewUrl";
    }
}

const char* LinkKindCaption(int32_t kind) {
    switch (LinkKindFromSetting(kind)) {
        case 2: return "Картинка";
        case 3: return "Превью";
        default: return "Ссылка";
    }
}

TAlignment HorizontalAlignFromSetting(int32_t value) {
    switch (value) {
        case 0: return TAlignment::taLeftJustify;
        case 2: return TAlignment::taRightJustify;
        default: return TAlignment::taCenter;
    }
}

TVerticalAlignment VerticalAlignFromSetting(int32_t value) {
    switch (value) {
        case 0: return TVerticalAlignment::taAlignTop;
        case 1: return TVerticalAlignment::taVerticalCenter;
        default: return TVerticalAlignment::taAlignBottom;
    }
}

void SetItemsVisible(TPopupWnd& W, std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names)
        if (TPopupWndItem* item = W.ItemByName(name)) item->SetVisible(visible);
}

void AddWindowItems(TPopupWnd& W, TAppWindowKind kind, const TWindowInputs& in) {
    AddCommonItems(W, kind, in);
    W.Items(0)->Name = WindowName(kind);
    switch (kind) {
        case TAppWindowKind::Main: AddMainItems(W, in); break;
        case TAppWindowKind::OnePic: AddOnePicItems(W, in); break;
        case TAppWindowKind::ListPics: AddListPicsItems(W, in); break;
    }
}

}  // namespace app
