#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/settings_catalogue.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempDir;
using testsupport::WriteBytes;

using enum TSettingsType;
using Default = std::variant<std::monostate, bool, int32_t, std::string>;

// One row per item of the collection, in collection order, as the dialog and
// the rest of the program expect them.
struct CatalogueRow {
    TSettingsType type;
    const char* name = "";
    const char* tree = "";
    const char* page = "";
    const char* group = "";
    const char* caption = "";
    const char* section = "";
    const char* key = "";
    Default def = {};
    TPlaced placed = TPlaced::pVertical;
    int32_t maxLen = 0;
    int32_t minValue = 0;
    int32_t maxValue = -1;
    bool oddOnly = false;
    int32_t width = -1;
    const char* list = "";
    const char* hint = "";
    const char* switching = "";
    const char* forEdit = "";
};

constexpr TPlaced Row = TPlaced::pHorizontal;
const char* const Gen = "Общие";
const char* const Upl = "Загрузка";
const char* const ListA = "По верхнему краю\r\nПо центру\r\nПо нижнему краю";
const char* const ListB = "По левому краю\r\nПо центру\r\nПо правому краю";
const char* const ListC = "По большей стороне\r\nПо горизонтали\r\nПо вертикали";
// "\x63" spells the Latin c that the stored list has always held.
const char* const ListD = "Написать размер изображения\r\nНадпись на превью\r\nУбрать надпись \x63 превью";

const std::vector<CatalogueRow>& Catalogue() {
    static const std::vector<CatalogueRow> rows = {
        {.type = stNoneInt, .section = "Form", .key = "WndPosX", .def = int32_t{0}},
        {.type = stNoneInt, .section = "Form", .key = "WndPosY", .def = int32_t{0}},
        // Форма
        {.type = stCheckBox, .name = "ChkBox1", .tree = Gen, .page = "Форма",
         .caption = "Использовать выравнивание формы", .section = "Form", .key = "Align", .def = true,
         .switching = "GrpBx1"},
        {.type = stGroupBox, .name = "GrpBx1", .tree = Gen, .page = "Форма", .caption = "Выравнивание формы"},
        {.type = stComboBox, .name = "CmbBox1", .tree = Gen, .page = "Форма", .group = "GrpBx1",
         .caption = "Выравнивание по вертикали:", .section = "Form", .key = "VerticalAlign", .def = int32_t{2},
         .list = ListA},
        {.type = stComboBox, .name = "CmbBox2", .tree = Gen, .page = "Форма", .group = "GrpBx1",
         .caption = "Выравнивание по горизонтали:", .section = "Form", .key = "HorizontalAlign", .def = int32_t{1},
         .list = ListB},
        {.type = stEditInteger, .name = "EditInt1", .tree = Gen, .page = "Форма", .group = "GrpBx1",
         .caption = "Смещение от верхнего/нижнего края к центру:", .section = "Form", .key = "VerticalDelta",
         .def = int32_t{-10}, .placed = Row, .maxLen = 4},
        {.type = stEditInteger, .name = "EditInt2", .tree = Gen, .page = "Форма", .group = "GrpBx1",
         .caption = "Смещение от левого/правого края к центру:", .section = "Form", .key = "HorizontalDelta",
         .def = int32_t{0}, .placed = Row, .maxLen = 4},
        {.type = stCheckBox, .name = "ChkBox1_1", .tree = Gen, .page = "Форма",
         .caption = "Показывать форму при запуске программы", .section = "Form", .key = "ShowFormStart", .def = true},
        {.type = stCheckBox, .name = "ChkBox2_2", .tree = Gen, .page = "Форма",
         .caption = "Не показывать форму (если она скрыта) после создания скриншота", .section = "Auto",
         .key = "NotShowFormAfterScreenshot", .def = false},
        // Автоматизация
        {.type = stGroupBox, .name = "GrpBx2", .tree = Gen, .page = "Автоматизация", .caption = "Автоматически"},
        {.type = stCheckBox, .name = "ChkBox2", .tree = Gen, .page = "Автоматизация", .group = "GrpBx2",
         .caption = "Запускать программу при запуске Windows", .section = "Auto", .key = "AutoStart", .def = true},
        {.type = stCheckBox, .name = "ChkBox2_1", .tree = Gen, .page = "Автоматизация", .group = "GrpBx2",
         .caption = "Загружать изображения на фотохостинг после создания скриншота", .section = "Auto",
         .key = "AutoUploadScreenShot", .def = false},
        {.type = stCheckBox, .name = "ChkBox2_2", .tree = Gen, .page = "Автоматизация", .group = "GrpBx2",
         .caption = "Загружать файлы или ссылки изображений на фотохостинг", .section = "Auto",
         .key = "AutoUploadPicList", .def = false},
        {.type = stCheckBox, .name = "ChkBox2_3", .tree = Gen, .page = "Автоматизация", .group = "GrpBx2",
         .caption = "Помещать ссылки в буфер обмена после загрузки изображений", .section = "Auto",
         .key = "AutoLinkToClipboard", .def = true},
        // Скриншот
        {.type = stCheckBox, .name = "ChkBoxScreenshot", .tree = Gen, .page = "Скриншот", .group = "GrpBxScreenshot",
         .caption = "Использовать лупу", .section = "Screenshot", .key = "UseZoom", .def = true,
         .switching = "GrpBxScreenshot"},
        {.type = stGroupBox, .name = "GrpBxScreenshot", .tree = Gen, .page = "Скриншот", .caption = "Настройки лупы"},
        {.type = stEditInteger, .name = "EditScreenshot", .tree = Gen, .page = "Скриншот", .group = "GrpBxScreenshot",
         .caption = "Количество клеток по горизонтали (только нечетные):", .section = "Screenshot",
         .key = "ZoomCountX", .def = int32_t{51}, .placed = Row, .maxLen = 2, .minValue = 5, .oddOnly = true,
         .width = 100},
        {.type = stEditInteger, .name = "EditScreenshot_1", .tree = Gen, .page = "Скриншот",
         .group = "GrpBxScreenshot", .caption = "Количество клеток по вертикали (только нечетные):",
         .section = "Screenshot", .key = "ZoomCountY", .def = int32_t{31}, .placed = Row, .maxLen = 2,
         .minValue = 5, .oddOnly = true, .width = 100},
        {.type = stEditInteger, .name = "EditScreenshot_2", .tree = Gen, .page = "Скриншот",
         .group = "GrpBxScreenshot", .caption = "Коэффициент увеличения:", .section = "Screenshot",
         .key = "ZoomScale", .def = int32_t{9}, .placed = Row, .maxLen = 2, .minValue = 3, .maxValue = 20,
         .width = 100},
        {.type = stComboBox, .name = "CmbBoxScreenshot", .tree = Gen, .page = "Скриншот", .caption = "Снимать:",
         .section = "Screenshot", .key = "Screen", .def = int32_t{0}, .placed = Row, .width = 220,
         .list = "Основной экран\r\nЭкран под указателем\r\nВсе экраны"},
        // Размер
        {.type = stCheckBox, .name = "ChkBoxPictureSize", .tree = Upl, .page = "Размер", .group = "GrpBxPictureSize",
         .caption = "Предварительное уменьшение изображений", .section = "PictureSize", .key = "PicResize",
         .def = false, .switching = "GrpBxPictureSize"},
        {.type = stGroupBox, .name = "GrpBxPictureSize", .tree = Upl, .page = "Размер",
         .caption = "Настройки размера изображений перед загрузкой на фотохостинг"},
        {.type = stComboBox, .name = "CmbBoxPictureSize", .tree = Upl, .page = "Размер", .group = "GrpBxPictureSize",
         .caption = "Уменьшать:", .section = "PictureSize", .key = "PicResizeType", .def = int32_t{0},
         .placed = Row, .width = 220, .list = ListC},
        {.type = stEditInteger, .name = "EditScreenshot", .tree = Upl, .page = "Размер", .group = "GrpBxPictureSize",
         .caption = "Размер изображения (в пикселях):", .section = "PictureSize", .key = "PicResizeSize",
         .def = int32_t{1024}, .placed = Row, .maxLen = 4, .minValue = 10, .width = 100},
        // Настройки
        {.type = stGroupBox, .name = "GrpBx4", .tree = Upl, .page = "Настройки",
         .caption = "Настройки загрузки изображений на фотохостинг"},
        {.type = stEditString, .name = "EditUpload1", .tree = Upl, .page = "Настройки", .group = "GrpBx4",
         .section = "Upload", .key = "WatermarkText", .def = std::string(), .placed = Row, .maxLen = 150,
         .width = 220, .hint = "Ссылка на водяной знак"},
        {.type = stCheckBox, .name = "ChkBox4", .tree = Upl, .page = "Настройки", .group = "GrpBx4",
         .caption = "Накладывать водяной знак", .section = "Upload", .key = "Watermark", .def = false, .width = 170,
         .switching = "EditUpload1", .forEdit = "EditUpload1"},
        {.type = stEditInteger, .name = "EditUpload2", .tree = Upl, .page = "Настройки", .group = "GrpBx4",
         .section = "Upload", .key = "ResizePicSize", .def = int32_t{640}, .placed = Row, .maxLen = 4, .width = 100},
        {.type = stCheckBox, .name = "ChkBox4_1", .tree = Upl, .page = "Настройки", .group = "GrpBx4",
         .caption = "Уменьшать изображение до", .section = "Upload", .key = "ResizePic", .def = false, .width = 170,
         .switching = "EditUpload2", .forEdit = "EditUpload2"},
        {.type = stEditInteger, .name = "EditUpload3", .tree = Upl, .page = "Настройки", .group = "GrpBx4",
         .section = "Upload", .key = "QualityJPEG", .def = int32_t{75}, .placed = Row, .maxLen = 3, .width = 100,
         .hint = "Качество сжатия"},
        {.type = stCheckBox, .name = "ChkBox4_2", .tree = Upl, .page = "Настройки", .group = "GrpBx4",
         .caption = "Конвертировать в JPEG", .section = "Upload", .key = "ConvertToJPEG", .def = false, .width = 170,
         .switching = "EditUpload3", .forEdit = "EditUpload3"},
        {.type = stGroupBox, .name = "GrpBx4_1", .tree = Upl, .page = "Настройки", .caption = "Настройки превью"},
        {.type = stEditInteger, .name = "EditUpload4", .tree = Upl, .page = "Настройки", .group = "GrpBx4_1",
         .caption = "Размер превью:", .section = "Upload", .key = "SizePreview", .def = int32_t{180}, .placed = Row,
         .maxLen = 3, .width = 100},
        {.type = stComboBox, .name = "CmbBox4", .tree = Upl, .page = "Настройки", .group = "GrpBx4_1",
         .caption = "Вид превью:", .section = "Upload", .key = "Preview", .def = int32_t{0}, .placed = Row,
         .width = 220, .list = ListD},
        {.type = stEditString, .name = "EditUpload5", .tree = Upl, .page = "Настройки", .group = "GrpBx4_1",
         .caption = "Надпись на превью:", .section = "Upload", .key = "PreviewText", .def = std::string("Увеличить"),
         .placed = Row, .maxLen = 150, .width = 220},
        // Прокси
        {.type = stCheckBox, .name = "ChkBox5", .tree = Upl, .page = "Прокси", .caption = "Использовать прокси",
         .section = "Proxy", .key = "Proxy", .def = false, .switching = "GrpBx5"},
        {.type = stGroupBox, .name = "GrpBx5", .tree = Upl, .page = "Прокси", .caption = "Настройки прокси"},
        {.type = stEditString, .name = "EditProxy1", .tree = Upl, .page = "Прокси", .group = "GrpBx5",
         .caption = "Прокси сервер:", .section = "Proxy", .key = "ProxyServer", .def = std::string(), .placed = Row,
         .maxLen = 50, .width = 300},
        {.type = stEditString, .name = "EditProxy2", .tree = Upl, .page = "Прокси", .group = "GrpBx5",
         .caption = "Логин:", .section = "Proxy", .key = "ProxyLogin", .def = std::string(), .placed = Row,
         .maxLen = 50, .width = 300},
        {.type = stEditString, .name = "EditProxy3", .tree = Upl, .page = "Прокси", .group = "GrpBx5",
         .caption = "Пароль:", .section = "Proxy", .key = "ProxyPass", .def = std::string(), .placed = Row,
         .maxLen = 50, .width = 300},
        {.type = stEditInteger, .name = "EditProxy4", .tree = Upl, .page = "Прокси", .group = "GrpBx5",
         .caption = "Порт:", .section = "Proxy", .key = "ProxyPort", .def = int32_t{0}, .placed = Row, .maxLen = 5},
    };
    return rows;
}

// Position of the autostart option in the collection (after the two window position keys).
constexpr int AutoStartIndex = 11;

class CatalogueTest : public testing::Test {
protected:
    TTempDir Dir;
    std::string Path = Dir.File("vornika.ini");
};

class CatalogueItemTest : public CatalogueTest, public testing::WithParamInterface<int> {};

TEST_P(CatalogueItemTest, ItemMatchesItsRow) {
    TSettings s(Path);
    InitSettings(s, [] {});
    ASSERT_EQ(s.Count(), static_cast<int>(Catalogue().size()));
    const CatalogueRow& row = Catalogue()[static_cast<std::size_t>(GetParam())];
    const TSettingsItem* it = s.GetItem(GetParam());
    ASSERT_NE(it, nullptr);
    SCOPED_TRACE(std::string("item ") + std::to_string(GetParam()) + " " + row.name + " " + row.key);
    EXPECT_EQ(it->ItemType, row.type);
    EXPECT_EQ(it->Name, row.name);
    EXPECT_EQ(it->TreeGroup, row.tree);
    EXPECT_EQ(it->PageName, row.page);
    EXPECT_EQ(it->Group, row.group);
    EXPECT_EQ(it->Caption, row.caption);
    EXPECT_EQ(it->IniGroup, row.section);
    EXPECT_EQ(it->IniName, row.key);
    EXPECT_EQ(it->Placed, row.placed);
    EXPECT_EQ(it->MaxLen, row.maxLen);
    EXPECT_EQ(it->MinValue, row.minValue);
    EXPECT_EQ(it->MaxValue, row.maxValue);
    EXPECT_EQ(it->OddOnly, row.oddOnly);
    EXPECT_FALSE(it->EvenOnly);
    EXPECT_EQ(it->Width, row.width);
    EXPECT_EQ(it->ListStr, row.list);
    EXPECT_EQ(it->Hint, row.hint);
    EXPECT_EQ(it->SwitchingItemName, row.switching);
    EXPECT_EQ(it->ForEdit, row.forEdit);
    EXPECT_EQ(it->Parent, &s);

    // With no INI file every bound item holds its default in the slot of its type.
    if (const bool* b = std::get_if<bool>(&row.def)) {
        EXPECT_EQ(it->ValueBool, *b);
    }
    if (const int32_t* i = std::get_if<int32_t>(&row.def)) {
        EXPECT_EQ(it->ValueInt, *i);
    }
    if (const std::string* str = std::get_if<std::string>(&row.def)) {
        EXPECT_EQ(it->ValueStr, *str);
    }
    EXPECT_EQ(it->TempValueInt, -1);
    EXPECT_FALSE(it->TempValueBool);
    EXPECT_EQ(it->TempValueStr, "");
}

INSTANTIATE_TEST_SUITE_P(Items, CatalogueItemTest, testing::Range(0, static_cast<int>(Catalogue().size())));

TEST_F(CatalogueTest, DefaultsOfReadersElsewhereAreIgnored) {
    TSettings s(Path);
    InitSettings(s, [] {});
    const int count = s.Count();
    EXPECT_EQ(s.ReadSettingsItemInt("Screenshot", "ZoomCountX", 99), 51);
    EXPECT_EQ(s.ReadSettingsItemBool("Auto", "AutoLinkToClipboard", false), true);
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "PreviewText", "x"), "Увеличить");
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "WndPosY", 5), 0);
    EXPECT_EQ(s.Count(), count);
}

TEST_F(CatalogueTest, FreshStartCreatesNoFile) {
    TSettings s(Path);
    InitSettings(s, [] {});
    EXPECT_TRUE(Dir.List().empty());
}

TEST_F(CatalogueTest, StoredValuesReplaceDefaults) {
    WriteBytes(Path,
               "[Form]\nWndPosX=120\nAlign=0\nVerticalAlign=7\nVerticalDelta=-3\n"
               "[Upload]\nPreviewText=\nWatermarkText=\"  spaced  \"\n"
               "[Proxy]\nProxyPort=3128\nProxyPass=p@ss\n");
    TSettings s(Path);
    InitSettings(s, [] {});
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "WndPosX", 0), 120);
    EXPECT_FALSE(s.ReadSettingsItemBool("Form", "Align", true));
    // Out of the list's range, but kept as stored.
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "VerticalAlign", 0), 7);
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "VerticalDelta", 0), -3);
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "PreviewText", "x"), "");
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "WatermarkText", ""), "  spaced  ");
    EXPECT_EQ(s.ReadSettingsItemInt("Proxy", "ProxyPort", 0), 3128);
    EXPECT_EQ(s.ReadSettingsItemStr("Proxy", "ProxyPass", ""), "p@ss");
}

struct AutoStartCallCase {
    const char* name;
    const char* ini;
    bool expected;
};

class CatalogueAutoStartTest : public CatalogueTest, public testing::WithParamInterface<AutoStartCallCase> {};

TEST_P(CatalogueAutoStartTest, AutoStartIsUpdatedOnceRightAfterItsOptionIsBound) {
    if (*GetParam().ini) WriteBytes(Path, GetParam().ini);
    TSettings s(Path);
    std::vector<int> countsAtCall;
    std::vector<std::string> lastKeysAtCall;
    std::vector<bool> valuesAtCall;
    InitSettings(s, [&] {
        countsAtCall.push_back(s.Count());
        lastKeysAtCall.push_back(s.GetItem(s.Count() - 1)->IniName);
        valuesAtCall.push_back(s.ReadSettingsItemBool("Auto", "AutoStart", !GetParam().expected));
    });
    EXPECT_EQ(countsAtCall, std::vector<int>{AutoStartIndex + 1});
    EXPECT_EQ(lastKeysAtCall, std::vector<std::string>{"AutoStart"});
    EXPECT_EQ(valuesAtCall, std::vector<bool>{GetParam().expected});
    // The read made inside the call created no item of its own.
    EXPECT_EQ(s.GetItem(AutoStartIndex)->IniName, "AutoStart");
    EXPECT_EQ(s.Count(), static_cast<int>(Catalogue().size()));
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogueAutoStartTest,
                         testing::Values(AutoStartCallCase{"NoFile", "", true},
                                         AutoStartCallCase{"Off", "[Auto]\nAutoStart=0\n", false},
                                         AutoStartCallCase{"OnInOtherCase", "[auto]\nautostart=1\n", true}),
                         [](const testing::TestParamInfo<AutoStartCallCase>& info) { return std::string(info.param.name); });

}  // namespace
