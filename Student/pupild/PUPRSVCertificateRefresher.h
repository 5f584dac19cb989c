// Runs certificate refreshes, one per school-roster course and teacher
// address: a second request for the same pair joins the running refresh, and
// every completion hears its outcome (YES when it ended without error) on the
// main thread after it ended, in the order they were attached.
//
//   refresher->refreshCertificatesForCourseWithIdentifier(course, "192.0.2.7", [](bool ok) { ... });
//   refresher->cancelRefreshCertificatesForCourseWithIdentifier(course, "192.0.2.7");   // its completions get NO
//
// Main thread only.
#pragma once

#include "PUPRefreshRSVCertificatesOperation.h"

#include <functional>
#include <memory>
#include <vector>

class PUPRSVCertificateRefresher : public std::enable_shared_from_this<PUPRSVCertificateRefresher> {
public:
    PUPRSVCertificateRefresher(std::shared_ptr<OVKRSVRosterProviding> rosterProvider, std::shared_ptr<OVKCertificateConduit> certificateConduit,
                               QNDOperationQueue* queue = nullptr);

    const std::shared_ptr<OVKRSVRosterProviding>& rosterProvider() const { return rosterProvider_; }
    const std::shared_ptr<OVKCertificateConduit>& certificateConduit() const { return certificateConduit_; }
    const std::vector<std::shared_ptr<PUPRefreshRSVCertificatesOperation>>& refreshOperations() const { return refreshOperations_; }

    void refreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress,
                                                    std::function<void(bool)> completion);
    void cancelRefreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress);

    std::shared_ptr<PUPRefreshRSVCertificatesOperation> refreshCertificatesOperationForCourseIdentifier(
        const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress);
    std::shared_ptr<PUPRefreshRSVCertificatesOperation> existingRefreshCertificatesOperationForCourseIdentifier(
        const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress) const;

private:
    static void attachCompletionBlock(std::function<void(bool)> completion, PUPRefreshRSVCertificatesOperation& operation);
    void refreshCertificatesOperationDidFinish(QNDOperation& operation, const RKMControlGroupIdentifier& courseIdentifier,
                                               const std::string& targetIPAddress);
    void enqueueOperation(const std::shared_ptr<PUPRefreshRSVCertificatesOperation>& operation);
    void cancelOperation(const std::shared_ptr<PUPRefreshRSVCertificatesOperation>& operation);

    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
    std::shared_ptr<OVKCertificateConduit> certificateConduit_;
    QNDOperationQueue* queue_;
    std::vector<std::shared_ptr<PUPRefreshRSVCertificatesOperation>> refreshOperations_;
};
