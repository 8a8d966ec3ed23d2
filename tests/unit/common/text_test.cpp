#include <gtest/gtest.h>

#include "common/text.h"

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, SplitsAtEveryKindOfBreak) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Breaks, SplitLinesTest,
                         testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                                         SplitCase{"a\r\n\r\nb", {"a", "", "b"}}, SplitCase{"a\rb\nc", {"a", "b", "c"}},
                                         SplitCase{"\n", {""}}, SplitCase{"a\n\r", {"a", ""}}));

TEST(TextTest, TrimRemovesBlanksAndControlsOnly) {
    EXPECT_EQ(TrimBlanks(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimBlanks("\x01\x1f"), "");
}

TEST(TextTest, CaseFoldingTouchesAsciiLettersOnly) {
    EXPECT_EQ(LowerAscii("C:\\PIC.JPG Жж"), "c:\\pic.jpg Жж");
    EXPECT_TRUE(EqualsNoCaseAscii("Form", "FORM"));
    EXPECT_FALSE(EqualsNoCaseAscii("Form", "Forms"));
}

}  // namespace
