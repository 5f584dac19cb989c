// An operation that serves one request of a task session. It carries the
// request, posts task notifications to its notification delegate (the session
// relays them to the client, or an enclosing operation re-posts them), and
// receives the notifications that the client sends to it.
//
//   class PUPEmptyOperation : public QNDTaskOperation {
//   public:
//       using QNDTaskOperation::QNDTaskOperation;
//       static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
//           if (!QNDTaskOperation::validateRequest(request, error)) return false;
//           if (!std::dynamic_pointer_cast<OVKEmptyRequest>(request)) { error = QNDInvalidParameterError("request"); return false; }
//           return true;
//       }
//   protected:
//       void main() override { endOperationWithResultObject(); }
//   };
//
// Notifications reach the delegate on the main thread.
#pragma once

#include "Foundation/Value.h"
#include "Quendle/QNDOperation.h"

#include <memory>
#include <optional>
#include <string>

class QNDTaskOperation;

class QNDTaskOperationNotificationDelegate {
public:
    virtual ~QNDTaskOperationNotificationDelegate() = default;
    virtual void taskOperationDidPostNotification(QNDTaskOperation& operation, const std::string& name,
                                                  const vorn::Dictionary& userInfo) = 0;
};

class QNDTaskOperation : public QNDOperation {
public:
    explicit QNDTaskOperation(std::shared_ptr<vorn::Coding> request = nullptr);

    const std::shared_ptr<vorn::Coding>& request() const { return request_; }
    template <class T> std::shared_ptr<T> requestAs() const { return std::dynamic_pointer_cast<T>(request_); }

    void setNotificationDelegate(std::weak_ptr<QNDTaskOperationNotificationDelegate> delegate);
    std::shared_ptr<QNDTaskOperationNotificationDelegate> notificationDelegate() const;

    void postNotification(const std::string& name, vorn::Dictionary userInfo = {});
    // A notification the client sent to this running operation. The base ignores it.
    virtual void processNotification(const std::string& name, const vorn::Dictionary& userInfo);

    // The framework's own check, which every subclass's validation runs first:
    // there must be a request (else Quendle error 2, "request").
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

private:
    std::shared_ptr<vorn::Coding> request_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<QNDTaskOperationNotificationDelegate> notificationDelegate_;
};
