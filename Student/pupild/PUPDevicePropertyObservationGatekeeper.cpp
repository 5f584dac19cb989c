#include "PUPDevicePropertyObservationGatekeeper.h"

#include "Foundation/Assert.h"

void PUPDevicePropertyObservationGatekeeper::beginObservationForSession(const QNDTaskSession& session) {
    VORN_ASSERT_MAIN_THREAD();
    if (tokensBySession_.contains(session.sessionUUID())) return;
    if (auto token = PUPDevicePropertyObservationToken::tokenForTransport(session.transport()))
        tokensBySession_[session.sessionUUID()] = std::move(token);
}

void PUPDevicePropertyObservationGatekeeper::endObservationForSession(const QNDTaskSession& session) {
    VORN_ASSERT_MAIN_THREAD();
    tokensBySession_.erase(session.sessionUUID());
}

std::shared_ptr<PUPDevicePropertyObservationToken> PUPDevicePropertyObservationGatekeeper::tokenForSession(
    const QNDTaskSession& session) const {
    auto it = tokensBySession_.find(session.sessionUUID());
    return it == tokensBySession_.end() ? nullptr : it->second;
}
