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
    for (const auto& child : event->children()) {
        if (pressureDidUpdate(child.get())) return filterUpdateEvent(service, std::move(event));
        if (!isTouching(child.get())) continue;
        const std::int64_t index = child->integerValueForField(F::DigitizerIndex);
        auto it = std::find_if(paths_.begin(), paths_.end(), [&](const Entry& e) { return e.first == index; });
        std::shared_ptr<DGHIDEventPath> path;
        if (it != paths_.end()) {
            path = it->second;
            if (path->phase() == DGHIDEventPathPhase::Cancelled) continue;
            path->move(child.get());
            path->setPhase(DGHIDEventPathPhase::Moved);
            if (log().isEnabled(vorn::LogLevel::Debug)) log().debug("%{public}s moved", path->description());
            paths_.erase(it);
        } else {
            if (isStylus(child.get())) {
                auto stylus = DGHIDEventLumbrelPath::make(sender);
                stylusPaths_.push_back(stylus);
                path = stylus;
            } else {
                path = DGHIDEventPath::make(sender);
            }
            path->move(child.get());
            if (log().isEnabled(vorn::LogLevel::Debug)) log().debug("%{public}s began", path->description());
        }
        auto same = std::find_if(next_.begin(), next_.end(), [&](const Entry& e) { return e.first == index; });
        if (same != next_.end()) same->second = path;
        else next_.emplace_back(index, path);
        if (std::find(changed_.begin(), changed_.end(), path) == changed_.end()) changed_.push_back(path);
    }
    const bool cancelled = isCancelled(event.get());
    for (auto& [index, path] : paths_) {
        if (path->senderID() != sender) {
            auto same = std::find_if(next_.begin(), next_.end(), [&](const Entry& e) { return e.first == index; });
            if (same != next_.end()) same->second = path;
            else next_.emplace_back(index, path);
            continue;
        }
        if (path->phase() == DGHIDEventPathPhase::Ended || path->phase() == DGHIDEventPathPhase::Cancelled) continue;
        path->setPhase(cancelled ? DGHIDEventPathPhase::Cancelled : DGHIDEventPathPhase::Ended);
        changed_.push_back(path);
        if (log().isEnabled(vorn::LogLevel::Debug))
            log().debug(cancelled ? "%{public}s cancelled" : "%{public}s ended", path->description());
        // A stylus path that waits for no correction is done with.
        if (path->isLumbrelPath()) {
            auto* stylus = static_cast<DGHIDEventLumbrelPath*>(path.get());
            if (!stylus->expectUpdates())
                std::erase_if(stylusPaths_, [&](const auto& p) { return p.get() == stylus; });
        }
    }
    paths_.swap(next_);
    next_.clear();
    notifyObserver(changed_);
    changed_.clear();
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
                updated_.push_back(path);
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
