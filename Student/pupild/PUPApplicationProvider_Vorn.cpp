#include "PUPApplicationProvider_Vorn.h"

#include <mutex>

namespace {
std::mutex& factoryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<std::shared_ptr<PUPApplicationProviding>()>& factorySlot() {
    static std::function<std::shared_ptr<PUPApplicationProviding>()> factory;
    return factory;
}
}  // namespace

void PUPApplicationProvider_Vorn::setProviderFactory(std::function<std::shared_ptr<PUPApplicationProviding>()> factory) {
    std::lock_guard lock(factoryMutex());
    factorySlot() = std::move(factory);
}

std::shared_ptr<PUPApplicationProviding> PUPApplicationProvider_Vorn::makeAppProvider() {
    std::function<std::shared_ptr<PUPApplicationProviding>()> factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = factorySlot();
    }
    return factory ? factory() : std::make_shared<PUPApplicationProvider_Vorn>();
}

PUPApplicationProvider_Vorn::~PUPApplicationProvider_Vorn() {
    if (connection_) connection_->invalidate();
}

const std::shared_ptr<OVKScreenshotServiceConnection>& PUPApplicationProvider_Vorn::connection() {
    if (!connection_) connection_ = OVKScreenshotServiceConnection::make();
    return connection_;
}

void PUPApplicationProvider_Vorn::fetchApplicationWithDescriptor(const OVKApplicationDescriptor& descriptor, Completion completion) {
    // The provider stays alive until the answer.
    connection()->fetchApplicationWithDescriptor(descriptor, [self = shared_from_this(), completion = std::move(completion)](
                                                                 std::optional<OVKApplication> application, std::optional<vorn::Error> error) {
        completion(std::move(application), std::move(error));
    });
}
