// The two requests of an upload, sent by the WinHTTP client to the real
// reference host over loopback: the answer of the first names the upload
// server below localhost, the post of a picture to it comes back as addresses
// that serve the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/events.h"
#include "common/image.h"
#include "common/upload_protocol.h"
#include "platform/codecs/png_codec.h"
#include "platform/http/http_client.h"
#include "upload/upload_answer.h"
#include "upload/upload_form.h"
#include "upload/upload_params.h"

namespace {

TEST(WinHttpToReferenceHost, UploadExchangeEndsWithThePictureAtItsAddress) {
    const char* domain = std::getenv("VORNIKA_HOST_DOMAIN");
    // Without the domain the test fails rather than being skipped.
    ASSERT_TRUE(domain != nullptr && *domain != '\0') << "no reference host: run through with-host.sh";
    platform::THttpClient http;
    http.SetUserAgent("Vornika (ver. 1.0)");
    http.SetTimeouts({5000, 1, 10, 20000});

    const platform::THttpResult params = http.Get(std::string("http://") + domain + "/uploadparams/");
    ASSERT_TRUE(params.Ok) << params.Error;
    const upload::TParamsAnswer first = upload::ParseParamsAnswer(params.Body);
    // Usn must be present: it names the upload server, addressed below as "<Usn>.<domain>".
    ASSERT_TRUE(first.Usn.has_value()) << params.Body;

    Image picture(64, 40);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.at(x, y) = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 6);
    const std::vector<uint8_t> png = codecs::EncodePng(picture);
    ASSERT_FALSE(png.empty());

    TUploadParams p;
    p.ServiceDomain = domain;
    p.thumb_size = 180;
    upload::TMultipartBody body(upload::MakeBoundary(std::chrono::system_clock::now()));
    // Each form line goes in as a text field, except the file field, which carries the PNG bytes
    // as 1.png.
    for (const upload::TFormLine& line : upload::MakeFormLines("", SinglePicIndex, p)) {
        if (line.Name == upload::kFieldFile)
            body.AddFile(line.Name, "1.png", "image/png", png);
        else
            body.AddText(line.Name, line.Value);
    }
    // The body is closed before Post takes Size() and streams it through Read.
    body.Close();
    uint64_t total = 0, lastSent = 0;
    int sendDone = 0, receiveDone = 0;
    // The progress callbacks record the total, the last count sent, and how often sending and
    // receiving finished.
    const platform::THttpResult posted = http.Post(
        "http://" + *first.Usn + "." + domain + "/uploadpic/", body.ContentType(),
        {body.Size(), [&body](char* dest, std::size_t size) { return body.Read(dest, size); }},
        {[&](uint64_t t) { total = t; }, [&](uint64_t s) { lastSent = s; }, [&] { ++sendDone; },
         [&] { ++receiveDone; }});
    ASSERT_TRUE(posted.Ok) << posted.Error;
    // Progress must report the whole body, and each finish callback must fire exactly once.
    EXPECT_EQ(total, body.Size());
    EXPECT_EQ(lastSent, body.Size());
    EXPECT_EQ(sendDone, 1);
    EXPECT_EQ(receiveDone, 1);

    const std::optional<TUploadAddresses> addresses = upload::ParsePicAnswer(posted.Body);
    ASSERT_TRUE(addresses.has_value()) << posted.Body;
    const platform::THttpResult fetched = http.Get(addresses->Url);
    ASSERT_TRUE(fetched.Ok) << addresses->Url << ": " << fetched.Error;
    // The address from the answer must serve exactly the PNG bytes that were posted.
    EXPECT_TRUE(fetched.Body == std::string(png.begin(), png.end())) << "the host serves other bytes";
}

}  // namespace
