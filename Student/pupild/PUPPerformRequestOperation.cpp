#include "PUPPerformRequestOperation.h"

#include "Foundation/Assert.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {
const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}
}  // namespace

PUPPerformRequestOperation::PUPPerformRequestOperation(std::shared_ptr<vorn::Coding> request,
                                                       const std::shared_ptr<QNDTaskSession>& session,
                                                       std::shared_ptr<PUPTaskOperationContext> context)
    : QNDTaskOperation(std::move(request)), session_(session), context_(std::move(context)) {
    VORN_PARAMETER_ASSERT_NAMED(this->request() != nullptr, "request");
    VORN_PARAMETER_ASSERT_NAMED(session != nullptr, "session");
    VORN_PARAMETER_ASSERT_NAMED(context_ != nullptr, "context");
    setName("PUPPerformRequestOperation");
}

std::shared_ptr<PUPPerformRequestOperation> PUPPerformRequestOperation::self() {
    return std::static_pointer_cast<PUPPerformRequestOperation>(shared_from_this());
}

const PUPTaskOperationRegistry::OperationClass* PUPPerformRequestOperation::validationClassForRequest(
    const std::shared_ptr<vorn::Coding>& request) {
    return PUPTaskOperationRegistry::validationClassForRequest(request);
}

bool PUPPerformRequestOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                 std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto operationClass = validationClassForRequest(request);
    if (!operationClass) return false;
    return operationClass->validateRequest(request, error);
}

void PUPPerformRequestOperation::main() {
    // The queue starts operations on the main run loop: the work runs at once
    // there, and hops to it only from another thread.
    if (vorn::RunLoop::isMainThread()) return performOnMainRunLoop();
    qnd_performBlockOnMainRunLoop([self = self()] { self->performOnMainRunLoop(); });
}

void PUPPerformRequestOperation::performOnMainRunLoop() {
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    auto made = enqueueOperation();
    if (!made) return endOperationWithError(made.error());
    operation_ = *made;
    if (generalLog().isEnabled(vorn::LogLevel::Info)) {
        auto session = session_.lock();
        generalLog().info("TASK SESSION %{public}@ ENQUEUED OPERATION %{public}@",
                          session ? session->description() : std::string("(gone)"), operation_->operationDescription());
    }
    auto self = this->self();
    std::weak_ptr<const void> owner = std::weak_ptr<PUPPerformRequestOperation>(self);
    auto weak = std::weak_ptr<PUPPerformRequestOperation>(self);
    operation_->addTarget(owner, [weak](QNDOperation& op) {
        if (auto s = weak.lock()) s->taskOperationDidProgress(op);
    }, QNDOperationEventProgress);
    operation_->addTarget(owner, [weak](QNDOperation& op) {
        if (auto s = weak.lock()) s->taskOperationDidFinish(op);
    }, QNDOperationEventFinished);
}

vorn::Expected<std::shared_ptr<PUPTaskOperation>> PUPPerformRequestOperation::enqueueOperation() {
    auto operationClass = validationClassForRequest(request());
    auto session = session_.lock();
    std::shared_ptr<PUPTaskOperation> operation;
    if (operationClass && session) {
        auto me = self();
        operation = operationClass->make(request(), context_,
                                         std::shared_ptr<PUPTaskOperationDelegate>(me, static_cast<PUPTaskOperationDelegate*>(me.get())));
    }
    if (!operation)
        return std::unexpected(QNDErrorWithCodeAndUserInfo(QNDErrorCodeNoOperation,
                                                           {{kQNDErrorRequestNameKey, request()->className()}}));
    auto me = self();
    operation->setNotificationDelegate(std::weak_ptr<QNDTaskOperationNotificationDelegate>(
        std::shared_ptr<QNDTaskOperationNotificationDelegate>(me, static_cast<QNDTaskOperationNotificationDelegate*>(me.get()))));
    session->enqueueOperation(operation);
    return operation;
}

void PUPPerformRequestOperation::cancel() {
    QNDTaskOperation::cancel();
    qnd_performBlockOnMainRunLoop([weak = std::weak_ptr<PUPPerformRequestOperation>(self())] {
        if (auto s = weak.lock(); s && s->operation_) s->operation_->cancel();
    });
}

void PUPPerformRequestOperation::processNotification(const std::string& name, const vorn::Dictionary& userInfo) {
    if (operation_) operation_->processNotification(name, userInfo);
}

void PUPPerformRequestOperation::taskOperationNeedsToEnqueueOperation(PUPTaskOperation&,
                                                                      const std::shared_ptr<QNDOperation>& subOperation) {
    if (auto session = session_.lock()) session->enqueueOperation(subOperation);
}

void PUPPerformRequestOperation::taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name,
                                                                  const vorn::Dictionary& userInfo) {
    postNotification(name, userInfo);
}

void PUPPerformRequestOperation::taskOperationDidProgress(QNDOperation& operation) {
    if (operation.totalUnitCount() != totalUnitCount()) setTotalUnitCount(operation.totalUnitCount());
    if (operation.completedUnitCount() != completedUnitCount()) setCompletedUnitCount(operation.completedUnitCount());
}

void PUPPerformRequestOperation::taskOperationDidFinish(QNDOperation& operation) {
    const bool logged = generalLog().isEnabled(vorn::LogLevel::Info);
    std::string sessionText, operationText;
    if (logged) {
        auto session = session_.lock();
        sessionText = session ? session->description() : std::string("(gone)");
        operationText = operation_ ? operation_->operationDescription() : std::string();
    }
    if (auto error = operation.error()) {
        if (logged)
            generalLog().info("TASK SESSION OPERATION FAILED %{public}@ %{public}@ %{public}@", sessionText, operationText,
                              error->description());
        endOperationWithError(*error);
    } else {
        auto result = operation.resultObject();
        if (logged)
            generalLog().info("TASK SESSION OPERATION FINISHED %{public}@ %{public}@ %{public}@", sessionText, operationText,
                              result ? result->className() : std::string("(null)"));
        endOperationWithResultObject(std::move(result));
    }
}
