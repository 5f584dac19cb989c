#include "Media/CaptureSource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

namespace vorn {

namespace {

// videotestsrc's pattern names (GStreamer 1.22).
constexpr std::array kPatterns{"smpte", "snow", "black", "white", "red", "green", "blue", "checkers-1", "checkers-2",
                               "checkers-4", "checkers-8", "circular", "blink", "smpte75", "zone-plate", "gamut",
                               "chroma-zone-plate", "solid-color", "ball", "smpte100", "bar", "pinwheel", "spokes",
                               "gradient", "colors", "smpte-rp-219"};

Error badSource(std::string_view text, std::string why) {
    return Error(kPOSIXErrorDomain, EINVAL,
                 {{kLocalizedDescriptionKey, "Bad camera source \"" + std::string(text) + "\": " + why}});
}

}  // namespace

Expected<CaptureSource> CaptureSource::parse(std::string_view text) {
    CaptureSource source;
    if (text == "test") return source;
    if (text.starts_with("test:")) {
        std::string pattern(text.substr(5));
        bool number = !pattern.empty() && pattern.size() <= 2 &&
                      std::all_of(pattern.begin(), pattern.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                      std::stoi(pattern) < static_cast<int>(kPatterns.size());
        if (!number && std::find(kPatterns.begin(), kPatterns.end(), pattern) == kPatterns.end())
            return makeUnexpected(badSource(text, "unknown test pattern"));
        source.pattern = number ? kPatterns[std::stoi(pattern)] : pattern;
        return source;
    }
    if (text.starts_with("file:")) {
        source.kind = Kind::File;
        source.path = std::string(text.substr(5));
        if (source.path.empty() || source.path.find('\0') != std::string::npos)
            return makeUnexpected(badSource(text, "no file path"));
        return source;
    }
    if (text.starts_with("v4l2:")) {
        source.kind = Kind::V4L2;
        source.path = std::string(text.substr(5));
        static const std::regex device("/dev/video[0-9]{1,3}");
        if (!std::regex_match(source.path, device)) return makeUnexpected(badSource(text, "not a /dev/videoN device"));
        return source;
    }
    return makeUnexpected(badSource(text, "expected test[:PATTERN], file:PATH or v4l2:/dev/videoN"));
}

std::string CaptureSource::description() const {
    switch (kind) {
    case Kind::Test: return "test:" + pattern;
    case Kind::File: return "file:" + path;
    case Kind::V4L2: return "v4l2:" + path;
    }
    return "?";
}

bool CaptureSource::isStillImageFile() const {
    if (kind != Kind::File) return false;
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.ends_with(".jpg") || lower.ends_with(".jpeg") || lower.ends_with(".png");
}

}  // namespace vorn
