// The wrapper every request of the daemon's task server runs in: it finds the
// operation class by the naming rule, makes the operation with the session's
// context, enqueues it on the same session, and mirrors its progress,
// notifications and end as its own. The client only ever sees the wrapper.
//
//   if (!PUPPerformRequestOperation::validateRequest(request, error)) return nullptr;
//   return std::make_shared<PUPPerformRequestOperation>(request, session, context);
//
// Its work runs on the main run loop; cancel() may come from any thread.
#pragma once

#include "PUPTaskOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "Quendle/QNDTaskSession.h"

#include <memory>

class PUPPerformRequestOperation : public QNDTaskOperation,
                                   public PUPTaskOperationDelegate,
                                   public QNDTaskOperationNotificationDelegate {
public:
    PUPPerformRequestOperation(std::shared_ptr<vorn::Coding> request, const std::shared_ptr<QNDTaskSession>& session,
                               std::shared_ptr<PUPTaskOperationContext> context);

    // The framework's check, then that of the operation class the rule finds;
    // no class: NO without an error.
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    static const PUPTaskOperationRegistry::OperationClass* validationClassForRequest(
        const std::shared_ptr<vorn::Coding>& request);

    const std::shared_ptr<PUPTaskOperationContext>& context() const { return context_; }
    const std::shared_ptr<PUPTaskOperation>& operation() const { return operation_; }

    void cancel() override;
    void processNotification(const std::string& name, const vorn::Dictionary& userInfo) override;

    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation& operation,
                                              const std::shared_ptr<QNDOperation>& subOperation) override;
    void taskOperationDidPostNotification(QNDTaskOperation& operation, const std::string& name,
                                          const vorn::Dictionary& userInfo) override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void performOnMainRunLoop();
    vorn::Expected<std::shared_ptr<PUPTaskOperation>> enqueueOperation();
    void taskOperationDidProgress(QNDOperation& operation);
    void taskOperationDidFinish(QNDOperation& operation);
    std::shared_ptr<PUPPerformRequestOperation> self();

    std::weak_ptr<QNDTaskSession> session_;
    std::shared_ptr<PUPTaskOperation> operation_;
    std::shared_ptr<PUPTaskOperationContext> context_;
};
