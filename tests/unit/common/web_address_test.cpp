// Which texts count as web addresses (the only ones opened or kept as links),
// and how a text from outside is shown in a message.
#include <gtest/gtest.h>

#include "common/web_address.h"

namespace {

using namespace std::string_literals;

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    const struct {
        std::string text;
        bool web;
    } cases[] = {
        {"http://localhost:8642/my/abc", true},
        {"https://vk.com/share.php?url=a%20b&title=x", true},
        {"HTTP://EXAMPLE.COM", true},
        {"hTtPs://x", true},
        {"http://x/Ж", true},
        {"http://--help", true},  // still an address: a host name, never an option
        {"file:///etc/passwd", false},
        {"--help", false},
        {"-a", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/a.png", false},
        {"mailto:a@b", false},
        {"/etc/passwd", false},
        {"http:/x", false},
        {"http://", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"", false},
        {" http://x", false},
        {"http://x y", false},
        {"http://x\ty", false},
        {"http://x\n--help", false},
        {"http://x\r", false},
        {"http://x\0y"s, false},
        {"http://x\x7F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
}

TEST(WebAddress, PrintableTextReplacesControlsAndCutsLongTexts) {
    const struct {
        std::string text;
        std::size_t max;
        std::string shown;
    } cases[] = {
        {"file:///etc/passwd", 300, "file:///etc/passwd"},
        {"a\0b\nc\x7F"s, 300, "a\uFFFDb\uFFFDc\uFFFD"},
        {"\xFF" "x", 300, "\uFFFDx"},
        {"ЖЖЖЖ", 2, "ЖЖ…"},
        {"abcd", 4, "abcd"},
        {std::string(1000, 'a'), 300, std::string(300, 'a') + "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text, c.max), c.shown) << c.text;
}

}  // namespace
