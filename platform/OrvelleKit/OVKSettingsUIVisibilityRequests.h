// Whether the class settings pane is to be shown: once, or as a subscription that
// posts OVKSettingsUIVisibilityDidChangeNotificationName
// {OVKSettingsUIVisibilityUserInfoKey: bool} at once and on every change until
// cancelled (then Quendle error 404). Local clients only.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKFetchSettingsUIVisibilityRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchSettingsUIVisibilityRequest)
};
OVK_REGISTER_REQUEST(OVKFetchSettingsUIVisibilityRequest)

class OVKFetchSettingsUIVisibilityResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchSettingsUIVisibilityResultObject, (bool, settingsUIVisible, setSettingsUIVisible))
};
OVK_REGISTER_RESULT(OVKFetchSettingsUIVisibilityResultObject)

class OVKSettingsUIVisibilitySubscriptionRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKSettingsUIVisibilitySubscriptionRequest)
};
OVK_REGISTER_REQUEST(OVKSettingsUIVisibilitySubscriptionRequest)
