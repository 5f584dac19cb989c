#include "PUPTaskOperation.h"

#include "PUPAskOperation_Vorn.h"
#include "PUPExclusiveOperationManager.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {
const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}
}  // namespace

PUPTaskOperation::PUPTaskOperation(std::shared_ptr<vorn::Coding> request,
                                   std::shared_ptr<PUPTaskOperationContext> context,
                                   std::weak_ptr<PUPTaskOperationDelegate> delegate)
    : QNDTaskOperation(std::move(request)), context_(std::move(context)), delegate_(std::move(delegate)) {
    VORN_PARAMETER_ASSERT_NAMED(context_ != nullptr, "context");
    VORN_PARAMETER_ASSERT_NAMED(!delegate_.expired(), "delegate");
}

std::string PUPTaskOperation::operationDescription() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + name() + ": " + address + ">";
}

void PUPTaskOperation::main() {
    // Queues start operations on the main run loop: no hop from there.
    if (vorn::RunLoop::isMainThread()) return run();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPTaskOperation>(weak.lock())) self->run();
    });
}

void PUPTaskOperation::run() {
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (requireLoggedInUser() && context_->loginState() != 0)
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoLoggedInUser));
    runWithRequest(request());
}

void PUPTaskOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) { vorn::mustImplement(name(), "runWithRequest"); }

void PUPTaskOperation::exclusivityRequestDidComplete(std::optional<vorn::Error>) {
    vorn::mustImplement(name(), "exclusivityRequestDidComplete");
}

void PUPTaskOperation::askOperationDidFinish(PUPAskOperation&) { vorn::mustImplement(name(), "askOperationDidFinish"); }

void PUPTaskOperation::askUserPermissionForFeature(std::shared_ptr<PUPFeatureProtocol> feature,
                                                   std::optional<PUPAskAlertModel> alertModel) {
    auto self = std::static_pointer_cast<PUPTaskOperation>(shared_from_this());
    auto ask = std::make_shared<PUPAskOperation_Vorn>(request(), context_,
                                                      std::weak_ptr<PUPTaskOperationDelegate>(
                                                          std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())),
                                                      std::move(feature), std::move(alertModel));
    askOperation_ = ask;
    ask->addTarget(weak_from_this(), [this](QNDOperation& finished) {
        auto held = std::move(askOperation_);
        if (held.get() == &finished) askOperationDidFinish(*held);
    }, QNDOperationEventFinished);
    enqueueOperation(ask);
}

void PUPTaskOperation::endWithCancellationUnlessAsking() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPTaskOperation>(weak.lock());
        if (!self || !self->isExecuting() || self->isEnded() || self->isAsking()) return;
        self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

void PUPTaskOperation::cancel() {
    QNDTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPTaskOperation>(weak.lock());
        if (self && self->askOperation_) self->askOperation_->cancel();
    });
}

void PUPTaskOperation::operationWillFinish() {
    if (exclusivityWaitToken_)
        PUPExclusiveOperationManager::sharedManager()->stopWaitingForOperationToBeExclusive(exclusivityWaitToken_);
    QNDTaskOperation::operationWillFinish();
}

std::shared_ptr<PUPTaskOperation> PUPTaskOperation::runningTeacherLock() {
    for (const auto& operation : PUPExclusiveOperationManager::sharedManager()->exclusiveOperations()) {
        auto task = std::dynamic_pointer_cast<PUPTaskOperation>(operation);
        if (task && task->isTeacherLock() && !task->isFinished() && !task->isEnded()) return task;
    }
    return nullptr;
}

std::optional<vorn::Error> PUPTaskOperation::teacherLockRefusal() const {
    auto lock = runningTeacherLock();
    if (!lock || lock.get() == this || context_->isLocalSession()) return std::nullopt;
    const auto& holder = lock->context()->sessionIdentifier();
    if (holder == context_->sessionIdentifier()) return std::nullopt;
    vorn::Dictionary userInfo;
    if (holder) userInfo.set(kOVKSessionIdentifierStringErrorKey, holder->stringValue());
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeLockedByAnotherSession, std::move(userInfo));
}

void PUPTaskOperation::requestToBecomeExclusive() {
    if (operationLog().isEnabled(vorn::LogLevel::Info))
        operationLog().info("%{public}@: Request to become exclusive", operationDescription());
    if (auto refusal = teacherLockRefusal()) {
        operationLog().error("%{public}@: Another session's lock is on the device: %{public}@", operationDescription(),
                             refusal->description());
        vorn::DispatchQueue::main().async([weak = weak_from_this(), refusal = *refusal] {
            auto self = std::static_pointer_cast<PUPTaskOperation>(weak.lock());
            if (self && self->isExecuting() && !self->isEnded()) self->exclusivityRequestDidComplete(refusal);
        });
        return;
    }
    auto self = std::static_pointer_cast<QNDOperation>(shared_from_this());
    auto weak = std::weak_ptr<vorn::Operation>(self);
    auto answer = [weak](bool exclusive) {
        return [weak, exclusive] {
            vorn::DispatchQueue::main().async([weak, exclusive] {
                if (auto op = std::static_pointer_cast<PUPTaskOperation>(weak.lock()))
                    op->operationMightHaveBecomeExclusive(exclusive);
            });
        };
    };
    exclusivityWaitToken_ =
        PUPExclusiveOperationManager::sharedManager()->requestToMakeOperationExclusive(self, answer(true), answer(false));
}

void PUPTaskOperation::operationMightHaveBecomeExclusive(bool exclusive) {
    std::optional<vorn::Error> error;
    if (exclusive) {
        if (operationLog().isEnabled(vorn::LogLevel::Info))
            operationLog().info("%{public}@: Did become exclusive", operationDescription());
    } else {
        operationLog().error("Failed to become exclusive");
        error = QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled);
    }
    if (isExecuting() && !isEnded()) exclusivityRequestDidComplete(error);
}

void PUPTaskOperation::enqueueOperation(const std::shared_ptr<QNDOperation>& operation) {
    VORN_PARAMETER_ASSERT(operation);
    if (auto task = std::dynamic_pointer_cast<QNDTaskOperation>(operation)) {
        auto self = std::static_pointer_cast<PUPTaskOperation>(shared_from_this());
        task->setNotificationDelegate(std::weak_ptr<QNDTaskOperationNotificationDelegate>(
            std::shared_ptr<QNDTaskOperationNotificationDelegate>(self, self.get())));
    }
    if (auto target = delegate()) target->taskOperationNeedsToEnqueueOperation(*this, operation);
}

void PUPTaskOperation::enqueueOperations(const std::vector<std::shared_ptr<QNDOperation>>& operations) {
    for (const auto& operation : operations) enqueueOperation(operation);
}

std::string PUPTaskOperation::instructorName() const {
    return context_->instructor() ? context_->instructor()->displayName() : std::string();
}

void PUPTaskOperation::taskOperationNeedsToEnqueueOperation(PUPTaskOperation&,
                                                            const std::shared_ptr<QNDOperation>& subOperation) {
    enqueueOperation(subOperation);
}

void PUPTaskOperation::taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name,
                                                        const vorn::Dictionary& userInfo) {
    postNotification(name, userInfo);
}
