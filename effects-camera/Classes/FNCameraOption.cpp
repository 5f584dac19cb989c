#include "FNCameraOption.h"

#include <charconv>

using namespace vorn;

Expected<std::pair<int, CaptureSource>> FNParseCameraOption(std::string_view text) {
    auto equals = text.find('=');
    int number = -1;
    if (equals != std::string_view::npos) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + equals, number);
        if (ec != std::errc() || end != text.data() + equals) number = -1;
    }
    if (number < 0 || number > 99)
        return makeUnexpected(Error(kPOSIXErrorDomain, EINVAL,
                                    {{kLocalizedDescriptionKey, "--camera expects N=SOURCE with N from 0 to 99"}}));
    auto source = CaptureSource::parse(text.substr(equals + 1));
    if (!source) return makeUnexpected(source.error());
    return std::pair{number, *source};
}
