// Messages between copies of the program: requests and answers survive any
// split of the byte stream, and a peer cannot push oversized or malformed
// frames through.
#include <gtest/gtest.h>

#include "common/instance_messages.h"

using namespace instance_messages;

namespace {

using Parts = std::vector<std::string>;

TEST(InstanceMessages, RequestsRoundTripWhateverTheyHold) {
    const Parts cases[] = {
        {},
        {""},
        {"vornika-1", "tty", "capture", "region"},
        {"upload", "/home/ü/снимок экрана.png", "", "http://h/a.gif"},
    };
    for (const Parts& parts : cases) {
        SCOPED_TRACE(testing::PrintToString(parts));
        const std::optional<std::string> frame = EncodeRequest(parts);
        ASSERT_TRUE(frame.has_value());
        // Fed one byte at a time, as a slow socket may deliver it.
        TFrameReader reader({TKind::Request});
        for (char c : *frame) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1)));
        const std::vector<TFrame> frames = reader.Take();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(DecodeRequest(frames[0].Payload), parts);
    }
}

TEST(InstanceMessages, RequestsThatCannotTravelAreRefused) {
    EXPECT_FALSE(EncodeRequest({std::string("a\0b", 3)}).has_value());
    EXPECT_FALSE(EncodeRequest({std::string(kMaxRequestBytes, 'x')}).has_value());
    EXPECT_TRUE(EncodeRequest({std::string(kMaxRequestBytes - 1, 'x')}).has_value());
    EXPECT_FALSE(DecodeRequest(std::string_view("no terminator")).has_value());
}

TEST(InstanceMessages, AnswerTextsAndStatusArriveInOrder) {
    const std::string big(kMaxTextBytes * 2 + 10, 'L');
    const std::string stream =
        EncodeText(TKind::Out, "file: /a.png\n") + EncodeText(TKind::Err, big) + EncodeExit(4);
    TFrameReader reader({TKind::Out, TKind::Err, TKind::Exit});
    // Two uneven halves.
    ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(0, 7)));
    ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(7)));
    const std::vector<TFrame> frames = reader.Take();
    ASSERT_EQ(frames.size(), 5u) << "the long text comes in three frames";
    EXPECT_EQ(frames[0].Kind, TKind::Out);
    EXPECT_EQ(frames[0].Payload, "file: /a.png\n");
    std::string err;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(frames[i].Kind, TKind::Err);
        EXPECT_LE(frames[i].Payload.size(), kMaxTextBytes);
        err += frames[i].Payload;
    }
    EXPECT_EQ(err, big);
    EXPECT_EQ(frames[4].Kind, TKind::Exit);
    EXPECT_EQ(DecodeExit(frames[4].Payload), 4);
    EXPECT_TRUE(reader.Take().empty());
}

TEST(InstanceMessages, AnswerReaderHandsOnTextsUntilTheStatus) {
    const std::string stream = EncodeText(TKind::Out, "готово\n") + EncodeText(TKind::Err, "warning") + EncodeExit(7) +
                               EncodeText(TKind::Out, "after the end");
    // Byte by byte, as a slow pipe may hand them over.
    std::vector<std::pair<TKind, std::string>> texts;
    TAnswerReader reader([&](TKind kind, const std::string& text) { texts.emplace_back(kind, text); });
    std::size_t fed = 0;
    while (fed < stream.size() && reader.Feed(std::string_view(stream).substr(fed, 1))) ++fed;
    EXPECT_TRUE(reader.Ended());
    EXPECT_EQ(reader.Status(), 7);
    EXPECT_EQ(fed, stream.size() - EncodeText(TKind::Out, "after the end").size() - 1) << "reading stops at the status";
    const std::vector<std::pair<TKind, std::string>> expected = {{TKind::Out, "готово\n"}, {TKind::Err, "warning"}};
    EXPECT_EQ(texts, expected);

    TAnswerReader malformed({});
    EXPECT_FALSE(malformed.Feed(EncodeExit(300)));
    EXPECT_TRUE(malformed.Ended());
    EXPECT_EQ(malformed.Status(), std::nullopt) << "a status out of range is none";
    TAnswerReader refused({});
    EXPECT_FALSE(refused.Feed(*EncodeRequest({"show"})));
    EXPECT_FALSE(refused.Ended());
}

TEST(InstanceMessages, MalformedStreamsStopTheReader) {
    struct Case {
        const char* what;
        std::vector<TKind> accepted;
        std::string bytes;
    };
    const std::string huge = std::string(1, 'o') + std::string("\xff\xff\xff\x7f", 4);
    const Case cases[] = {
        {"a kind this side does not take", {TKind::Request}, EncodeText(TKind::Out, "x")},
        {"an unknown kind", {TKind::Out, TKind::Exit}, std::string("z\1\0\0\0z", 6)},
        // Refused on its header alone: nothing of the 2 GB is waited for.
        {"a length beyond the limit", {TKind::Out}, huge},
        {"a request just over its limit", {TKind::Request},
         std::string(1, 'r') + std::string("\x01\x00\x04\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrameReader reader(c.accepted);
        EXPECT_FALSE(reader.Feed(c.bytes));
        EXPECT_TRUE(reader.Bad());
        EXPECT_FALSE(reader.Feed(EncodeExit(0))) << "stays refused";
        EXPECT_TRUE(reader.Take().empty());
    }
}

TEST(InstanceMessages, ExitStatusIsABareSmallNumber) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0}, {"255", 255}, {"256", std::nullopt}, {"-1", std::nullopt}, {"3x", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, status] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeExit(text), status);
    }
}

}  // namespace
