#include "Quendle/QNDTaskOperation.h"

#include "Foundation/RunLoop.h"
#include "Quendle/QNDError.h"

QNDTaskOperation::QNDTaskOperation(std::shared_ptr<vorn::Coding> request) : request_(std::move(request)) {}

void QNDTaskOperation::setNotificationDelegate(std::weak_ptr<QNDTaskOperationNotificationDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    notificationDelegate_ = std::move(delegate);
}

std::shared_ptr<QNDTaskOperationNotificationDelegate> QNDTaskOperation::notificationDelegate() const {
    std::lock_guard lock(delegateMutex_);
    return notificationDelegate_.lock();
}

void QNDTaskOperation::postNotification(const std::string& name, vorn::Dictionary userInfo) {
    auto self = std::static_pointer_cast<QNDTaskOperation>(shared_from_this());
    auto deliver = [self, name, userInfo = std::move(userInfo)] {
        if (auto delegate = self->notificationDelegate()) delegate->taskOperationDidPostNotification(*self, name, userInfo);
    };
    if (vorn::RunLoop::isMainThread()) deliver();
    else vorn::RunLoop::main().post(std::move(deliver));
}

void QNDTaskOperation::processNotification(const std::string&, const vorn::Dictionary&) {}

bool QNDTaskOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (request) return true;
    error = QNDInvalidParameterError("request");
    return false;
}
