// One system alert shown to the student, as an operation: it shows the alert
// when it runs and ends with a PUPUserNotificationResultObject once the
// student answers, or with Quendle error 404 once it is cancelled.
//
//   auto op = std::make_shared<PUPShowUserNotificationOperation>(
//       vorn::Dictionary{{vorn::kSystemAlertHeaderKey, "Join Maths?"}, ...}, /*timeout=*/0, /*flags=*/3);
//   op->addTarget(owner, [](QNDOperation& o) { ... }, QNDOperationEventFinished);
//   PUPAskOperation::notificationOperationQueue()->addOperation(op);
//
// Alerts go to the service set with setSystemAlertService (the daemon's, over
// KIP); with none every alert fails to be created (OrvelleKit error 9). The
// class-wide table from alert handle to operation is main-thread only.
#pragma once

#include "Quendle/QNDOperation.h"
#include "SystemAlerts/SystemAlertService.h"

#include "Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>

class PUPLockScreenUserNotificationManager;

class PUPShowUserNotificationOperation : public QNDOperation {
public:
    PUPShowUserNotificationOperation(vorn::Dictionary options, double timeout, std::uint64_t flags);

    const vorn::Dictionary& options() const { return options_; }
    double timeout() const { return timeout_; }
    std::uint64_t flags() const { return flags_; }

    // The one option every alert carries: where the service finds OrvelleKit's texts.
    static vorn::Dictionary requiredNotificationOptions();

    static void setSystemAlertService(std::shared_ptr<vorn::SystemAlertService> service);
    static std::shared_ptr<vorn::SystemAlertService> systemAlertService();

    static void setOperationForNotification(const std::shared_ptr<PUPShowUserNotificationOperation>& operation,
                                            vorn::SystemAlertHandle notification);
    static std::shared_ptr<PUPShowUserNotificationOperation> operationForNotification(vorn::SystemAlertHandle notification);
    static void removeOperationForNotification(vorn::SystemAlertHandle notification);

    // Where a copy of the alert would show on the lock screen.
    static PUPLockScreenUserNotificationManager& lockScreenNotificationManager();

    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void showNotification();
    void notificationDidFinishWithResponseFlags(vorn::SystemAlertHandle notification, std::uint64_t flags);
    void releaseNotification();

    std::optional<vorn::SystemAlertHandle> notification_;
    std::shared_ptr<vorn::SystemAlertService> service_;  // the one that shows notification_
    vorn::Dictionary options_;
    double timeout_;
    std::uint64_t flags_;
};
