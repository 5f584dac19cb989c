#include "PUPUserNotificationResultObject.h"

#include "Foundation/KeyedArchiver.h"

void PUPUserNotificationResultObject::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeInteger("responseFlags", static_cast<std::int64_t>(responseFlags_));
    coder.encodeValue("responseDictionary", vorn::Value(responseDictionary_));
}
