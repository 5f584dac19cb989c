#include "PUPOpenFilesOperation.h"

#include "PUPCreateTemporaryFileOperation.h"
#include "PUPTaskOperationRegistry.h"
#include "StudentAdditions.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKOpenFilesRequest.h"
#include "OrvelleKit/OVKShowOpenDialogOperation.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

#include <atomic>

PUP_REGISTER_TASK_OPERATION(PUPOpenFilesOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
std::atomic<std::uint64_t>& pending() {
    static std::atomic<std::uint64_t> bytes{0};
    return bytes;
}

}  // namespace

std::uint64_t PUPOpenFilesOperation::pendingBytes() { return pending().load(); }

bool PUPOpenFilesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto open = std::dynamic_pointer_cast<OVKOpenFilesRequest>(request);
    if (!open) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    const auto& items = open->fileItems();
    std::uint64_t bytes = 0;
    bool complete = !items.empty() && items.size() <= kMaximumFileCount;
    for (const auto& item : items) {
        if (!item || !item->fileData()) complete = false;
        else bytes += item->fileData()->size();
    }
    if (!complete || bytes > kMaximumRequestBytes) {
        error = QNDInvalidParameterError("request.fileItems");
        return false;
    }
    if (!open->senderName()) {
        error = QNDInvalidParameterError("request.senderName");
        return false;
    }
    return true;
}

void PUPOpenFilesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    auto open = requestAs<OVKOpenFilesRequest>();
    std::uint64_t bytes = 0;
    for (const auto& item : open->fileItems()) bytes += item->fileData()->size();
    // Files waiting for an answer are held on disk: their total is bounded across requests.
    std::uint64_t before = pending().load();
    do {
        if (before + bytes > kMaximumPendingBytes) {
            log().error("%{public}@: Too many files wait for the student already", operationDescription());
            return endOperationWithError(QNDInvalidParameterError("request.fileItems"));
        }
    } while (!pending().compare_exchange_weak(before, before + bytes));
    reservedBytes_ = bytes;
    std::string names;
    for (const auto& item : open->fileItems()) names += (names.empty() ? "" : ", ") + item->fileName().value_or("(none)");
    log().info("%{public}@: Creating temporary files for items %{public}@", operationDescription(), names);
    for (const auto& item : open->fileItems())
        createFileOperations_.push_back(std::make_shared<PUPCreateTemporaryFileOperation>(item->fileData(), item->fileName()));
    filesWaitedFor_ = createFileOperations_.size();
    for (const auto& write : createFileOperations_) {
        write->addTarget(weak_from_this(), [this](QNDOperation&) {
            if (--filesWaitedFor_ == 0) createFileOperationsDidFinish();
        }, QNDOperationEventFinished);
        ovk_backgroundQueue().addOperation(write);
    }
}

void PUPOpenFilesOperation::createFileOperationsDidFinish() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    std::set<std::string> urls;
    for (const auto& write : createFileOperations_) {
        if (auto error = write->error()) return endOperationWithError(*error);
        urls.insert(ovk_fileURLWithPath(write->filePath()));
    }
    log().info("%{public}@: Created tempoarary files %{public}@", operationDescription(), std::to_string(urls.size()) + " files");
    openURLs(std::move(urls));
}

void PUPOpenFilesOperation::openURLs(std::set<std::string> urls) {
    VORN_ASSERT_MAIN_THREAD();
    auto downloads = StudentAdditions::downloadsURL();
    if (!downloads) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoLoggedInUser));
    auto open = requestAs<OVKOpenFilesRequest>();
    // The student decides: a teacher's autoAccept is not followed.
    showDialogOperation_ = std::make_shared<OVKShowOpenDialogOperation>(std::move(urls), false, open->previewImageData(),
                                                                        open->senderName(), false, open->sourceBundleIdentifier(),
                                                                        std::nullopt);
    showDialogOperation_->setDestinationFolder(*downloads);
    showDialogOperation_->addTarget(weak_from_this(), [this](QNDOperation& op) { showDialogOperationDidFinish(op); },
                                    QNDOperationEventFinished);
    ovk_backgroundQueue().addOperation(showDialogOperation_);
}

void PUPOpenFilesOperation::showDialogOperationDidFinish(QNDOperation& operation) {
    removeTemporaryFolders();
    if (!isExecuting() || isEnded()) return;
    if (auto error = operation.error()) {
        if (error->domain == OVKErrorDomain && error->code == OVKErrorCodeFilesDeclined)
            return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotAllowed));
        return endOperationWithError(*error);
    }
    endOperationWithResultObject();
}

void PUPOpenFilesOperation::removeTemporaryFolders() {
    for (const auto& write : createFileOperations_)
        if (!write->directoryPath().empty()) (void)ovk_safeRemoveItemAtURL(write->directoryPath());
}

void PUPOpenFilesOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPOpenFilesOperation>(weak.lock());
        if (!self) return;
        if (self->showDialogOperation_) self->showDialogOperation_->cancel();
        for (const auto& write : self->createFileOperations_) write->cancel();
    });
}

void PUPOpenFilesOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    // A dialog still up goes with the request; the files that waited for it go too.
    if (showDialogOperation_ && !showDialogOperation_->isEnded()) showDialogOperation_->cancel();
    else removeTemporaryFolders();
    pending() -= reservedBytes_;
    reservedBytes_ = 0;
}
