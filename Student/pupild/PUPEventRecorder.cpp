#include "PUPEventRecorder.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

std::string describe(const OVKLogEvent& event) {
    return event.name() + " " + event.date().description() + " " + vorn::Value(event.userInfo()).description();
}

}  // namespace

std::shared_ptr<PUPEventRecorder> PUPEventRecorder::make(std::shared_ptr<PUPEventRecorderDevice> device,
                                                         std::shared_ptr<PUPEventStoreProtocol> store,
                                                         std::shared_ptr<PUPDateProviderProtocol> dateProvider) {
    return std::shared_ptr<PUPEventRecorder>(
        new PUPEventRecorder(std::move(device), std::move(store), std::move(dateProvider)));
}

PUPEventRecorder::PUPEventRecorder(std::shared_ptr<PUPEventRecorderDevice> device,
                                   std::shared_ptr<PUPEventStoreProtocol> store,
                                   std::shared_ptr<PUPDateProviderProtocol> dateProvider)
    : device_(std::move(device)), store_(std::move(store)), dateProvider_(std::move(dateProvider)) {
    VORN_PARAMETER_ASSERT_NAMED(device_, "device");
    VORN_PARAMETER_ASSERT_NAMED(store_, "store");
    VORN_PARAMETER_ASSERT_NAMED(dateProvider_, "dateProvider");
}

PUPEventRecorder::~PUPEventRecorder() { stopRecording(); }

const std::set<std::string>& PUPEventRecorder::observedDeviceKeyPaths() {
    static const std::set<std::string> keyPaths{OVKDeviceAllOpenApplicationsKey, kPUPDeviceLockStateKeyPath};
    return keyPaths;
}

std::vector<std::string> PUPEventRecorder::currentOpenApps() const {
    if (device_->lockState() != kPUPDeviceLockStateUnlocked) return {};
    return device_->allOpenApplications().value_or(std::vector<std::string>{});
}

std::optional<std::string> PUPEventRecorder::primaryApp() const {
    auto apps = currentOpenApps();
    if (apps.empty()) return std::nullopt;
    return apps.back();
}

void PUPEventRecorder::startRecording() {
    if (recording_) return;
    for (const auto& keyPath : observedDeviceKeyPaths()) {
        auto token = device_->addObserverForKeyPath(keyPath, false, [weak = weak_from_this()] {
            auto hop = [weak] {
                if (auto self = weak.lock()) self->deviceDidChange();
            };
            if (vorn::RunLoop::isMainThread()) hop();
            else vorn::DispatchQueue::main().async(hop);
        });
        observations_.emplace_back(keyPath, token);
    }
    recording_ = true;
    recordCurrentState();
}

void PUPEventRecorder::removeObservations() {
    for (const auto& [keyPath, token] : observations_) device_->removeObserverForKeyPath(keyPath, token);
    observations_.clear();
}

void PUPEventRecorder::stopRecording() {
    if (!recording_) return;
    removeObservations();
    // Stores may keep dates in whole seconds: the cut is the start of the next
    // second, so that what was recorded in this one goes too (nothing is newer).
    if (auto purged = store_->purgeEventsBeforeDate(dateProvider_->currentDate().addingTimeInterval(1.0)); !purged)
        generalLog().error("Failed to remove all events from store: %{public}@", purged.error().description());
    lastOpenApps_.reset();
    recording_ = false;
}

void PUPEventRecorder::recordCurrentState() { recordCurrentOpenApps(); }

void PUPEventRecorder::deviceDidChange() {
    // A change that arrives after stopping (hopped from another thread) is not recorded.
    if (!recording_) return;
    auto apps = currentOpenApps();
    if (lastOpenApps_ == apps) return;
    lastOpenApps_ = std::move(apps);
    recordCurrentOpenApps();
}

void PUPEventRecorder::recordCurrentOpenApps() {
    auto apps = currentOpenApps();
    vorn::Array identifiers;
    for (const auto& app : apps) identifiers.push_back(vorn::Value(app));
    vorn::Dictionary userInfo;
    userInfo.set(OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey, vorn::Value(std::move(identifiers)));
    userInfo.set(OVKOpenAppsDidChangeEventPlatformUserInfoKey, vorn::Value(std::int64_t(device_->platform())));
    if (!apps.empty()) userInfo.set(OVKOpenAppsDidChangeEventPrimaryBundleIdentifierUserInfoKey, vorn::Value(apps.back()));
    recordEvent(std::make_shared<OVKLogEvent>(OVKOpenAppsDidChangeEventName, dateProvider_->currentDate(),
                                              std::move(userInfo)));
}

void PUPEventRecorder::recordEvent(const std::shared_ptr<OVKLogEvent>& event) {
    VORN_PARAMETER_ASSERT(event);
    if (!recording_) {
        generalLog().debug("Dropping event %{public}@ because we are not recording", describe(*event));
        return;
    }
    if (auto stored = store_->storeEvent(event); !stored) {
        generalLog().error("Failed to store event %{public}@. Error: %{public}@", describe(*event),
                           stored.error().description());
        return;
    }
    if (auto delegate = delegate_.lock()) delegate->eventRecorder(*this, event);
}
