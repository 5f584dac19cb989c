// One observation of the current device by key path ("lockState",
// OVKDeviceAllOpenApplicationsKey), as the opening operations hold it:
// each change schedules the callback on the main queue. Starting one that is
// on is a programming error; stopping one that is off does nothing.
//
//   PUPDeviceKeyObservation lock("lockState", "Already observing lock state");
//   lock.start(/*initial=*/false, [weak] { if (auto self = weak.lock()) self->lockStateDidChange(); });
//   lock.stop();
#pragma once

#include "Foundation/Observable.h"

#include <functional>
#include <optional>
#include <string>

class PUPDeviceKeyObservation {
public:
    PUPDeviceKeyObservation(std::string keyPath, const char* alreadyObservingText)
        : keyPath_(std::move(keyPath)), alreadyObservingText_(alreadyObservingText) {}
    ~PUPDeviceKeyObservation() { stop(); }
    PUPDeviceKeyObservation(const PUPDeviceKeyObservation&) = delete;
    PUPDeviceKeyObservation& operator=(const PUPDeviceKeyObservation&) = delete;

    void start(bool initial, std::function<void()> didChange);
    void stop();
    bool isObserving() const { return token_.has_value(); }

private:
    std::string keyPath_;
    const char* alreadyObservingText_;
    std::optional<vorn::ObservationToken> token_;
};
