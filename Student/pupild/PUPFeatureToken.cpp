#include "PUPFeatureToken.h"

#include "Foundation/Assert.h"

PUPFeatureToken::PUPFeatureToken(std::string sessionToken, std::string feature)
    : sessionToken_(std::move(sessionToken)), feature_(std::move(feature)) {
    VORN_PARAMETER_ASSERT_NAMED(!sessionToken_.empty(), "sessionToken");
    VORN_PARAMETER_ASSERT_NAMED(!feature_.empty(), "feature");
    VORN_ASSERT(feature_.find('-') == std::string::npos, "Feature should not contain the character '-'");
}

std::optional<PUPFeatureToken> PUPFeatureToken::initWithString(std::string_view string) {
    auto separator = string.rfind('-');
    if (separator == std::string_view::npos || separator == 0 || separator + 1 == string.size()) return std::nullopt;
    return PUPFeatureToken(std::string(string.substr(0, separator)), std::string(string.substr(separator + 1)));
}
