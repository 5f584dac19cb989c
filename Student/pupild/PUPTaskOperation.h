// The base of every operation that serves a teacher's or a local client's
// request. It hops to the main thread, ends a cancelled operation with Quendle
// error 404, gates operations that need a logged-in user (OrvelleKit error
// 106), and offers exclusivity, sub-operations and notification relay.
//
//   class PUPEmptyOperation : public PUPTaskOperation {
//   public:
//       using PUPTaskOperation::PUPTaskOperation;
//       static constexpr const char* kClassName = "PUPEmptyOperation";
//       static bool validateRequest(const std::shared_ptr<vorn::Coding>& r, std::optional<vorn::Error>& e);
//   protected:
//       void runWithRequest(const std::shared_ptr<vorn::Coding>&) override { endOperationWithResultObject(); }
//   };
//   PUP_REGISTER_TASK_OPERATION(PUPEmptyOperation)      // in its .cpp: the request becomes servable
//
// runWithRequest owns the operation and must end it exactly once. Callbacks
// that come back later check isExecuting() first, then isCancelled().
#pragma once

#include "OrvelleKit/OVKError.h"

#include "PUPCancellableBlockOperation.h"
#include "PUPTaskOperationContext.h"
#include "PUPTaskOperationDelegate.h"

#include "Quendle/QNDTaskOperation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PUPAskAlertModel;
class PUPAskOperation;
class PUPFeatureProtocol;

class PUPTaskOperation : public QNDTaskOperation,
                         public PUPTaskOperationDelegate,
                         public QNDTaskOperationNotificationDelegate {
public:
    PUPTaskOperation(std::shared_ptr<vorn::Coding> request, std::shared_ptr<PUPTaskOperationContext> context,
                     std::weak_ptr<PUPTaskOperationDelegate> delegate);

    const std::shared_ptr<PUPTaskOperationContext>& context() const { return context_; }
    std::shared_ptr<PUPTaskOperationDelegate> delegate() const { return delegate_.lock(); }
    virtual bool requireLoggedInUser() const { return false; }

    void cancel() override;

    // Asks the student (PUPAskOperation_Vorn as a sub-operation); the answer
    // comes to askOperationDidFinish. Either argument may be absent.
    void askUserPermissionForFeature(std::shared_ptr<PUPFeatureProtocol> feature, std::optional<PUPAskAlertModel> alertModel);
    bool isAsking() const { return askOperation_ != nullptr; }

    // Refused with OrvelleKit error 120 while another session's teacher's lock runs.
    void requestToBecomeExclusive();

    // A teacher's lock (the device lock or the app lock): only the session that
    // started it, or the student (a local session, the lock screen's passcode), ends it.
    virtual bool isTeacherLock() const { return false; }
    // The running teacher's lock among the exclusive operations, if any.
    static std::shared_ptr<PUPTaskOperation> runningTeacherLock();
    // OrvelleKit error 120 naming the locking session when a teacher's lock of
    // another session runs; none when this operation's session may go on.
    std::optional<vorn::Error> teacherLockRefusal() const;
    void enqueueOperation(const std::shared_ptr<QNDOperation>& operation);
    void enqueueOperations(const std::vector<std::shared_ptr<QNDOperation>>& operations);
    std::string instructorName() const;
    std::string operationDescription() const;

    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation& operation,
                                              const std::shared_ptr<QNDOperation>& subOperation) override;
    void taskOperationDidPostNotification(QNDTaskOperation& operation, const std::string& name,
                                          const vorn::Dictionary& userInfo) override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;
    void run();
    virtual void runWithRequest(const std::shared_ptr<vorn::Coding>& request);
    // None on success; Quendle error 404 when exclusivity was refused.
    virtual void exclusivityRequestDidComplete(std::optional<vorn::Error> error);
    // For operations that ask: the finished ask operation (its error, or none when allowed).
    virtual void askOperationDidFinish(PUPAskOperation& askOperation);
    // For cancel(): on the main run loop, ends a running operation with Quendle error 404
    // unless it is asking (then the cancelled ask's end brings the 404).
    void endWithCancellationUnlessAsking();
    void operationWillFinish() override;

private:
    void operationMightHaveBecomeExclusive(bool exclusive);

    std::shared_ptr<PUPCancellableBlockOperation> exclusivityWaitToken_;
    std::shared_ptr<PUPAskOperation> askOperation_;
    std::shared_ptr<PUPTaskOperationContext> context_;
    std::weak_ptr<PUPTaskOperationDelegate> delegate_;
};
