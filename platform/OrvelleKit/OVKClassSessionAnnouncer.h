// The instructor's side of discovery: sends a beacon (OVKBeacon) for a class
// session or an invitation every settings.interval seconds to the beacon
// destination (settings.address and port; a multicast group goes out with
// TTL 1).
//
//   OVKClassSessionAnnouncer announcer(OVKBeacon::classSession(group, listener->port()), settings);
//   announcer.start();      // one beacon now, then one per interval on the main run loop
//   announcer.announceNow();
//
// Main thread only.
#pragma once

#include "OrvelleKit/OVKBeacon.h"
#include "OrvelleKit/OVKBeaconSettings.h"

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

class OVKClassSessionAnnouncer {
public:
    OVKClassSessionAnnouncer(OVKBeacon beacon, OVKBeaconSettings settings);
    ~OVKClassSessionAnnouncer();
    OVKClassSessionAnnouncer(const OVKClassSessionAnnouncer&) = delete;
    OVKClassSessionAnnouncer& operator=(const OVKClassSessionAnnouncer&) = delete;

    vorn::Expected<void> start();
    void stop();
    vorn::Expected<void> announceNow();
    int beaconsSent() const { return sent_; }

private:
    OVKBeacon beacon_;
    OVKBeaconSettings settings_;
    int fd_ = -1;
    vorn::TimerHandle timer_;
    int sent_ = 0;
};
