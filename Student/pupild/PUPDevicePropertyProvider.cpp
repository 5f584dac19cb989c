#include "PUPDevicePropertyProvider.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"

#include <cstdio>
#include <typeinfo>

const vorn::Logger& PUPDevicePropertyProvider::log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "DeviceProperty");
    return logger;
}

std::string PUPDevicePropertyProvider::key() const {
    VORN_ASSERT(false, "Key must be overridden.");
    return {};
}

vorn::ObservationToken PUPDevicePropertyProvider::addValueObserver(bool initial, std::function<void()> didChange) {
    static int context;
    auto options = initial ? vorn::ObservingOptions::Initial : vorn::ObservingOptions::None;
    return value_.addObserver(&context, options, [didChange = std::move(didChange)](const auto&) { didChange(); });
}

void PUPDevicePropertyProvider::failedToFetchValueWithError(const vorn::Error& error) const {
    log().error("Failed to fetch value for %@: %@", key(), error.description());
}

std::string PUPDevicePropertyProvider::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + std::string(typeid(*this).name()) + ": " + address + "> " + key() + " : " + value().description();
}

std::int32_t PUPDevicePropertyProvider::registerSystemNotification(const std::string& name,
                                                                   vorn::SystemNotificationCenter::Handler handler,
                                                                   std::optional<vorn::Error>& error) {
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(name, nullptr, std::move(handler));
    if (!token) {
        error = token.error();
        return -1;
    }
    return *token;
}

void PUPDevicePropertyProvider::cancelSystemNotification(std::int32_t& token) {
    if (token != -1) (void)vorn::SystemNotificationCenter::shared().cancel(token);
    token = -1;
}

void PUPDevicePropertyProvider::onMainThread(std::function<void()> work) {
    if (vorn::RunLoop::isMainThread()) return work();
    vorn::DispatchQueue::main().async(std::move(work));
}
