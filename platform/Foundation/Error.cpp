#include "Foundation/Error.h"

#include <cstring>

namespace vorn {

std::string Error::localizedDescription() const {
    if (auto text = userInfo.string(kLocalizedDescriptionKey)) return *text;
    return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::string Error::description() const {
    std::string out = "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription() + "\"";
    if (!userInfo.empty()) out += " UserInfo=" + Value(userInfo).description();
    return out;
}

Dictionary Error::toDictionary() const {
    return Dictionary{{"domain", domain}, {"code", code}, {"userInfo", userInfo}};
}

std::optional<Error> Error::fromDictionary(const Dictionary& d) {
    auto domain = d.string("domain");
    auto code = d.number("code");
    if (!domain || !code) return std::nullopt;
    Error e(*domain, *code);
    if (const Dictionary* info = d.dictionary("userInfo")) e.userInfo = *info;
    return e;
}

Error posixError(int err, std::string_view path) {
    Dictionary info{{kLocalizedDescriptionKey, std::string(std::strerror(err))}};
    if (!path.empty()) info.set(kFilePathErrorKey, std::string(path));
    return Error(kPOSIXErrorDomain, err, std::move(info));
}

}  // namespace vorn
