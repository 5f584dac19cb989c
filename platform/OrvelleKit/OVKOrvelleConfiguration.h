// The class configuration of the device as the class framework hands it to
// the login window: pupild's effective managed configuration.
//
//   OVKOrvelleConfiguration::fetchConfiguration([](std::optional<Dictionary> c, std::optional<Error> e) {
//       if (e) return keepWhatWeHave();      // transport failure
//       if (!c) return forgetTheRoster();   // the daemon has none
//   });
//
// The reply runs on OVKPupilDaemonProxy's callback queue.
#pragma once

#include "OrvelleKit/OVKPupilDaemonProxy.h"

class OVKOrvelleConfiguration {
public:
    static void fetchConfiguration(OVKPupilDaemonProxy::DictionaryReply reply) {
        OVKPupilDaemonProxy::fetchConfiguration(std::move(reply));
    }
};
