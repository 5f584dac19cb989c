// The class-session browser's school-roster events: which teachers' sessions
// are in range, and what to do with a session whose teacher the course's
// anchors do not trust yet. For a session in range of a course in the roster
// it refreshes the teachers' certificates and answers the browser YES (try
// again) when they were fetched and stored; otherwise NO at once. A session
// that leaves range cancels its refresh (its decisions get NO).
//
//   handler->setInRangeClassSessions(sessions);
//   handler->didEncounterUntrustedClassSession(session, [](bool retry) { ... });   // called exactly once
//
// Main thread only.
#pragma once

#include "PUPRSVCertificateRefreshIdentifier.h"

#include <functional>
#include <memory>
#include <set>

class PUPRSVCourseLibrary;

class PUPRSVEventHandler {
public:
    explicit PUPRSVEventHandler(std::shared_ptr<PUPRSVCourseLibrary> library) : library_(std::move(library)) {}

    const std::shared_ptr<PUPRSVCourseLibrary>& library() const { return library_; }
    const std::set<PUPRSVCertificateRefreshIdentifier>& inRangeRefreshIdentifiers() const { return inRangeRefreshIdentifiers_; }

    void setInRangeClassSessions(const std::set<RKMControlSessionIdentifier>& sessions);
    void setInRangeRefreshIdentifiers(std::set<PUPRSVCertificateRefreshIdentifier> identifiers);
    void didEncounterUntrustedClassSession(const RKMControlSessionIdentifier& session, std::function<void(bool)> decisionHandler);
    void cancelRefreshesForIdentifiers(const std::set<PUPRSVCertificateRefreshIdentifier>& identifiers);
    bool shouldRefreshCertificatesForClassSession(const RKMControlSessionIdentifier& session) const;
    bool isRSVClassSession(const RKMControlSessionIdentifier& session) const;
    bool isInRangeClassSession(const RKMControlSessionIdentifier& session) const;

private:
    std::shared_ptr<PUPRSVCourseLibrary> library_;
    std::set<PUPRSVCertificateRefreshIdentifier> inRangeRefreshIdentifiers_;
};
