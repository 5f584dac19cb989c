#include "PUPShowUserNotificationOperation.h"

#include "PUPLockScreenUserNotificationManager.h"

#include "PUPUserNotificationResultObject.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDError.h"

#include <map>
#include <mutex>

namespace {

struct ServiceSlot {
    std::mutex mutex;
    std::shared_ptr<vorn::SystemAlertService> service;
};

ServiceSlot& serviceSlot() {
    static ServiceSlot slot;
    return slot;
}

std::map<vorn::SystemAlertHandle, std::shared_ptr<PUPShowUserNotificationOperation>>& operationsByNotification() {
    static std::map<vorn::SystemAlertHandle, std::shared_ptr<PUPShowUserNotificationOperation>> table;
    return table;
}

}  // namespace

PUPShowUserNotificationOperation::PUPShowUserNotificationOperation(vorn::Dictionary options, double timeout, std::uint64_t flags)
    : options_(std::move(options)), timeout_(timeout), flags_(flags) {}

vorn::Dictionary PUPShowUserNotificationOperation::requiredNotificationOptions() {
    return {{vorn::kSystemAlertLocalizationURLKey, ovk_bundleResourcesFolder()}};
}

void PUPShowUserNotificationOperation::setSystemAlertService(std::shared_ptr<vorn::SystemAlertService> service) {
    std::lock_guard lock(serviceSlot().mutex);
    serviceSlot().service = std::move(service);
}

std::shared_ptr<vorn::SystemAlertService> PUPShowUserNotificationOperation::systemAlertService() {
    std::lock_guard lock(serviceSlot().mutex);
    return serviceSlot().service;
}

void PUPShowUserNotificationOperation::setOperationForNotification(
    const std::shared_ptr<PUPShowUserNotificationOperation>& operation, vorn::SystemAlertHandle notification) {
    VORN_ASSERT_MAIN_THREAD();
    operationsByNotification()[notification] = operation;
}

std::shared_ptr<PUPShowUserNotificationOperation> PUPShowUserNotificationOperation::operationForNotification(
    vorn::SystemAlertHandle notification) {
    VORN_ASSERT_MAIN_THREAD();
    auto it = operationsByNotification().find(notification);
    return it == operationsByNotification().end() ? nullptr : it->second;
}

void PUPShowUserNotificationOperation::removeOperationForNotification(vorn::SystemAlertHandle notification) {
    VORN_ASSERT_MAIN_THREAD();
    operationsByNotification().erase(notification);
}

void PUPShowUserNotificationOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPShowUserNotificationOperation>(weak.lock())) self->showNotification();
    });
}

void PUPShowUserNotificationOperation::showNotification() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    vorn::Dictionary options = options_;
    for (const auto& [key, value] : requiredNotificationOptions()) options.set(key, value);
    auto service = systemAlertService();
    auto created = service ? service->createNotification(options, timeout_, flags_)
                           : vorn::Expected<vorn::SystemAlertHandle>(vorn::makeUnexpected(
                                 vorn::Error(vorn::kSystemAlertErrorDomain, 1, {{vorn::kLocalizedDescriptionKey, "No system alert service"}})));
    if (!created) {
        return endOperationWithError(
            OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotificationNotCreated,
                                        {{kOVKUserNotificationErrorCodeKey, created.error().code}}));
    }
    vorn::SystemAlertHandle handle = *created;
    std::weak_ptr<PUPShowUserNotificationOperation> weak =
        std::static_pointer_cast<PUPShowUserNotificationOperation>(shared_from_this());
    // The response comes on the main run loop; it finds its operation through the table.
    auto failed = service->addResponseSource(handle, [](vorn::SystemAlertHandle notification, unsigned long flags) {
        if (auto operation = operationForNotification(notification))
            operation->notificationDidFinishWithResponseFlags(notification, flags);
    });
    if (failed) {
        service->releaseNotification(handle);
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotificationSourceNotCreated));
    }
    notification_ = handle;
    service_ = service;
    setOperationForNotification(std::static_pointer_cast<PUPShowUserNotificationOperation>(shared_from_this()), handle);
    lockScreenNotificationManager().displayLockScreenNotificationWithTitle(options_.string(vorn::kSystemAlertHeaderKey).value_or(""),
                                                                          options_.string(vorn::kSystemAlertMessageKey).value_or(""));
}

PUPLockScreenUserNotificationManager& PUPShowUserNotificationOperation::lockScreenNotificationManager() {
    return PUPLockScreenUserNotificationManager::sharedManager();
}

void PUPShowUserNotificationOperation::notificationDidFinishWithResponseFlags(vorn::SystemAlertHandle notification,
                                                                             std::uint64_t flags) {
    VORN_ASSERT_MAIN_THREAD();
    auto keepAlive = shared_from_this();
    removeOperationForNotification(notification);
    lockScreenNotificationManager().removeLockScreenNotification();
    // What was typed, read before the alert is released.
    vorn::Dictionary typed = service_ ? service_->responseDictionary(notification) : vorn::Dictionary();
    releaseNotification();
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    endOperationWithResultObject(std::make_shared<PUPUserNotificationResultObject>(flags, std::move(typed)));
}

void PUPShowUserNotificationOperation::releaseNotification() {
    if (notification_ && service_) service_->releaseNotification(*notification_);
    notification_.reset();
    service_.reset();
}

void PUPShowUserNotificationOperation::cancel() {
    QNDOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPShowUserNotificationOperation>(weak.lock());
        if (!self || !self->notification_) return;
        // Our alert service answers nothing to a cancel, so the operation ends
        // itself here, as the response to the cancelled alert would.
        vorn::SystemAlertHandle handle = *self->notification_;
        self->service_->cancelNotification(handle);
        self->notificationDidFinishWithResponseFlags(handle, vorn::kSystemAlertCancelResponse);
    });
}
