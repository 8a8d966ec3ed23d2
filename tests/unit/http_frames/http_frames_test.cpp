// The frame reader takes whole frames out of a stream cut anywhere, and
// stops for good at a header it must not trust; payloads decode only when
// whole and in range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/http_frames.h"
#include "platform/http/http_messages.h"

using namespace platform::httpframes;
using Status = TFrameReader::TStatus;

namespace {

std::string Header(uint32_t type, uint32_t length) {
    std::string h;
    for (uint32_t v : {type, length})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return h;
}

TFrameReader HelperSide() { return TFrameReader({TFrameType::Settings, TFrameType::Get, TFrameType::BodyChunk}); }

}  // namespace

TEST(HttpFrames, FramesComeOutWholeHoweverTheStreamIsCut) {
    const std::string big(kChunkBytes, '\xAB');
    const std::string stream = EncodeFrame(TFrameType::Get, "http://h/") + EncodeFrame(TFrameType::BodyChunk, "") +
                               EncodeFrame(TFrameType::BodyChunk, big);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{1000}, stream.size()}) {
        TFrameReader reader = HelperSide();
        std::vector<TFrame> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            TFrame f;
            Status s;
            while ((s = reader.Next(f)) == Status::Frame) got.push_back(f);
            ASSERT_EQ(s, Status::NeedMore) << piece;
        }
        ASSERT_EQ(got.size(), 3u) << piece;
        EXPECT_EQ(got[0].Type, TFrameType::Get);
        EXPECT_EQ(got[0].Payload, "http://h/");
        EXPECT_EQ(got[1].Payload, "");
        EXPECT_EQ(got[2].Payload, big);
        EXPECT_FALSE(reader.Partial()) << piece;
    }
}

TEST(HttpFrames, BadOrUnfinishedInputIsTold) {
    struct Case {
        std::string what;
        std::string input;
        Status status;
        bool partial;
    };
    const std::vector<Case> cases = {
        {"truncated header", Header(2, 5).substr(0, 5), Status::NeedMore, true},
        {"truncated payload", Header(2, 5) + "ab", Status::NeedMore, true},
        {"unknown type", Header(77, 0), Status::Bad, true},
        {"a type of the other side", Header(static_cast<uint32_t>(TFrameType::Result), 0), Status::Bad, true},
        {"length over the limit", Header(2, kMaxPayload + 1), Status::Bad, true},
        {"length at the limit, not yet there", Header(2, kMaxPayload), Status::NeedMore, true},
    };
    for (const Case& c : cases) {
        TFrameReader reader = HelperSide();
        reader.Feed(c.input.data(), c.input.size());
        TFrame f;
        EXPECT_EQ(reader.Next(f), c.status) << c.what;
        EXPECT_EQ(reader.Partial(), c.partial) << c.what;
        if (c.status == Status::Bad) {
            EXPECT_FALSE(reader.Problem().empty()) << c.what;
            // Nothing after a bad header is trusted, not even a good frame.
            const std::string good = EncodeFrame(TFrameType::Get, "x");
            reader.Feed(good.data(), good.size());
            EXPECT_EQ(reader.Next(f), Status::Bad) << c.what;
        }
    }
}

TEST(HttpFrames, SettingsGoThroughWhole) {
    platform::THttpSettings s;
    s.Proxy = {true, "proxy.local", 3128, "user", "p:a ss"};
    s.Timeouts = {1500, 7, 9, 123456};
    s.UserAgent = "Vornika (test)";
    s.Headers = {"Accept: */*", "Cookie: puid=abc", ""};
    s.MaxAnswerBytes = 4096;
    platform::THttpSettings back;
    ASSERT_TRUE(DecodeSettings(EncodeSettings(s), back));
    EXPECT_EQ(back.Proxy.Use, true);
    EXPECT_EQ(back.Proxy.Host, s.Proxy.Host);
    EXPECT_EQ(back.Proxy.Port, 3128);
    EXPECT_EQ(back.Proxy.UserName, s.Proxy.UserName);
    EXPECT_EQ(back.Proxy.Password, s.Proxy.Password);
    EXPECT_EQ(back.Timeouts.ConnectMs, 1500);
    EXPECT_EQ(back.Timeouts.LowSpeedBytes, 7);
    EXPECT_EQ(back.Timeouts.LowSpeedSeconds, 9);
    EXPECT_EQ(back.Timeouts.AnswerMs, 123456);
    EXPECT_EQ(back.UserAgent, s.UserAgent);
    EXPECT_EQ(back.Headers, s.Headers);
    EXPECT_EQ(back.MaxAnswerBytes, 4096u);
}

TEST(HttpFrames, PayloadsThatAreShortLongOrOutOfRangeAreRefused) {
    const std::string settings = EncodeSettings({});
    const std::string result = EncodeResult({false, 404, "", "HTTP status 404"});
    platform::THttpSettings s;
    platform::THttpResult r;
    TProgress p;
    TPostHead h;
    TBodyEnd e;
    // Whole payloads decode.
    ASSERT_TRUE(DecodeSettings(settings, s));
    ASSERT_TRUE(DecodeResult(result, r));
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Error, "HTTP status 404");
    ASSERT_TRUE(DecodeProgress(EncodeProgress({TProgressKind::Sent, 77}), p));
    EXPECT_EQ(p.Count, 77u);
    ASSERT_TRUE(DecodePostHead(EncodePostHead({"u", "t", 5}), h));
    ASSERT_TRUE(DecodeBodyEnd(EncodeBodyEnd(TBodyEnd::Failed), e));
    EXPECT_EQ(e, TBodyEnd::Failed);

    EXPECT_FALSE(DecodeSettings(settings.substr(0, settings.size() - 1), s)) << "short";
    EXPECT_FALSE(DecodeSettings(settings + "x", s)) << "left over";
    EXPECT_FALSE(DecodeResult(result.substr(0, 5), r)) << "short";
    EXPECT_FALSE(DecodeResult(result + "x", r)) << "left over";
    // A string whose length runs past the payload.
    EXPECT_FALSE(DecodePostHead(TPayloadWriter().U8(0).Take() + std::string("\xFF\xFF\xFF\x7F", 4), h));
    // Values out of range.
    EXPECT_FALSE(DecodeProgress(TPayloadWriter().U8(9).U64(1).Take(), p)) << "kind";
    EXPECT_FALSE(DecodeBodyEnd(TPayloadWriter().U8(3).Take(), e)) << "end";
    EXPECT_FALSE(DecodeResult(TPayloadWriter().U8(2).I64(200).Str("").Take(), r)) << "ok flag";
    std::string badPort = TPayloadWriter().U8(1).Str("h").I64(70000).Take();
    EXPECT_FALSE(DecodeSettings(badPort + settings.substr(badPort.size()), s)) << "port";
    // The header line count follows the user agent: make it huge.
    platform::THttpSettings one;
    one.Headers = {"a"};
    const std::string withOne = EncodeSettings(one);
    const std::size_t countAt = withOne.size() - 8 - (4 + 1) - 8;
    std::string huge = withOne;
    for (int i = 0; i < 8; ++i) huge[countAt + i] = '\xFF';
    EXPECT_FALSE(DecodeSettings(huge, s)) << "line count";
}
