#include "PUPDownloadResourcesOperation.h"

#include "PUPConfigurationManager.h"
#include "PUPOperationSteps.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPUserAdditions.h"
#include "StudentAdditions.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/UUID.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKResourceHosting.h"
#include "OrvelleKit/OVKResourceRequests.h"
#include "OrvelleKit/OVKShowOpenDialogOperation.h"
#include "OrvelleKit/OVKURLSession.h"

#include <set>

PUP_REGISTER_TASK_OPERATION(PUPDownloadResourcesOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPDownloadResourcesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto download = std::dynamic_pointer_cast<OVKDownloadResourcesRequest>(request);
    const char* fault = !download ? "request" : !download->courseIdentifier() ? "request.courseIdentifier"
                                             : download->resources().empty()   ? "request.resources"
                                                                               : nullptr;
    if (!fault)
        for (const auto& item : download->resources())
            if (!item.asDictionary() || !OVKResource::fromDictionary(*item.asDictionary())) fault = "request.resources";
    if (fault) error = OVKInvalidParameterError(fault);
    return fault == nullptr;
}

void PUPDownloadResourcesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& r) {
    auto request = std::static_pointer_cast<OVKDownloadResourcesRequest>(r);
    auto manager = context()->configurationManager();
    auto identity = manager ? manager->clientIdentityForGroupIdentifier(*request->courseIdentifier()) : nullptr;
    auto anchors = manager ? manager->trustedAnchorCertificatesForGroupIdentifier(*request->courseIdentifier())
                           : std::vector<std::shared_ptr<OVKCertificate>>{};
    if (!identity || anchors.empty()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoClientCredential));
    // Only the requesting teacher's own address serves the files.
    const auto& session = context()->sessionIdentifier();
    std::optional<std::string> peer;
    if (session && session->ovk_endpoint()) {
        const auto& address = session->ovk_endpoint()->ipAddress();
        peer = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    }
    std::vector<OVKResource> resources;
    std::string logged;
    for (const auto& item : request->resources()) {
        auto resource = *OVKResource::fromDictionary(*item.asDictionary());
        auto host = PUPUserAdditions::httpsURLHost(resource.url);
        std::string name = host ? (host->starts_with('[') ? host->substr(0, host->find(']') + 1) : host->substr(0, host->find(':'))) : "";
        if (!peer || name != *peer) {
            log().error("%{public}@: Refusing %{public}@: not the teacher's own address", operationDescription(), OVKURLSession::loggableURL(resource.url));
            return endOperationWithError(OVKInvalidParameterError("request.resources"));
        }
        logged += (logged.empty() ? "" : ", ") + OVKURLSession::loggableURL(resource.url);
        resources.push_back(std::move(resource));
    }
    log().info("%{public}@: Downloading resources %{public}@", operationDescription(), logged);
    auto folder = vorn::VornRoot::path() + "/tmp/com.quorvin.pupild/downloads/" + vorn::UUID::random().uuidString();
    mDownloadOperation = std::make_shared<OVKDownloadResourcesOperation>(std::move(resources), identity, anchors, folder);
    auto weak = std::weak_ptr<PUPDownloadResourcesOperation>(std::static_pointer_cast<PUPDownloadResourcesOperation>(shared_from_this()));
    mDownloadOperation->addTarget(shared_from_this(), [weak](QNDOperation& d) {
        if (auto self = weak.lock()) self->updateProgressWithDownloadOperation(d);
    }, QNDOperationEventProgress);
    mDownloadOperation->addTarget(shared_from_this(), [weak](QNDOperation& d) {
        if (auto self = weak.lock()) self->downloadOperationDidFinish(d);
    }, QNDOperationEventSucceeded | QNDOperationEventFailed);
    ovk_backgroundQueue().addOperation(mDownloadOperation);
}

void PUPDownloadResourcesOperation::updateProgressWithDownloadOperation(QNDOperation& download) {
    const float share = requestAs<OVKDownloadResourcesRequest>()->openAfterDownloadCompletes() ? 0.95f : 1.0f;
    setTotalUnitCount(std::int64_t(float(download.totalUnitCount()) / share));
    setCompletedUnitCount(download.completedUnitCount());
}

void PUPDownloadResourcesOperation::downloadOperationDidFinish(QNDOperation& download) {
    if (!pupOperationMayContinue(*this)) return;
    if (download.isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    updateProgressWithDownloadOperation(download);
    if (auto error = download.error()) return endOperationWithError(*error);
    log().info("%{public}@: Download operation did finish", operationDescription());
    auto urls = static_cast<OVKDownloadResourcesOperation&>(download).resultFileURLs();
    if (requestAs<OVKDownloadResourcesRequest>()->openAfterDownloadCompletes()) {
        log().info("%{public}@: Opening URLs", operationDescription());
        return openURLs(std::move(urls));
    }
    finishWithURLs(std::move(urls));
}

void PUPDownloadResourcesOperation::openURLs(std::vector<std::string> urls) {
    VORN_ASSERT_MAIN_THREAD();
    mURLsToOpen = std::move(urls);
    requestToBecomeExclusive();
}

void PUPDownloadResourcesOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!pupOperationMayContinue(*this)) return;
    if (error) return endOperationWithError(*error);
    exclusive_ = true;
    auto request = requestAs<OVKDownloadResourcesRequest>();
    std::string sender = instructorName();
    if (sender.empty() && context()->enrollmentRecord()) sender = context()->enrollmentRecord()->groupName();
    log().info("%{public}@: Showing accept file dialogue", operationDescription());
    mShowDialogOperation = std::make_shared<OVKShowOpenDialogOperation>(
        std::set<std::string>(mURLsToOpen.begin(), mURLsToOpen.end()), false, request->previewImageData(), sender, false,
        request->sourceBundleIdentifier(), request->resourcesDescription());
    if (auto downloads = StudentAdditions::downloadsURL()) mShowDialogOperation->setDestinationFolder(*downloads);
    auto weak = std::weak_ptr<PUPDownloadResourcesOperation>(std::static_pointer_cast<PUPDownloadResourcesOperation>(shared_from_this()));
    mShowDialogOperation->addTarget(shared_from_this(), [weak](QNDOperation& dialog) {
        if (auto self = weak.lock()) self->showDialogOperationDidFinish(dialog);
    }, QNDOperationEventSucceeded | QNDOperationEventFailed);
    ovk_backgroundQueue().addOperation(mShowDialogOperation);
}

void PUPDownloadResourcesOperation::showDialogOperationDidFinish(QNDOperation& dialog) {
    if (!pupOperationMayContinue(*this)) return;
    log().info("%{public}@: Finished showing accept file dialogue", operationDescription());
    setCompletedUnitCount(totalUnitCount());
    if (auto error = dialog.error()) return endOperationWithError(*error);
    // The accepted files now live in the student's downloads.
    finishWithURLs(static_cast<OVKShowOpenDialogOperation&>(dialog).acceptedFileURLs());
}

void PUPDownloadResourcesOperation::finishWithURLs(std::vector<std::string> urls) {
    if (!pupOperationMayContinue(*this)) return;
    log().info("%{public}@: Finishing operation with URLs %{public}@", operationDescription(), std::to_string(urls.size()) + " files");
    auto result = std::make_shared<OVKDownloadResourcesResultObject>();
    result->setResourceFileURLs(std::move(urls));
    endOperationWithResultObject(result);
}

void PUPDownloadResourcesOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPDownloadResourcesOperation>(weak.lock());
        if (!self) return;
        if (self->mDownloadOperation) self->mDownloadOperation->cancel();
        if (self->mShowDialogOperation) self->mShowDialogOperation->cancel();
        if (self->isExecuting() && !self->isEnded() && !self->exclusive_)
            self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
