#include "DeviceServices/DSApplicationProxy.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"

namespace vorn {

DSApplicationProxy DSApplicationProxy::fromDictionary(const Dictionary& d) {
    DSApplicationProxy proxy;
    proxy.applicationIdentifier_ = d.string(kDSApplicationIdentifierKey).value_or("");
    proxy.shortVersionString_ = d.string(kDSApplicationShortVersionKey).value_or("");
    proxy.applicationType_ = d.string(kDSApplicationTypeKey).value_or("User");
    if (const auto* tags = d.array(kDSApplicationTagsKey))
        for (const auto& tag : *tags)
            if (const auto* text = tag.asString()) proxy.appTags_.push_back(*text);
    proxy.installed_ = !proxy.applicationIdentifier_.empty();
    proxy.restricted_ = d.boolValue(kDSApplicationRestrictedKey);
    return proxy;
}

DSApplicationProxy DSApplicationProxy::applicationProxyForIdentifier(const std::string& identifier) {
    auto state = DSDeviceState::read();
    if (const auto* apps = state.array(kDSInstalledApplicationsKey))
        for (const auto& app : *apps)
            if (const auto* d = app.asDictionary(); d && d->string(kDSApplicationIdentifierKey) == identifier)
                return fromDictionary(*d);
    DSApplicationProxy unknown;
    unknown.applicationIdentifier_ = identifier;
    return unknown;
}

}  // namespace vorn
