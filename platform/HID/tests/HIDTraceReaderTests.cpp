#include "HID/HIDTraceReader.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(HIDTraceReader, ReadsAFrameWithDefaults) {
    auto frame = HIDTraceReader::parseFrame(
        R"({"t": 8000000, "buttons": 1, "contacts": [
              {"index": 0, "x": 0.25, "y": 0.75, "touch": 1, "mask": 4},
              {"index": 3, "type": "palm", "x": 0.5, "y": 0.5, "touch": 0, "mask": 2}]})");
    ASSERT_TRUE(frame) << frame.error().description();
    const HIDEvent& f = **frame;
    EXPECT_EQ(f.type(), HIDEventType::Digitizer);
    EXPECT_EQ(f.timestamp(), 8000000u);
    EXPECT_EQ(f.integerValueForField(HIDField::DigitizerType), 3);
    EXPECT_EQ(f.integerValueForField(HIDField::DigitizerButtonMask), 1);
    EXPECT_EQ(f.integerValueForField(HIDField::DigitizerEventMask), 6);
    EXPECT_EQ(f.integerValueForField(HIDField::DigitizerTouch), 1);
    ASSERT_EQ(f.children().size(), 2u);
    const HIDEvent& finger = *f.children()[0];
    EXPECT_EQ(finger.integerValueForField(HIDField::DigitizerType), 2);
    EXPECT_EQ(finger.integerValueForField(HIDField::DigitizerIdentity), 2);
    EXPECT_EQ(finger.integerValueForField(HIDField::DigitizerRange), 1);
    EXPECT_DOUBLE_EQ(finger.doubleValueForField(HIDField::DigitizerY), 0.75);
    EXPECT_EQ(f.children()[1]->integerValueForField(HIDField::DigitizerType), 3);

    auto again = HIDTraceReader::parseFrame(HIDTraceReader::formatFrame(f));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->description(), f.description());
}

TEST(HIDTraceReader, BadLinesAreClearErrors) {
    struct Case {
        const char* line;
        HIDTraceReader::ErrorCode code;
    } cases[] = {
        {"", HIDTraceReader::Malformed},
        {R"({"t": 1, "contacts": [)", HIDTraceReader::Malformed},
        {"[1, 2]", HIDTraceReader::WrongType},
        {R"({"contacts": []})", HIDTraceReader::MissingField},
        {R"({"t": -5, "contacts": []})", HIDTraceReader::WrongType},
        {R"({"t": 1.5, "contacts": []})", HIDTraceReader::WrongType},
        {R"({"t": 1})", HIDTraceReader::MissingField},
        {R"({"t": 1, "contacts": {}})", HIDTraceReader::WrongType},
        {R"({"t": 1, "count": 2, "contacts": [{"index": 0, "x": 0, "y": 0, "touch": 1}]})",
         HIDTraceReader::WrongCount},
        {R"({"t": 1, "contacts": [{"x": 0, "y": 0, "touch": 1}]})", HIDTraceReader::MissingField},
        {R"({"t": 1, "contacts": [{"index": 0, "x": "left", "y": 0, "touch": 1}]})", HIDTraceReader::WrongType},
        {R"({"t": 1, "contacts": [{"index": 99999999999, "x": 0, "y": 0, "touch": 1}]})",
         HIDTraceReader::WrongType},
        {R"({"t": 1, "contacts": [{"index": 0, "type": "toe", "x": 0, "y": 0, "touch": 1}]})",
         HIDTraceReader::WrongType},
        {R"({"t": 1, "contacts": [7]})", HIDTraceReader::WrongType},
    };
    for (const Case& c : cases) {
        auto frame = HIDTraceReader::parseFrame(c.line);
        ASSERT_FALSE(frame) << c.line;
        EXPECT_EQ(frame.error().code, c.code) << c.line << ": " << frame.error().localizedDescription();
    }
    std::string many = R"({"t": 1, "contacts": [)";
    for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + R"({"index": 0, "x": 0, "y": 0, "touch": 1})";
    many += "]}";
    auto tooMany = HIDTraceReader::parseFrame(many);
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.error().code, HIDTraceReader::TooLarge);
}

TEST(HIDTraceReader, CommentAndBlankLinesCarryNoFrame) {
    EXPECT_TRUE(HIDTraceReader::isIgnorable(""));
    EXPECT_TRUE(HIDTraceReader::isIgnorable("   \t"));
    EXPECT_TRUE(HIDTraceReader::isIgnorable("# one finger"));
    EXPECT_FALSE(HIDTraceReader::isIgnorable(R"({"t": 1, "contacts": []})"));
}

TEST(HIDTraceReader, SessionLinesOfEveryKindReadBackAsWritten) {
    const char* lines[] = {
        R"({"t": 5, "service": "stylus", "vendor": {"page": 65280, "usage": 17, "version": 1, "data": "86 01 0203"}})",
        R"({"t": 6, "service": "buttons", "keyboard": {"page": 12, "usage": 64, "down": 1}})",
        R"({"t": 7, "register": "touch2"})",
        R"({"t": 8, "vanish": "stylus"})",
        R"({"t": 9, "service": "touch", "contacts": [{"index": 1, "type": "stylus", "identity": 7, "x": 0.5,
             "y": 0.5, "touch": 1, "pressure": 12.5, "attitude": 0.6, "willUpdate": 1024, "generation": 3}]})",
    };
    for (const char* line : lines) {
        auto r = HIDTraceReader::parseLine(line);
        ASSERT_TRUE(r) << line << ": " << r.error().description();
        auto again = HIDTraceReader::parseLine(HIDTraceReader::formatLine(*r));
        ASSERT_TRUE(again) << HIDTraceReader::formatLine(*r);
        EXPECT_EQ(HIDTraceReader::formatLine(*again), HIDTraceReader::formatLine(*r));
        EXPECT_EQ(again->service, r->service);
    }
    auto vendor = HIDTraceReader::parseLine(lines[0]);
    ASSERT_EQ(vendor->event->vendorDefinedDataLength(), 4);
    EXPECT_EQ(vendor->event->vendorDefinedData()[3], 0x03);
    auto stylus = HIDTraceReader::parseLine(lines[4]);
    const auto& pen = *stylus->event->children()[0];
    EXPECT_EQ(pen.integerValueForField(HIDField::DigitizerWillUpdateMask), 1024);
    EXPECT_EQ(pen.doubleValueForField(HIDField::DigitizerPressure), 12.5);
    EXPECT_EQ(pen.parent(), stylus->event);
    EXPECT_EQ(HIDTraceReader::parseLine(lines[2])->kind, HIDTraceRecord::Kind::Register);
}

TEST(HIDTraceReader, BadSessionLinesSayWhy) {
    struct Case {
        const char* line;
        HIDTraceReader::ErrorCode code;
    };
    const Case cases[] = {
        {R"({"t": 1, "vendor": {"page": 65280, "usage": 17, "data": "8g"}})", HIDTraceReader::WrongType},
        {R"({"t": 1, "vendor": {"page": 65280, "usage": 17, "data": "861"}})", HIDTraceReader::WrongType},
        {R"({"t": 1, "vendor": {"usage": 17}})", HIDTraceReader::MissingField},
        {R"({"t": 1, "keyboard": {"page": 12, "usage": 64, "down": 2}})", HIDTraceReader::WrongType},
        {R"({"t": 1, "register": 5})", HIDTraceReader::WrongType},
        {R"({"t": 1, "service": "", "contacts": []})", HIDTraceReader::WrongType},
        {R"({"vanish": "x"})", HIDTraceReader::MissingField},
    };
    for (const Case& c : cases) {
        auto r = HIDTraceReader::parseLine(c.line);
        ASSERT_FALSE(r) << c.line;
        EXPECT_EQ(r.error().code, c.code) << c.line;
    }
    std::string huge = R"({"t": 1, "vendor": {"page": 1, "usage": 1, "data": ")" + std::string(2 * (HIDTraceReader::kMaxPayload + 1), 'a') + "\"}}";
    auto r = HIDTraceReader::parseLine(huge);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, HIDTraceReader::TooLarge);
}
