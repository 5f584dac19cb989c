#include "SystemAlerts/RecordingAlertService.h"

#include "Foundation/RunLoop.h"

namespace vorn {

Expected<SystemAlertHandle> RecordingAlertService::createNotification(const Dictionary& options, double timeout,
                                                                      std::uint64_t flags) {
    if (failCreate_) {
        failCreate_ = false;
        return makeUnexpected(Error(kSystemAlertErrorDomain, 1, {{kLocalizedDescriptionKey, "Cannot create alert"}}));
    }
    Alert alert;
    alert.handle = next_++;
    alert.options = options;
    alert.timeout = timeout;
    alert.flags = flags;
    alerts_.push_back(std::move(alert));
    return alerts_.back().handle;
}

std::optional<Error> RecordingAlertService::addResponseSource(SystemAlertHandle handle, ResponseCallback callback) {
    Alert* alert = find(handle);
    if (failSource_ || !alert || alert->released) {
        failSource_ = false;
        return Error(kSystemAlertErrorDomain, 2, {{kLocalizedDescriptionKey, "Cannot create run loop source"}});
    }
    alert->callback = std::move(callback);
    if (alert->timeout > 0) {
        alert->timeoutTimer = RunLoop::main().after(alert->timeout, [weak = weak_from_this(), handle] {
            if (auto self = weak.lock()) self->respond(handle, kSystemAlertCancelResponse);
        });
    }
    if (shown_) shown_(*alert);
    if (automatic_) respond(handle, *automatic_);
    return std::nullopt;
}

void RecordingAlertService::cancelNotification(SystemAlertHandle handle) {
    if (Alert* alert = find(handle)) {
        alert->cancelled = true;
        alert->timeoutTimer.cancel();
    }
}

void RecordingAlertService::releaseNotification(SystemAlertHandle handle) {
    if (Alert* alert = find(handle)) {
        alert->released = true;
        alert->callback = nullptr;
        alert->timeoutTimer.cancel();
    }
}

std::vector<SystemAlertHandle> RecordingAlertService::liveAlerts() const {
    std::vector<SystemAlertHandle> live;
    for (const auto& a : alerts_) {
        if (!a.cancelled && !a.released && !a.response) live.push_back(a.handle);
    }
    return live;
}

std::optional<RecordingAlertService::Alert> RecordingAlertService::alert(SystemAlertHandle handle) const {
    for (const auto& a : alerts_) {
        if (a.handle == handle) return a;
    }
    return std::nullopt;
}

Dictionary RecordingAlertService::responseDictionary(SystemAlertHandle handle) const {
    auto found = alert(handle);
    return found ? found->responseDictionary : Dictionary();
}

bool RecordingAlertService::respond(SystemAlertHandle handle, unsigned long flags, Dictionary typed) {
    Alert* alert = find(handle);
    if (!alert || alert->cancelled || alert->released || alert->response || !alert->callback) return false;
    alert->response = flags;
    alert->responseDictionary = std::move(typed);
    alert->timeoutTimer.cancel();
    RunLoop::main().post([weak = weak_from_this(), handle, flags] {
        auto self = weak.lock();
        if (!self) return;
        Alert* a = self->find(handle);
        // A cancel or release between the press and its delivery wins.
        if (!a || a->cancelled || a->released || !a->callback) return;
        ResponseCallback callback = a->callback;
        callback(handle, flags);
    });
    return true;
}

RecordingAlertService::Alert* RecordingAlertService::find(SystemAlertHandle handle) {
    for (auto& a : alerts_) {
        if (a.handle == handle) return &a;
    }
    return nullptr;
}

}  // namespace vorn
