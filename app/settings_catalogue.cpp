#include "app/settings_catalogue.h"

#include <string>

#include "settings/settings.h"

namespace {

using enum TSettingsType;

const char* const TreeGeneral = "Общие";
const char* const TreeUpload = "Загрузка";

const char* const PageForm = "Форма";
const char* const PageAuto = "Автоматизация";
const char* const PageScreenshot = "Скриншот";
const char* const PageSize = "Размер";
const char* const PageUpload = "Настройки";
const char* const PageProxy = "Прокси";

const char* const ListVertical = "По верхнему краю\r\nПо центру\r\nПо нижнему краю";
const char* const ListHorizontal = "По левому краю\r\nПо центру\r\nПо правому краю";
const char* const ListResize = "По большей стороне\r\nПо горизонтали\r\nПо вертикали";
// The third line's "c" is a Latin letter, as the list has always been stored.
const char* const ListPreview = "Написать размер изображения\r\nНадпись на превью\r\nУбрать надпись c превью";

void DeclareFormPage(TSettings& S) {
    TSettingsItem* it = S.AddItem(stCheckBox, "ChkBox1", TreeGeneral, PageForm, "",
                                  "Использовать выравнивание формы");
    it->SwitchingItemName = "GrpBx1";
    it->SetIniParameter("Form", "Align", true);

    S.AddItem(stGroupBox, "GrpBx1", TreeGeneral, PageForm, "", "Выравнивание формы");

    it = S.AddItem(stComboBox, "CmbBox1", TreeGeneral, PageForm, "GrpBx1", "Выравнивание по вертикали:");
    it->ListStr = ListVertical;
    it->SetIniParameter("Form", "VerticalAlign", int32_t{2});

    it = S.AddItem(stComboBox, "CmbBox2", TreeGeneral, PageForm, "GrpBx1", "Выравнивание по горизонтали:");
    it->ListStr = ListHorizontal;
    it->SetIniParameter("Form", "HorizontalAlign", int32_t{1});

    it = S.AddItem(stEditInteger, "EditInt1", TreeGeneral, PageForm, "GrpBx1",
                   "Смещение от верхнего/нижнего края к центру:");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 4;
    it->SetIniParameter("Form", "VerticalDelta", int32_t{-10});

    it = S.AddItem(stEditInteger, "EditInt2", TreeGeneral, PageForm, "GrpBx1",
                   "Смещение от левого/правого края к центру:");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 4;
    it->SetIniParameter("Form", "HorizontalDelta", int32_t{0});

    it = S.AddItem(stCheckBox, "ChkBox1_1", TreeGeneral, PageForm, "", "Показывать форму при запуске программы");
    it->SetIniParameter("Form", "ShowFormStart", true);

    it = S.AddItem(stCheckBox, "ChkBox2_2", TreeGeneral, PageForm, "",
                   "Не показывать форму (если она скрыта) после создания скриншота");
    it->SetIniParameter("Auto", "NotShowFormAfterScreenshot", false);
}

void DeclareAutomationPage(TSettings& S, const std::function<void()>& UpdateAutoStart) {
    S.AddItem(stGroupBox, "GrpBx2", TreeGeneral, PageAuto, "", "Автоматически");

    TSettingsItem* it = S.AddItem(stCheckBox, "ChkBox2", TreeGeneral, PageAuto, "GrpBx2",
                                  "Запускать программу при запуске Windows");
    it->SetIniParameter("Auto", "AutoStart", true);
    if (UpdateAutoStart) UpdateAutoStart();

    it = S.AddItem(stCheckBox, "ChkBox2_1", TreeGeneral, PageAuto, "GrpBx2",
                   "Загружать изображения на фотохостинг после создания скриншота");
    it->SetIniParameter("Auto", "AutoUploadScreenShot", false);

    it = S.AddItem(stCheckBox, "ChkBox2_2", TreeGeneral, PageAuto, "GrpBx2",
                   "Загружать файлы или ссылки изображений на фотохостинг");
    it->SetIniParameter("Auto", "AutoUploadPicList", false);

    it = S.AddItem(stCheckBox, "ChkBox2_3", TreeGeneral, PageAuto, "GrpBx2",
                   "Помещать ссылки в буфер обмена после загрузки изображений");
    it->SetIniParameter("Auto", "AutoLinkToClipboard", true);
}

void DeclareScreenshotPage(TSettings& S) {
    // The box names its group box, which is built after it, so the dialog
    // puts it on the page right above the box it switches.
    TSettingsItem* it = S.AddItem(stCheckBox, "ChkBoxScreenshot", TreeGeneral, PageScreenshot, "GrpBxScreenshot",
                                  "Использовать лупу");
    it->SwitchingItemName = "GrpBxScreenshot";
    it->SetIniParameter("Screenshot", "UseZoom", true);

    S.AddItem(stGroupBox, "GrpBxScreenshot", TreeGeneral, PageScreenshot, "", "Настройки лупы");

    it = S.AddItem(stEditInteger, "EditScreenshot", TreeGeneral, PageScreenshot, "GrpBxScreenshot",
                   "Количество клеток по горизонтали (только нечетные):");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 2;
    it->MinValue = 5;
    it->OddOnly = true;
    it->Width = 100;
    it->SetIniParameter("Screenshot", "ZoomCountX", int32_t{51});

    it = S.AddItem(stEditInteger, "EditScreenshot_1", TreeGeneral, PageScreenshot, "GrpBxScreenshot",
                   "Количество клеток по вертикали (только нечетные):");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 2;
    it->MinValue = 5;
    it->OddOnly = true;
    it->Width = 100;
    it->SetIniParameter("Screenshot", "ZoomCountY", int32_t{31});

    it = S.AddItem(stEditInteger, "EditScreenshot_2", TreeGeneral, PageScreenshot, "GrpBxScreenshot",
                   "Коэффициент увеличения:");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 2;
    it->MinValue = 3;
    it->MaxValue = 20;
    it->Width = 100;
    it->SetIniParameter("Screenshot", "ZoomScale", int32_t{9});
}

void DeclareSizePage(TSettings& S) {
    TSettingsItem* it = S.AddItem(stCheckBox, "ChkBoxPictureSize", TreeUpload, PageSize, "GrpBxPictureSize",
                                  "Предварительное уменьшение изображений");
    it->SwitchingItemName = "GrpBxPictureSize";
    it->SetIniParameter("PictureSize", "PicResize", false);

    S.AddItem(stGroupBox, "GrpBxPictureSize", TreeUpload, PageSize, "",
              "Настройки размера изображений перед загрузкой на фотохостинг");

    it = S.AddItem(stComboBox, "CmbBoxPictureSize", TreeUpload, PageSize, "GrpBxPictureSize", "Уменьшать:");
    it->Placed = TPlaced::pHorizontal;
    it->ListStr = ListResize;
    it->Width = 220;
    it->SetIniParameter("PictureSize", "PicResizeType", int32_t{0});

    it = S.AddItem(stEditInteger, "EditScreenshot", TreeUpload, PageSize, "GrpBxPictureSize",
                   "Размер изображения (в пикселях):");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 4;
    it->MinValue = 10;
    it->Width = 100;
    it->SetIniParameter("PictureSize", "PicResizeSize", int32_t{1024});
}

// An edit without a label, and the check box that joins its row at the left
// and switches it.
void DeclareEditWithSwitch(TSettings& S, TSettingsItem* edit, const char* boxName, const char* boxCaption,
                           const char* key, bool boxDefault) {
    TSettingsItem* box = S.AddItem(stCheckBox, boxName, TreeUpload, PageUpload, edit->Group, boxCaption);
    box->ForEdit = edit->Name;
    box->SwitchingItemName = edit->Name;
    box->Width = 170;
    box->SetIniParameter("Upload", key, boxDefault);
}

void DeclareUploadPage(TSettings& S) {
    S.AddItem(stGroupBox, "GrpBx4", TreeUpload, PageUpload, "", "Настройки загрузки изображений на фотохостинг");

    TSettingsItem* it = S.AddItem(stEditString, "EditUpload1", TreeUpload, PageUpload, "GrpBx4", "");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 150;
    it->Width = 220;
    it->Hint = "Ссылка на водяной знак";
    it->SetIniParameter("Upload", "WatermarkText", std::string());
    DeclareEditWithSwitch(S, it, "ChkBox4", "Накладывать водяной знак", "Watermark", false);

    it = S.AddItem(stEditInteger, "EditUpload2", TreeUpload, PageUpload, "GrpBx4", "");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 4;
    it->Width = 100;
    it->SetIniParameter("Upload", "ResizePicSize", int32_t{640});
    DeclareEditWithSwitch(S, it, "ChkBox4_1", "Уменьшать изображение до", "ResizePic", false);

    it = S.AddItem(stEditInteger, "EditUpload3", TreeUpload, PageUpload, "GrpBx4", "");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 3;
    it->Width = 100;
    it->Hint = "Качество сжатия";
    it->SetIniParameter("Upload", "QualityJPEG", int32_t{75});
    DeclareEditWithSwitch(S, it, "ChkBox4_2", "Конвертировать в JPEG", "ConvertToJPEG", false);

    S.AddItem(stGroupBox, "GrpBx4_1", TreeUpload, PageUpload, "", "Настройки превью");

    it = S.AddItem(stEditInteger, "EditUpload4", TreeUpload, PageUpload, "GrpBx4_1", "Размер превью:");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 3;
    it->Width = 100;
    it->SetIniParameter("Upload", "SizePreview", int32_t{180});

    it = S.AddItem(stComboBox, "CmbBox4", TreeUpload, PageUpload, "GrpBx4_1", "Вид превью:");
    it->Placed = TPlaced::pHorizontal;
    it->ListStr = ListPreview;
    it->Width = 220;
    it->SetIniParameter("Upload", "Preview", int32_t{0});

    it = S.AddItem(stEditString, "EditUpload5", TreeUpload, PageUpload, "GrpBx4_1", "Надпись на превью:");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 150;
    it->Width = 220;
    it->SetIniParameter("Upload", "PreviewText", std::string("Увеличить"));
}

void DeclareProxyPage(TSettings& S) {
    TSettingsItem* it = S.AddItem(stCheckBox, "ChkBox5", TreeUpload, PageProxy, "", "Использовать прокси");
    it->SwitchingItemName = "GrpBx5";
    it->SetIniParameter("Proxy", "Proxy", false);

    S.AddItem(stGroupBox, "GrpBx5", TreeUpload, PageProxy, "", "Настройки прокси");

    struct TTextField {
        const char* name;
        const char* caption;
        const char* key;
    };
    for (const TTextField& f : {TTextField{"EditProxy1", "Прокси сервер:", "ProxyServer"},
                                TTextField{"EditProxy2", "Логин:", "ProxyLogin"},
                                TTextField{"EditProxy3", "Пароль:", "ProxyPass"}}) {
        it = S.AddItem(stEditString, f.name, TreeUpload, PageProxy, "GrpBx5", f.caption);
        it->Placed = TPlaced::pHorizontal;
        it->MaxLen = 50;
        it->Width = 300;
        it->SetIniParameter("Proxy", f.key, std::string());
    }

    it = S.AddItem(stEditInteger, "EditProxy4", TreeUpload, PageProxy, "GrpBx5", "Порт:");
    it->Placed = TPlaced::pHorizontal;
    it->MaxLen = 5;
    it->SetIniParameter("Proxy", "ProxyPort", int32_t{0});
}

}  // namespace

void InitSettings(TSettings& Settings, const std::function<void()>& UpdateAutoStart) {
    // The last position of a dragged window; never shown in the dialog.
    Settings.ReadSettingsItemInt("Form", "WndPosX", 0);
    Settings.ReadSettingsItemInt("Form", "WndPosY", 0);

    DeclareFormPage(Settings);
    DeclareAutomationPage(Settings, UpdateAutoStart);
    DeclareScreenshotPage(Settings);
    DeclareSizePage(Settings);
    DeclareUploadPage(Settings);
    DeclareProxyPage(Settings);
}
