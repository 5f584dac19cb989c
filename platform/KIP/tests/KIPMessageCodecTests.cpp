#include "Foundation/PropertyList.h"
#include "KIP/KIPError.h"
#include "KIP/KIPFrameEncoding.h"
#include "KIP/KIPMessageCodec.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

Data frameOf(const Data& body) {
    std::uint32_t n = std::uint32_t(body.size());
    Data frame(4 + body.size());
    frame[0] = std::uint8_t(n >> 24);
    frame[1] = std::uint8_t(n >> 16);
    frame[2] = std::uint8_t(n >> 8);
    frame[3] = std::uint8_t(n);
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    return frame;
}

TEST(KIPMessageCodec, MessagesSplitAcrossChunksComeOutWholeAndInOrder) {
    Dictionary first{{"k", "call"}, {"id", 1}, {"args", Dictionary{{"blob", Data(3000, 7)}}}};
    Dictionary second{{"k", "msg"}, {"op", "ping"}};
    Data stream = *KIPMessageCodec::encode(first);
    Data more = *KIPMessageCodec::encode(second);
    stream.insert(stream.end(), more.begin(), more.end());

    KIPMessageCodec codec;
    std::vector<Dictionary> out;
    for (std::size_t i = 0; i < stream.size(); i += 7) {
        codec.append(std::span<const std::uint8_t>(stream.data() + i, std::min<std::size_t>(7, stream.size() - i)));
        while (true) {
            auto next = codec.next();
            ASSERT_TRUE(next.has_value());
            if (!next->has_value()) break;
            out.push_back(**next);
        }
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out[1], second);
    EXPECT_EQ(codec.bufferedBytes(), 0u);
}

TEST(KIPMessageCodec, BadFramesFailWithTheirCodeAndStayFailed) {
    struct Case {
        const char* name;
        Data bytes;
        std::int64_t code;
    };
    const Case cases[] = {
        {"length over the cap", {0x00, 0x01, 0x00, 0x01}, kKIPErrorMessageTooLarge},
        {"huge length", {0xFF, 0xFF, 0xFF, 0xFF}, kKIPErrorMessageTooLarge},
        {"empty body", {0, 0, 0, 0}, kKIPErrorMalformedMessage},
        {"not a property list", frameOf(Data{'h', 'e', 'l', 'l', 'o'}), kKIPErrorMalformedMessage},
        {"property list that is not a dictionary", frameOf(*PropertyList::encode(Value(Array{1, 2}))),
         kKIPErrorMalformedMessage},
        {"XML property list", frameOf(*PropertyList::encode(Value(Dictionary{{"k", "call"}}), PropertyListFormat::XML)),
         kKIPErrorMalformedMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KIPMessageCodec codec(65536);
        codec.append(c.bytes);
        auto next = codec.next();
        ASSERT_FALSE(next.has_value());
        EXPECT_TRUE(next.error().is(kKIPErrorDomain, c.code)) << next.error().description();
        Data good = *KIPMessageCodec::encode(Dictionary{{"k", "msg"}});
        codec.append(good);
        EXPECT_FALSE(codec.next().has_value());
    }
}

TEST(KIPMessageCodec, EncodeRefusesAMessageOverTheCapAndTruncationIsVisible) {
    Dictionary big{{"blob", Data(2048, 1)}};
    auto refused = KIPMessageCodec::encode(big, 1024);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().is(kKIPErrorDomain, kKIPErrorMessageTooLarge));

    Data frame = *KIPMessageCodec::encode(big);
    KIPMessageCodec codec;
    codec.append(std::span<const std::uint8_t>(frame.data(), frame.size() - 1));
    auto next = codec.next();
    ASSERT_TRUE(next.has_value());
    EXPECT_FALSE(next->has_value());
    EXPECT_EQ(codec.bufferedBytes(), frame.size() - 1);  // what a closed stream calls truncated
}

}  // namespace
}  // namespace vorn

namespace vorn {

// Frames written in one walk (envelopes, data messages) are the bytes of the
// same dictionary written by the property-list encoder, behind its length.
TEST(KIPMessageCodec, FramesAreTheBytesOfTheirDictionary) {
    for (std::size_t size : {0u, 14u, 15u, 255u, 256u, 5000u, 70000u}) {
        Data data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = std::uint8_t(i * 7 + 1);
        const Dictionary message{{"args", Dictionary{{"m", data}}}, {"k", "msg"}, {"op", "QNDMessage"}};
        const Data expected = frameOf(*PropertyList::encode(message));
        EXPECT_EQ(*encodeKIPDataMessage("QNDMessage", "m", data, kKIPDefaultMaxMessageBytes), expected) << size;
        EXPECT_EQ(*KIPMessageCodec::encode(message), expected) << size;
    }
    const Dictionary reply{{"id", 3}, {"k", "reply"}, {"result", Dictionary{{"text", "\u00e9t\u00e9"}, {"list", Array{1, "k"}}}}};
    EXPECT_EQ(*KIPMessageCodec::encode(reply), frameOf(*PropertyList::encode(reply)));
    auto tooLarge = encodeKIPDataMessage("QNDMessage", "m", Data(100), 50);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().code, kKIPErrorMessageTooLarge);
}

}  // namespace vorn
