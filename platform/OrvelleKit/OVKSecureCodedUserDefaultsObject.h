// One defaults value kept as a keyed archive, decoded only as the classes
// given (secure coding): a stored object survives a restart, a tampered or
// foreign one reads as none.
//
//   OVKSecureCodedUserDefaultsObject stored(defaults, "OrvelleSettingsStorePermissionsByFeatureKey",
//                                           vorn::CodingClasses().add<OVKFeaturePermissionResultObject>());
//   stored.setValue(result);                  // nullptr removes it
//   auto again = stored.value<OVKFeaturePermissionResultObject>();
#pragma once

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UserDefaults.h"

#include <memory>
#include <string>

class OVKSecureCodedUserDefaultsObject {
public:
    OVKSecureCodedUserDefaultsObject(std::shared_ptr<vorn::UserDefaults> defaults, std::string key, vorn::CodingClasses classes)
        : defaults_(std::move(defaults)), key_(std::move(key)), classes_(std::move(classes)) {}

    std::shared_ptr<vorn::Coding> value() const {
        auto data = defaults_->dataForKey(key_);
        if (!data) return nullptr;
        auto object = vorn::KeyedUnarchiver::unarchivedObject(*data, classes_);
        return object ? *object : nullptr;
    }
    template <class T> std::shared_ptr<T> value() const { return std::dynamic_pointer_cast<T>(value()); }

    vorn::Expected<void> setValue(const std::shared_ptr<vorn::Coding>& object) {
        if (!object) return defaults_->removeObjectForKey(key_);
        auto data = vorn::KeyedArchiver::archivedData(*object);
        if (!data) return vorn::makeUnexpected(data.error());
        return defaults_->setObject(vorn::Value(std::move(*data)), key_);
    }

private:
    std::shared_ptr<vorn::UserDefaults> defaults_;
    std::string key_;
    vorn::CodingClasses classes_;
};
