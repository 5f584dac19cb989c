#include "PUPUserNotificationResultObject.h"

#include "Foundation/KeyedArchiver.h"
#include "SystemAlerts/SystemAlertService.h"

namespace {

vorn::Dictionary redacted(vorn::Dictionary response) {
    if (response.contains(vorn::kSystemAlertTextFieldValuesKey)) response.set(vorn::kSystemAlertTextFieldValuesKey, "<private>");
    return response;
}

}  // namespace

void PUPUserNotificationResultObject::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeInteger("responseFlags", static_cast<std::int64_t>(responseFlags_));
    coder.encodeValue("responseDictionary", vorn::Value(redacted(responseDictionary_)));
}

std::string PUPUserNotificationResultObject::description() const {
    return "<PUPUserNotificationResultObject responseFlags=" + std::to_string(responseFlags_) +
           ", responseDictionary=" + vorn::Value(redacted(responseDictionary_)).description() + ">";
}
