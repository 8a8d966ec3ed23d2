// The host's request handling, served in-process over loopback.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <thread>

#include "common/text.h"
#include "host/fetch.h"
#include "host/host_server.h"
#include "host/pages.h"
#include "platform/codecs/png_codec.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/upload/raw_http_server.h"

namespace fs = std::filesystem;
namespace http = boost::beast::http;

namespace {

struct TAnswer {
    int status = 0;
    std::string body;
    std::string error;  // why there is no answer
};

// One request on a new loopback connection, read with Beast as the host
// itself reads HTTP.
// host: the Host header, "127.0.0.1:<port>" when empty.
TAnswer Exchange(int port, http::verb verb, const std::string& target, const std::string& host = "",
                 const std::string& body = "", const std::string& type = "") {
    TAnswer answer;
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    boost::system::error_code ec;
    stream.connect({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    http::request<http::string_body> request{verb, target, 11};
    request.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
    request.set(http::field::connection, "close");
    if (!type.empty()) request.set(http::field::content_type, type);
    request.body() = body;
    request.prepare_payload();
    if (!ec) http::write(stream, request, ec);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!ec) http::read(stream, buffer, response, ec);
    if (ec) {
        answer.error = ec.message();
        return answer;
    }
    answer.status = static_cast<int>(response.result_int());
    answer.body = std::move(response.body());
    return answer;
}

std::string SmallPng() {
    Image image(8, 6, 0xFF336699u);
    auto bytes = codecs::EncodePng(image);
    return std::string(bytes.begin(), bytes.end());
}

std::string FilePart(const std::string& boundary, const std::string& data,
                     const std::string& disposition = "form-data; name=\"file1\"; filename=\"1.png\"",
                     const std::string& type = "Content-Type: image/png\r\n") {
    return "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n" + type + "\r\n" + data + "\r\n";
}

std::string TextPart(const std::string& boundary, const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

class HostHttp : public ::testing::Test {
protected:
    void SetUp() override {
        THostOptions options;
        options.Port = 0;
        options.DataDir = dir_.Path() / "data";
        options.Quiet = true;
        options.MaxBody = 64 * 1024;
        options.AllowPrivateFetch = true;  // picture addresses on this machine
        server_ = std::make_unique<THostServer>(options);
        port_ = server_->Bind();
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->Run(); });
    }
    void TearDown() override {
        server_->Stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
    }
    TAnswer Post(const std::string& body, const std::string& type) {
        return Exchange(port_, http::verb::post, "/uploadpic/", "up1.pics.test", body, type);
    }
    bool StillServing() {
        const TAnswer r = Exchange(port_, http::verb::get, "/uploadparams/");
        return r.status == 200 && StartsWith(r.body, "puid=");
    }

    testsupport::TTempDir dir_{"vornika-host-http"};
    std::unique_ptr<THostServer> server_;
    std::thread thread_;
    int port_ = 0;
};

struct BodyCase {
    const char* what;
    std::string contentType;
    std::string body;
    int status;
};

std::vector<BodyCase> BodyCases() {
    const std::string b = "--------121326013512123";  // shaped like the program's boundaries
    const std::string png = SmallPng();
    const std::string tail = TextPart(b, "send", "1") + "--" + b + "--\r\n";
    const std::string mp = "multipart/form-data; boundary=" + b;
    return {
        {"the program's layout", mp, FilePart(b, png) + TextPart(b, "files", "") + tail, 200},
        {"quoted boundary", "multipart/form-data; boundary=\"" + b + "\"", FilePart(b, png) + tail, 200},
        {"file name with blanks and a semicolon", mp,
         FilePart(b, png, "form-data; name=\"file1\"; filename=\"my pic; 1.png\"") + tail, 200},
        {"file part without a content type", mp, FilePart(b, png, "form-data; name=\"file1\"; filename=\"1.png\"", "") + tail, 200},
        {"boundary text inside the data", mp, FilePart(b, png + "--" + b.substr(0, 10)) + tail, 200},
        {"preamble before the first part", mp, "ignored preamble\r\n" + FilePart(b, png) + tail, 200},
        {"no closing line", mp, FilePart(b, png) + TextPart(b, "send", "1"), 400},
        {"truncated inside the file", mp, FilePart(b, png).substr(0, 120), 400},
        {"other boundary in the body", "multipart/form-data; boundary=XYZ", FilePart(b, png) + tail, 400},
        {"no boundary parameter", "multipart/form-data", FilePart(b, png) + tail, 400},
        {"empty body", mp, "", 400},
        {"closing line only", mp, "--" + b + "--\r\n", 400},
        {"part without a disposition", mp, "--" + b + "\r\nX-Other: 1\r\n\r\nvalue\r\n" + FilePart(b, png) + tail, 400},
        {"unquoted part name", mp, "--" + b + "\r\nContent-Disposition: form-data; name=file1\r\n\r\n" + png + "\r\n" + tail, 400},
        {"no file and no address", mp, TextPart(b, "files", "") + tail, 400},
        {"not multipart at all", "application/x-www-form-urlencoded", "file1=abc&send=1", 400},
        {"a file that is not a picture", mp, FilePart(b, "just some text, not a picture") + tail, 415},
        {"a file named png holding html", mp, FilePart(b, "<html><script>1</script></html>") + tail, 415},
        {"body over the limit", mp, FilePart(b, std::string(70 * 1024, 'a')) + tail, 413},
    };
}

TEST_F(HostHttp, MultipartBodiesGetTheirStatusAndTheHostGoesOn) {
    for (const BodyCase& c : BodyCases()) {
        SCOPED_TRACE(c.what);
        const TAnswer r = Post(c.body, c.contentType);
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 200) {
            std::vector<std::string> lines = SplitLines(r.body);
            ASSERT_EQ(lines.size(), 4u) << r.body;
            EXPECT_TRUE(StartsWith(lines[0], "http://pics.test/i/")) << lines[0];
            EXPECT_TRUE(StartsWith(lines[1], "http://pics.test/p/")) << lines[1];
            EXPECT_TRUE(StartsWith(lines[2], "http://pics.test/t/")) << lines[2];
            EXPECT_TRUE(StartsWith(lines[3], "http://pics.test/s/")) << lines[3];
        } else {
            EXPECT_FALSE(r.body.empty()) << "an error says what went wrong";
        }
        EXPECT_TRUE(StillServing());
    }
}

// A posted picture address (send=2) on a picture server of this machine. The
// Linux host fetches it; the Windows host refuses to fetch any address
// (fetch_win32.cpp says why) and never reaches the server.
TEST_F(HostHttp, PostedAddressIsFetchedOnLinuxAndRefusedOnWindows) {
    const std::string png = SmallPng();
    uploadtest::RawHttpServer source([&](const uploadtest::RecordedRequest&) { return uploadtest::Reply{200, png}; });
    const std::string b = "--------121326013512123";
    const std::string address = "http://127.0.0.1:" + std::to_string(source.Port()) + "/a.png";
    const TAnswer r = Post(TextPart(b, "files", address) + TextPart(b, "send", "2") + "--" + b + "--\r\n",
                           "multipart/form-data; boundary=" + b);
    ASSERT_TRUE(r.error.empty()) << r.error;
#ifdef _WIN32
    EXPECT_EQ(r.status, 502);
    EXPECT_EQ(r.body, std::string(kFetchFailedText) + "\n");
    EXPECT_TRUE(source.Requests().empty());
#else
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(StartsWith(r.body, "http://pics.test/i/")) << r.body;
    ASSERT_EQ(source.Requests().size(), 1u);
    EXPECT_EQ(source.Requests()[0].Target, "/a.png");
#endif
    EXPECT_TRUE(StillServing());
}

TEST_F(HostHttp, UnknownAndMalformedIdentifiersAre404) {
    for (const char* path : {"/i/zzzzzzzzzzzz.png", "/i/..%2f..%2fetc%2fpasswd", "/t/abc.png", "/p/ZZZZZZZZ",
                             "/p/zzzzzzzzzzzz", "/s/zzzzzzzzzzzz", "/my/bad%20puid", "/nothing-here"}) {
        const TAnswer r = Exchange(port_, http::verb::get, path);
        ASSERT_TRUE(r.error.empty()) << path << ": " << r.error;
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_NE(r.body.find("404"), std::string::npos) << path;
    }
}

struct CookieCase {
    std::string header;
    std::string puid;
};

void PrintTo(const CookieCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.header); }

class HostCookie : public ::testing::TestWithParam<CookieCase> {};

TEST_P(HostCookie, PuidIsFound) { EXPECT_EQ(PuidFromCookie(GetParam().header), GetParam().puid); }

INSTANTIATE_TEST_SUITE_P(Table, HostCookie,
                         ::testing::Values(CookieCase{"puid=abc", "abc"}, CookieCase{"a=1; puid=abc; b=2", "abc"},
                                           CookieCase{" puid = abc ", "abc"}, CookieCase{"puid=\"abc\"", "abc"},
                                           CookieCase{"xpuid=abc", ""}, CookieCase{"puid=", ""},
                                           CookieCase{"puid=../x", ""}, CookieCase{"puid=a b", ""},
                                           CookieCase{"", ""}, CookieCase{"puid=first; puid=second", "first"}));

struct DomainCase {
    std::string host, usn, domain;
};

void PrintTo(const DomainCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.host); }

class HostDomain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(HostDomain, UploadServerLabelIsDropped) {
    EXPECT_EQ(DomainFromHostHeader(GetParam().host, GetParam().usn), GetParam().domain);
}

INSTANTIATE_TEST_SUITE_P(Table, HostDomain,
                         ::testing::Values(DomainCase{"up1.localhost:8642", "up1", "localhost:8642"},
                                           DomainCase{"UP1.Pics.Test", "up1", "pics.test"},
                                           DomainCase{"localhost:8642", "up1", "localhost:8642"},
                                           DomainCase{"up1:8642", "up1", "up1:8642"},
                                           DomainCase{"up10.pics.test", "up1", "up10.pics.test"},
                                           DomainCase{"127.0.0.1:99", "up1", "127.0.0.1:99"},
                                           DomainCase{"[::1]:99", "up1", "[::1]:99"},
                                           DomainCase{"", "up1", ""},
                                           DomainCase{"evil.test/\"><script>", "up1", ""},
                                           DomainCase{"a b", "up1", ""}));

struct AddressCase {
    std::string address;
    bool ok;
    std::string host;
    int port;
    std::string target;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.address); }

class HostFetchAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HostFetchAddress, OnlyHttpAndHttps) {
    const AddressCase& c = GetParam();
    THttpAddress a;
    ASSERT_EQ(ParseHttpAddress(c.address, a), c.ok) << c.address;
    if (!c.ok) return;
    EXPECT_EQ(a.Host, c.host);
    EXPECT_EQ(a.Port, c.port);
    EXPECT_EQ(a.Target, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostFetchAddress,
    ::testing::Values(AddressCase{"http://pics.test/a.png", true, "pics.test", 80, "/a.png"},
                      AddressCase{"HTTP://pics.test:8080/a/b.png?x=1#frag", true, "pics.test", 8080, "/a/b.png?x=1"},
                      AddressCase{"http://pics.test", true, "pics.test", 80, "/"},
                      AddressCase{"http://pics.test?q", true, "pics.test", 80, "/?q"},
                      AddressCase{"http://[::1]:81/x", true, "::1", 81, "/x"},
                      AddressCase{"https://pics.test/a.png", true, "pics.test", 443, "/a.png"},
                      AddressCase{"HTTPS://pics.test:8443", true, "pics.test", 8443, "/"},
                      AddressCase{"http://[fe80::1%25eth0]/", false, "", 0, ""},
                      AddressCase{"http://[not:an:ip]/", false, "", 0, ""},
                      AddressCase{"http://pics.test\\@evil.test/", false, "", 0, ""},
                      AddressCase{"ftp://pics.test/a.png", false, "", 0, ""},
                      AddressCase{"file:///etc/passwd", false, "", 0, ""},
                      AddressCase{"http://", false, "", 0, ""},
                      AddressCase{"http://user:pw@pics.test/", false, "", 0, ""},
                      AddressCase{"http://pics.test:0/", false, "", 0, ""},
                      AddressCase{"http://pics.test:99999/", false, "", 0, ""},
                      AddressCase{"http://pics.test:/", false, "", 0, ""},
                      AddressCase{"http://pics.test/a b.png", false, "", 0, ""},
                      AddressCase{"http://pics.test/a\r\nHost: x", false, "", 0, ""},
                      AddressCase{"/a.png", false, "", 0, ""}));

TEST(HostPages, EscapeMarkup) {
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & 'Jerry'</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
    TPictureRecord r;
    r.Id = "abcdefgh1234";
    r.Ext = "png";
    r.Name = "<script>alert(1)</script>";
    r.Caption = "\"><img src=x>";
    std::string page = PicturePageHtml("http://pics.test", r);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x>"), std::string::npos);
    EXPECT_NE(page.find("http://pics.test/i/abcdefgh1234.png"), std::string::npos);
}

}  // namespace
