/*
 * Checks how a list box caption is split into rows and segments, and how tags set each segment's
 * fields. Rows break at \r\n, \n or \r, and segments split at ||. A tag at the start of a segment
 * sets position, colour, style, type and picture index, while any value the parser rejects keeps
 * the default. The defaults come from the list box's font at the moment the caption is parsed. A
 * table of captions with their expected segments drives the main test, and separate tests cover
 * parse-time defaults, reading tag values, scroll reset and captions of other item types.
 */
#include <gtest/gtest.h>

#include "popup/list_markup.h"
#include "popup_test_util.h"

namespace {

// Distinct non-zero defaults, so a field left at its default can be told apart from one a tag set
// to zero.
constexpr uint32_t kDefColor = 0xFF010203;
constexpr int32_t kDefStyle = 1;

// The expected form of one segment; Right and ImgNum default to -1.
struct Seg {
    std::string Str;
    uint8_t ItemType = 0;
    int32_t Left = 0;
    int32_t Right = -1;
    int32_t Top = 0;
    uint32_t Color = kDefColor;
    int32_t Style = kDefStyle;
    int32_t ImgNum = -1;
};

struct MarkupCase {
    const char* name;
    std::string caption;
    std::vector<std::vector<Seg>> rows;
};

void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.name; }

class MarkupTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, ParsesRowsAndSegments) {
    TPopupWnd w;
    TPopupWndItem* lb = w.Add("ListBox1", TItemType::itListBox, "", 0, 0);
    // Defaults come from the list box's font at the time of parsing.
    lb->Font.Color = kDefColor;
    lb->Font.Style = kDefStyle;
    lb->SetCaption(GetParam().caption);
    const auto& want = GetParam().rows;
    // ListStr holds one raw string per row, in parallel with ListTools.
    ASSERT_EQ(lb->ListStr.size(), want.size());
    ASSERT_EQ(lb->ListTools.size(), want.size());
    for (std::size_t r = 0; r < want.size(); ++r) {
        const TListTools& row = lb->ListTools[r];
        // Count must agree with the number of parsed segments in the row.
        ASSERT_EQ(row.Count, static_cast<int32_t>(want[r].size())) << "row " << r;
        ASSERT_EQ(row.Tools.size(), want[r].size()) << "row " << r;
        for (std::size_t s = 0; s < want[r].size(); ++s) {
            const TListTool& got = row.Tools[s];
            const Seg& e = want[r][s];
            SCOPED_TRACE("row " + std::to_string(r) + " segment " + std::to_string(s));
            EXPECT_EQ(got.Str, e.Str);
            EXPECT_EQ(static_cast<int>(got.ItemType), e.ItemType);
            EXPECT_EQ(got.Left, e.Left);
            EXPECT_EQ(got.Right, e.Right);
            EXPECT_EQ(got.Top, e.Top);
            EXPECT_EQ(got.Color, e.Color);
            EXPECT_EQ(got.Style, e.Style);
            EXPECT_EQ(got.ImgNum, e.ImgNum);
        }
    }
}

// Only Str is given; the other fields keep the defaults of Seg.
Seg Text(std::string s) { return Seg{std::move(s)}; }
// Takes a lambda without captures as a function pointer, so each case can change a few fields of a
// segment in place.
Seg With(Seg s, void (*f)(Seg&)) {
    f(s);
    return s;
}

// A tag counts only at the start of a segment and ends at the first >. Keys match in any case, and
// values must be separated by ;. A minus sign is skipped, so -5 reads as 5. Lower-case hex, a
// value of -1, an overflow or an unseparated value keeps the default. Blanks are skipped, the
// first of repeated keys wins, and ItemType keeps only its low byte, so 258 becomes 2.
// ListMarkupLiteral wraps text so that ||, <, > and line breaks in it stay literal.
INSTANTIATE_TEST_SUITE_P(
    Captions, MarkupTest,
    testing::Values(
        MarkupCase{"Empty", "", {}},
        MarkupCase{"EmptyMiddleRow", "a\r\n\r\nb", {{Text("a")}, {}, {Text("b")}}},
        MarkupCase{"TrailingBreakAddsNoRow", "a\r\n", {{Text("a")}}},
        MarkupCase{"LfAndCrBreaks", "a\nb\rc", {{Text("a")}, {Text("b")}, {Text("c")}}},
        MarkupCase{"TwoSegments", "x||y", {{Text("x"), Text("y")}}},
        MarkupCase{"TrailingSeparator", "a||", {{Text("a")}}},
        MarkupCase{"LeadingSeparator", "||a", {{Text(""), Text("a")}}},
        MarkupCase{"TagOnly", "<Color=$FF0000>", {{With(Text(""), [](Seg& s) { s.Color = 0xFF0000; })}}},
        MarkupCase{"TagAndText", "<Color=$FF0000>x", {{With(Text("x"), [](Seg& s) { s.Color = 0xFF0000; })}}},
        MarkupCase{"EmptyTag", "<>x", {{Text("x")}}},
        MarkupCase{"TagNotAtStartIsText", "abc<Left=5>", {{Text("abc<Left=5>")}}},
        MarkupCase{"TagEndsAtFirstGreater", "<a>b>c", {{Text("b>c")}}},
        MarkupCase{"UnclosedTagIsText", "<Left=5", {{Text("<Left=5")}}},
        MarkupCase{"KeysAnyCase", "<ITEMTYPE=1;LEFT=80>open",
                   {{With(Text("open"), [](Seg& s) { s.ItemType = 1, s.Left = 80; })}}},
        MarkupCase{"RightKeepsLeft", "<Left=10;Right=50>text",
                   {{With(Text("text"), [](Seg& s) { s.Left = 10, s.Right = 50; })}}},
        MarkupCase{"Separated", "<Left=5;Color=$FF0000>",
                   {{With(Text(""), [](Seg& s) { s.Left = 5, s.Color = 0xFF0000; })}}},
        MarkupCase{"UnseparatedValueKeepsDefault", "<Left=5Color=$FF0000>",
                   {{With(Text(""), [](Seg& s) { s.Color = 0xFF0000; })}}},
        MarkupCase{"NoSign", "<Left=-5>", {{With(Text(""), [](Seg& s) { s.Left = 5; })}}},
        MarkupCase{"LowerHexKeepsDefault", "<Color=$ff8900>", {{Text("")}}},
        MarkupCase{"BlanksSkipped", "<Left= 5>", {{With(Text(""), [](Seg& s) { s.Left = 5; })}}},
        MarkupCase{"SemicolonEndsEmptyValue", "<Left=;Top=2>", {{With(Text(""), [](Seg& s) { s.Top = 2; })}}},
        MarkupCase{"FirstKeyWins", "<Left=1;Left=9>", {{With(Text(""), [](Seg& s) { s.Left = 1; })}}},
        MarkupCase{"MinusOneIsNoValue", "<Color=$FFFFFFFF;Style=4>", {{With(Text(""), [](Seg& s) { s.Style = 4; })}}},
        MarkupCase{"TooLargeKeepsDefault", "<Left=99999999999;Top=3>", {{With(Text(""), [](Seg& s) { s.Top = 3; })}}},
        MarkupCase{"ItemTypeIsOneByte", "<ItemType=258>", {{With(Text(""), [](Seg& s) { s.ItemType = 2; })}}},
        MarkupCase{"Picture", "<Top=3;ItemType=2;ImgNum=0>",
                   {{With(Text(""), [](Seg& s) { s.Top = 3, s.ItemType = 2, s.ImgNum = 0; })}}},
        MarkupCase{"SeparatorInsideTag", "<Left=10||Right=5>x", {{Text("<Left=10"), Text("Right=5>x")}}},
        MarkupCase{"UnknownKeysIgnored", "<Foo=7;Top=1>t", {{With(Text("t"), [](Seg& s) { s.Top = 1; })}}},
        MarkupCase{"ApplicationRow",
                   "<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||<Color=$FF8900;Style=0;Right=70;>",
                   {{With(Text(""), [](Seg& s) { s.Top = 3, s.ItemType = 2, s.ImgNum = 0; }),
                     With(Text("[num]:"), [](Seg& s) { s.Right = 30, s.Color = 0; }),
                     With(Text(""), [](Seg& s) { s.Color = 0xFF8900, s.Style = 0, s.Right = 70; })}}},
        MarkupCase{"LiteralOutsideText", "<Left=3>" + ListMarkupLiteral("a||b<c>d\r\n|x\x01p"),
                   {{With(Text("a||b<c>d\r\n|x\x01p"), [](Seg& s) { s.Left = 3; })}}},
        MarkupCase{"LiteralAtSegmentStart", ListMarkupLiteral("<Left=5>file") + "||y",
                   {{Text("<Left=5>file"), Text("y")}}}),
    [](const testing::TestParamInfo<MarkupCase>& i) { return std::string(i.param.name); });

// Segment defaults are copied from Font when SetCaption parses, so a later change to Font affects
// only captions parsed afterwards.
TEST(MarkupTest, DefaultsAreTheFontAtParseTime) {
    TPopupWnd w;
    TPopupWndItem* lb = w.Add("ListBox1", TItemType::itListBox, "<Left=2>a", 0, 0);
    // Added before the font defaults were set: colour and style were still zero.
    ASSERT_EQ(lb->ListTools.size(), 1u);
    EXPECT_EQ(lb->ListTools[0].Tools[0].Color, 0u);
    lb->Font.Color = RGBColor(9, 8, 7);
    lb->Font.Style = 2;
    lb->SetCaption("<Left=2>b");
    EXPECT_EQ(lb->ListTools[0].Tools[0].Color, RGBColor(9, 8, 7));
    EXPECT_EQ(lb->ListTools[0].Tools[0].Style, 2);
}

// ReadTagValue returns nothing for an empty value, trailing characters or a non-number. Hex is
// read as 32 bits, so $80000000 gives INT32_MIN, while $FFFFFFFF equals -1, the no-value mark, and
// also gives nothing.
TEST(MarkupTest, ReadTagValueReportsNoValueAsEmpty) {
    struct Case {
        const char* tag;
        std::optional<int32_t> want;
    };
    for (const Case& c : {Case{"left=12", 12}, Case{"left=$1F", 31}, Case{"left=", std::nullopt},
                          Case{"left=$", std::nullopt}, Case{"left=12AB", std::nullopt}, Case{"left=x;7", std::nullopt},
                          Case{"left=$80000000", INT32_MIN}, Case{"left=$FFFFFFFF", std::nullopt},
                          Case{"left=1$2", std::nullopt}})
        EXPECT_EQ(ReadTagValue(c.tag, 0), c.want) << c.tag;
}

// ScrollPos is kept when the new caption has the same number of rows and reset to 0 when the count
// changes. The trailing break below adds no row, so the rejoined four-row text keeps the offset.
TEST(MarkupTest, RowCountChangeResetsScroll) {
    TPopupWnd w;
    TPopupWndItem* lb = w.Add("ListBox1", TItemType::itListBox, "a\r\nb\r\nc", 0, 0);
    lb->ScrollPos = 20;
    lb->SetCaption("d\r\ne\r\nf");
    EXPECT_EQ(lb->ScrollPos, 20);
    lb->SetCaption("d\r\ne\r\nf\r\ng");
    EXPECT_EQ(lb->ScrollPos, 0);
    // Editing one line of ListStr and assigning the joined text parses again.
    lb->ScrollPos = 7;
    lb->ListStr[1] = "<Left=4>E";
    lb->SetCaption(lb->ListStr[0] + "\r\n" + lb->ListStr[1] + "\r\n" + lb->ListStr[2] + "\r\n" + lb->ListStr[3] + "\r\n");
    EXPECT_EQ(lb->ListTools[1].Tools[0].Left, 4);
    EXPECT_EQ(lb->ScrollPos, 7);
}

// Only list boxes parse markup. Other items store the caption as given and leave ListStr and
// ListTools empty.
TEST(MarkupTest, OtherItemsKeepPlainCaptions) {
    TPopupWnd w;
    TPopupWndItem* t = w.Add("T", TItemType::itText, "a||<b>", 0, 0);
    EXPECT_TRUE(t->ListStr.empty());
    EXPECT_TRUE(t->ListTools.empty());
    EXPECT_EQ(t->Caption(), "a||<b>");
}

}  // namespace
