// Decides which task sessions keep the device observing: each session gets at
// most one observation token, for its life (endObservationForSession when it
// is gone), and only when its transport's peer may observe.
//
//   gatekeeper->beginObservationForSession(session);   // on connect
//   gatekeeper->endObservationForSession(session);     // on invalidation
//
// Main thread only.
#pragma once

#include "PUPDevicePropertyObservationToken.h"

#include "Foundation/UUID.h"
#include "Quendle/QNDTaskSession.h"

#include <map>
#include <memory>

class PUPDevicePropertyObservationGatekeeper {
public:
    void beginObservationForSession(const QNDTaskSession& session);
    void endObservationForSession(const QNDTaskSession& session);
    std::shared_ptr<PUPDevicePropertyObservationToken> tokenForSession(const QNDTaskSession& session) const;

private:
    std::map<vorn::UUID, std::shared_ptr<PUPDevicePropertyObservationToken>> tokensBySession_;
};
