// Item layouts of the application windows and the rules that map stored
// settings to their look and placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "app/window_items.h"
#include "popup/popup_wnd.h"

namespace {

using app::TAppWindowKind;
using enum TItemType;

struct AlignCase {
    int32_t stored;
    TAlignment h;
    TVerticalAlignment v;
};

TEST(WindowSettingsMapping, AlignmentIndicesMapToEngineAlignments) {
    const AlignCase cases[] = {
        {0, TAlignment::taLeftJustify, TVerticalAlignment::taAlignTop},
        {1, TAlignment::taCenter, TVerticalAlignment::taVerticalCenter},
        {2, TAlignment::taRightJustify, TVerticalAlignment::taAlignBottom},
        {3, TAlignment::taCenter, TVerticalAlignment::taAlignBottom},
        {5, TAlignment::taCenter, TVerticalAlignment::taAlignBottom},
        {-1, TAlignment::taCenter, TVerticalAlignment::taAlignBottom},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(app::HorizontalAlignFromSetting(c.stored), c.h);
        EXPECT_EQ(app::VerticalAlignFromSetting(c.stored), c.v);
    }
}

TEST(WindowSettingsMapping, CatalogueDefaultsPlaceWindowCentredAboveBottom) {
    // Align on, vertical 2 (bottom), horizontal 1 (centre), deltas (0, -10).
    const int32_t dHorizontal = 0, dVertical = -10;
    const TPoint at = AlignInArea(TRect{0, 0, 1920, 1040}, app::HorizontalAlignFromSetting(1),
                                  app::VerticalAlignFromSetting(2), 300, 120);
    EXPECT_EQ(at.X + dHorizontal, 810);
    EXPECT_EQ(at.Y + dVertical, 910);
}

TEST(WindowSettingsMapping, LinkKindOutsideOneToThreeCountsAsOne) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {7, 1}, {-3, 1}};
    for (const auto& [stored, kind] : cases) EXPECT_EQ(app::LinkKindFromSetting(stored), kind) << stored;
    const std::tuple<int32_t, std::string, std::string> names[] = {
        {1, "TextViewUrl", "Ссылка"}, {2, "TextViewImg", "Картинка"}, {3, "TextViewPreview", "Превью"},
        {0, "TextViewUrl", "Ссылка"}};
    for (const auto& [kind, name, caption] : names) {
        EXPECT_EQ(app::LinkKindItemName(kind), name);
        EXPECT_EQ(app::LinkKindCaption(kind), caption);
    }
}

TEST(WindowSettingsMapping, PngOnlyWhenExactlyLowerCasePng) {
    const std::pair<const char*, bool> cases[] = {
        {"png", true}, {"PNG", false}, {"Png", false}, {"jpg", false}, {"", false}, {" png", false}, {"png ", false}};
    for (const auto& [ext, png] : cases) EXPECT_EQ(app::IsPngExt(ext), png) << '"' << ext << '"';
}

TEST(WindowSettingsMapping, UpdateNoticeOnlyForAnotherReportedVersion) {
    const std::string ours = kAppVersion;
    const std::pair<std::string, bool> cases[] = {{"", false},          {ours, false},       {"99.1", true},
                                                  {ours + "0", true},   {ours + " ", true},  {" " + ours, true}};
    for (const auto& [ver, notice] : cases) EXPECT_EQ(app::HasUpdateNotice(ver), notice) << '"' << ver << '"';
}

// What a window's item looks like right after building.
struct ItemRow {
    std::string name;
    TItemType type;
    int32_t left, top;
    std::string caption;
    bool visible;
};

std::vector<ItemRow> Rows(const TPopupWnd& W) {
    std::vector<ItemRow> rows;
    for (int32_t i = 0; i < W.Count(); ++i) {
        const TPopupWndItem& it = *W.Items(i);
        rows.push_back({it.Name, it.ItemType, it.Left, it.Top, it.Caption(), it.Visible()});
    }
    return rows;
}

void ExpectRows(const TPopupWnd& W, const std::vector<ItemRow>& want) {
    const std::vector<ItemRow> got = Rows(W);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i) + " " + want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].left, want[i].left);
        EXPECT_EQ(got[i].top, want[i].top);
        EXPECT_EQ(got[i].caption, want[i].caption);
        EXPECT_EQ(got[i].visible, want[i].visible);
    }
}

std::vector<ItemRow> CommonRows(const char* wndName, bool back, const char* b1, const char* b2) {
    std::vector<ItemRow> rows = {
        {wndName, itWnd, 0, 0, "", true},
        {"Btn1", itBtnRgn, 24, 87, b1, true},
        {"Btn2", itBtnRgn, 164, 87, b2, true},
    };
    if (back) rows.push_back({"BtnBack", itBtn, 228, 5, "", true});
    rows.push_back({"BtnSetting", itBtn, 255, 5, "", true});
    rows.push_back({"CloseBtn", itCloseBtn, 275, 5, "", true});
    return rows;
}

std::vector<ItemRow> Concat(std::vector<ItemRow> a, const std::vector<ItemRow>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

app::TWindowInputs Inputs() {
    app::TWindowInputs in;
    in.ResDir = "/opt/vornika/Res/";
    in.ScrShotWidth = 1920;
    in.ScrShotHeight = 1080;
    in.ScreenshotPath = "/opt/vornika/ScreenShots/!screenshot.png";
    return in;
}

TEST(WindowLayout, MainWindowWithDropHint) {
    TPopupWnd W;
    app::AddWindowItems(W, TAppWindowKind::Main, Inputs());
    ExpectRows(W, Concat(CommonRows("WndMain", false, "Загрузить\r\nфайлы", "Сделать\r\nскриншот"),
                         {{"Logo", itImage, 25, 15, "", true},
                          {"Text2", itText, 120, 20,
                           "Для загрузки изображений перетащите сюда файлы картинок с компьютера или картинки из "
                           "браузера",
                           true}}));
    const TPopupWndItem& hint = *W.ItemByName("Text2");
    EXPECT_EQ(hint.Width, 150);
    EXPECT_EQ(hint.Height, 60);
    EXPECT_EQ(hint.Font.hAlign, StringAlignmentCenter);
    EXPECT_EQ(hint.Font.vAlign, StringAlignmentCenter);
    EXPECT_TRUE(hint.AllowMoveWindow);
    const TPopupWndItem& logo = *W.ItemByName("Logo");
    EXPECT_EQ(logo.NormImagePath, "/opt/vornika/Res/logo.png");
    EXPECT_EQ(logo.NormResName, "logo");
    EXPECT_EQ(logo.Width, 81);
    EXPECT_EQ(logo.Height, 64);
    EXPECT_TRUE(logo.AllowMoveWindow);
}

TEST(WindowLayout, MainWindowWithUpdateNotice) {
    app::TWindowInputs in = Inputs();
    in.ServAppVer = "1.1";
    TPopupWnd W;
    app::AddWindowItems(W, TAppWindowKind::Main, in);
    ExpectRows(W, Concat(CommonRows("WndMain", false, "Загрузить\r\nфайлы", "Сделать\r\nскриншот"),
                         {{"Logo", itImage, 25, 15, "", true},
                          {"Text2", itText, 120, 25, "Новая версия программы доступна для загрузки:", true},
                          {"Text2-1", itText, 140, 55, "Обновить программу", true}}));
    const TPopupWndItem& notice = *W.ItemByName("Text2");
    EXPECT_EQ(notice.Width, 150);
    EXPECT_EQ(notice.Height, 0);
    EXPECT_EQ(notice.Font.hAlign, StringAlignmentCenter);
    EXPECT_EQ(notice.Font.vAlign, StringAlignmentNear);
    const TPopupWndItem& link = *W.ItemByName("Text2-1");
    EXPECT_EQ(link.Cursor, TCursorItem::ciHand);
    EXPECT_EQ(link.Font.Style, 4);
    EXPECT_EQ(link.Font.Color, 0xFF53C157u);
    // The engine would recolour a LinkText item blue; the link style is ours.
    EXPECT_FALSE(link.LinkText);
}

TEST(WindowLayout, CommonItemsCarrySkinAndButtonLook) {
    for (TAppWindowKind kind : {TAppWindowKind::Main, TAppWindowKind::OnePic, TAppWindowKind::ListPics}) {
        TPopupWnd W;
        app::AddWindowItems(W, kind, Inputs());
        SCOPED_TRACE(app::WindowName(kind));
        EXPECT_EQ(W.CloseAction, TCloseAction::caHide);
        const TPopupWndItem& wnd = *W.Items(0);
        EXPECT_EQ(wnd.NormImagePath, "/opt/vornika/Res/wnd_norm.png");
        EXPECT_EQ(wnd.NormResName, "wnd_norm");
        EXPECT_EQ(wnd.Width, 300);
        EXPECT_EQ(wnd.Height, 120);
        for (const char* name : {"Btn1", "Btn2"}) {
            const TPopupWndItem& b = *W.ItemByName(name);
            EXPECT_EQ(b.NormImagePath, "/opt/vornika/Res/btn_norm.png");
            EXPECT_EQ(b.DownImagePath, "/opt/vornika/Res/btn_down.png");
            EXPECT_EQ(b.NormResName, "btn_norm");
            EXPECT_EQ(b.DownResName, "btn_down");
            EXPECT_EQ(b.Font.Color, 0x00FFFFFFu);
            EXPECT_EQ(b.Font.Style, 1);
            EXPECT_EQ(b.Font.hAlign, StringAlignmentCenter);
            EXPECT_EQ(b.Font.vAlign, StringAlignmentCenter);
        }
        EXPECT_EQ(W.ItemByName("Btn1")->Width, 0);  // from its picture
        EXPECT_EQ(W.ItemByName("Btn2")->Width, 112);
        EXPECT_EQ(W.ItemByName("Btn2")->Height, 32);
        const std::tuple<const char*, const char*, const char*> chrome[] = {
            {"BtnSetting", "set_norm", "set_down"}, {"CloseBtn", "cl_norm", "cl_down"}};
        for (const auto& [name, norm, down] : chrome) {
            EXPECT_EQ(W.ItemByName(name)->NormResName, norm);
            EXPECT_EQ(W.ItemByName(name)->DownResName, down);
            EXPECT_TRUE(W.ItemByName(name)->NormImagePath.empty());
        }
        const TPopupWndItem* back = W.ItemByName("BtnBack");
        EXPECT_EQ(back != nullptr, kind != TAppWindowKind::Main);
        if (back) {
            EXPECT_EQ(back->NormResName, "bck_norm");
            EXPECT_EQ(back->DownResName, "bck_down");
        }
    }
}

TEST(WindowLayout, OnePicWindow) {
    TPopupWnd W;
    app::AddWindowItems(W, TAppWindowKind::OnePic, Inputs());
    ExpectRows(W, Concat(CommonRows("WndOnePic", true, "Сохранить", "Загрузить на\r\nфотохостинг"),
                         {
                             {"Img1", itImage, 26, 15, "", true},
                             {"Text2", itText, 95, 12, "Размер:", true},
                             {"Text2", itText, 140, 12, "1920x1080", true},
                             {"TextExt", itText, 95, 27, "Формат:", true},
                             {"TextExtJpg", itTextRadio, 170, 27, "jpg", true},
                             {"TextExtPng", itTextRadio, 145, 27, "png", true},
                             {"TextView", itText, 95, 42, "Вид:", false},
                             {"TextViewUrl", itTextRadio, 125, 42, "Ссылка", false},
                             {"TextViewImg", itTextRadio, 175, 42, "Картинка", false},
                             {"TextViewPreview", itTextRadio, 235, 42, "Превью", false},
                             {"Text4", itText, 95, 65, "Ссылка:", false},
                             {"Text4-1", itText, 145, 65, "открыть", false},
                             {"Text4-2", itText, 205, 65, "копировать", false},
                             {"Text5", itText, 95, 65, "Загрузка:", false},
                             {"ProgressBar1", itProgressBar, 155, 67, "", false},
                             {"TextUploadError", itText, 155, 65, "Ошибка загрузки", false},
                             {"Btn_s_b", itBtn, 9, 14, "", false},
                             {"Btn_s_t", itBtn, 9, 32, "", false},
                             {"Btn_s_o", itBtn, 9, 50, "", false},
                             {"Btn_s_f", itBtn, 9, 68, "", false},
                         }));
    const TPopupWndItem& img = *W.ItemByName("Img1");
    EXPECT_EQ(img.NormImagePath, "/opt/vornika/ScreenShots/!screenshot.png");
    EXPECT_TRUE(img.NormResName.empty());
    EXPECT_TRUE(img.MakeImgFrame);
    EXPECT_EQ(img.Width, 65);
    EXPECT_EQ(img.Height, 65);
    EXPECT_EQ(W.Items(W.ItemIndexByName("Text2") + 1)->Font.Style, 1);
    const TPopupWndItem& bar = *W.ItemByName("ProgressBar1");
    EXPECT_EQ(bar.Width, 100);
    EXPECT_EQ(bar.Height, 10);
    EXPECT_EQ(bar.Color, 0xFFFA9300u);
    EXPECT_EQ(bar.ProgressMax, 100);
    EXPECT_EQ(bar.ProgressPos, 1);
    EXPECT_EQ(W.ItemByName("TextUploadError")->Font.Color, 0xFFFF8900u);
    for (const char* name : {"Text4-1", "Text4-2"}) {
        EXPECT_EQ(W.ItemByName(name)->Cursor, TCursorItem::ciHand) << name;
        EXPECT_EQ(W.ItemByName(name)->Font.Color, 0xFF53C157u) << name;
        EXPECT_EQ(W.ItemByName(name)->Font.Style, 4) << name;
    }
    const std::tuple<const char*, const char*, const char*> share[] = {
        {"Btn_s_b", "s_b_norm", "s_b_down"},
        {"Btn_s_t", "s_t_norm", "s_t_down"},
        {"Btn_s_o", "s_o_norm", "s_o_down"},
        {"Btn_s_f", "s_f_norm", "s_f_down"}};
    for (const auto& [name, norm, down] : share) {
        EXPECT_EQ(W.ItemByName(name)->NormResName, norm);
        EXPECT_EQ(W.ItemByName(name)->DownResName, down);
        EXPECT_EQ(W.ItemByName(name)->Cursor, TCursorItem::ciHand);
    }
}

// Radio choices of the one-picture window follow "PicExt" and "ViewLink".
TEST(WindowLayout, OnePicChoicesFollowSettings) {
    struct Case {
        bool png;
        int32_t viewLink;
        const char* checkedFormat;
        const char* checkedView;
    };
    const Case cases[] = {
        {false, 1, "TextExtJpg", "TextViewUrl"},  {true, 2, "TextExtPng", "TextViewImg"},
        {false, 3, "TextExtJpg", "TextViewPreview"}, {true, 0, "TextExtPng", "TextViewUrl"},
        {false, 7, "TextExtJpg", "TextViewUrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.png) + " " + std::to_string(c.viewLink));
        app::TWindowInputs in = Inputs();
        in.IsPng = c.png;
        in.OnePicLinkKind = c.viewLink;
        TPopupWnd W;
        app::AddWindowItems(W, TAppWindowKind::OnePic, in);
        for (const char* name : {"TextExtJpg", "TextExtPng"}) {
            EXPECT_EQ(W.ItemByName(name)->Checked, std::string(name) == c.checkedFormat) << name;
            EXPECT_EQ(W.ItemByName(name)->RadioGroup, 1);
            EXPECT_EQ(W.ItemByName(name)->Font.Style, 1);
        }
        for (const char* name : {"TextViewUrl", "TextViewImg", "TextViewPreview"}) {
            EXPECT_EQ(W.ItemByName(name)->Checked, std::string(name) == c.checkedView) << name;
            EXPECT_EQ(W.ItemByName(name)->RadioGroup, 2);
        }
    }
}

TEST(WindowLayout, ListPicsWindowByLinkKind) {
    const std::tuple<int32_t, const char*, const char*> cases[] = {
        {1, "TextViewUrl", "Ссылка"}, {2, "TextViewImg", "Картинка"}, {3, "TextViewPreview", "Превью"},
        {0, "TextViewUrl", "Ссылка"}, {7, "TextViewUrl", "Ссылка"}};
    for (const auto& [stored, viewName, viewCaption] : cases) {
        SCOPED_TRACE(stored);
        app::TWindowInputs in = Inputs();
        in.ListLinkKind = stored;
        TPopupWnd W;
        app::AddWindowItems(W, TAppWindowKind::ListPics, in);
        ExpectRows(W, Concat(CommonRows("WndListPics", true, "Загрузить\r\nфайлы", "Загрузить на\r\nфотохостинг"),
                             {
                                 {"ListBox1", itListBox, 10, 22, "", true},
                                 {"Scroll1", itScroll, 0, 0, "", true},
                                 {"TextAll", itText, 10, 7, "Все:", true},
                                 {"BtnErase", itBtn, 35, 7, "", true},
                                 {"BtnBrowser", itBtn, 60, 7, "", false},
                                 {"BtnClipboard", itBtn, 80, 7, "", false},
                                 {"TextView", itText, 112, 7, "Вид:", false},
                                 {viewName, itTextRadio, 140, 7, viewCaption, false},
                             }));
        const TPopupWndItem& view = *W.ItemByName(viewName);
        EXPECT_TRUE(view.Checked);
        EXPECT_EQ(view.RadioGroup, -1);
        EXPECT_EQ(view.Font.Style, 1);
    }
    TPopupWnd W;
    app::AddWindowItems(W, TAppWindowKind::ListPics, Inputs());
    const TPopupWndItem& list = *W.ItemByName("ListBox1");
    EXPECT_EQ(list.Width, 280);
    EXPECT_EQ(list.Indent, -2);
    EXPECT_EQ(list.CountVisibleRows, 5);
    ASSERT_EQ(list.ListBoxImagesCount, 1);
    ASSERT_EQ(list.ListBoxImages.size(), 1u);
    ASSERT_TRUE(list.ListBoxImages[0]);
    EXPECT_EQ(list.ListBoxImages[0]->Width(), 8);
    EXPECT_EQ(W.ItemByName("Scroll1")->SclParentItem, &list);
    const std::tuple<const char*, const char*, const char*> buttons[] = {
        {"BtnErase", "erase_n", "erase_d"}, {"BtnBrowser", "brw_norm", "brw_down"}, {"BtnClipboard", "clp_norm", "clp_down"}};
    for (const auto& [name, norm, down] : buttons) {
        EXPECT_EQ(W.ItemByName(name)->NormResName, norm);
        EXPECT_EQ(W.ItemByName(name)->DownResName, down);
    }
}

}  // namespace
