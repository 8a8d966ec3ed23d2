// The upload worker against a recording HTTP server on the loopback
// interface: requests, headers, the form body byte for byte, answers, events.
#include <gtest/gtest.h>

#include <set>

#include "common/version.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "common/text.h"
#include "raw_http_server.h"
#include "tests/support/host_process.h"
#include "tests/support/process.h"
#include "upload_harness.h"

using namespace uploadtest;
using namespace std::string_literals;

namespace {

const char* kFourLines = "http://i.example/a.png\r\nhttp://example/p/a\r\nhttp://i.example/a_t.png\r\nhttp://ex.am/a";

std::string TextPart(const std::string& b, const std::string& name, const std::string& value) {
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string FilePart(const std::string& b, const std::string& fileName, const std::string& type,
                     const std::string& bytes) {
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"" + fileName +
           "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n";
}

std::string BoundaryOf(const RecordedRequest& r) {
    const std::string ct = r.Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    return ct.rfind(prefix, 0) == 0 ? ct.substr(prefix.size()) : std::string();
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class UploadWorker : public ::testing::Test {
protected:
    void Start() {
        server = std::make_unique<RawHttpServer>([this](const RecordedRequest& r) {
            // A proxy is asked with absolute addresses: match the path's end.
            if (r.Method == "GET" && EndsWith(r.Target, "/uploadparams/")) return paramsReply;
            if (r.Method == "POST" && EndsWith(r.Target, "/uploadpic/")) return picReply;
            return Reply{404, "no"};
        });
        params.ServiceDomain = "localhost:" + std::to_string(server->Port());
    }
    std::vector<RecordedRequest> Posts() {
        std::vector<RecordedRequest> out;
        for (auto& r : server->Requests())
            if (r.Method == "POST") out.push_back(r);
        return out;
    }
    // The single picture, sent as prepared.
    Outcome Send(platform::THttpTimeouts Timeouts = {2000, 1, 2}) {
        return RunUpload(OnePicJob(onePic, onePicIsPng, params), identity, Timeouts);
    }
    std::vector<uint8_t> onePic = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, '\r', '\n', 0xFF};
    bool onePicIsPng = true;
    upload::TServiceIdentity identity;
    Reply paramsReply{200, "puid=abc\r\nusn=up1\r\nappver=1.1"};
    Reply picReply{200, kFourLines};
    TUploadParams params;
    std::unique_ptr<RawHttpServer> server;
    testsupport::TTempDir tmp{"vornika-upload"};
    std::string dir = tmp.Path().string();
};

TEST_F(UploadWorker, SinglePictureGoesToTheNamedUploadServerWithEventsInOrder) {
    params.thumb_size = 180;
    Start();
    const Outcome o = Send();
    ASSERT_TRUE(o.Finished);
    const auto reqs = server->Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].Method, "GET");
    EXPECT_EQ(reqs[0].Header("Host"), params.ServiceDomain);
    EXPECT_EQ(reqs[1].Header("Host"), "up1." + params.ServiceDomain);
    EXPECT_EQ(reqs[1].Head.substr(0, reqs[1].Head.find("\r\n") + 2), "POST /uploadpic/ HTTP/1.1\r\n");

    EXPECT_TRUE(o.AllOnUiThread);
    EXPECT_TRUE(o.SenderIsHttpClient);
    ASSERT_TRUE(o.Stored);
    EXPECT_EQ(o.StoredIndex, SinglePicIndex);
    EXPECT_EQ(o.Addresses.Url, "http://i.example/a.png");
    EXPECT_EQ(o.Addresses.ComUrl, "http://example/p/a");
    EXPECT_EQ(o.Addresses.PreviewUrl, "http://i.example/a_t.png");
    EXPECT_EQ(o.Addresses.ShortUrl, "http://ex.am/a");
    EXPECT_EQ(identity.Puid, "abc");
    EXPECT_EQ(identity.ServAppVer, "1.1");

    // (-1, total), then (index, sent) rising to the total, then (-1, -1) for
    // the end of sending and of receiving, the store, and WM_UPLOADDONE last.
    const auto total = static_cast<int32_t>(reqs[1].Body.size());
    ASSERT_GE(o.Events.size(), 4u);
    EXPECT_EQ(o.Events.front(), (SeenEvent{WM_UPLOADPROGRESS, -1, total}));
    EXPECT_EQ(o.Events.back(), (SeenEvent{WM_UPLOADDONE, SinglePicIndex, -1}));
    int32_t lastSent = 0;
    std::size_t i = 1;
    for (; i < o.Events.size() && o.Events[i].wParam == SinglePicIndex && o.Events[i].Msg == WM_UPLOADPROGRESS; ++i) {
        EXPECT_GT(o.Events[i].lParam, lastSent);
        lastSent = o.Events[i].lParam;
    }
    EXPECT_EQ(lastSent, total);
    ASSERT_EQ(o.Events.size(), i + 3);
    EXPECT_EQ(o.Events[i], (SeenEvent{WM_UPLOADPROGRESS, -1, -1}));
    EXPECT_EQ(o.Events[i + 1], (SeenEvent{WM_UPLOADPROGRESS, -1, -1}));
    const std::vector<std::string> tail(o.Trace.end() - 3, o.Trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"event:1034", "store", "event:1035"}));
    EXPECT_EQ(o.Trace[0], "puid");
    EXPECT_EQ(o.Trace[1], "appver");
}

TEST_F(UploadWorker, SinglePictureBodyIsExactAndSentWithItsLength) {
    params.thumb_size = 180;
    params.thumb_text = "Привет 😀";
    for (const bool png : {true, false}) {
        onePicIsPng = png;
        Start();
        const Outcome o = Send();
        ASSERT_TRUE(o.Finished);
        const auto posts = Posts();
        ASSERT_EQ(posts.size(), 1u);
        const RecordedRequest& r = posts[0];
        const std::string b = BoundaryOf(r);
        // Eight dashes and the fifteen digits of the time (exact texts in protocol_text_test.cpp).
        EXPECT_TRUE(b.size() == 23 && b.starts_with("--------") &&
                    b.find_first_not_of("0123456789", 8) == std::string::npos)
            << b;
        const std::string expected =
            FilePart(b, png ? "1.png" : "1.jpeg", png ? "image/png" : "image/jpeg", Bytes(onePic)) +
            TextPart(b, "files", "") + TextPart(b, "status", "2") + TextPart(b, "orig_rotate", "0") +
            TextPart(b, "thumb_size", "180") + TextPart(b, "thumb_text", "Привет 😀") +
            TextPart(b, "check_thumb", "size") + TextPart(b, "send", "1") + TextPart(b, "submit", "Загрузить") +
            "--" + b + "--\r\n";
        EXPECT_EQ(r.Body, expected);
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(expected.size()));
        EXPECT_FALSE(r.HasHeader("Transfer-Encoding"));
        EXPECT_FALSE(r.HasHeader("Expect"));
    }
}

// The bytes of the file part of a posted form.
std::string SentFile(const RecordedRequest& r) {
    const std::string head = "Content-Type: image/png\r\n\r\n";
    const std::size_t start = r.Body.find(head);
    if (start == std::string::npos) return "<none>";
    const std::size_t end = r.Body.find("\r\n--" + BoundaryOf(r), start);
    return r.Body.substr(start + head.size(), end - start - head.size());
}

// Workers started one after another, each while the one before still runs,
// send the picture each was started with: a picture prepared later never
// reaches a worker that is already under way.
TEST_F(UploadWorker, EachWorkerSendsThePictureItWasStartedWith) {
    Start();
    const std::vector<std::vector<uint8_t>> pictures = {{1, 2, 3, 4}, {5, 6, 7}, {8, 9}};
    {
        FakeUiThread ui;
        TUploadManager manager(
            identity, [&ui](const std::function<void()>& fn) { return ui.RunAndWait(fn); }, [&ui] { ui.Close(); });
        ui.RunAndWait([&] {
            for (const auto& picture : pictures) manager.StartUploader({}, OnePicJob(picture, true, params), {});
        });
        bool busy = true;
        for (int i = 0; i < 2000 && busy; ++i) {
            ui.RunAndWait([&] { busy = manager.Busy(); });
            if (busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(busy);
    }
    std::multiset<std::string> sent, expected;
    for (const RecordedRequest& r : Posts()) sent.insert(SentFile(r));
    for (const auto& picture : pictures) expected.insert(Bytes(picture));
    EXPECT_EQ(sent, expected);
}

// A finished worker stays until the next one starts; the picture it sent
// must not stay with it.
TEST_F(UploadWorker, AFinishedWorkerLetsGoOfThePictureAtOnce) {
    Start();
    auto picture = std::make_shared<const upload::TOnePicture>(upload::TOnePicture{onePic, true});
    const std::weak_ptr<const upload::TOnePicture> held = picture;
    TUploadJob job = OnePicJob({}, true, params);
    job.OnePic = std::move(picture);
    FakeUiThread ui;
    TUploadManager manager(
        identity, [&ui](const std::function<void()>& fn) { return ui.RunAndWait(fn); }, [&ui] { ui.Close(); });
    ui.RunAndWait([&] { manager.StartUploader({}, std::move(job), {}); });
    // Busy() would reap the worker and free everything: not asked here.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return held.expired(); }, std::chrono::seconds(10)));
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(SentFile(Posts()[0]), Bytes(onePic));
}

struct OptionCase {
    const char* name;
    bool watermark;
    bool resize;
    bool optimize;
    int checkThumb;
    std::vector<std::pair<std::string, std::string>> parts;  // after file1
};

class UploadOptions : public UploadWorker, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(UploadOptions, TextPartsFollowInTheirOrder) {
    const OptionCase& c = GetParam();
    params.watermark_checked = c.watermark;
    params.watermark_text = "%File%/etc/passwd";  // never a file: plain text
    params.check_orig_resize = c.resize;
    params.orig_resize = -640;
    params.check_optimization = c.optimize;
    params.jpeg_quality = 75;
    params.thumb_size = 200;
    params.check_thumb = c.checkThumb;
    params.thumb_text = "t";
    Start();
    ASSERT_TRUE(Send().Finished);
    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    const std::string b = BoundaryOf(posts[0]);
    std::string expected = FilePart(b, "1.png", "image/png", Bytes(onePic));
    for (const auto& [n, v] : c.parts) expected += TextPart(b, n, v);
    expected += "--" + b + "--\r\n";
    EXPECT_EQ(posts[0].Body, expected);
}

const std::vector<std::pair<std::string, std::string>> kHead = {{"files", ""}, {"status", "2"}};

std::vector<std::pair<std::string, std::string>> Join(std::initializer_list<std::vector<std::pair<std::string, std::string>>> l) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& v : l) out.insert(out.end(), v.begin(), v.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, UploadOptions,
    ::testing::Values(
        OptionCase{"AllOff", false, false, false, 0,
                   Join({kHead, {{"orig_rotate", "0"}, {"thumb_size", "200"}, {"thumb_text", "t"},
                                 {"check_thumb", "size"}, {"send", "1"}, {"submit", "Загрузить"}}})},
        OptionCase{"Watermark", true, false, false, 1,
                   Join({kHead, {{"watermark_checked", "on"}, {"watermark_text", "%File%/etc/passwd"},
                                 {"orig_rotate", "0"}, {"thumb_size", "200"}, {"thumb_text", "t"},
                                 {"check_thumb", "text"}, {"send", "1"}, {"submit", "Загрузить"}}})},
        OptionCase{"ResizeAndOptimize", false, true, true, 5,
                   Join({kHead, {{"check_orig_resize", "1"}, {"orig_resize", "-640"}, {"orig_rotate", "0"},
                                 {"check_optimization", "on"}, {"jpeg_quality", "75"}, {"thumb_size", "200"},
                                 {"thumb_text", "t"}, {"check_thumb", "no"}, {"send", "1"},
                                 {"submit", "Загрузить"}}})},
        OptionCase{"Everything", true, true, true, -1,
                   Join({kHead, {{"watermark_checked", "on"}, {"watermark_text", "%File%/etc/passwd"},
                                 {"check_orig_resize", "1"}, {"orig_resize", "-640"}, {"orig_rotate", "0"},
                                 {"check_optimization", "on"}, {"jpeg_quality", "75"}, {"thumb_size", "200"},
                                 {"thumb_text", "t"}, {"check_thumb", "no"}, {"send", "1"},
                                 {"submit", "Загрузить"}}})}),
    [](const auto& info) { return std::string(info.param.name); });

struct CookieCase {
    const char* name;
    std::string puidBefore;
    std::string answerPuid;  // empty: no puid line
    std::string getCookie;   // expected Cookie header of the first request, empty: none
    std::string postCookie;  // ... and of the post
    std::string puidAfter;
};

class UploadCookie : public UploadWorker, public ::testing::WithParamInterface<CookieCase> {};

TEST_P(UploadCookie, PostCarriesTheIdentifierTheServiceJustHandedOut) {
    const CookieCase& c = GetParam();
    identity.Puid = c.puidBefore;
    paramsReply.Body = (c.answerPuid.empty() ? "" : "puid=" + c.answerPuid + "\n") + "usn=up1\nappver=2";
    Start();
    ASSERT_TRUE(Send().Finished);
    const auto reqs = server->Requests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& r : reqs) {
        const std::string& cookie = r.Method == "GET" ? c.getCookie : c.postCookie;
        EXPECT_EQ(r.CountHeader("Cookie"), cookie.empty() ? 0 : 1) << r.Method;
        EXPECT_EQ(r.Header("Cookie"), cookie) << r.Method;
        EXPECT_FALSE(r.HasHeader("X-Evil"));
        EXPECT_EQ(r.Header("User-Agent"), std::string("Vornika (ver. ") + kAppVersion + ")");
        EXPECT_EQ(r.Header("Accept"),
                  "text/html, application/xml;q=0.9, application/xhtml+xml, image/png, image/jpeg, image/gif, "
                  "image/x-xbitmap, */*;q=0.1");
        EXPECT_EQ(r.Header("Accept-Language"), "ru-RU,ru;q=0.9,en;q=0.8");
        EXPECT_EQ(r.Header("Accept-Charset"), "iso-8859-1, utf-8, utf-16, *;q=0.1");
    }
    EXPECT_EQ(identity.Puid, c.puidAfter);
}

const std::string kLongestPuid = std::string(128, 'a');

// A user identifier is kept, stored and sent only as a plain token.
INSTANTIATE_TEST_SUITE_P(
    Rules, UploadCookie,
    ::testing::Values(
        CookieCase{"NewUserPostsAsTheNewIdentifier", "", "abc", "", "puid=abc", "abc"},
        CookieCase{"NewIdentifierReplacesTheOld", "old", "new-1_X", "puid=old", "puid=new-1_X", "new-1_X"},
        CookieCase{"NoIdentifierInTheAnswerKeepsTheOld", "old", "", "puid=old", "puid=old", "old"},
        CookieCase{"LongestIdentifierKept", "", kLongestPuid, "", "puid=" + kLongestPuid, kLongestPuid},
        CookieCase{"TooLongIdentifierIgnored", "old", kLongestPuid + "a", "puid=old", "puid=old", "old"},
        CookieCase{"CookieSyntaxIgnored", "old", "abc; Path=/; evil=1", "puid=old", "puid=old", "old"},
        CookieCase{"NulIgnored", "", "abc\0def"s, "", "", ""},
        CookieCase{"HugeIdentifierIgnored", "", std::string(900 * 1024, 'x'), "", "", ""},
        CookieCase{"StoredIdentifierWithLineBreaksNotSent", "a\r\nX-Evil: 1", "", "", "", "a\r\nX-Evil: 1"},
        CookieCase{"StoredIdentifierWithSeparatorsNotSent", "a;b", "fresh", "", "puid=fresh", "fresh"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FirstAnswerCase {
    const char* name;
    int status;
    std::string body;
    std::string host;  // upload server label expected, empty: no post at all
    std::string appver;
};

class UploadFirstAnswer : public UploadWorker, public ::testing::WithParamInterface<FirstAnswerCase> {};

TEST_P(UploadFirstAnswer, DecidesWhereToPost) {
    const FirstAnswerCase& c = GetParam();
    identity.ServAppVer = "old";
    paramsReply = {c.status, c.body};
    Start();
    const Outcome o = Send();
    ASSERT_TRUE(o.Finished);
    const auto posts = Posts();
    if (c.host.empty()) {
        EXPECT_TRUE(posts.empty());
        EXPECT_FALSE(o.Stored);
        EXPECT_EQ(o.Events, (std::vector<SeenEvent>{{WM_UPLOADDONE, SinglePicIndex, -1}}));
    } else {
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].Header("Host"), c.host + "." + params.ServiceDomain);
        EXPECT_TRUE(o.Stored);
    }
    EXPECT_EQ(identity.ServAppVer, c.appver);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, UploadFirstAnswer,
    ::testing::Values(FirstAnswerCase{"CapitalKey", 200, "USN=up3\rAppVer=1.1\r", "up3", "1.1"},
                      FirstAnswerCase{"FirstLineWins", 200, "usn=up1\nusn=up2\nappver=3\nappver=4", "up1", "3"},
                      FirstAnswerCase{"ByteOrderMark", 200, "\xEF\xBB\xBFusn=up1\n", "up1", ""},
                      FirstAnswerCase{"NoUsn", 200, "puid=x\nappver=9", "", "old"},
                      FirstAnswerCase{"EmptyUsn", 200, "usn=\nappver=9", "", "old"},
                      FirstAnswerCase{"UsnNotALabel", 200, "usn=evil.com:80/x?\nappver=9", "", "old"},
                      FirstAnswerCase{"UsnWithUserInfo", 200, "usn=a@b\nappver=9", "", "old"},
                      FirstAnswerCase{"UsnWithPort", 200, "usn=a:b\nappver=9", "", "old"},
                      FirstAnswerCase{"UsnWithTwoLabels", 200, "usn=a.b\nappver=9", "", "old"},
                      FirstAnswerCase{"UsnWithEmptyLabel", 200, "usn=a..b\nappver=9", "", "old"},
                      FirstAnswerCase{"UsnTooLong", 200, "usn=" + std::string(64, 'a'), "", "old"},
                      FirstAnswerCase{"VersionWithSeparatorsIgnored", 200, "usn=up1\nappver=1.0; x=y", "up1", "old"},
                      FirstAnswerCase{"HugeVersionIgnored", 200, "usn=up1\nappver=" + std::string(33, '1'), "up1", "old"},
                      FirstAnswerCase{"ErrorStatus", 500, "usn=up1\nappver=9", "", "old"},
                      FirstAnswerCase{"EmptyAnswer", 200, "", "", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SecondAnswerCase {
    const char* name;
    int status;
    std::string body;
    bool stored;
    TUploadAddresses addresses;
};

class UploadSecondAnswer : public UploadWorker, public ::testing::WithParamInterface<SecondAnswerCase> {};

TEST_P(UploadSecondAnswer, StoresThreeOrFourLines) {
    const SecondAnswerCase& c = GetParam();
    picReply = {c.status, c.body};
    Start();
    const Outcome o = Send();
    ASSERT_TRUE(o.Finished);
    EXPECT_EQ(o.Stored, c.stored);
    EXPECT_EQ(o.Addresses.Url, c.addresses.Url);
    EXPECT_EQ(o.Addresses.ComUrl, c.addresses.ComUrl);
    EXPECT_EQ(o.Addresses.PreviewUrl, c.addresses.PreviewUrl);
    EXPECT_EQ(o.Addresses.ShortUrl, c.addresses.ShortUrl);
    EXPECT_EQ(o.Events.back(), (SeenEvent{WM_UPLOADDONE, SinglePicIndex, -1}));
}

// An answer is a picture's addresses only when its link lines are web
// addresses; anything else is a failed upload and stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Variants, UploadSecondAnswer,
    ::testing::Values(
        SecondAnswerCase{"FourLines", 200, "http://u/1\r\nhttp://c/1\r\nhttp://p/1\r\nhttps://s/1\r\n", true,
                         {"http://u/1", "http://c/1", "http://p/1", "https://s/1"}},
        SecondAnswerCase{"ThreeLinesLf", 200, "http://u\nhttp://c\nhttp://p", true, {"http://u", "http://c", "http://p", ""}},
        SecondAnswerCase{"MixedBreaksAndLetterCase", 200, "HTTP://u\rhttp://c\r\nHttps://p\nhttp://s", true,
                         {"HTTP://u", "http://c", "Https://p", "http://s"}},
        SecondAnswerCase{"Utf8Kept", 200, "http://x/Ж\nhttp://c\nhttp://p", true, {"http://x/Ж", "http://c", "http://p", ""}},
        SecondAnswerCase{"InvalidUtf8Replaced", 200, "http://a\xFF\nhttp://c\nhttp://p", true,
                         {"http://a\xEF\xBF\xBD", "http://c", "http://p", ""}},
        SecondAnswerCase{"EmptyFourthLine", 200, "http://u\nhttp://c\nhttp://p\n\nnot an address", true,
                         {"http://u", "http://c", "http://p", ""}},
        SecondAnswerCase{"LinesAfterTheFourthIgnored", 200, "http://u\nhttp://c\nhttp://p\nhttp://s\nfile:///x", true,
                         {"http://u", "http://c", "http://p", "http://s"}},
        SecondAnswerCase{"TwoLines", 200, "http://u\nhttp://c\n", false, {}},
        SecondAnswerCase{"ErrorStatus", 502, "http://u\nhttp://c\nhttp://p\nhttp://s", false, {}},
        SecondAnswerCase{"FileAddress", 200, "file:///etc/passwd\nhttp://c\nhttp://p", false, {}},
        SecondAnswerCase{"PageIsAnOption", 200, "http://u\n--help\nhttp://p", false, {}},
        SecondAnswerCase{"PreviewIsAScript", 200, "http://u\nhttp://c\njavascript:alert(1)", false, {}},
        SecondAnswerCase{"ShortAddressIsAFile", 200, "http://u\nhttp://c\nhttp://p\nfile:///etc/shadow", false, {}},
        SecondAnswerCase{"NulLines", 200, "\0\n\0\n\0\n"s, false, {}},
        SecondAnswerCase{"NulInsideAnAddress", 200, "http://u\0x\nhttp://c\nhttp://p"s, false, {}},
        SecondAnswerCase{"BlankInsideAnAddress", 200, "http://u v\nhttp://c\nhttp://p", false, {}},
        SecondAnswerCase{"SchemeWithoutHost", 200, "http://\nhttp:///etc/passwd\nhttp://p", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadWorker, ServiceDownEndsWithDoneOnly) {
    const testsupport::ReservedPort nobody;
    params.ServiceDomain = "localhost:" + std::to_string(nobody.Port());
    const Outcome o = Send();
    ASSERT_TRUE(o.Finished);
    EXPECT_FALSE(o.Stored);
    EXPECT_EQ(o.Events, (std::vector<SeenEvent>{{WM_UPLOADDONE, SinglePicIndex, -1}}));
}

// A service that stops answering is given up by the stall limit; one that
// trickles its answer, too slowly to finish yet never stalled, by the answer
// deadline. Either way the worker ends with nothing stored.
TEST_F(UploadWorker, StalledOrTrickledServiceIsGivenUp) {
    const std::string trickle(400, 'x');  // 40 s at one byte per 100 ms: longer than the wait below
    const struct {
        const char* name;
        Reply params, pic;
        std::size_t posts;
    } cases[] = {
        {"FirstAnswerStalls", {200, "", true}, {200, kFourLines}, 0},
        {"PostAnswerStalls", {200, "usn=up1"}, {200, kFourLines, true}, 1},
        {"FirstAnswerTrickles", {200, "usn=up1\n" + trickle, false, 100}, {200, kFourLines}, 0},
        {"PostAnswerTrickles", {200, "usn=up1"}, {200, std::string(kFourLines) + "\n" + trickle, false, 100}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paramsReply = c.params;
        picReply = c.pic;
        Start();
        // One second of silence, or a second and a half for the whole answer,
        // is enough to give up here; the defaults are longer.
        const Outcome o = RunUpload(OnePicJob(onePic, onePicIsPng, params), identity, {2000, 1, 1, 1500},
                                    std::chrono::seconds(20));
        ASSERT_TRUE(o.Finished);
        EXPECT_FALSE(o.Stored);
        EXPECT_EQ(o.Events.back(), (SeenEvent{WM_UPLOADDONE, SinglePicIndex, -1}));
        EXPECT_EQ(Posts().size(), c.posts);
        server.reset();
    }
}

TEST_F(UploadWorker, ProxyFromTheEnvironmentIsIgnoredWhenTheProxyIsOff) {
    Start();
    const testsupport::ReservedPort nobody;
    const std::string dead = "http://127.0.0.1:" + std::to_string(nobody.Port());
    ::setenv("http_proxy", dead.c_str(), 1);
    ::setenv("HTTP_PROXY", dead.c_str(), 1);
    const Outcome o = Send();
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ASSERT_TRUE(o.Finished);
    EXPECT_TRUE(o.Stored);
}

// A stand-in proxy: the recording server sees what a proxy would receive.
TEST_F(UploadWorker, ProxyGetsBothRequestsWithBasicAuthenticationFromTheFirst) {
    struct Case {
        std::string user;
        std::string authorization;  // empty: none sent
    };
    for (const Case& c : {Case{"user", "Basic dXNlcjpwYXNz"}, Case{"  ", ""}}) {
        Start();
        params.Proxy = true;
        params.ProxyServer = "127.0.0.1";
        params.ProxyPort = server->Port();
        params.ProxyUserName = c.user;
        params.ProxyPassword = "pass";
        params.ServiceDomain = "service.test:8642";
        const Outcome o = Send();
        ASSERT_TRUE(o.Finished);
        EXPECT_TRUE(o.Stored);
        const auto reqs = server->Requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_EQ(reqs[0].Target, "http://service.test:8642/uploadparams/");
        EXPECT_EQ(reqs[1].Target, "http://up1.service.test:8642/uploadpic/");
        for (const auto& r : reqs) EXPECT_EQ(r.Header("Proxy-Authorization"), c.authorization);
        server.reset();
    }
}

TEST_F(UploadWorker, AFailedUploadSaysWhy) {
    struct Case {
        const char* what;
        Reply params, pic;
        std::string failure;  // the start of the reason; empty: uploaded
    };
    const Case cases[] = {
        {"uploaded", {200, "usn=up1"}, {200, kFourLines}, ""},
        {"service refuses", {503, "busy"}, {200, kFourLines}, "the service localhost:"},
        {"no upload server", {200, "puid=abc"}, {200, kFourLines}, "the service localhost:"},
        {"upload server refuses", {200, "usn=up1"}, {413, "too big"}, "the upload server up1.localhost:"},
        {"answer without links", {200, "usn=up1"}, {200, "error\nerror\nerror"},
         "the upload server's answer holds no links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paramsReply = c.params;
        picReply = c.pic;
        Start();
        const Outcome o = Send();
        ASSERT_TRUE(o.Finished);
        EXPECT_EQ(o.Stored, c.failure.empty());
        EXPECT_EQ(o.Failure.rfind(c.failure, 0), 0u) << o.Failure;
        EXPECT_EQ(o.Failure.empty(), c.failure.empty()) << o.Failure;
        server.reset();
    }
    // Nobody listening: the connection's own error is named.
    const testsupport::ReservedPort nobody;
    params.ServiceDomain = "localhost:" + std::to_string(nobody.Port());
    const Outcome down = Send();
    EXPECT_NE(down.Failure.find("did not answer: "), std::string::npos) << down.Failure;
}

}  // namespace
