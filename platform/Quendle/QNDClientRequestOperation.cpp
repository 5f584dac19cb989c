#include "Quendle/QNDClientRequestOperation.h"

#include "Foundation/RunLoop.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDError.h"

QNDClientRequestOperation::QNDClientRequestOperation(std::shared_ptr<vorn::Coding> request,
                                                     std::weak_ptr<QNDClientSession> session)
    : QNDTaskOperation(std::move(request)), session_(std::move(session)) {}

void QNDClientRequestOperation::main() {
    auto self = std::static_pointer_cast<QNDClientRequestOperation>(shared_from_this());
    auto session = session_.lock();
    if (!session) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
    session->submit(self);
}

void QNDClientRequestOperation::cancel() {
    bool wasCancelled = isCancelled();
    QNDTaskOperation::cancel();
    if (wasCancelled) return;
    vorn::RunLoop::main().post([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<QNDClientRequestOperation>(weak.lock());
        if (!self || !self->isExecuting()) return;
        if (auto session = self->session_.lock()) session->cancelRequest(*self);
        else self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

void QNDClientRequestOperation::sendNotification(const std::string& name, const vorn::Dictionary& userInfo) {
    if (identifier_ == 0) {
        if (!isEnded()) unsentNotifications_.emplace_back(name, userInfo);
        return;
    }
    if (auto session = session_.lock()) session->sendNotification(identifier_, name, userInfo);
}

const std::optional<vorn::Data>& QNDClientRequestOperation::resultArchive() const {
    if (resultPayload_ && !resultArchive_) resultArchive_.emplace(resultPayload_->begin(), resultPayload_->end());
    return resultArchive_;
}
