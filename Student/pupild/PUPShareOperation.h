// Serves OVKShareRequest (local clients only): links go to the target
// teacher's session as OVKStudentDidShareURLNotificationName at once, in
// request order; files are hosted for one download each over HTTPS with the
// course's identity, and the teacher is told of each new set of resources.
// Ends when hosting ends (or with the first failed download, or a cancel).
//
// A file is offered only when it is a regular file inside the logged-in
// student's folder (users/<name>, no link leading out); anything else is
// OrvelleKit 2 "request.urls" before anything is posted or hosted. There are
// no sandbox extensions here: the request's are ignored.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKResourceHosting.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"
#include "Quendle/QNDOperationQueue.h"

#include <set>

class PUPShareOperation : public PUPTaskOperation, public OVKHostResourcesOperationDelegate {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPShareOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    // Every share's hosting runs here, one at a time.
    static const std::shared_ptr<QNDOperationQueue>& resourceHostingQueue();
    // Where files are hosted from (the daemon's "ResourceHostingAddress", default 127.0.0.1).
    static std::string hostingAddress();
    void cancel() override;

    void hostResourcesOperationDidPublishResources(OVKHostResourcesOperation& operation, const std::vector<OVKResource>& resources) override;
    void hostResourcesOperationDownloadDidStart(OVKHostResourcesOperation& operation, const OVKResource& resource,
                                                const std::string& fileURL) override;
    void hostResourcesOperationDownloadDidFinish(OVKHostResourcesOperation& operation, const OVKResource& resource,
                                                 const std::string& fileURL, const std::optional<vorn::Error>& error) override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

private:
    bool postShareNotification(vorn::Dictionary userInfo);
    void hostFileURLs(const std::vector<std::string>& fileURLs);
    void hostOperationDidFinish(QNDOperation& operation);

    std::optional<RKMControlSessionIdentifier> mSessionIdentifier;
    std::shared_ptr<OVKHostResourcesOperation> mHostOperation;
    std::set<OVKResource> mHostedResources;
};
