#include "Mail/MailAccount.h"

namespace vorn {

std::string MailAccount::hostname() const {
    auto scheme = smtpURL.find("://");
    std::string rest = scheme == std::string::npos ? smtpURL : smtpURL.substr(scheme + 3);
    auto at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest[0] == '[') {
        auto close = rest.find(']');
        return close == std::string::npos ? rest : rest.substr(1, close - 1);
    }
    auto end = rest.find_first_of(":/");
    return end == std::string::npos ? rest : rest.substr(0, end);
}

std::string MailAccount::loggingIdentifier() const { return identifier; }

std::string MailAccount::description() const {
    return "<MailAccount " + identifier + (isActive ? " active" : " inactive") + ">";
}

}  // namespace vorn
