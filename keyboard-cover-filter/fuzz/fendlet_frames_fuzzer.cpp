// Feeds arbitrary frames through the keyboard-cover filter. An input that
// starts with '{' is a trace (one JSON frame per line, as hidhost reads them);
// any other input is decoded compactly, so the fuzzer reaches deep gesture
// states quickly:
//   byte 0: width in mm (0: unset), byte 1: height in mm (0: unset), byte 2: settings bits
//   then per frame: count, gap in ms, buttons, frame mask, and count contacts of
//   index (signed byte), x (u16, 0xFFFF: NaN), y (u16), flags (bit 0 touch, bit 1 palm, bits 2-4 mask).
#include "FendletServiceFilter.h"

#include "HID/HIDTraceReader.h"
#include "Log/Log.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

using namespace vorn;

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
};

std::shared_ptr<fendlet::FendletServiceFilter> makeFilter(std::uint8_t widthMM, std::uint8_t heightMM) {
    auto dimension = [](std::uint8_t mm) {
        return mm ? Value(static_cast<long long>(mm) << 16)
                  : Value(static_cast<long long>(std::numeric_limits<std::int32_t>::min()));
    };
    auto service = HIDEventService::make(
        1, {{"DeviceUsagePairs", Value(Array{makeUsagePair(13, 5), makeUsagePair(13, 34), makeUsagePair(1, 6)})},
            {"SurfaceDimensions", Value(Dictionary{{"Width", dimension(widthMM)}, {"Height", dimension(heightMM)}})}});
    return fendlet::FendletServiceFilter::make(service);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        LogSystem::setStderrEnabled(false);
        LogSystem::setMinimumLevel(LogLevel::Fault);
        return true;
    }();
    (void)quiet;
    if (size > 0 && data[0] == '{') {
        auto filter = makeFilter(100, 50);
        filter->setProperty(Value(true), "TapToClickEnabled", nullptr);
        std::string_view text(reinterpret_cast<const char*>(data), size);
        while (!text.empty()) {
            auto end = text.find('\n');
            auto line = text.substr(0, end);
            if (auto frame = HIDTraceReader::parseFrame(line)) filter->filterEvent(*frame);
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return 0;
    }

    Reader in{data, size};
    auto filter = makeFilter(in.byte(), in.byte());
    if (!filter) return 0;
    const std::uint8_t settings = in.byte();
    filter->setProperty(Value((settings & 1) != 0), "TapToClickEnabled", nullptr);
    filter->setProperty(Value((settings & 2) != 0), "TwoFingersSecondaryClickEnabled", nullptr);
    std::uint64_t t = 1000000000ull;
    while (in.more()) {
        const std::uint8_t count = in.byte() % 20;
        t += static_cast<std::uint64_t>(in.byte()) * 1000000ull;
        auto frame = HIDEvent::digitizerEvent(t, HIDTransducerType::Hand);
        frame->setIntegerValue(in.byte() & 7, HIDField::DigitizerButtonMask);
        frame->setIntegerValue(in.byte(), HIDField::DigitizerEventMask);
        bool touching = false;
        for (std::uint8_t i = 0; i < count; ++i) {
            const auto index = static_cast<std::int8_t>(in.byte());
            const std::uint16_t x = in.word(), y = in.word();
            const std::uint8_t flags = in.byte();
            auto child = HIDEvent::digitizerEvent(
                t, (flags & 2) ? HIDTransducerType::Hand : HIDTransducerType::Finger);
            child->setIntegerValue(index, HIDField::DigitizerIndex);
            child->setDoubleValue(x == 0xFFFF ? std::numeric_limits<double>::quiet_NaN() : x / 65535.0,
                                  HIDField::DigitizerX);
            child->setDoubleValue(y / 65535.0, HIDField::DigitizerY);
            child->setIntegerValue(flags & 1, HIDField::DigitizerTouch);
            child->setIntegerValue((flags >> 2) & 7, HIDField::DigitizerEventMask);
            touching = touching || (flags & 1);
            frame->appendEvent(std::move(child));
        }
        frame->setIntegerValue(touching ? 1 : 0, HIDField::DigitizerTouch);
        filter->filterEvent(frame);
    }
    return 0;
}
