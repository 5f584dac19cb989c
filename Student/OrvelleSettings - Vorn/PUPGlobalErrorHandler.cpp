#include "PUPGlobalErrorHandler.h"

#include "Foundation/Assert.h"
#include "Quendle/QNDError.h"

namespace {
const char kErrorKey[] = "error";
const int kHandlerIdentity = 0;
}  // namespace

const void* PUPGlobalErrorHandler::notificationObject() { return &kHandlerIdentity; }

void PUPGlobalErrorHandler::handleError(const std::optional<vorn::Error>& error) {
    VORN_ASSERT_MAIN_THREAD();
    if (!error || error->is(QNDErrorDomain, 404)) return;
    vorn::NotificationCenter::defaultCenter().post(PUPDidErrorNotification, notificationObject(),
                                                   vorn::Dictionary{{kErrorKey, vorn::Value(error->toDictionary())}});
}

vorn::NotificationCenter::ObserverToken PUPGlobalErrorHandler::addObserver(std::function<void(const vorn::Error&)> block) {
    return vorn::NotificationCenter::defaultCenter().addObserver(
        PUPDidErrorNotification, notificationObject(), [block = std::move(block)](const vorn::Notification& notification) {
            const auto* stored = notification.userInfo.dictionary(kErrorKey);
            if (!stored) return;
            if (auto error = vorn::Error::fromDictionary(*stored)) block(*error);
        });
}

void PUPGlobalErrorHandler::removeObserver(const vorn::NotificationCenter::ObserverToken& token) {
    auto copy = token;
    vorn::NotificationCenter::defaultCenter().removeObserver(copy);
}
