#include "CourierqStrings.h"

#include <map>

std::string CourierqStrings::localized(const std::string& key) {
    static const std::map<std::string, std::string> texts = {
        {"PV_SENDING_FORMAT", "Sending %@ of %@"},
        {"FAILED_SEND", "Check the account settings for the outgoing server \u201c%@\u201d."},
        {"FAILED_SEND_TITLE", "Cannot Send Mail"},
        {"PV_FAILED_SEND_INACTIVE_ACCOUNT", "This account is inactive. Check the settings in Settings > Accounts & Passwords."},
        {"GENERIC_DELIVERY_ERROR_MESSAGE", ""},
    };
    auto it = texts.find(key);
    return it == texts.end() ? key : it->second;
}

std::string CourierqStrings::format(const std::string& key, const std::string& value) {
    std::string text = localized(key);
    auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}
