// The uploaded-pictures list without a window: which lines become entries,
// how rows are written, and the progress and scrolling arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pic_list_rows.h"
#include "popup/popup_wnd.h"
#include "tests/support/native_path.h"

namespace {

using testsupport::NativePath;
using testsupport::NativePaths;

// Builds a picture list whose entries carry only the given text, each with a default Item, so any
// upload state a test needs must be set afterwards.
TPicList ListOf(std::initializer_list<const char*> texts) {
    TPicList list;
    for (const char* t : texts) list.push_back({t, {}});
    return list;
}

// name becomes the test's name through the lambda passed to INSTANTIATE_TEST_SUITE_P, so it must
// be unique and fit for a gtest name. kept lists the expected entries in input order.
struct FilterCase {
    const char* name;
    std::string text;
    std::vector<std::string> kept;
};

class PictureLineFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PictureLineFilter, KeepsOnlyPictureAddressesAndAbsolutePaths) {
    const TPicList listed = ListOf({"/home/u/Listed.PNG", "C:\\Users\\u\\Listed.PNG", "http://example.org/listed.gif"});
    EXPECT_EQ(app::FilterPictureLines(GetParam().text, listed), GetParam().kept);
}

// Addresses and names that are no full path read alike everywhere; full
// paths and file addresses are those of the system.
std::vector<FilterCase> LineCases() {
    // Cases shared by both systems: only the http scheme passes, in any case, and lines with no
    // text at all yield nothing.
    std::vector<FilterCase> cases = {
        FilterCase{"HttpsRefused", "https://x.org/a.png", {}},
        FilterCase{"RelativeRefused", "a.png\n./b.png\n~/c.png", {}},
        FilterCase{"EmptyAndBlankLines", "\r\n   \r\n\t\n", {}},
        FilterCase{"SchemeAnyCase", "HTTP://X.ORG/A.PNG", {"HTTP://X.ORG/A.PNG"}},
        FilterCase{"OtherSchemesRefused", "ftp://x.org/a.png\ndata:image/png;base64,AAAA.png", {}},
    };
#ifdef _WIN32
    const FilterCase own[] = {
        FilterCase{"OrderKept", "C:\\a\\one.JPG\r\nd:/b/two.png\nhttp://x.org/three.gif",
                   {"C:\\a\\one.JPG", "d:/b/two.png", "http://x.org/three.gif"}},
        FilterCase{"NetworkSharesKept", "\\\\server\\share\\a.png", {"\\\\server\\share\\a.png"}},
        FilterCase{"PathsWithoutADriveRefused", "/a/b.png\n\\a\\b.png\nC:a.png\n\\\\\\a.png", {}},
        FilterCase{"NotAPicture", "C:\\a\\notes.txt\nC:\\a\\folder\nC:\\a\\b.png.txt", {}},
        FilterCase{"NoDotNeeded", "C:\\a\\photojpg\nC:\\a\\x.jpeg", {"C:\\a\\photojpg", "C:\\a\\x.jpeg"}},
        FilterCase{"Trimmed", "  C:\\a\\b.png \t\r\n\thttp://x.org/c.jpg  ", {"C:\\a\\b.png", "http://x.org/c.jpg"}},
        FilterCase{"FileAddressesBecomePaths",
                   "file:///C:/Users/u/My%20Pic.png\nfile://localhost/D:/b.gif\nfile://other/tmp/c.gif\n"
                   "file:///tmp/d.png",
                   {"C:\\Users\\u\\My Pic.png", "D:\\b.gif"}},
        FilterCase{"FileAddressNotAPicture", "file:///C:/u/a.txt\nfile:///C:/u/%zz.png", {}},
        FilterCase{"ListedIgnoringCase", "c:\\users\\U\\listed.png\nHTTP://EXAMPLE.ORG/LISTED.GIF\nC:\\Users\\u\\new.png",
                   {"C:\\Users\\u\\new.png"}},
        FilterCase{"RepeatsWithinOneAdditionKept", "C:\\a\\b.png\nC:\\a\\b.png", {"C:\\a\\b.png", "C:\\a\\b.png"}},
    };
#else
    // On other systems a full path starts with '/', and a file address with an empty or localhost
    // host becomes its decoded path.
    const FilterCase own[] = {
        FilterCase{"OrderKept", "/a/one.JPG\r\n/b/two.png\nhttp://x.org/three.gif",
                   {"/a/one.JPG", "/b/two.png", "http://x.org/three.gif"}},
        FilterCase{"NotAPicture", "/a/notes.txt\n/a/folder\n/a/b.png.txt", {}},
        FilterCase{"NoDotNeeded", "/a/photojpg\n/a/x.jpeg", {"/a/photojpg", "/a/x.jpeg"}},
        FilterCase{"Trimmed", "  /a/b.png \t\r\n\thttp://x.org/c.jpg  ", {"/a/b.png", "http://x.org/c.jpg"}},
        FilterCase{"FileAddressesBecomePaths",
                   "file:///home/u/My%20Pic.png\nfile://localhost/tmp/b.gif\nfile://other/tmp/c.gif",
                   {"/home/u/My Pic.png", "/tmp/b.gif"}},
        FilterCase{"FileAddressNotAPicture", "file:///home/u/a.txt\nfile:///home/u/%zz.png", {}},
        FilterCase{"ListedIgnoringCase", "/home/u/listed.png\nHTTP://EXAMPLE.ORG/LISTED.GIF\n/home/u/new.png",
                   {"/home/u/new.png"}},
        FilterCase{"RepeatsWithinOneAdditionKept", "/a/b.png\n/a/b.png", {"/a/b.png", "/a/b.png"}},
    };
#endif
    // The shared cases come first, so the named instances keep the same order on both systems.
    cases.insert(cases.end(), std::begin(own), std::end(own));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, PictureLineFilter, ::testing::ValuesIn(LineCases()),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// NativePath turns the path into the system's form. The duplicate check folds Cyrillic case as
// well, so ФОТО.PNG counts as the listed Фото.png, while Фото2.png is new.
TEST(PictureLineFilter, DuplicateCheckFoldsCyrillicCase) {
    const TPicList listed = {{NativePath("/home/u/Фото.png"), {}}};
    EXPECT_TRUE(app::FilterPictureLines(NativePath("/home/u/ФОТО.PNG"), listed).empty());
    EXPECT_EQ(app::FilterPictureLines(NativePath("/home/u/Фото2.png"), listed),
              std::vector<std::string>{NativePath("/home/u/Фото2.png")});
}

// Files named one by one keep their names whole: a line break inside a file
// name is part of it, not a second entry.
TEST(PictureFileFilter, EachNameIsOneEntry) {
    const TPicList listed = {{NativePath("/home/u/listed.png"), {}}};
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> kept;
    } cases[] = {
        {{"/tmp/a\nb.png", "/tmp/c\r\n/tmp/d.gif"}, {"/tmp/a\nb.png", "/tmp/c\r\n/tmp/d.gif"}},
        {{"/tmp/x.png\n/etc/passwd"}, {}},  // not a picture by its end, however it starts
        {{" /tmp/lead.png", "rel.png", "file:///tmp/u.png", "http://x.org/a.png"}, {}},
        {{"/tmp/trail.png ", "/tmp/notes.txt", "/HOME/U/LISTED.PNG"}, {}},
        {{"/tmp/ok.JPG", "/tmp/тест.jpeg"}, {"/tmp/ok.JPG", "/tmp/тест.jpeg"}},
    };
    // Both the input names and the expected names go through NativePaths, so one table serves both
    // systems.
    for (const auto& c : cases)
        EXPECT_EQ(app::FilterPictureFiles(NativePaths(c.files), listed), NativePaths(c.kept))
            << testing::PrintToString(c.files);
}

// Case folding is one character to one character. Ё matches ё, but ß never matches SS. Bytes that
// are not valid UTF-8 compare as they are, and the lone lead byte \xd0 differs from the complete
// letter \xd0\x90.
TEST(SameTextNoCase, Table) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"abc", "ABC", true},      {"Ёлка", "ёЛКА", true}, {"Straße", "STRASSE", false},
        {"abc", "abcd", false},    {"", "", true},         {"\xff\xfe", "\xff\xfe", true},
        {"\xd0", "\xd0\x90", false},
    };
    for (const auto& c : cases) EXPECT_EQ(app::SameTextNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// A text longer than 43 characters keeps its first 17 and last 23 characters around "...", 43 in
// all. For p60 that keeps "/" and 16 a's, drops the 20 m's and keeps the 23 z's. A 44-character
// text is already shortened.
TEST(ListDisplayName, ShortensLongTextsByCharacters) {
    std::string p60 = "/";
    p60.append(16, 'a').append(20, 'm').append(23, 'z');
    ASSERT_EQ(p60.size(), 60u);
    const std::string p43(43, 'q');
    // 50 Cyrillic characters are 100 bytes: the rule counts characters.
    std::string cyr;
    // Characters 0–16 are а, 17–26 are ж and 27–49 are я. Shortening therefore drops exactly the
    // ten ж, which shows that characters are counted and not bytes.
    for (int i = 0; i < 50; ++i) cyr += i < 17 ? "а" : (i >= 27 ? "я" : "ж");

    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {p60, std::string("/").append(16, 'a').append("...").append(23, 'z')},
        {p43, p43},
        {std::string(44, 'w'), std::string(17, 'w') + "..." + std::string(23, 'w')},
        {cyr, [] {
             std::string s;
             for (int i = 0; i < 17; ++i) s += "а";
             s += "...";
             for (int i = 0; i < 23; ++i) s += "я";
             return s;
         }()},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(app::ListDisplayName(c.text), c.shown) << c.text;
}

// Each state has its own template: the default state shows the name at Left=28, usUpload shows an
// empty row, usOK shows the link row and usError shows the error text. Rows are joined by "\r\n"
// with none after the last, and an empty list gives "".
TEST(ListRows, TemplatesByState) {
    TPicList list = ListOf({"/a/one.png", "/b/two.png", "/c/three.png", "/d/four.png"});
    list[1].Item.UploadState = TUploadState::usUpload;
    list[2].Item.UploadState = TUploadState::usOK;
    list[3].Item.UploadState = TUploadState::usError;
    // The prefix every non-empty row begins with. [num] stays in the text literally.
    const std::string head = "<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||";
    const std::string expected =
        head + "<Left=28>/a/one.png\r\n" + "\r\n" + head +
        "<Left=30>Ссылка:||<Color=$53C157;Style=4;Left=80;ItemType=1>открыть||<Color=$53C157;Style=4;Left=137;"
        "ItemType=1>копировать\r\n" +
        head + "<Color=$FF8900;Left=28>Ошибка загрузки";
    EXPECT_EQ(app::ListRowsText(list), expected);
    EXPECT_EQ(app::ListRowsText({}), "");
    // The progress row and the reducing row share the same prefix and differ only in their tail.
    EXPECT_EQ(app::ListRowProgress(42), head + "<Color=$FF8900;Style=0;Right=70;>42 %");
    EXPECT_EQ(std::string(app::kListRowReducing), head + "<Color=$FF8900;Style=0;Left=32;> Уменьшение изображения");
}

TEST(ListRows, MarkupInNamesIsShownLiterally) {
    const std::string name = "/tmp/a||<Color=$FF0000>b.png";
    const std::string row = app::ListRowWaiting(name);
    // The name is one segment, shown exactly; no extra separator or tag appears.
    const std::string suffix = row.substr(row.find("<Left=28>") + 9);
    // Unescaping the suffix gives back the name. Its escaped form holds neither "||" nor '<', so
    // the name cannot open a segment or a tag.
    EXPECT_EQ(ListMarkupUnescape(suffix), name);
    EXPECT_EQ(suffix.find("||"), std::string::npos);
    EXPECT_EQ(suffix.find('<'), std::string::npos);
}

// The percent is pos*100/max rounded down, so 199 of 200 gives 99, and max at or below 0 gives 0.
// For 2000000000 of 2100000000 the product overflows int32, yet 95 is expected, so the sum is done
// in a wider type.
TEST(ListProgressPercent, Table) {
    const struct {
        int32_t pos, max, percent;
    } cases[] = {{0, 100, 0},   {50, 200, 25},  {199, 200, 99}, {200, 200, 100},
                 {7, 0, 0},     {7, -1, 0},     {2000000000, 2100000000, 95}};
    for (const auto& c : cases) EXPECT_EQ(app::ListProgressPercent(c.pos, c.max), c.percent) << c.pos << "/" << c.max;
}

// The expected first row centres the entry and then clamps it to between 0 and rows−visible. Entry
// 10 gives 10−5/2 = 8, and entry 18 gives 16, clamped to 15. Entry 5 of 6 gives 3, clamped to 1,
// and a list shorter than the view starts at 0.
TEST(ListScrolling, FirstVisibleRowBringsTheEntryIntoView) {
    const struct {
        int32_t index, rows, visible, first;
    } cases[] = {
        {1, 20, 5, 0},  {10, 20, 5, 8}, {18, 20, 5, 15}, {0, 20, 5, 0},  {2, 20, 5, 0},  {3, 20, 5, 1},
        {17, 20, 5, 15}, {19, 20, 5, 15}, {16, 20, 5, 14}, {4, 5, 5, 0},  {3, 3, 5, 0},  {5, 6, 5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::FirstVisibleRowForEntry(c.index, c.rows, c.visible), c.first)
            << "entry " << c.index << " of " << c.rows;
}

// The bar position is listPos*maxPos/(cacheHeight−boxHeight), rounded half to even. For example,
// 100*60/200 = 30, 2*5/4 = 2.5 gives 2 and 2*7/4 = 3.5 gives 4. When the content fits the box the
// position is 0.
TEST(ListScrolling, ScrollBarFollowsTheList) {
    const struct {
        int32_t maxPos, cacheHeight, boxHeight, listPos, barPos;
    } cases[] = {
        {60, 300, 100, 100, 30}, {60, 300, 100, 200, 60}, {60, 300, 100, 0, 0},
        {5, 104, 100, 2, 2},     // 2.5 rounds to even
        {7, 104, 100, 2, 4},     // 3.5 rounds to even
        {60, 100, 100, 10, 0},   {60, 90, 100, 10, 0},    // no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::ScrollBarPosFor(c.maxPos, c.cacheHeight, c.boxHeight, c.listPos), c.barPos)
            << c.maxPos << " " << c.cacheHeight << " " << c.boxHeight << " " << c.listPos;
}

}  // namespace
