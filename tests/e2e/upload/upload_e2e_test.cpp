// Uploads to the reference host, started here on the port it picks, the way
// the program talks to it: the worker, its hand-off, real files and pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/version.h"
#include "common/file_io.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/http/http_client.h"
#include "tests/support/host_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/upload/upload_harness.h"
#include "upload/picture_prep.h"
#include "upload/upload_module.h"

using namespace uploadtest;

namespace {

// The reference host with its own data folder, on the port it picks.
struct Host {
    explicit Host(std::vector<std::string> extra = {}) : process(data.Path().string(), extra) {}
    std::string Domain() const { return process.Domain(); }
    testsupport::TTempDir data{"vornika-host-data"};
    testsupport::HostProcess process;
};

std::vector<uint8_t> Fetch(const std::string& url) {
    platform::THttpClient http;
    const auto r = http.Get(url);
    return r.Ok ? std::vector<uint8_t>(r.Body.begin(), r.Body.end()) : std::vector<uint8_t>{};
}

Image Picture(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x80;
    return img;
}

class UploadToHost : public ::testing::Test {
protected:
    TUploadParams Params(const Host& h) {
        TUploadParams p;
        p.ServiceDomain = h.Domain();
        p.thumb_size = 180;
        return p;
    }
    // The single picture, a 10 x 10 PNG.
    TUploadJob SmallPicture(const TUploadParams& p) { return OnePicJob(codecs::EncodePng(Picture(10, 10)), true, p); }
    testsupport::TTempDir tmp{"vornika-upload-e2e"};
    std::string dir = tmp.Path().string();
    upload::TServiceIdentity identity;
};

TEST_F(UploadToHost, ScreenshotAsPngAndAsJpegComesBackFromItsAddress) {
    Host host;
    ASSERT_NE(host.process.Port(), 0) << host.process.Problem();
    const std::string shot = dir + "/!screenshot.png";
    ASSERT_TRUE(codecs::WritePngFile(Picture(200, 120), shot));
    for (const bool png : {true, false}) {
        SCOPED_TRACE(png ? "png" : "jpeg");
        const upload::TOnePicturePtr picture = upload::PrepareOnePicture(shot, png);
        ASSERT_TRUE(picture);
        const std::vector<uint8_t> sent = picture->OnePicStream;
        const Outcome o = RunUpload({SinglePicIndex, "", picture, Params(host)}, identity);
        ASSERT_TRUE(o.Finished);
        ASSERT_TRUE(o.Stored);
        EXPECT_FALSE(o.Addresses.ComUrl.empty());
        EXPECT_FALSE(o.Addresses.PreviewUrl.empty());
        EXPECT_FALSE(o.Addresses.ShortUrl.empty());
        EXPECT_EQ(Fetch(o.Addresses.Url), sent);
        EXPECT_EQ(o.Events.front().Msg, WM_UPLOADPROGRESS);
        EXPECT_EQ(o.Events.back(), (SeenEvent{WM_UPLOADDONE, SinglePicIndex, -1}));
        EXPECT_FALSE(identity.Puid.empty());
        EXPECT_EQ(identity.ServAppVer, kAppVersion);  // what the host announces by default
    }
}

TEST_F(UploadToHost, ListFilesOfEachKindAndAPictureAddress) {
    // The picture address is on this machine, which the host fetches from
    // only when told to.
    Host host({"--allow-private-fetch"});
    ASSERT_NE(host.process.Port(), 0) << host.process.Problem();
    const std::string png = dir + "/a.png", jpg = dir + "/b.JPG", big = dir + "/c.jpeg";
    ASSERT_TRUE(codecs::WritePngFile(Picture(64, 64), png));
    WriteBytes(jpg, [] { auto v = codecs::EncodeJpeg(Picture(90, 60)); return std::string(v.begin(), v.end()); }());
    WriteBytes(big, [] { auto v = codecs::EncodeJpeg(Picture(400, 300)); return std::string(v.begin(), v.end()); }());
    TUploadParams p = Params(host);
    p.MaxSize_H = 200;
    p.MaxSize_V = 200;

    std::vector<uint8_t> pngBytes;
    ASSERT_TRUE(ReadWholeFile(png, pngBytes));
    Outcome o = RunUpload(ListJob(png, 0, p), identity);
    ASSERT_TRUE(o.Stored);
    EXPECT_EQ(o.StoredIndex, 0);
    EXPECT_EQ(Fetch(o.Addresses.Url), pngBytes);
    const std::string pngUrl = o.Addresses.Url;

    std::vector<uint8_t> jpgBytes;
    ASSERT_TRUE(ReadWholeFile(jpg, jpgBytes));
    o = RunUpload(ListJob(jpg, 1, p), identity);
    ASSERT_TRUE(o.Stored);
    EXPECT_EQ(Fetch(o.Addresses.Url), jpgBytes);

    o = RunUpload(ListJob(big, 2, p), identity);
    ASSERT_TRUE(o.Stored);
    EXPECT_EQ(o.Events.front(), (SeenEvent{WM_UPLOADRESIZING, 2, -1}));
    const auto reduced = codecs::DecodeJpeg(Fetch(o.Addresses.Url));
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(reduced->width, 200);
    EXPECT_EQ(reduced->height, 150);

    // The host fetches a picture address itself.
    o = RunUpload(ListJob(pngUrl, 3, p), identity);
    ASSERT_TRUE(o.Finished);
    ASSERT_TRUE(o.Stored);
    EXPECT_EQ(Fetch(o.Addresses.Url), pngBytes);
}

TEST_F(UploadToHost, AnswerVariantsOfTheHost) {
    {
        Host host({"--short-answer"});
        ASSERT_NE(host.process.Port(), 0) << host.process.Problem();
        const Outcome o = RunUpload(SmallPicture(Params(host)), identity);
        ASSERT_TRUE(o.Stored);
        EXPECT_FALSE(o.Addresses.PreviewUrl.empty());
        EXPECT_TRUE(o.Addresses.ShortUrl.empty());
    }
    {
        Host host({"--no-usn"});
        ASSERT_NE(host.process.Port(), 0) << host.process.Problem();
        const Outcome o = RunUpload(SmallPicture(Params(host)), identity);
        ASSERT_TRUE(o.Finished);
        EXPECT_FALSE(o.Stored);
        EXPECT_EQ(o.Events, (std::vector<SeenEvent>{{WM_UPLOADDONE, SinglePicIndex, -1}}));
    }
}

TEST_F(UploadToHost, UserIdentifierRoundTrip) {
    Host host;
    ASSERT_NE(host.process.Port(), 0) << host.process.Problem();
    // A new user: the post already carries the identifier the host has just
    // handed out, so the very first picture is the user's.
    const Outcome one = RunUpload(SmallPicture(Params(host)), identity);
    ASSERT_TRUE(one.Stored);
    const std::string first = identity.Puid;
    ASSERT_FALSE(first.empty());
    // The next upload sends it back and the host keeps it.
    const Outcome two = RunUpload(SmallPicture(Params(host)), identity);
    ASSERT_TRUE(two.Stored);
    EXPECT_EQ(identity.Puid, first);
    // The user's pictures page lists both.
    const auto bytes = Fetch("http://" + host.Domain() + "/my/" + first);
    const std::string page(bytes.begin(), bytes.end());
    for (const Outcome* o : {&one, &two}) {
        const std::string id = o->Addresses.ComUrl.substr(o->Addresses.ComUrl.rfind('/') + 1);
        EXPECT_NE(page.find("id=\"pic-" + id + "\""), std::string::npos) << id << "\n" << page;
    }
}

TEST_F(UploadToHost, NoHostMeansNothingStored) {
    const testsupport::ReservedPort nobody;
    ASSERT_NE(nobody.Port(), 0);
    TUploadParams p;
    p.ServiceDomain = "localhost:" + std::to_string(nobody.Port());
    const Outcome o = RunUpload(SmallPicture(p), identity);
    ASSERT_TRUE(o.Finished);
    EXPECT_FALSE(o.Stored);
    EXPECT_EQ(o.Events, (std::vector<SeenEvent>{{WM_UPLOADDONE, SinglePicIndex, -1}}));
}

// tinyproxy with basic authentication. The system resolver here does not
// know "*.localhost" (libcurl does, tinyproxy does not), so only the first
// request can pass through the proxy to the host: the identifier it hands
// out shows the request got through, or was refused.
TEST_F(UploadToHost, ProxyWithBasicAuthentication) {
    ASSERT_EQ(::access("/usr/bin/tinyproxy", X_OK), 0) << "tinyproxy is not installed (scripts/install-deps.sh --test)";
    Host host;
    ASSERT_NE(host.process.Port(), 0) << host.process.Problem();
    const testsupport::ReservedPort reserved;
    const int proxyPort = reserved.Port();
    ASSERT_NE(proxyPort, 0);
    const std::string conf = dir + "/tinyproxy.conf";
    std::ofstream(conf) << "Port " << proxyPort << "\nListen 127.0.0.1\nTimeout 10\nMaxClients 10\n"
                        << "BasicAuth user pass\nAllow 127.0.0.1\nLogLevel Critical\n";
    testsupport::Process::Options o;
    o.argv = {"tinyproxy", "-d", "-c", conf};
    testsupport::Process proxy(o);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return proxy.running() && testsupport::AcceptsConnections(proxyPort); },
                                      std::chrono::seconds(10)));
    struct Case {
        std::string password;
        bool through;
    };
    for (const Case& c : {Case{"pass", true}, Case{"wrong", false}}) {
        identity.Puid.clear();
        TUploadParams p = Params(host);
        p.Proxy = true;
        p.ProxyServer = "127.0.0.1";
        p.ProxyPort = proxyPort;
        p.ProxyUserName = "user";
        p.ProxyPassword = c.password;
        const Outcome out = RunUpload(SmallPicture(p), identity);
        ASSERT_TRUE(out.Finished);
        EXPECT_EQ(!identity.Puid.empty(), c.through) << c.password;
        EXPECT_EQ(out.Events.back(), (SeenEvent{WM_UPLOADDONE, SinglePicIndex, -1}));
    }
}

}  // namespace
