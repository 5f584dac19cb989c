// The media requests of a teacher: pause what plays, mute or unmute, set the
// volume (0.0 mutes), send the screen and sound to a Streva receiver (no
// routeUID: back to this device) and refresh the receivers the device sees.
//
//   auto route = std::make_shared<RKMSetStrevaRouteRequest>();
//   route->setRouteUID("AppleTV-1-screen");
//   route->setPassword("1234");                     // the receiver's PIN; never logged
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>

class OVKPauseMediaRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKPauseMediaRequest)
};
OVK_REGISTER_REQUEST(OVKPauseMediaRequest)

class OVKSetMuteStateRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetMuteStateRequest, (bool, mute, setMute))
    bool shouldMute() const { return mute(); }
};
OVK_REGISTER_REQUEST(OVKSetMuteStateRequest)

class RKMSetVolumeRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMSetVolumeRequest, (double, volume, setVolume))
};
OVK_REGISTER_REQUEST(RKMSetVolumeRequest)

class RKMSetStrevaRouteRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMSetStrevaRouteRequest,
        (std::optional<std::string>, routeUID, setRouteUID),
        (std::optional<std::string>, password, setPassword),
        (bool, suppressPasscodePrompt, setSuppressPasscodePrompt))
};
OVK_REGISTER_REQUEST(RKMSetStrevaRouteRequest)

class OVKUpdatePickableStrevaRoutesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKUpdatePickableStrevaRoutesRequest)
};
OVK_REGISTER_REQUEST(OVKUpdatePickableStrevaRoutesRequest)

class RKMUpdatePickableStrevaRoutesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(RKMUpdatePickableStrevaRoutesRequest)
};
OVK_REGISTER_REQUEST(RKMUpdatePickableStrevaRoutesRequest)
