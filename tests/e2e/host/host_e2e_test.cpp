// The real vornika-host, driven over loopback the way the program talks to it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "common/text.h"
#include "host_fixture.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"

namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

Image Pattern(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.at(x, y) = 0xFF000000u | uint32_t((x % 256) << 16) | uint32_t((y % 256) << 8);
    return image;
}
std::string Str(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }
std::string PngOf(int w, int h) { return Str(codecs::EncodePng(Pattern(w, h))); }
std::string JpegOf(int w, int h) { return Str(codecs::EncodeJpeg(Pattern(w, h), 90)); }
std::string GifOf(int w, int h) {
    std::string gif = "GIF89a";
    gif += {char(w & 0xFF), char(w >> 8), char(h & 0xFF), char(h >> 8)};
    static const char tail[] =
        "\x80\x00\x00\xff\xff\xff\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
    gif.append(tail, sizeof tail - 1);
    return gif;
}

struct TOptions {
    bool resize = false;
    int resizeTo = 640;
    bool optimize = false;
    int quality = 75;
    int thumb = 180;
    std::string caption = "no";
};

// The fields in the order and shape the program writes them.
Fields ClientFields(const TOptions& o, const std::string& address = "") {
    Fields f = {{"files", address}, {"status", "2"}};
    if (o.resize) f.insert(f.end(), {{"check_orig_resize", "1"}, {"orig_resize", std::to_string(o.resizeTo)}});
    f.push_back({"orig_rotate", "0"});
    if (o.optimize) f.insert(f.end(), {{"check_optimization", "on"}, {"jpeg_quality", std::to_string(o.quality)}});
    f.insert(f.end(), {{"thumb_size", std::to_string(o.thumb)},
                       {"thumb_text", "подпись"},
                       {"check_thumb", o.caption},
                       {"send", address.empty() ? "1" : "2"},
                       {"submit", "Загрузить"}});
    return f;
}

const std::string kBoundary = "--------121326013512123";

std::string Form(const std::string& file, const std::string& fileName, const std::string& fileType,
                 const Fields& fields) {
    std::string body;
    if (!file.empty())
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"" + fileName +
                "\"\r\nContent-Type: " + fileType + "\r\n\r\n" + file + "\r\n";
    for (const auto& [name, value] : fields)
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    return body + "--" + kBoundary + "--\r\n";
}

class HostE2E : public THostTest {
protected:
    void Start(const std::vector<std::string>& extra = {}) {
        THostTest::Start(extra);
        usn_ = "up1";
        for (std::size_t i = 0; i + 1 < extra.size(); ++i)
            if (extra[i] == "--usn") usn_ = extra[i + 1];
    }
    std::string Domain() const { return "localhost:" + std::to_string(port_); }
    // As a browser would ask: with the host's own name in the Host header.
    httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", port_);
        if (headers.find("Host") == headers.end()) headers.emplace("Host", Domain());
        return client.Get(path, headers);
    }
    // Fetches an absolute address the host gave out (on its own domain).
    httplib::Result GetAddress(const std::string& address) {
        std::string prefix = "http://" + Domain();
        EXPECT_TRUE(StartsWith(address, prefix + "/")) << address;
        return Get(address.substr(std::min(prefix.size(), address.size())));
    }
    httplib::Result Upload(const std::string& body, const std::string& puid = "") {
        httplib::Client client("127.0.0.1", port_);
        // The program posts to "<usn>.<domain>".
        httplib::Headers headers = {{"Host", usn_ + "." + Domain()}};
        if (!puid.empty()) headers.emplace("Cookie", "puid=" + puid);
        return client.Post("/uploadpic/", headers, body, ("multipart/form-data; boundary=" + kBoundary).c_str());
    }
    bool StillServing() {
        auto r = Get("/uploadparams/");
        return r && r->status == 200;
    }

    std::string usn_ = "up1";
};

TEST_F(HostE2E, UploadParamsHandsOutAndKeepsTheUserIdentifier) {
    Start();
    auto first = Get("/uploadparams/");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    std::vector<std::string> lines = SplitLines(first->body);
    ASSERT_EQ(lines.size(), 3u) << first->body;
    EXPECT_NE(first->body.find("\r\n"), std::string::npos) << "lines end in CR LF";
    ASSERT_TRUE(StartsWith(lines[0], "puid="));
    std::string puid = lines[0].substr(5);
    EXPECT_GE(puid.size(), 8u);
    EXPECT_EQ(lines[1], "usn=up1");
    EXPECT_EQ(lines[2], "appver=1.0");
    EXPECT_NE(first->get_header_value("Set-Cookie").find("puid=" + puid), std::string::npos);

    auto again = Get("/uploadparams/", {{"Cookie", "puid=" + puid}});
    ASSERT_TRUE(again);
    EXPECT_EQ(SplitLines(again->body)[0], "puid=" + puid);

    auto other = Get("/uploadparams/");
    ASSERT_TRUE(other);
    EXPECT_NE(SplitLines(other->body)[0], "puid=" + puid) << "a new user gets a new identifier";

    auto bad = Get("/uploadparams/", {{"Cookie", "puid=../../x"}});
    ASSERT_TRUE(bad);
    EXPECT_NE(SplitLines(bad->body)[0], "puid=../../x");
}

struct FlagCase {
    std::vector<std::string> args;
    std::vector<std::string> paramLines;  // after the puid line
    std::size_t answerLines;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << a << ' ';
}

class HostE2EFlags : public HostE2E, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(HostE2EFlags, ShapeTheAnswers) {
    Start(GetParam().args);
    auto params = Get("/uploadparams/");
    ASSERT_TRUE(params);
    std::vector<std::string> lines = SplitLines(params->body);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), GetParam().paramLines);
    auto up = Upload(Form(PngOf(20, 10), "1.png", "image/png", ClientFields({})));
    ASSERT_TRUE(up);
    ASSERT_EQ(up->status, 200) << up->body;
    std::vector<std::string> answer = SplitLines(up->body);
    EXPECT_EQ(answer.size(), GetParam().answerLines) << up->body;
    for (const std::string& address : answer) {
        auto r = GetAddress(address);
        ASSERT_TRUE(r) << address;
        EXPECT_TRUE(r->status == 200 || r->status == 302) << address << " " << r->status;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostE2EFlags,
                         ::testing::Values(FlagCase{{}, {"usn=up1", "appver=1.0"}, 4},
                                           FlagCase{{"--no-usn"}, {"appver=1.0"}, 4},
                                           FlagCase{{"--short-answer"}, {"usn=up1", "appver=1.0"}, 3},
                                           FlagCase{{"--usn", "up9", "--appver", "1.1"}, {"usn=up9", "appver=1.1"}, 4}));

struct UploadCase {
    const char* what;
    std::string file;
    const char* fileName;
    const char* fileType;
    TOptions options;
    const char* contentType;  // of the stored picture
    int w, h;                 // stored size
    int pw, ph;               // preview size
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.what; }

class HostE2EUpload : public HostE2E, public ::testing::WithParamInterface<UploadCase> {};

std::optional<Image> Decode(const std::string& type, const std::string& bytes) {
    if (type == "image/png") return codecs::DecodePng(Bytes(bytes));
    if (type == "image/jpeg") return codecs::DecodeJpeg(Bytes(bytes));
    return std::nullopt;
}

TEST_P(HostE2EUpload, FourAddressesThatServeThePicture) {
    const UploadCase& c = GetParam();
    Start();
    auto up = Upload(Form(c.file, c.fileName, c.fileType, ClientFields(c.options)), "tester");
    ASSERT_TRUE(up);
    ASSERT_EQ(up->status, 200) << up->body;
    std::vector<std::string> a = SplitLines(up->body);
    ASSERT_EQ(a.size(), 4u) << up->body;

    auto picture = GetAddress(a[0]);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), c.contentType);
    if (std::string(c.contentType) == "image/gif") {
        EXPECT_EQ(picture->body, c.file) << "GIF pictures are kept as sent";
    } else {
        auto image = Decode(c.contentType, picture->body);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.w);
        EXPECT_EQ(image->height, c.h);
    }

    auto preview = GetAddress(a[2]);
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->status, 200);
    if (std::string(c.contentType) == "image/gif") {
        EXPECT_EQ(preview->body, c.file);
    } else {
        auto image = Decode(preview->get_header_value("Content-Type"), preview->body);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.pw);
        EXPECT_EQ(image->height, c.ph);
    }

    auto page = GetAddress(a[1]);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<img src=\"" + a[0] + "\""), std::string::npos) << page->body;
    EXPECT_NE(page->body.find(a[3]), std::string::npos) << "the page lists the short address";
    EXPECT_NE(page->body.find(std::to_string(c.w) + "&times;" + std::to_string(c.h)), std::string::npos);

    auto shortAddress = GetAddress(a[3]);
    ASSERT_TRUE(shortAddress);
    EXPECT_EQ(shortAddress->status, 302);
    EXPECT_EQ(shortAddress->get_header_value("Location"), a[1]);
}

TOptions Resize(int to, int thumb = 180, const char* caption = "no") {
    TOptions o;
    o.resize = true;
    o.resizeTo = to;
    o.thumb = thumb;
    o.caption = caption;
    return o;
}
TOptions Optimize(int quality, int thumb = 180) {
    TOptions o;
    o.optimize = true;
    o.quality = quality;
    o.thumb = thumb;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostE2EUpload,
    ::testing::Values(
        UploadCase{"png as sent", PngOf(300, 200), "1.png", "image/png", {}, "image/png", 300, 200, 180, 120},
        UploadCase{"png reduced, size caption", PngOf(800, 400), "1.png", "image/png", Resize(400, 100, "size"),
                   "image/png", 400, 200, 100, 50 + 14},
        UploadCase{"png converted to jpeg", PngOf(120, 90), "1.png", "image/png", Optimize(40, 60), "image/jpeg",
                   120, 90, 60, 45},
        UploadCase{"jpeg reduced", JpegOf(1000, 2000), "1.jpeg", "image/jpeg", Resize(640), "image/jpeg", 320, 640,
                   90, 180},
        UploadCase{"jpeg small", JpegOf(50, 40), "1.jpeg", "image/jpeg", {}, "image/jpeg", 50, 40, 50, 40},
        UploadCase{"gif unchanged", GifOf(30, 20), "1.gif", "image/gif", Optimize(10), "image/gif", 30, 20, 30, 20},
        UploadCase{"picture sent with a wrong type", PngOf(64, 64), "1.", "image/", {}, "image/png", 64, 64, 64, 64}));

TEST_F(HostE2E, AddressEntriesAreFetchedFromAnotherServer) {
    Start({"--max-fetch", "64K", "--fetch-timeout", "5", "--allow-private-fetch"});
    httplib::Server source;
    const std::string png = PngOf(90, 45);
    source.Get("/pic.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    source.Get("/big.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(200 * 1024, 'x'), "image/png");
    });
    source.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html></html>", "text/html");
    });
    int sourcePort = source.bind_to_any_port("127.0.0.1");
    ASSERT_GT(sourcePort, 0);
    std::thread serving([&] { source.listen_after_bind(); });
    std::string base = "http://127.0.0.1:" + std::to_string(sourcePort);

    struct Case {
        std::string address;
        int status;
    };
    // Every failure reads the same: the answer tells nothing about what is
    // at the address.
    for (const Case& c : std::vector<Case>{{base + "/pic.png", 200},
                                           {base + "/missing.png", 502},
                                           {base + "/big.png", 502},
                                           {base + "/page.html", 502},
                                           {"https://127.0.0.1:" + std::to_string(sourcePort) + "/pic.png", 502},
                                           {"http://127.0.0.1:1/pic.png", 502},
                                           {"gopher://127.0.0.1:" + std::to_string(sourcePort) + "/", 502}}) {
        SCOPED_TRACE(c.address);
        auto up = Upload(Form("", "", "", ClientFields({}, c.address)), "fetcher");
        ASSERT_TRUE(up);
        EXPECT_EQ(up->status, c.status) << up->body;
        if (c.status != 200) {
            EXPECT_EQ(up->body, "the address could not be fetched\n");
        } else {
            std::vector<std::string> a = SplitLines(up->body);
            ASSERT_EQ(a.size(), 4u);
            auto picture = GetAddress(a[0]);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->body, png);
            auto pageHtml = GetAddress(a[1]);
            ASSERT_TRUE(pageHtml);
            EXPECT_NE(pageHtml->body.find(c.address), std::string::npos) << "the page names the source";
        }
        EXPECT_TRUE(StillServing());
    }
    source.stop();
    serving.join();
}

TEST_F(HostE2E, UserPageListsNewestFirstAndSurvivesARestart) {
    Start();
    // Picture identifiers: the last part of each page address.
    auto idOf = [](const std::string& pageAddress) { return pageAddress.substr(pageAddress.rfind('/') + 1); };
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        auto up = Upload(Form(PngOf(10 + i, 10), "1.png", "image/png", ClientFields({})), "lister");
        ASSERT_TRUE(up);
        ASSERT_EQ(up->status, 200);
        ids.push_back(idOf(SplitLines(up->body)[1]));
    }
    auto someoneElse = Upload(Form(PngOf(5, 5), "1.png", "image/png", ClientFields({})), "someone");
    ASSERT_TRUE(someoneElse);
    std::string otherId = idOf(SplitLines(someoneElse->body)[1]);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "after a restart");
        auto my = Get("/my/lister");
        ASSERT_TRUE(my);
        ASSERT_EQ(my->status, 200);
        std::string pages = "http://" + Domain() + "/p/";
        std::size_t newest = my->body.find(pages + ids[2]), middle = my->body.find(pages + ids[1]),
                    oldest = my->body.find(pages + ids[0]);
        ASSERT_NE(newest, std::string::npos) << my->body;
        ASSERT_NE(middle, std::string::npos);
        ASSERT_NE(oldest, std::string::npos);
        EXPECT_LT(newest, middle);
        EXPECT_LT(middle, oldest);
        EXPECT_EQ(my->body.find(otherId), std::string::npos) << "only the user's own pictures";
        auto picturePage = Get("/p/" + ids[0]);
        ASSERT_TRUE(picturePage);
        EXPECT_EQ(picturePage->status, 200);
        auto preview = Get("/t/" + ids[1] + ".png");
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->status, 200);
        if (run == 0) {
            ASSERT_EQ(host_->Stop(), 0) << "stops cleanly on SIGTERM";
            Start();
        }
    }

    auto empty = Get("/my/nobody");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->body.find("/p/"), std::string::npos);
}

TEST_F(HostE2E, PagesTheProgramOpens) {
    Start();
    struct Case {
        const char* path;
        const char* text;
    };
    for (const Case& c : {Case{"/my/", "Загруженные изображения"}, Case{"/my", "Загруженные изображения"},
                          Case{"/screenshot", "Vornika"}, Case{"/", "/screenshot"}}) {
        auto r = Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_NE(r->get_header_value("Content-Type").find("text/html"), std::string::npos) << c.path;
        EXPECT_NE(r->body.find(c.text), std::string::npos) << c.path;
    }
    // A browser that already has a puid cookie is led to its own page.
    auto withCookie = Get("/my/", {{"Cookie", "puid=browser1"}});
    ASSERT_TRUE(withCookie);
    EXPECT_NE(withCookie->body.find("/my/browser1"), std::string::npos);
}

TEST_F(HostE2E, BadRequestsGetErrorsAndTheHostGoesOn) {
    Start({"--max-body", "64K"});
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    std::string good = Form(PngOf(8, 8), "1.png", "image/png", ClientFields({}));
    for (const Case& c : {Case{"malformed multipart", good.substr(0, good.size() / 2), 400},
                          Case{"no picture in the form", Form("", "", "", ClientFields({})), 400},
                          Case{"body over the limit", Form(std::string(100 * 1024, 'z'), "1.png", "image/png", ClientFields({})), 413},
                          Case{"not a picture", Form("%PDF-1.4 not a picture", "1.png", "image/png", ClientFields({})), 415},
                          Case{"a good one after all that", good, 200}}) {
        SCOPED_TRACE(c.what);
        auto r = Upload(c.body);
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_TRUE(StillServing());
    }
    for (const char* path : {"/i/aaaaaaaaaaaa.png", "/t/aaaaaaaaaaaa.png", "/p/aaaaaaaaaaaa", "/s/aaaaaaaaaaaa",
                             "/i/../../etc/passwd"}) {
        auto r = Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_TRUE(StillServing());
    }
}

TEST_F(HostE2E, DomainOptionNamesTheAddresses) {
    Start({"--domain", "pics.example:8642"});
    auto up = Upload(Form(PngOf(8, 8), "1.png", "image/png", ClientFields({})));
    ASSERT_TRUE(up);
    ASSERT_EQ(up->status, 200);
    for (const std::string& line : SplitLines(up->body))
        EXPECT_TRUE(StartsWith(line, "http://pics.example:8642/")) << line;
}

TEST_F(HostE2E, RefusesBadOptionsAndABusyPort) {
    testsupport::HostProcess bad(dir_.string(), {"--usn", "no.dots"});
    EXPECT_EQ(bad.Port(), 0);
    EXPECT_EQ(bad.Stop(), 2);
    Start();
    testsupport::HostProcess second(dir_.string(), {"--port", std::to_string(port_)});
    EXPECT_EQ(second.Port(), 0);
    EXPECT_EQ(second.Stop(), 1);
    EXPECT_TRUE(StillServing());
}

}  // namespace
