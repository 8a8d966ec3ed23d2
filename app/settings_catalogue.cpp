#include "app/settings_catalogue.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "app/setting_keys.h"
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
const char* const ListScreen = "Основной экран\r\nЭкран под указателем\r\nВсе экраны";
const char* const ListResize = "По большей стороне\r\nПо горизонтали\r\nПо вертикали";
// The third line's "c" is a Latin letter, not its Cyrillic look-alike: the
// captions are the program's exact texts, found by whoever looks for them.
const char* const ListPreview = "Написать размер изображения\r\nНадпись на превью\r\nУбрать надпись c превью";

// One setting: where the dialog shows it, its key (whose type picks the value
// slot), and the dialog's further rules.
struct TEntry {
    TSettingsType Type;
    const char* Name;
    const char* TreeGroup;
    const char* PageName;
    const char* Group;
    const char* Caption;
    // Where the INI file keeps the value and its default; none for a group box.
    std::variant<std::monostate, TBoolKey, TIntKey, TStrKey> Key = std::monostate{};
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
     .Caption = "Использовать выравнивание формы", .Key = keys::Form::Align,
     .SwitchingItemName = "GrpBx1"},
    {.Type = stGroupBox, .Name = "GrpBx1", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Выравнивание формы"},
    {.Type = stComboBox, .Name = "CmbBox1", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Выравнивание по вертикали:", .Key = keys::Form::VerticalAlign,
     .ListStr = ListVertical},
    {.Type = stComboBox, .Name = "CmbBox2", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Выравнивание по горизонтали:", .Key = keys::Form::HorizontalAlign,
     .ListStr = ListHorizontal},
    {.Type = stEditInteger, .Name = "EditInt1", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Смещение от верхнего/нижнего края к центру:", .Key = keys::Form::VerticalDelta,
     .Placed = pHorizontal, .MaxLen = 4},
    {.Type = stEditInteger, .Name = "EditInt2", .TreeGroup = General, .PageName = PageForm, .Group = "GrpBx1",
     .Caption = "Смещение от левого/правого края к центру:", .Key = keys::Form::HorizontalDelta,
     .Placed = pHorizontal, .MaxLen = 4},
    {.Type = stCheckBox, .Name = "ChkBox1_1", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Показывать форму при запуске программы", .Key = keys::Form::ShowFormStart},
    {.Type = stCheckBox, .Name = "ChkBox2_2", .TreeGroup = General, .PageName = PageForm, .Group = "",
     .Caption = "Не показывать форму (если она скрыта) после создания скриншота",
     .Key = keys::Auto::NotShowFormAfterScreenshot},

    // Automation
    {.Type = stGroupBox, .Name = "GrpBx2", .TreeGroup = General, .PageName = PageAuto, .Group = "",
     .Caption = "Автоматически"},
    {.Type = stCheckBox, .Name = "ChkBox2", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Запускать программу при запуске Windows", .Key = keys::Auto::AutoStart, .ThenUpdateAutoStart = true},
    {.Type = stCheckBox, .Name = "ChkBox2_1", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Загружать изображения на фотохостинг после создания скриншота",
     .Key = keys::Auto::AutoUploadScreenShot},
    {.Type = stCheckBox, .Name = "ChkBox2_2", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Загружать файлы или ссылки изображений на фотохостинг", .Key = keys::Auto::AutoUploadPicList},
    {.Type = stCheckBox, .Name = "ChkBox2_3", .TreeGroup = General, .PageName = PageAuto, .Group = "GrpBx2",
     .Caption = "Помещать ссылки в буфер обмена после загрузки изображений", .Key = keys::Auto::AutoLinkToClipboard},

    // Screenshot
    {.Type = stCheckBox, .Name = "ChkBoxScreenshot", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Использовать лупу", .Key = keys::Screenshot::UseZoom,
     .SwitchingItemName = "GrpBxScreenshot"},
    {.Type = stGroupBox, .Name = "GrpBxScreenshot", .TreeGroup = General, .PageName = PageScreenshot, .Group = "",
     .Caption = "Настройки лупы"},
    {.Type = stEditInteger, .Name = "EditScreenshot", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Количество клеток по горизонтали (только нечетные):",
     .Key = keys::Screenshot::ZoomCountX, .Placed = pHorizontal, .MaxLen = 2,
     .MinValue = 5, .OddOnly = true, .Width = 100},
    {.Type = stEditInteger, .Name = "EditScreenshot_1", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Количество клеток по вертикали (только нечетные):",
     .Key = keys::Screenshot::ZoomCountY, .Placed = pHorizontal, .MaxLen = 2,
     .MinValue = 5, .OddOnly = true, .Width = 100},
    {.Type = stEditInteger, .Name = "EditScreenshot_2", .TreeGroup = General, .PageName = PageScreenshot,
     .Group = "GrpBxScreenshot", .Caption = "Коэффициент увеличения:", .Key = keys::Screenshot::ZoomScale,
     .Placed = pHorizontal, .MaxLen = 2, .MinValue = 3, .MaxValue = 20,
     .Width = 100},
    {.Type = stComboBox, .Name = "CmbBoxScreenshot", .TreeGroup = General, .PageName = PageScreenshot, .Group = "",
     .Caption = "Снимать:", .Key = keys::Screenshot::Screen, .Placed = pHorizontal, .Width = 220,
     .ListStr = ListScreen},

    // Size
    {.Type = stCheckBox, .Name = "ChkBoxPictureSize", .TreeGroup = Upload, .PageName = PageSize,
     .Group = "GrpBxPictureSize", .Caption = "Предварительное уменьшение изображений",
     .Key = keys::PictureSize::PicResize, .SwitchingItemName = "GrpBxPictureSize"},
    {.Type = stGroupBox, .Name = "GrpBxPictureSize", .TreeGroup = Upload, .PageName = PageSize, .Group = "",
     .Caption = "Настройки размера изображений перед загрузкой на фотохостинг"},
    {.Type = stComboBox, .Name = "CmbBoxPictureSize", .TreeGroup = Upload, .PageName = PageSize,
     .Group = "GrpBxPictureSize", .Caption = "Уменьшать:", .Key = keys::PictureSize::PicResizeType,
     .Placed = pHorizontal, .Width = 220, .ListStr = ListResize},
    {.Type = stEditInteger, .Name = "EditScreenshot", .TreeGroup = Upload, .PageName = PageSize,
     .Group = "GrpBxPictureSize", .Caption = "Размер изображения (в пикселях):",
     .Key = keys::PictureSize::PicResizeSize, .Placed = pHorizontal, .MaxLen = 4, .MinValue = 10,
     .Width = 100},

    // Upload settings
    {.Type = stGroupBox, .Name = "GrpBx4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "",
     .Caption = "Настройки загрузки изображений на фотохостинг"},
    {.Type = stEditString, .Name = "EditUpload1", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "", .Key = keys::Upload::WatermarkText, .Placed = pHorizontal,
     .MaxLen = 150, .Width = 220, .Hint = "Ссылка на водяной знак"},
    {.Type = stCheckBox, .Name = "ChkBox4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "Накладывать водяной знак", .Key = keys::Upload::Watermark,
     .Width = 170, .SwitchingItemName = "EditUpload1", .ForEdit = "EditUpload1"},
    {.Type = stEditInteger, .Name = "EditUpload2", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "", .Key = keys::Upload::ResizePicSize, .Placed = pHorizontal,
     .MaxLen = 4, .Width = 100},
    {.Type = stCheckBox, .Name = "ChkBox4_1", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "Уменьшать изображение до", .Key = keys::Upload::ResizePic,
     .Width = 170, .SwitchingItemName = "EditUpload2", .ForEdit = "EditUpload2"},
    {.Type = stEditInteger, .Name = "EditUpload3", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "", .Key = keys::Upload::QualityJPEG, .Placed = pHorizontal,
     .MaxLen = 3, .Width = 100, .Hint = "Качество сжатия"},
    {.Type = stCheckBox, .Name = "ChkBox4_2", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4",
     .Caption = "Конвертировать в JPEG", .Key = keys::Upload::ConvertToJPEG,
     .Width = 170, .SwitchingItemName = "EditUpload3", .ForEdit = "EditUpload3"},
    {.Type = stGroupBox, .Name = "GrpBx4_1", .TreeGroup = Upload, .PageName = PageUpload, .Group = "",
     .Caption = "Настройки превью"},
    {.Type = stEditInteger, .Name = "EditUpload4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4_1",
     .Caption = "Размер превью:", .Key = keys::Upload::SizePreview,
     .Placed = pHorizontal, .MaxLen = 3, .Width = 100},
    {.Type = stComboBox, .Name = "CmbBox4", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4_1",
     .Caption = "Вид превью:", .Key = keys::Upload::Preview, .Placed = pHorizontal,
     .Width = 220, .ListStr = ListPreview},
    {.Type = stEditString, .Name = "EditUpload5", .TreeGroup = Upload, .PageName = PageUpload, .Group = "GrpBx4_1",
     .Caption = "Надпись на превью:", .Key = keys::Upload::PreviewText,
     .Placed = pHorizontal, .MaxLen = 150, .Width = 220},

    // Proxy
    {.Type = stCheckBox, .Name = "ChkBox5", .TreeGroup = Upload, .PageName = PageProxy, .Group = "",
     .Caption = "Использовать прокси", .Key = keys::Proxy::Proxy,
     .SwitchingItemName = "GrpBx5"},
    {.Type = stGroupBox, .Name = "GrpBx5", .TreeGroup = Upload, .PageName = PageProxy, .Group = "",
     .Caption = "Настройки прокси"},
    {.Type = stEditString, .Name = "EditProxy1", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Прокси сервер:", .Key = keys::Proxy::ProxyServer,
     .Placed = pHorizontal, .MaxLen = 50, .Width = 300},
    {.Type = stEditString, .Name = "EditProxy2", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Логин:", .Key = keys::Proxy::ProxyLogin, .Placed = pHorizontal,
     .MaxLen = 50, .Width = 300},
    {.Type = stEditString, .Name = "EditProxy3", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Пароль:", .Key = keys::Proxy::ProxyPass, .Placed = pHorizontal,
     .MaxLen = 50, .Width = 300},
    {.Type = stEditInteger, .Name = "EditProxy4", .TreeGroup = Upload, .PageName = PageProxy, .Group = "GrpBx5",
     .Caption = "Порт:", .Key = keys::Proxy::ProxyPort, .Placed = pHorizontal,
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
    std::visit(
        [it](const auto& key) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(key)>, std::monostate>) it->SetIniParameter(key);
        },
        e.Key);
}

}  // namespace

void InitSettings(TSettings& Settings, const std::function<void()>& UpdateAutoStart) {
    // The last position of a dragged window; never shown in the dialog.
    Settings.ReadSettingsItemInt(keys::Form::WndPosX);
    Settings.ReadSettingsItemInt(keys::Form::WndPosY);
    for (const TEntry& entry : kCatalogue) {
        Declare(Settings, entry);
        if (entry.ThenUpdateAutoStart && UpdateAutoStart) UpdateAutoStart();
    }
}
