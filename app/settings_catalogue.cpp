#include "app/settings_catalogue.h"

#include <cstdint>
#include <string>
#include <variant>

#include "common/upload_protocol.h"
#include "settings/settings.h"

namespace {

using enum TSettingsType;
using enum TPlaced;

const char* const General = "Общие";
const char* const Upload = "Загрузка";

const char* const PageForm = "Форма";
const char* const PageAuto = "Автоматизация";
const char* const PageScreenshot = "Скриншот";
const char* const PageSize = "Размер";
const char* const PageUpload = "Настройки";
const char* const PageProxy = "Прокси";

const char* const ListVertical = "По верхнему краю\r\nПо центру\r\nПо нижнему краю";
const char* const ListHorizontal = "По левому краю\r\nПо центру\r\nПо правому краю";
const char* const ListResize = "По большей стороне\r\nПо горизонтали\r\nПо вертикали";
// The third line's "c" is a Latin letter, not its Cyrillic look-alike: the
// captions are the program's exact texts, found by whoever looks for them.
const char* const ListPreview = "Написать размер изображения\r\nНадпись на превью\r\nУбрать надпись c превью";

// One setting: where the dialog shows it, where the INI keeps it and its
// default (whose type picks the value slot), and the dialog's further rules.
struct TEntry {
    TSettingsType Type;
    const char* Name;
    const char* TreeGroup;
    const char* PageName;
    const char* Group;
    const char* Caption;
    const char* IniGroup = "";
    const char* IniName = "";
    std::variant<std::monostate, bool, int32_t, const char*> Default = std::monostate{};
    TPlaced Placed = pVertical;
    int32_t MaxLen = 0;
    int32_t MinValue = 0;
    int32_t MaxValue = -1;
    bool OddOnly = false;
    int32_t Width = -1;
    const char* ListStr = "";
    const char* SwitchingItemName = "";
    const char* ForEdit = "";
    const char* Hint = "";
    // The autostart entry is brought in line as soon as this item has its value.
    bool ThenUpdateAutoStart = false;
};

// In the order the dialog's tree and pages are built. A check box that names
// a group box built after it stands on the page right above that box; one
// with ForEdit joins the row of the edit declared just before it.
const TEntry kCatalogue[] = {
    // Form
    {.Type = stCheckBox, .Name = "ChkBox1", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Использовать выравнивание формы", .IniGroup = "Form", .IniName = "Align", .Default = true,
     .SwitchingItemName = "GrpBx1"},
    {.Type = stGroupBox, .Name = "GrpBx1", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Выравнивание формы"},
    {.Type = stComboBox, .Name = "CmbBox1", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Выравнивание по вертикали:", .IniGroup = "Form", .IniName = "VerticalAlign", .Default = 2,
     .ListStr = ListVertical},
    {.Type = stComboBox, .Name = "CmbBox2", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Выравнивание по горизонтали:", .IniGroup = "Form", .IniName = "HorizontalAlign", .Default = 1,
     .ListStr = ListHorizontal},
    {.Type = stEditInteger, .Name = "EditInt1", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Смещение от верхнего/нижнего края к центру:", .IniGroup = "Form", .IniName = "VerticalDelta",
     .Default = -10, .Placed = pHorizontal, .MaxLen = 4},
    {.Type = stEditInteger, .Name = "EditInt2", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Смещение от левого/правого края к центру:", .IniGroup = "Form", .IniName = "HorizontalDelta",
     .Default = 0, .Placed = pHorizontal, .MaxLen = 4},
    {.Type = stCheckBox, .Name = "ChkBox1_1", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Показывать форму при запуске программы", .IniGroup = "Form", .IniName = "ShowFormStart",
     .Default = true},
    {.Type = stCheckBox, .Name = "ChkBox2_2", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Не показывать форму (если она скрыта) после создания скриншота", .IniGroup = "Auto",
     .IniName = "NotShowFormAfterScreenshot", .Default = false},

    // Automation
    {.Type = stGroupBox, .Name = "GrpBx2", .TreeGroup = General, .PageName = PageAuto, .Group = "",
     .Caption = "Автоматически"},
    {.Type = stCheckBox, .Name = "ChkBox2", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Запускать программу при запуске Windows", .IniGroup = "Auto", .IniName = "AutoStart",
     .Default = true, .ThenUpdateAutoStart = true},
    {.Type = stCheckBox, .Name = "ChkBox2_1", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Загружать изображения на фотохостинг после создания скриншота", .IniGroup = "Auto",
     .IniName = "AutoUploadScreenShot", .Default = false},
    {.Type = stCheckBox, .Name = "ChkBox2_2", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Загружать файлы или ссылки изображений на фотохостинг", .IniGroup = "Auto",
     .IniName = "AutoUploadPicList", .Default = false},
    {.Type = stCheckBox, .Name = "ChkBox2_3", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Помещать ссылки в буфер обмена после загрузки изображений", .IniGroup = "Auto",
     .IniName = "AutoLinkToClipboard", .Default = true},

    // Screenshot
    {.Type = stCheckBox, .Name = "ChkBoxScreenshot", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Использовать лупу", .IniGroup = "Screenshot", .IniName = "UseZoom",
     .Default = true, .SwitchingItemName = "GrpBxScreenshot"},
    {.Type = stGroupBox, .Name = "GrpBxScreenshot", .TreeGroup = General, .PageName = PageScreenshot, .Group = "",
     .Caption = "Настройки лупы"},
    {.Type = stEditInteger, .Name = "EditScreenshot", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Количество клеток по горизонтали (только нечетные):",
     .IniGroup = "Screenshot", .IniName = "ZoomCountX", .Default = 51, .Placed = pHorizontal, .MaxLen = 2,
     .MinValue = 5, .OddOnly = true, .Width = 100},
    {.Type = stEditInteger, .Name = "EditScreenshot_1", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Количество клеток по вертикали (только нечетные):",
     .IniGroup = "Screenshot", .IniName = "ZoomCountY", .Default = 31, .Placed = pHorizontal, .MaxLen = 2,
     .MinValue = 5, .OddOnly = true, .Width = 100},
    {.Type = stEditInteger, .Name = "EditScreenshot_2", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Коэффициент увеличения:", .IniGroup = "Screenshot",
     .IniName = "ZoomScale", .Default = 9, .Placed = pHorizontal, .MaxLen = 2, .MinValue = 3, .MaxValue = 20,
     .Width = 100},

    // Size
    {.Type = stCheckBox, .Name = "ChkBoxPictureSize", .TreeGroup = Upload, .PageName = PageSize,
     .Group = "GrpBxPictureSize", .Caption = "Предварительное уменьшение изображений", .IniGroup = "PictureSize",
     .IniName = "PicResize", .Default = false, .SwitchingItemName = "GrpBxPictureSize"},
    {.Type = stGroupBox, .Name = "GrpBxPictureSize", .TreeGroup = Upload, .PageName = PageSize, .Group = "",
     .Caption = "Настройки размера изображений перед загрузкой на фотохостинг"},
    {.Type = stComboBox, .Name = "CmbBoxPictureSize", .TreeGroup = Upload, .PageName = PageSize,
     .Group = "GrpBxPictureSize", .Caption = "Уменьшать:", .IniGroup = "PictureSize", .IniName = "PicResizeType",
     .Default = 0, .Placed = pHorizontal, .Width = 220, .ListStr = ListResize},
    {.Type = stEditInteger, .Name = "EditScreenshot", .TreeGroup = Upload, .PageName = PageSize,
     .Group = "GrpBxPictureSize", .Caption = "Размер изображения (в пикселях):", .IniGroup = "PictureSize",
     .IniName = "PicResizeSize", .Default = 1024, .Placed = pHorizontal, .MaxLen = 4, .MinValue = 10,
     .Width = 100},

    // Upload settings
    {.Type = stGroupBox, .Name = "GrpBx4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "",
     .Caption = "Настройки загрузки изображений на фотохостинг"},
    {.Type = stEditString, .Name = "EditUpload1", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "", .IniGroup = "Upload", .IniName = "WatermarkText", .Default = "", .Placed = pHorizontal,
     .MaxLen = 150, .Width = 220, .Hint = "Ссылка на водяной знак"},
    {.Type = stCheckBox, .Name = "ChkBox4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "Накладывать водяной знак", .IniGroup = "Upload", .IniName = "Watermark", .Default = false,
     .Width = 170, .SwitchingItemName = "EditUpload1", .ForEdit = "EditUpload1"},
    {.Type = stEditInteger, .Name = "EditUpload2", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "", .IniGroup = "Upload", .IniName = "ResizePicSize", .Default = upload::kDefaultOrigResize, .Placed = pHorizontal,
     .MaxLen = 4, .Width = 100},
    {.Type = stCheckBox, .Name = "ChkBox4_1", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "Уменьшать изображение до", .IniGroup = "Upload", .IniName = "ResizePic", .Default = false,
     .Width = 170, .SwitchingItemName = "EditUpload2", .ForEdit = "EditUpload2"},
    {.Type = stEditInteger, .Name = "EditUpload3", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "", .IniGroup = "Upload", .IniName = "QualityJPEG", .Default = upload::kDefaultJpegQuality, .Placed = pHorizontal,
     .MaxLen = 3, .Width = 100, .Hint = "Качество сжатия"},
    {.Type = stCheckBox, .Name = "ChkBox4_2", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "Конвертировать в JPEG", .IniGroup = "Upload", .IniName = "ConvertToJPEG", .Default = false,
     .Width = 170, .SwitchingItemName = "EditUpload3", .ForEdit = "EditUpload3"},
    {.Type = stGroupBox, .Name = "GrpBx4_1", .TreeGroup = Upload, .PageName = PageUpload, .Group = "",
     .Caption = "Настройки превью"},
    {.Type = stEditInteger, .Name = "EditUpload4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4_1",
     .Caption = "Размер превью:", .IniGroup = "Upload", .IniName = "SizePreview", .Default = upload::kDefaultThumbSize,
     .Placed = pHorizontal, .MaxLen = 3, .Width = 100},
    {.Type = stComboBox, .Name = "CmbBox4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4_1",
     .Caption = "Вид превью:", .IniGroup = "Upload", .IniName = "Preview", .Default = 0, .Placed = pHorizontal,
     .Width = 220, .ListStr = ListPreview},
    {.Type = stEditString, .Name = "EditUpload5", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4_1",
     .Caption = "Надпись на превью:", .IniGroup = "Upload", .IniName = "PreviewText", .Default = "Увеличить",
     .Placed = pHorizontal, .MaxLen = 150, .Width = 220},

    // Proxy
    {.Type = stCheckBox, .Name = "ChkBox5", .TreeGroup = Upload, .PageName = PageProxy, .Group = "",
     .Caption = "Использовать прокси", .IniGroup = "Proxy", .IniName = "Proxy", .Default = false,
     .SwitchingItemName = "GrpBx5"},
    {.Type = stGroupBox, .Name = "GrpBx5", .TreeGroup = Upload, .PageName = PageProxy, .Group = "",
     .Caption = "Настройки прокси"},
    {.Type = stEditString, .Name = "EditProxy1", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Прокси сервер:", .IniGroup = "Proxy", .IniName = "ProxyServer", .Default = "",
     .Placed = pHorizontal, .MaxLen = 50, .Width = 300},
    {.Type = stEditString, .Name = "EditProxy2", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Логин:", .IniGroup = "Proxy", .IniName = "ProxyLogin", .Default = "", .Placed = pHorizontal,
     .MaxLen = 50, .Width = 300},
    {.Type = stEditString, .Name = "EditProxy3", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Пароль:", .IniGroup = "Proxy", .IniName = "ProxyPass", .Default = "", .Placed = pHorizontal,
     .MaxLen = 50, .Width = 300},
    {.Type = stEditInteger, .Name = "EditProxy4", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Порт:", .IniGroup = "Proxy", .IniName = "ProxyPort", .Default = 0, .Placed = pHorizontal,
     .MaxLen = 5},
};

void Declare(TSettings& Settings, const TEntry& e) {
    TSettingsItem* it = Settings.AddItem(e.Type, e.Name, e.TreeGroup, e.PageName, e.Group, e.Caption);
    it->Placed = e.Placed;
    it->MaxLen = e.MaxLen;
    it->MinValue = e.MinValue;
    it->MaxValue = e.MaxValue;
    it->OddOnly = e.OddOnly;
    it->Width = e.Width;
    it->ListStr = e.ListStr;
    it->SwitchingItemName = e.SwitchingItemName;
    it->ForEdit = e.ForEdit;
    it->Hint = e.Hint;
    if (const bool* b = std::get_if<bool>(&e.Default)) it->SetIniParameter(e.IniGroup, e.IniName, *b);
    if (const int32_t* i = std::get_if<int32_t>(&e.Default)) it->SetIniParameter(e.IniGroup, e.IniName, *i);
    if (const char* const* s = std::get_if<const char*>(&e.Default))
        it->SetIniParameter(e.IniGroup, e.IniName, std::string(*s));
}

}  // namespace

void InitSettings(TSettings& Settings, const std::function<void()>& UpdateAutoStart) {
    // The last position of a dragged window; never shown in the dialog.
    Settings.ReadSettingsItemInt("Form", "WndPosX", 0);
    Settings.ReadSettingsItemInt("Form", "WndPosY", 0);
    for (const TEntry& entry : kCatalogue) {
        Declare(Settings, entry);
        if (entry.ThenUpdateAutoStart && UpdateAutoStart) UpdateAutoStart();
    }
}
