/*
 * Checks the rules behind an integer edit box without any dialog: the value the text settles on
 * when the box is left, how text reads while typing, where a minus may be typed, and which
 * characters the key filter passes. The exit rule takes its bounds and parity flags from a
 * TSettingsItem; the other rules need only the text, the caret or one character.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "settings/dialog/integer_rules.h"
#include "settings/settings.h"

namespace {

struct ExitCase {
    const char* text;
    int32_t minValue;
    int32_t maxValue;
    bool oddOnly;
    bool evenOnly;
    // Expected result of IntegerEditExitValue; a maxValue of -1 means no upper bound.
    int32_t expected;
};

class IntegerExitTest : public testing::TestWithParam<ExitCase> {};

// Parity is applied first, by stepping down one, and the bounds are clamped after it. Worked cases
// with odd-only: "50" becomes 49; "4" becomes 3 and is then raised to the lower bound 5; with a
// maximum of 20, "30" becomes 29 and is then cut to 20, which is even.
TEST_P(IntegerExitTest, SettlesOnParityThenBounds) {
    const ExitCase& c = GetParam();
    TSettingsItem item;
    item.ItemType = TSettingsType::stEditInteger;
    item.MinValue = c.minValue;
    item.MaxValue = c.maxValue;
    item.OddOnly = c.oddOnly;
    item.EvenOnly = c.evenOnly;
    EXPECT_EQ(IntegerEditExitValue(c.text, item), c.expected) << "text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IntegerExitTest,
    testing::Values(
        // empty gives the lower bound, without the parity rule
        ExitCase{"", 5, -1, true, false, 5}, ExitCase{"", 4, -1, true, false, 4},
        ExitCase{"50", 5, -1, true, false, 49}, ExitCase{"4", 5, -1, true, false, 5},
        ExitCase{"2", 5, -1, true, false, 5}, ExitCase{"51", 5, -1, true, false, 51},
        ExitCase{"21", 3, 20, false, false, 20}, ExitCase{"0", 3, 20, false, false, 3},
        ExitCase{"20", 3, 20, false, false, 20},
        // no upper bound when MaxValue is -1
        ExitCase{"99999", 0, -1, false, false, 99999},
        // parity of negative numbers by the truncated remainder
        ExitCase{"-3", -100, -1, false, true, -4}, ExitCase{"-4", -100, -1, true, false, -5},
        ExitCase{"-4", -100, -1, false, true, -4}, ExitCase{"-3", -100, -1, true, false, -3},
        // a lone minus sign counts as 0
        ExitCase{"-", 0, -1, false, false, 0}, ExitCase{"-", -10, -1, true, false, -1},
        ExitCase{"-10", 0, -1, false, false, 0},
        // the bound comes after parity and may give the other parity
        ExitCase{"30", 0, 20, true, false, 20},
        // the smallest number stays in range instead of wrapping
        ExitCase{"-2147483648", INT32_MIN, -1, true, false, INT32_MIN}));

struct ValueCase {
    const char* text;
    std::optional<int32_t> value;
};

class IntegerValueTest : public testing::TestWithParam<ValueCase> {};

// Empty text and a lone minus read as 0, so a half-typed number is not refused. A plus sign,
// blank, dot, misplaced minus or value beyond 32 bits gives nullopt, and IsIntegerEditText must
// agree with has_value on every row.
TEST_P(IntegerValueTest, ReadsWhileTyping) {
    EXPECT_EQ(IntegerEditValue(GetParam().text), GetParam().value) << "text \"" << GetParam().text << "\"";
    EXPECT_EQ(IsIntegerEditText(GetParam().text), GetParam().value.has_value());
}

INSTANTIATE_TEST_SUITE_P(Texts, IntegerValueTest,
                         testing::Values(ValueCase{"", 0}, ValueCase{"-", 0}, ValueCase{"0", 0}, ValueCase{"-17", -17},
                                         ValueCase{"007", 7}, ValueCase{"2147483647", INT32_MAX},
                                         ValueCase{"-2147483648", INT32_MIN}, ValueCase{"2147483648", std::nullopt},
                                         ValueCase{"12a", std::nullopt}, ValueCase{"1-2", std::nullopt},
                                         ValueCase{"--1", std::nullopt}, ValueCase{" 1", std::nullopt},
                                         ValueCase{"+1", std::nullopt}, ValueCase{"1.5", std::nullopt}));

struct MinusCase {
    const char* text;
    int caret;
    bool accepted;
    // Length of the selection counted from caret; 0 means nothing is selected.
    int selected = 0;
};

class MinusSignTest : public testing::TestWithParam<MinusCase> {};

// A minus is accepted only at position 0, and only when no minus survives the typing. At caret 0
// of "-12" it is refused, but once the selection covers the existing minus, the typed one replaces
// it.
TEST_P(MinusSignTest, OnlyFirstAndOnlyOnce) {
    EXPECT_EQ(IntegerEditAcceptsMinus(GetParam().text, GetParam().caret, GetParam().selected), GetParam().accepted)
        << "text \"" << GetParam().text << "\" caret " << GetParam().caret << " selected " << GetParam().selected;
}

INSTANTIATE_TEST_SUITE_P(Carets, MinusSignTest,
                         testing::Values(MinusCase{"", 0, true}, MinusCase{"12", 0, true}, MinusCase{"12", 1, false},
                                         MinusCase{"12", 2, false}, MinusCase{"-12", 0, false},
                                         MinusCase{"-12", 3, false},
                                         // typing over a selection that holds the minus sign replaces it
                                         MinusCase{"-12", 0, true, 3}, MinusCase{"-12", 0, true, 1},
                                         MinusCase{"12", 0, true, 2}, MinusCase{"-12", 1, false, 2}));

// Only ASCII digits and the minus sign pass. The list includes a non-ASCII digit and a Cyrillic
// letter, so a filter that accepts any Unicode digit or letter fails here.
TEST(IntegerKeyFilterTest, LetsThroughDigitsAndMinusOnly) {
    for (char32_t ch = U'0'; ch <= U'9'; ++ch) EXPECT_TRUE(IntegerEditAcceptsChar(ch));
    EXPECT_TRUE(IntegerEditAcceptsChar(U'-'));
    for (char32_t ch : {U'a', U'+', U'.', U' ', U'٣', U'Ж', U'e'}) EXPECT_FALSE(IntegerEditAcceptsChar(ch));
}

}  // namespace
