// Link texts, share addresses and the text encoders behind them.
#include <gtest/gtest.h>

#include "app/links.h"
#include "common/url_text.h"

namespace {

struct EncodeCase {
    std::string text;
    std::string encoded;
};

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, KeepsOnlyUnreservedBytes) { EXPECT_EQ(UrlEncode(GetParam().text), GetParam().encoded); }

INSTANTIATE_TEST_SUITE_P(Texts, UrlEncodeTest,
                         ::testing::Values(EncodeCase{"a b-c.d_e~", "a%20b-c.d_e%7E"}, EncodeCase{"Ж", "%D0%96"},
                                           EncodeCase{"", ""}, EncodeCase{"/:?&=", "%2F%3A%3F%26%3D"},
                                           EncodeCase{"AZaz09", "AZaz09"},
                                           EncodeCase{std::string("\x00\xFF+", 3), "%00%FF%2B"},
                                           EncodeCase{"http://ex.am/a", "http%3A%2F%2Fex.am%2Fa"}));

struct Utf8Case {
    std::string text;
    std::string bytes;
};

class Utf8BytesTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8BytesTest, GivesValidUtf8) { EXPECT_EQ(Utf8Bytes(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8BytesTest,
    ::testing::Values(Utf8Case{"", ""}, Utf8Case{"abc", "abc"}, Utf8Case{"Ж", "\xD0\x96"},
                      Utf8Case{"€", "\xE2\x82\xAC"},
                      Utf8Case{"😀", "\xF0\x9F\x98\x80"},            // outside the BMP: one four-byte sequence
                      Utf8Case{"a\xFF" "b", "a\xEF\xBF\xBD" "b"},     // stray byte replaced
                      Utf8Case{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
                      Utf8Case{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
                      Utf8Case{"\xD0", "\xEF\xBF\xBD"}));                                // cut short

TEST(Iif, ChoosesByFlag) {
    EXPECT_EQ(IifStr(true, "a", "b"), "a");
    EXPECT_EQ(IifStr(false, "a", "b"), "b");
    EXPECT_EQ(IifInt(true, 1, -2), 1);
    EXPECT_EQ(IifInt(false, 1, -2), -2);
}

struct LinkCase {
    int kind;
    std::string url, comUrl, previewUrl;
    std::string text;
};

class LinkText : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkText, ByKind) {
    const LinkCase& c = GetParam();
    EXPECT_EQ(MakeLinkText(c.kind, c.url, c.comUrl, c.previewUrl, "short", "http://localhost:8642"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LinkText,
    ::testing::Values(LinkCase{1, "abc", "p", "q", "abc"},
                      LinkCase{2, "http://i/a.png", "p", "q", "[URL=http://localhost:8642][IMG]http://i/a.png[/IMG][/URL]"},
                      LinkCase{3, "abc", "p", "q", "[URL=p][IMG]q[/IMG][/URL]"},
                      LinkCase{2, "", "p", "q", "[URL=http://localhost:8642][IMG][/IMG][/URL]"},
                      LinkCase{3, "a&b", "x y", "<q>", "[URL=x y][IMG]<q>[/IMG][/URL]"},
                      LinkCase{0, "abc", "p", "q", ""}, LinkCase{4, "abc", "p", "q", ""},
                      LinkCase{-1, "abc", "p", "q", ""}));

const std::string kTitle =
    "Vornika%20-%20%D0%B1%D0%B5%D1%81%D0%BF%D0%BB%D0%B0%D1%82%D0%BD%D1%8B%D0%B9%20%D1%81%D0%B5%D1%80%D0%B2%D0%B8%D1%81%"
    "20%D0%B4%D0%BB%D1%8F%20%D0%B7%D0%B0%D0%B3%D1%80%D1%83%D0%B7%D0%BA%D0%B8%2C%20%D0%BE%D0%B1%D0%BC%D0%B5%D0%BD%D0%B0%"
    "2C%20%D0%BF%D1%83%D0%B1%D0%BB%D0%B8%D0%BA%D0%B0%D1%86%D0%B8%D0%B8%20%D1%84%D0%BE%D1%82%D0%BE%D0%B3%D1%80%D0%B0%D1%"
    "84%D0%B8%D0%B9%20%D0%B8%20%D1%81%D0%BE%D0%B7%D0%B4%D0%B0%D0%BD%D0%B8%D1%8F%20%D1%81%D0%BA%D1%80%D0%B8%D0%BD%D1%88%"
    "D0%BE%D1%82%D0%BE%D0%B2.";

struct ShareCase {
    const char* button;
    std::string address;  // with the default hosts
};

class ShareAddressTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareAddressTest, ByteForByte) {
    TShareNetwork network;
    ASSERT_TRUE(ShareNetworkByButton(GetParam().button, network));
    EXPECT_EQ(ShareAddress(network, "http://i.ex/a b.png", "http://s.ex/a", TShareHosts{}), GetParam().address);
}

const std::string U = "http%3A%2F%2Fs.ex%2Fa";
const std::string I = "http%3A%2F%2Fi.ex%2Fa%20b.png";

INSTANTIATE_TEST_SUITE_P(
    Networks, ShareAddressTest,
    ::testing::Values(
        ShareCase{"Btn_s_b", "http://vk.com/share.php?url=" + U + "&title=" + kTitle + "&image=" + I + "&description="},
        ShareCase{"Btn_s_t", "https://twitter.com/intent/tweet?text=" + kTitle + "&url=" + U},
        ShareCase{"Btn_s_o", "http://connect.ok.ru/dk?st.cmd=addShare&st._surl=" + U + "&title=" + kTitle},
        ShareCase{"Btn_s_f", "http://www.facebook.com/sharer.php?s=100&p[url]=" + U + "&p[title]=" + kTitle +
                                 "&p[summary]=&p[images][0]=" + I}));

TEST(Share, HostsComeFromConfiguration) {
    const TShareHosts hosts{"vk.test:81", "tw.test", "ok.test", "fb.test"};
    EXPECT_EQ(ShareAddress(TShareNetwork::snVkontakte, "", "", hosts).rfind("http://vk.test:81/share.php?url=&", 0), 0u);
    EXPECT_EQ(ShareAddress(TShareNetwork::snTwitter, "", "", hosts).rfind("https://tw.test/intent/", 0), 0u);
    EXPECT_EQ(ShareAddress(TShareNetwork::snOdnoklassniki, "", "", hosts).rfind("http://ok.test/dk?", 0), 0u);
    EXPECT_EQ(ShareAddress(TShareNetwork::snFacebook, "", "", hosts).rfind("http://fb.test/sharer.php?", 0), 0u);
    TShareNetwork n;
    EXPECT_FALSE(ShareNetworkByButton("Btn_s_x", n));
    // The title starts, after the product name, with " - б" as percent-encoded UTF-8.
    EXPECT_EQ(ShareAddress(TShareNetwork::snTwitter, "", "", hosts).substr(0, 54),
              "https://tw.test/intent/tweet?text=Vornika%20-%20%D0%B1");
}

}  // namespace
