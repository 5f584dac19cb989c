// One recorded event of the activity log: a name, a date and a user-info
// dictionary.
//
//   OVKLogEvent event(OVKOpenAppsDidChangeEventName, dateProvider.currentDate(), userInfo);
//   auto bytes = vorn::KeyedArchiver::archivedData(event);
#pragma once

#include "OrvelleKit/OVKCodingFields.h"

class OVKLogEvent : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKLogEvent,
        (std::string, name, setName),
        (vorn::Date, date, setDate),
        (vorn::Dictionary, userInfo, setUserInfo))

    OVKLogEvent(std::string name, vorn::Date date, vorn::Dictionary userInfo = {})
        : name_(std::move(name)), date_(date), userInfo_(std::move(userInfo)) {}
};
