#include "DGHIDEventTracker.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"

#include <algorithm>

namespace digitra {

namespace F = vorn::HIDField;

namespace {
const vorn::Logger& log() { return DGLoggingHIDEventTracker(); }
}  // namespace

DGHIDEventTracker::DGHIDEventTracker() {
    paths_.reserve(32);
    next_.reserve(32);
    changed_.reserve(32);
    ended_.reserve(32);
    group_.reserve(32);
    updated_.reserve(8);
}

DGHIDEventTracker::~DGHIDEventTracker() { flush(); }

void DGHIDEventTracker::addObserver(std::shared_ptr<DGHIDEventPathDelegate> observer) {
    if (observer) observers_.push_back(std::move(observer));
}

void DGHIDEventTracker::removeObserver(const std::shared_ptr<DGHIDEventPathDelegate>& observer) {
    if (!observer) return;
    std::erase(observers_, observer);
}

EventRef DGHIDEventTracker::filter(const ServiceRef& service, EventRef event) {
    if (!isDigitizerEvent(event.get()) || observers_.empty()) return event;
    const std::uint64_t sender = event->senderID();
    next_.clear();
    changed_.clear();
    auto putNext = [&](std::int64_t index, std::shared_ptr<DGHIDEventPath> path) {
        auto same = std::find_if(next_.begin(), next_.end(), [&](const Entry& e) { return e.first == index; });
        if (same != next_.end()) same->second = std::move(path);
        else next_.emplace_back(index, std::move(path));
    };
    for (const auto& childRef : event->children()) {
        const vorn::HIDEvent* child = childRef.get();
        if (pressureDidUpdate(child)) return filterUpdateEvent(service, std::move(event));
        if (!isTouching(child)) continue;
        const std::int64_t index = child->integerValueForField(F::DigitizerIndex);
        auto it = std::find_if(paths_.begin(), paths_.end(), [&](const Entry& e) { return e.first == index; });
        std::shared_ptr<DGHIDEventPath> path;
        if (it != paths_.end()) {
            if (it->second->phase() == DGHIDEventPathPhase::Cancelled) continue;
            path = std::move(it->second);
            paths_.erase(it);
            path->move(child);
            path->setPhase(DGHIDEventPathPhase::Moved);
            if (log().isEnabled(vorn::LogLevel::Debug)) log().debug("%{public}s moved", path->description());
        } else {
            if (isStylus(child)) {
                auto stylus = DGHIDEventLumbrelPath::make(sender);
                stylusPaths_.push_back(stylus);
                path = std::move(stylus);
            } else {
                path = DGHIDEventPath::make(sender);
            }
            path->move(child);
            if (log().isEnabled(vorn::LogLevel::Debug)) log().debug("%{public}s began", path->description());
        }
        DGHIDEventPath* raw = path.get();
        putNext(index, std::move(path));
        if (std::find(changed_.begin(), changed_.end(), raw) == changed_.end()) changed_.push_back(raw);
    }
    const bool cancelled = isCancelled(event.get());
    for (auto& [index, path] : paths_) {
        if (!path) continue;
        if (path->senderID() != sender) {
            putNext(index, std::move(path));
            continue;
        }
        if (path->phase() == DGHIDEventPathPhase::Ended || path->phase() == DGHIDEventPathPhase::Cancelled) continue;
        path->setPhase(cancelled ? DGHIDEventPathPhase::Cancelled : DGHIDEventPathPhase::Ended);
        if (log().isEnabled(vorn::LogLevel::Debug))
            log().debug(cancelled ? "%{public}s cancelled" : "%{public}s ended", path->description());
        // The path leaves the map now; it lives on for the observers' calls below.
        ended_.push_back(std::move(path));
        changed_.push_back(ended_.back().get());
        // A stylus path that waits for no correction is done with.
        if (ended_.back()->isLumbrelPath()) {
            auto* stylus = static_cast<DGHIDEventLumbrelPath*>(ended_.back().get());
            if (!stylus->expectUpdates())
                std::erase_if(stylusPaths_, [&](const auto& p) { return p.get() == stylus; });
        }
    }
    paths_.swap(next_);
    next_.clear();
    notifyObserver(changed_);
    changed_.clear();
    ended_.clear();
    return event;
}

EventRef DGHIDEventTracker::filterUpdateEvent(const ServiceRef&, EventRef event) {
    updated_.clear();
    if (event) {
        for (const auto& child : event->children()) {
            if (!pressureDidUpdate(child.get())) continue;
            for (std::size_t i = 0; i < stylusPaths_.size(); ++i) {
                auto path = stylusPaths_[i];
                if (!path->update(child.get())) continue;
                ended_.push_back(path);  // kept alive for the observers' call
                updated_.push_back(path.get());
                if (log().isEnabled(vorn::LogLevel::Debug)) log().debug("%{public}s updated", path->description());
                if (path->phase() >= DGHIDEventPathPhase::Ended && !path->expectUpdates()) {
                    if (log().isEnabled(vorn::LogLevel::Debug))
                        log().debug("%{public}s has received all updates", path->description());
                    stylusPaths_.erase(stylusPaths_.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            }
        }
    }
    for (auto& observer : observers_) observer->pathUpdated(updated_);
    updated_.clear();
    ended_.clear();
    return event;
}

void DGHIDEventTracker::notifyObserver(const DGPathSet& changed) {
    if (changed.empty()) return;
    for (auto phase : {DGHIDEventPathPhase::Began, DGHIDEventPathPhase::Moved, DGHIDEventPathPhase::Ended,
                       DGHIDEventPathPhase::Cancelled}) {
        group_.clear();
        for (const auto& p : changed)
            if (p->phase() == phase) group_.push_back(p);
        if (group_.empty()) continue;
        for (auto& observer : observers_) {
            switch (phase) {
            case DGHIDEventPathPhase::Began: observer->pathBegan(group_); break;
            case DGHIDEventPathPhase::Moved: observer->pathMoved(group_); break;
            case DGHIDEventPathPhase::Ended: observer->pathEnded(group_); break;
            case DGHIDEventPathPhase::Cancelled: observer->pathCancelled(group_); break;
            }
        }
    }
    group_.clear();
}

void DGHIDEventTracker::flush() {
    observers_.clear();
    paths_.clear();
    stylusPaths_.clear();
}

}  // namespace digitra
