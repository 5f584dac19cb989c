// Waits until an observed object reaches a state: watches key paths of the
// object and calls the completion once, on the main thread, the first time the
// condition answers yes (the initial values count, so a condition that already
// holds fires right after construction, asynchronously).
//
//   monitor_ = PUPConditionMonitor::make(device, {"screenOn", "locked"},
//       [weak] { auto d = weak.lock(); return d && d->screenOn() && !d->locked(); },
//       [this] { deviceDidUnlock(); });
//
// Releasing the monitor ends the observation; a completion not yet run is dropped.
#pragma once

#include "PUPKeyValueObservable.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PUPConditionMonitor : public std::enable_shared_from_this<PUPConditionMonitor> {
public:
    static std::shared_ptr<PUPConditionMonitor> make(const std::shared_ptr<PUPKeyValueObservable>& object,
                                                     std::vector<std::string> keyPaths,
                                                     std::function<bool()> condition, std::function<void()> completion);
    ~PUPConditionMonitor();

    const std::vector<std::string>& paths() const { return paths_; }
    std::shared_ptr<PUPKeyValueObservable> observedObject() const { return observedObject_.lock(); }
    bool hasFired() const { return !completionHandler_; }

    void beginObserving();
    void endObserving();
    void fire();

    PUPConditionMonitor(const std::shared_ptr<PUPKeyValueObservable>& object, std::vector<std::string> keyPaths,
                        std::function<bool()> condition, std::function<void()> completion);  // use make()

private:
    void observedValueDidChange();

    std::weak_ptr<PUPKeyValueObservable> observedObject_;
    std::vector<std::string> paths_;
    std::function<bool()> conditionMatcher_;
    std::function<void()> completionHandler_;
    std::vector<std::pair<std::string, vorn::ObservationToken>> registrations_;
};
