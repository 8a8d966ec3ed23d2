/*
 * Checks the identifier generators and validators. Values from NewPictureId and NewPuid must pass
 * their own checks, and 2000 draws of each must all be distinct. A table fixes which strings each
 * check accepts, and IsPuid accepts a wider set than IsPictureId.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/identifiers.h"

namespace {

TEST(HostIdentifiers, FreshIdentifiersAreSafeFileNamesAndDistinct) {
    std::set<std::string> pictures, users;
    for (int i = 0; i < 2000; ++i) {
        std::string id = NewPictureId();
        std::string puid = NewPuid();
        EXPECT_TRUE(IsPictureId(id)) << id;
        EXPECT_TRUE(IsPuid(puid)) << puid;
        // Picture ids use only lowercase letters and digits.
        EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << id;
        pictures.insert(id);
        users.insert(puid);
    }
    EXPECT_EQ(pictures.size(), 2000u);
    EXPECT_EQ(users.size(), 2000u);
}

struct IdCase {
    std::string text;
    bool pictureId;
    bool puid;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class HostIdentifierCheck : public ::testing::TestWithParam<IdCase> {};

TEST_P(HostIdentifierCheck, AcceptsOnlyPlainTokens) {
    const IdCase& c = GetParam();
    EXPECT_EQ(IsPictureId(c.text), c.pictureId) << c.text;
    EXPECT_EQ(IsPuid(c.text), c.puid) << c.text;
}

// Per the table, a picture id of 8 to 32 lowercase letters and digits passes, while the
// 7-character "abc1234" and a 33-character string fail. A puid also accepts upper case, '_' and
// '-', and up to 64 characters, with 65 refused. Dots, slashes, backslashes, percent escapes,
// spaces, line breaks and an embedded NUL are refused by both checks.
INSTANTIATE_TEST_SUITE_P(
    Table, HostIdentifierCheck,
    ::testing::Values(IdCase{"abcdef12", true, true}, IdCase{"0123456789abcdefghijklmnopqrstuv", true, true},
                      IdCase{"0123456789abcdefghijklmnopqrstuvw", false, true}, IdCase{"abc1234", false, true},
                      IdCase{"ABCDEF12", false, true}, IdCase{"user_name-1", false, true},
                      IdCase{"", false, false}, IdCase{"..", false, false}, IdCase{"../../etc/passwd", false, false},
                      IdCase{"abcdefgh/", false, false}, IdCase{"abcd.efgh", false, false},
                      IdCase{"abcd\\efgh", false, false}, IdCase{"%2e%2e%2fabcd", false, false},
                      IdCase{std::string("abcdefgh\0x", 10), false, false}, IdCase{"abcd efgh", false, false},
                      IdCase{"abcd\r\nefgh", false, false}, IdCase{std::string(64, 'a'), false, true},
                      IdCase{std::string(65, 'a'), false, false}));

}  // namespace
