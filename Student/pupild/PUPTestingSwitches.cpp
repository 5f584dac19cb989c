#include "PUPTestingSwitches.h"

#include "Foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

std::optional<vorn::Value> daemonDefault(const char* key) {
    auto defaults = vorn::UserDefaults::standardUserDefaults();
    if (!defaults || defaults->domain() != PUPTestingSwitches::kDaemonDefaultsDomain) return std::nullopt;
    return defaults->objectForKey(key);
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

bool PUPTestingSwitches::certificateSwitchIs(const std::string& value) {
    auto stored = daemonDefault("CERTIFICATE");
    return stored && stored->asString() && lowercased(*stored->asString()) == lowercased(value);
}

bool PUPTestingSwitches::expireStudentCredentials() {
    auto stored = daemonDefault("ExpireStudentCredentials");
    return stored && stored->asBool() && *stored->asBool();
}

std::int64_t PUPTestingSwitches::numberExpiredInstructorCertificates() {
    auto stored = daemonDefault("NumberExpiredInstructorCertificates");
    return stored && stored->asInteger() ? *stored->asInteger() : 0;
}
