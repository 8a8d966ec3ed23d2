// Dropped URI lists: lines first, then each URI decoded on its own.
#include <gtest/gtest.h>

#include "common/uri_list.h"

namespace {

using namespace std::string_literals;

TEST(UriList, FilesAndAddressesOfADrop) {
    const struct {
        const char* name;
        std::string list;
        std::vector<std::string> files;
        std::vector<std::string> addresses;
    } cases[] = {
        {"TwoFilesCrLf", "file:///a/b.png\r\nfile:///c/d%20e.jpg\r\n", {"/a/b.png", "/c/d e.jpg"}, {}},
        // An escaped line break belongs to the name: still one file each.
        {"LineBreaksInNames", "file:///t/a%0Ab.png\r\nfile:///t/c%0D%0Ad.png\n", {"/t/a\nb.png", "/t/c\r\nd.png"}, {}},
        {"NulInAName", "file:///t/a%00b.png", {"/t/a\0b.png"s}, {}},
        {"NotUtf8", "file:///t/caf%E9.png", {"/t/caf\xE9.png"}, {}},
        {"HostForms", "file://localhost/x.png\nfile://MyBox/y.png\nfile://other/z.png\nfile:/w.png",
         {"/x.png", "/y.png", "/w.png"}, {}},
        {"QueryAndFragmentDropped", "file:///q.png?x=1#f", {"/q.png"}, {}},
        {"CommentsAndBlanks", "# a comment\r\n\r\n   \r\nfile:///k.png", {"/k.png"}, {}},
        {"AddressesKeptAsTheyCame", "HTTP://x.org/a%20b.png\r\nhttps://y.org/c.gif\r\nftp://z.org/d.png",
         {}, {"HTTP://x.org/a%20b.png", "https://y.org/c.gif"}},
        {"BrokenEscapesStay", "file:///p%zz%4.png", {"/p%zz%4.png"}, {}},
        {"NoPath", "file://\nfile:relative.png\nfile://localhost", {}, {}},
        {"Empty", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TUriListDrop drop = ParseUriList(c.list, "mybox");
        EXPECT_EQ(drop.Files, c.files);
        EXPECT_EQ(drop.Addresses, c.addresses);
    }
}

}  // namespace
