#include "PUPConditionMonitor.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"

#include <mutex>

namespace {
// The condition is read on the notifying thread while the main thread may clear it.
std::mutex& conditionMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

std::shared_ptr<PUPConditionMonitor> PUPConditionMonitor::make(const std::shared_ptr<PUPKeyValueObservable>& object,
                                                               std::vector<std::string> keyPaths,
                                                               std::function<bool()> condition,
                                                               std::function<void()> completion) {
    auto monitor = std::make_shared<PUPConditionMonitor>(object, std::move(keyPaths), std::move(condition),
                                                         std::move(completion));
    monitor->beginObserving();
    return monitor;
}

PUPConditionMonitor::PUPConditionMonitor(const std::shared_ptr<PUPKeyValueObservable>& object,
                                         std::vector<std::string> keyPaths, std::function<bool()> condition,
                                         std::function<void()> completion)
    : observedObject_(object),
      paths_(std::move(keyPaths)),
      conditionMatcher_(std::move(condition)),
      completionHandler_(std::move(completion)) {}

PUPConditionMonitor::~PUPConditionMonitor() { endObserving(); }

void PUPConditionMonitor::beginObserving() {
    auto object = observedObject_.lock();
    if (!object) return;
    for (const auto& path : paths_) {
        auto token = object->addObserverForKeyPath(path, true, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->observedValueDidChange();
        });
        registrations_.emplace_back(path, token);
    }
}

void PUPConditionMonitor::endObserving() {
    auto registrations = std::move(registrations_);
    registrations_.clear();
    if (auto object = observedObject_.lock())
        for (auto& [path, token] : registrations) object->removeObserverForKeyPath(path, token);
}

void PUPConditionMonitor::observedValueDidChange() {
    std::function<bool()> condition;
    {
        std::lock_guard lock(conditionMutex());
        condition = conditionMatcher_;
    }
    if (!condition || !condition()) return;
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->fire();
    });
}

void PUPConditionMonitor::fire() {
    VORN_ASSERT_MAIN_THREAD();
    if (!completionHandler_) return;
    auto completion = std::move(completionHandler_);
    completionHandler_ = nullptr;
    endObserving();
    {
        std::lock_guard lock(conditionMutex());
        conditionMatcher_ = nullptr;
    }
    observedObject_.reset();
    completion();
}
