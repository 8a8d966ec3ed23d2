/*
 * Pins down the text-level INI helpers with case tables in which the tables themselves are the
 * specification. Each parameterised suite passes plain strings through one free function and
 * compares the exact result. The round-trip and line-break tests chain the helpers in the order a
 * writer and a later reader use them: encode the value, set it into file content, find it again,
 * and decode it. The set suite compares the whole resulting file byte for byte, so it fixes where
 * new lines go as well as what they contain.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/ini_text.h"

namespace {

// ---- integers ----

struct IntCase {
    // Input handed unchanged to ParseIniInteger; an empty optional in expected means the text must
    // be rejected rather than give any number.
    const char* text;
    std::optional<int32_t> expected;
};

class IniIntegerTest : public testing::TestWithParam<IntCase> {};

// The streamed text names the failing row, because a parameterised case is otherwise reported only
// by its index.
TEST_P(IniIntegerTest, ParsesOnlyWholeNumbersInRange) {
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

// Rows cover decimal with an optional sign and leading zeros, both 32-bit limits and one past
// each, and hexadecimal with a dollar or 0x prefix in either letter case. Worked case: "$80000000"
// is 2147483648, one above INT32_MAX, so it is refused rather than wrapped to INT32_MIN. A sign
// before a hex prefix ("-$1F") and hex digits without any prefix ("1F") are refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniIntegerTest,
    testing::Values(IntCase{"0", 0}, IntCase{"42", 42}, IntCase{"-42", -42}, IntCase{"+7", 7}, IntCase{"-0", 0},
                    IntCase{"007", 7}, IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", INT32_MIN},
                    IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                    IntCase{"99999999999999999999", std::nullopt}, IntCase{"$1F", 31}, IntCase{"$1f", 31},
                    IntCase{"0x1F", 31}, IntCase{"0X1f", 31}, IntCase{"0x0", 0}, IntCase{"$7FFFFFFF", 2147483647},
                    IntCase{"$80000000", std::nullopt}, IntCase{"0x100000000", std::nullopt},
                    IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt}, IntCase{"0X", std::nullopt},
                    IntCase{"-$1F", std::nullopt}, IntCase{"0x-1", std::nullopt}, IntCase{"$G", std::nullopt},
                    IntCase{"1F", std::nullopt}, IntCase{"12abc", std::nullopt}, IntCase{"abc", std::nullopt},
                    IntCase{"", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{"+", std::nullopt},
                    IntCase{"--5", std::nullopt}, IntCase{"1.5", std::nullopt}, IntCase{"1 2", std::nullopt},
                    IntCase{"yes", std::nullopt}));

// ---- stored text -> value ----

struct DecodeCase {
    // Raw text as it stands after the equals sign, surrounding blanks included.
    const char* raw;
    const char* expected;
};

class IniDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Outer whitespace is trimmed first, then one matching pair of quotes is removed. The rows show
// that blanks inside the quotes survive, that mismatched quotes stay, that a lone quote stays, and
// that doubled quotes lose only their outer pair.
TEST_P(IniDecodeTest, TrimsAndRemovesOnePairOfQuotes) { EXPECT_EQ(DecodeIniValue(GetParam().raw), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Texts, IniDecodeTest,
    testing::Values(DecodeCase{"abc", "abc"}, DecodeCase{"  abc \t", "abc"}, DecodeCase{"", ""},
                    DecodeCase{"   ", ""}, DecodeCase{"\"a b\"", "a b"}, DecodeCase{" \" a \" ", " a "},
                    DecodeCase{"'x'", "x"}, DecodeCase{"\"x'", "\"x'"}, DecodeCase{"\"", "\""},
                    DecodeCase{"\"\"", ""}, DecodeCase{"\"\"x\"\"", "\"x\""}, DecodeCase{"a\"b\"", "a\"b\""},
                    DecodeCase{"Увеличить", "Увеличить"}));

// The cut counts characters, not bytes. 3000 two-byte Cyrillic letters, 6000 bytes in all, come
// back as 2047 letters, 4094 bytes, with no letter split in half. A value of exactly 2047
// characters passes through whole, so the limit is inclusive.
TEST(IniDecodeTest, CutsLongValuesAtWholeCharacters) {
    std::string ascii(3000, 'a');
    EXPECT_EQ(DecodeIniValue(ascii), std::string(2047, 'a'));

    std::string cyrillic;
    for (int i = 0; i < 3000; ++i) cyrillic += "ж";
    std::string expected;
    for (int i = 0; i < 2047; ++i) expected += "ж";
    EXPECT_EQ(DecodeIniValue(cyrillic), expected);

    EXPECT_EQ(DecodeIniValue(std::string(2047, 'b')), std::string(2047, 'b'));
}

// ---- value -> stored text -> value ----

class IniRoundTripTest : public testing::TestWithParam<std::string> {};

// The test starts from empty content, so SetIniRawValue must create section S and key K itself.
// The value then has to survive leading or trailing blanks, quotes, equals signs, brackets and
// comment markers, which encoding must keep from being trimmed or read as syntax on the way back.
TEST_P(IniRoundTripTest, EveryValueReadsBackUnchanged) {
    const std::string& value = GetParam();
    const std::string content = SetIniRawValue("", "S", "K", EncodeIniValue(value));
    const std::optional<std::string> raw = FindIniRawValue(content, "S", "K");
    ASSERT_TRUE(raw.has_value()) << content;
    EXPECT_EQ(DecodeIniValue(*raw), value) << "stored as: " << content;
}

// "-10" and "0x1F" are plain strings here; the round trip must never treat them as numbers.
INSTANTIATE_TEST_SUITE_P(Values, IniRoundTripTest,
                         testing::Values("", "a", " lead", "trail ", "  both  ", "\"quoted\"", "'single'", "\"", "'",
                                         "\"\"", "\"mixed'", "a=b=c", "[x]", "; not a comment", "# nor this",
                                         "Пароль с пробелами", "tab\tinside", "\ttab", "100%", "http://h/p?a=1&b=2",
                                         "-10", "0x1F"));

// CR LF becomes two spaces and a lone LF becomes one, so each line-break character turns into one
// blank. The second lookup shows that "two" did not become a key of its own.
TEST(IniEncodeTest, LineBreaksCannotSplitTheLine) {
    const std::string content = SetIniRawValue("", "S", "K", EncodeIniValue("one\r\ntwo\nthree"));
    EXPECT_EQ(content, "[S]\nK=one  two three\n");
    EXPECT_FALSE(FindIniRawValue(content, "S", "two").has_value());
}

// ---- finding keys ----

struct FindCase {
    // The whole file text searched by FindIniRawValue; expected holds the raw value with its inner
    // blanks, or nullopt when the key is absent.
    const char* content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

class IniFindTest : public testing::TestWithParam<FindCase> {};

// Section and key names match regardless of letter case and surrounding blanks, but the value
// comes back raw: the padded row gives "  7  " untouched and leaves trimming to DecodeIniValue.
TEST_P(IniFindTest, FindsTheFirstMatchIgnoringCase) {
    const FindCase& c = GetParam();
    EXPECT_EQ(FindIniRawValue(c.content, c.section, c.key), c.expected) << c.content;
}

// Keys before the first header belong to no section, lines starting with ; or # are comments, a
// line without = is no key, and only the first = splits the line. A duplicate key gives its first
// value, but a repeated section header is searched as well, so the second [Form] still supplies
// Align=2. Lone CR endings, a missing final newline, a leading three-byte prefix and Cyrillic
// names are all found.
INSTANTIATE_TEST_SUITE_P(
    Files, IniFindTest,
    testing::Values(FindCase{"[Form]\nAlign=1\n", "Form", "Align", "1"},
                    FindCase{"[FORM]\nALIGN=1\n", "Form", "Align", "1"},
                    FindCase{"[form]\r\nalign=0\r\n", "FORM", "ALIGN", "0"},
                    FindCase{"  [ Form ]  \n  Align  =  7  \n", "Form", "Align", "  7  "},
                    FindCase{"[Form]\nAlign=\n", "Form", "Align", ""},
                    FindCase{"[Form]\nOther=1\n", "Form", "Align", std::nullopt},
                    FindCase{"[Other]\nAlign=1\n", "Form", "Align", std::nullopt},
                    FindCase{"Align=1\n[Form]\n", "Form", "Align", std::nullopt},
                    FindCase{"[Form]\n;Align=1\n#Align=2\n", "Form", "Align", std::nullopt},
                    FindCase{"[Form]\nAlign\n", "Form", "Align", std::nullopt},
                    FindCase{"[Form]\nAlign=1\nAlign=2\n", "Form", "Align", "1"},
                    FindCase{"[Form]\nA=1\n[Form]\nAlign=2\n", "Form", "Align", "2"},
                    FindCase{"[Form]\nAlign=a=b\n", "Form", "Align", "a=b"},
                    FindCase{"\xEF\xBB\xBF[Form]\nAlign=1", "Form", "Align", "1"},
                    FindCase{"[Form]\rAlign=3\r", "Form", "Align", "3"},
                    FindCase{"[Форма]\nКлюч=да\n", "Форма", "Ключ", "да"},
                    FindCase{"", "Form", "Align", std::nullopt}));

// ---- changing one key ----

struct SetCase {
    // Row name that gtest shows through the name generator at the end of the instantiation, so it
    // must be unique and made only of letters, digits and underscores.
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
};

class IniSetTest : public testing::TestWithParam<SetCase> {};

// Output is compared byte for byte, so any change beyond the one key's value fails the row,
// including a change to spacing, line endings or comment order.
TEST_P(IniSetTest, ChangesOnlyTheOneKey) {
    const SetCase& c = GetParam();
    EXPECT_EQ(SetIniRawValue(c.content, c.section, c.key, c.value), c.expected);
}

// Replacing a key keeps its stored spelling and leading blanks but drops the blanks that trailed
// the old value. A new key goes after the last key line of the first matching section, ahead of
// blank or comment lines before the next header, and uses the file's own line ending. A missing
// section is appended after one blank line, and no second blank line is added when one is already
// there. A commented-out key is no match, so the real key lands right after the header, above the
// comment.
INSTANTIATE_TEST_SUITE_P(
    Files, IniSetTest,
    testing::Values(
        SetCase{"EmptyFile", "", "Form", "Align", "1", "[Form]\nAlign=1\n"},
        SetCase{"ReplaceKeepsOtherLines", "; top\n[Form]\nAlign=0\nX=5\n", "Form", "Align", "1",
                "; top\n[Form]\nAlign=1\nX=5\n"},
        SetCase{"ReplaceKeepsKeySpellingAndBlanks", "[FORM]\n  align = 0   \n", "Form", "Align", "1",
                "[FORM]\n  align = 1\n"},
        SetCase{"ReplaceWithEmpty", "[S]\nK=abc\n", "S", "K", "", "[S]\nK=\n"},
        SetCase{"ReplaceKeepsCrLf", "[S]\r\nK=1\r\nL=2\r\n", "S", "K", "77", "[S]\r\nK=77\r\nL=2\r\n"},
        SetCase{"ReplaceLastLineWithoutEnding", "[S]\nK=1", "S", "K", "2", "[S]\nK=2"},
        SetCase{"NewKeyAfterLastKeyOfSection", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "z", "3",
                "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        SetCase{"NewKeyRightAfterHeaderOfEmptySection", "[A]\n\n[B]\n", "A", "k", "v", "[A]\nk=v\n\n[B]\n"},
        SetCase{"NewKeyUsesTheFilesLineEnding", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        SetCase{"NewKeyAfterLastLineWithoutEnding", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        SetCase{"NewKeyGoesToFirstOfTwinSections", "[A]\nx=1\n[B]\n[a]\nw=0\n", "A", "y", "2",
                "[A]\nx=1\ny=2\n[B]\n[a]\nw=0\n"},
        SetCase{"NewSectionAtEnd", "[A]\nx=1\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        SetCase{"NewSectionAfterBlankLine", "[A]\nx=1\n\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        SetCase{"NewSectionAfterLastLineWithoutEnding", "[A]\r\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        SetCase{"BomKept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        SetCase{"KeyBeforeAnySectionIsNotTheKey", "x=1\n[A]\n", "A", "x", "2", "x=1\n[A]\nx=2\n"},
        SetCase{"CommentedKeyIsNotTheKey", "[A]\n;x=1\n", "A", "x", "2", "[A]\nx=2\n;x=1\n"}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

}  // namespace
