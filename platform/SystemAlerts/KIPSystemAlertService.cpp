#include "SystemAlerts/KIPSystemAlertService.h"

#include "KIP/TrustedServiceConnection.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.systemalert", "Client");
    return logger;
}

}  // namespace

std::shared_ptr<KIPSystemAlertService> KIPSystemAlertService::make(std::string serviceName) {
    return std::shared_ptr<KIPSystemAlertService>(new KIPSystemAlertService(std::move(serviceName)));
}

KIPSystemAlertService::~KIPSystemAlertService() = default;

bool KIPSystemAlertService::isTrusted() const { return link_ && link_->isTrusted(); }

void KIPSystemAlertService::checkIn(std::function<void(std::optional<Error>)> done) {
    link_ = TrustedServiceConnection::make(serviceName_, kSystemAlertServiceEntitlement);
    std::weak_ptr<KIPSystemAlertService> weak = weak_from_this();
    link_->handleMessage("response", [weak](const Dictionary& message) {
        auto self = weak.lock();
        if (!self) return;
        auto handle = message.number("Handle");
        auto flags = message.number("Flags");
        if (!handle || !flags || *flags < 0) {
            log().error("Ignoring malformed alert response");
            return;
        }
        Dictionary typed;
        if (const Dictionary* response = message.dictionary("Response")) typed = *response;
        self->answer(static_cast<SystemAlertHandle>(*handle), static_cast<unsigned long>(*flags), std::move(typed));
    });
    link_->setLostHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Nobody can answer the alerts that were up.
        std::vector<SystemAlertHandle> open;
        for (const auto& [handle, pending] : self->alerts_) open.push_back(handle);
        for (auto handle : open) self->answer(handle, kSystemAlertCancelResponse);
    });
    link_->checkIn([done](Expected<Dictionary> reply) {
        if (done) done(reply ? std::nullopt : std::optional<Error>(reply.error()));
    });
}

Expected<SystemAlertHandle> KIPSystemAlertService::createNotification(const Dictionary& options, double timeout,
                                                                      std::uint64_t flags) {
    if (!isTrusted()) {
        return makeUnexpected(Error(kSystemAlertErrorDomain, 1, {{kLocalizedDescriptionKey, "No trusted system alert service"}}));
    }
    SystemAlertHandle handle = next_++;
    alerts_[handle] = {};
    std::weak_ptr<KIPSystemAlertService> weak = weak_from_this();
    Dictionary arguments;
    arguments.set("Handle", static_cast<long long>(handle));
    arguments.set("Options", options);
    if (timeout > 0) arguments.set("Timeout", timeout);
    if (flags != 0) arguments.set("Flags", static_cast<long long>(flags));
    link_->call("present", arguments, [weak, handle](Expected<Dictionary> reply) {
        auto self = weak.lock();
        if (!self || reply) return;
        log().error("The system alert service could not show alert %llu: %{public}@", static_cast<unsigned long long>(handle), reply.error());
        self->answer(handle, kSystemAlertCancelResponse);
    });
    return handle;
}

std::optional<Error> KIPSystemAlertService::addResponseSource(SystemAlertHandle handle, ResponseCallback callback) {
    auto it = alerts_.find(handle);
    if (it == alerts_.end()) return Error(kSystemAlertErrorDomain, 2, {{kLocalizedDescriptionKey, "No such alert"}});
    it->second.callback = std::move(callback);
    if (auto early = it->second.early) answer(handle, *early, it->second.earlyTyped);
    return std::nullopt;
}

void KIPSystemAlertService::answer(SystemAlertHandle handle, unsigned long flags, Dictionary typed) {
    auto it = alerts_.find(handle);
    if (it == alerts_.end()) return;
    if (!it->second.callback) {
        it->second.early = flags;
        it->second.earlyTyped = std::move(typed);
        return;
    }
    ResponseCallback callback = it->second.callback;
    alerts_.erase(it);
    if (!typed.empty()) answered_[handle] = std::move(typed);
    RunLoop::main().post([callback, handle, flags] { callback(handle, flags); });
}

void KIPSystemAlertService::cancelNotification(SystemAlertHandle handle) {
    if (alerts_.erase(handle) == 0) return;
    if (link_) {
        Dictionary arguments;
        arguments.set("Handle", static_cast<long long>(handle));
        link_->send("cancel", arguments);
    }
}

void KIPSystemAlertService::releaseNotification(SystemAlertHandle handle) {
    alerts_.erase(handle);
    answered_.erase(handle);
}

Dictionary KIPSystemAlertService::responseDictionary(SystemAlertHandle handle) const {
    auto it = answered_.find(handle);
    return it == answered_.end() ? Dictionary() : it->second;
}

}  // namespace vorn
