#include "PUPShareOperation.h"

#include "PUPConfigurationManager.h"
#include "PUPShareTargetDirectory.h"
#include "PUPTaskOperationRegistry.h"
#include "StudentAdditions.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKResourceRequests.h"
#include "OrvelleKit/OVKShareTarget.h"
#include "OrvelleKit/OVKUsageStatistics.h"
#include "OrvelleKit/OVKURLSession.h"
#include "Quendle/QNDSerialOperationQueue.h"

#include <sys/stat.h>

PUP_REGISTER_TASK_OPERATION(PUPShareOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
bool isFileURL(const std::string& url) { return url.size() >= 5 && (url.compare(0, 5, "file:") == 0 || url.compare(0, 5, "FILE:") == 0); }

// A regular file inside the student's own folder, links resolved.
bool isShareableFile(const std::string& url) {
    auto path = ovk_pathFromFileURL(url);
    auto name = StudentAdditions::currentUserName();
    if (!path || !vorn::VornRoot::isValidUserName(name)) return false;
    const std::string home = vorn::VornRoot::usersFolder() + "/" + name;
    struct stat st {};
    return vorn::VornRoot::isInside(home, *path) && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

bool PUPShareOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto share = std::dynamic_pointer_cast<OVKShareRequest>(request);
    const char* fault = !share                                  ? "request"
                        : !share->courseIdentifier()            ? "request.courseIdentifier"
                        : !share->targetType()                  ? "request.targetType"
                        : !share->targetIdentifier()            ? "request.targetIdentifier"
                        : share->urls().empty()                 ? "request.urls"
                                                                : nullptr;
    if (!fault)
        for (const auto& url : share->urls())
            if (isFileURL(url) && !isShareableFile(url)) fault = "request.urls";
    if (fault) error = OVKInvalidParameterError(fault);
    return fault == nullptr;
}

const std::shared_ptr<QNDOperationQueue>& PUPShareOperation::resourceHostingQueue() {
    static const std::shared_ptr<QNDOperationQueue> queue = std::make_shared<QNDSerialOperationQueue>("PUPShareOperation.resourceHosting");
    return queue;
}

std::string PUPShareOperation::hostingAddress() {
    auto defaults = vorn::UserDefaults::standardUserDefaults();
    auto address = defaults ? defaults->stringForKey("ResourceHostingAddress") : std::nullopt;
    return address.value_or("127.0.0.1");
}

bool PUPShareOperation::postShareNotification(vorn::Dictionary userInfo) {
    auto request = requestAs<OVKShareRequest>();
    if (request->shareDescription()) userInfo.set(OVKSharedURLDisplayNameUserInfoKey, *request->shareDescription());
    if (request->previewImageData()) userInfo.set(OVKSharedURLPreviewImageDataUserInfoKey, *request->previewImageData());
    if (request->sourceBundleIdentifier()) userInfo.set(OVKSharedURLSourceBundleIdentifierUserInfoKey, *request->sourceBundleIdentifier());
    auto directory = PUPShareTargetDirectory::current();
    if (directory && directory->postNotificationToSessionWithIdentifier(*mSessionIdentifier, OVKStudentDidShareURLNotificationName, userInfo))
        return true;
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeSessionNotConnected,
                                                      {{kOVKSessionIdentifierStringErrorKey, mSessionIdentifier->stringValue()}}));
    return false;
}

void PUPShareOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& r) {
    auto request = std::static_pointer_cast<OVKShareRequest>(r);
    auto directory = PUPShareTargetDirectory::current();
    auto active = directory ? directory->activeCourseIdentifiers() : std::vector<RKMControlGroupIdentifier>{};
    if (std::find(active.begin(), active.end(), *request->courseIdentifier()) == active.end())
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, request->courseIdentifier()->stringValue()}}));
    if (*request->targetType() != "instructor") return endOperationWithError(OVKInvalidParameterError("request.targetType"));
    mSessionIdentifier = RKMControlSessionIdentifier::initWithString(*request->targetIdentifier());
    if (!mSessionIdentifier) return endOperationWithError(OVKInvalidParameterError("request.targetIdentifier"));
    mHostedResources.clear();
    std::vector<std::string> files;
    for (const auto& url : request->urls()) {
        if (isFileURL(url)) {
            files.push_back(url);
            continue;
        }
        log().info("%{public}@: Posting share notification for non-hosted URL %{public}@", operationDescription(), OVKURLSession::loggableURL(url));
        OVKUsageStatistics::logDidShareLink();
        if (!postShareNotification({{OVKSharedURLUserInfoKey, url}})) return;
    }
    if (files.empty()) return endOperationWithResultObject();
    log().info("%{public}@: Sharing file urls %{public}@", operationDescription(), std::to_string(files.size()) + " files");
    hostFileURLs(files);
}

void PUPShareOperation::hostFileURLs(const std::vector<std::string>& fileURLs) {
    log().info("%{public}@: Hosting file URLs", operationDescription());
    auto manager = context()->configurationManager();
    auto group = mSessionIdentifier->groupIdentifier();
    auto identity = manager ? manager->clientIdentityForGroupIdentifier(group) : nullptr;
    auto anchors = manager ? manager->trustedAnchorCertificatesForGroupIdentifier(group) : std::vector<std::shared_ptr<OVKCertificate>>{};
    if (!identity || anchors.empty()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoIdentity));
    OVKHostResourcesConfiguration configuration{fileURLs, identity, anchors, 1, hostingAddress()};
    auto self = std::static_pointer_cast<PUPShareOperation>(shared_from_this());
    mHostOperation = std::make_shared<OVKHostResourcesOperation>(std::move(configuration),
                                                                 std::weak_ptr<OVKHostResourcesOperationDelegate>(
                                                                     std::shared_ptr<OVKHostResourcesOperationDelegate>(self, this)));
    mHostOperation->addTarget(self, [weak = std::weak_ptr(self)](QNDOperation& host) {
        if (auto op = weak.lock()) op->hostOperationDidFinish(host);
    }, QNDOperationEventSucceeded | QNDOperationEventFailed);
    resourceHostingQueue()->addOperation(mHostOperation);
}

void PUPShareOperation::hostResourcesOperationDidPublishResources(OVKHostResourcesOperation&, const std::vector<OVKResource>& resources) {
    if (!isExecuting() || isEnded()) return;
    std::set<OVKResource> published(resources.begin(), resources.end());
    if (published == mHostedResources) return;
    mHostedResources = published;
    OVKUsageStatistics::logDidShareDocument();
    vorn::Array list;
    for (const auto& resource : resources) list.emplace_back(resource.dictionaryValue());
    postShareNotification({{OVKSharedURLResourcesKey, list}});
}

void PUPShareOperation::hostResourcesOperationDownloadDidStart(OVKHostResourcesOperation&, const OVKResource& resource, const std::string& fileURL) {
    if (!isExecuting() || isEnded()) return;
    log().info("%{public}@: %{public}@ started download - %{public}@", operationDescription(), resource.name,
               ovk_pathFromFileURL(fileURL).value_or(fileURL));
}

void PUPShareOperation::hostResourcesOperationDownloadDidFinish(OVKHostResourcesOperation&, const OVKResource& resource,
                                                               const std::string& fileURL, const std::optional<vorn::Error>& error) {
    if (!isExecuting() || isEnded()) return;
    auto path = ovk_pathFromFileURL(fileURL).value_or(fileURL);
    if (error) {
        log().error("%{public}@: %{public}@ failed to download - %{public}@. %{public}@", operationDescription(), resource.name, path,
                    error->description());
        return endOperationWithError(*error);
    }
    log().info("%{public}@: %{public}@ finished download - %{public}@", operationDescription(), resource.name, path);
}

void PUPShareOperation::hostOperationDidFinish(QNDOperation& host) {
    if (!isExecuting() || isEnded()) return;
    if (auto error = host.error()) return endOperationWithError(*error);
    log().info("%{public}@: Host operation did finish successfully", operationDescription());
    endOperationWithResultObject();
}

void PUPShareOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    if (auto host = std::move(mHostOperation)) host->cancel();
}

void PUPShareOperation::cancel() {
    PUPTaskOperation::cancel();
    if (mHostOperation) mHostOperation->cancel();
    endWithCancellationUnlessAsking();
}
