#include "DGCrownFilterManager.h"

#include "DGLogging.h"

#include "HID/HIDClock.h"

#include <algorithm>
#include <cmath>

namespace digitra {

using vorn::HIDEvent;
namespace F = vorn::HIDField;

namespace {
const vorn::Logger& log() { return DGLoggingCrownFilterManager(); }
}  // namespace

double DGCrownFilterManager::secondsFromMachTime(std::uint64_t t) {
    static const vorn::HIDTimebase tb = vorn::HIDClock::timebase();
    return static_cast<double>(t) * tb.numer / (tb.denom ? tb.denom : 1) / 1e9;
}

bool DGCrownFilterManager::contains(const std::vector<std::int64_t>& set, std::int64_t key) {
    return std::find(set.begin(), set.end(), key) != set.end();
}
void DGCrownFilterManager::insert(std::vector<std::int64_t>& set, std::int64_t key) {
    if (!contains(set, key)) set.push_back(key);
}
void DGCrownFilterManager::erase(std::vector<std::int64_t>& set, std::int64_t key) { std::erase(set, key); }

std::string DGCrownFilterManager::setsDescription() const {
    auto join = [](const std::vector<std::int64_t>& set) {
        std::string s;
        for (std::size_t i = 0; i < set.size(); ++i) s += (i ? "," : "") + std::to_string(set[i]);
        return s;
    };
    return "Active = [" + join(active_) + "], Cancel = [" + join(cancel_) + "], Consume = [" + join(consume_) + "]";
}

void DGCrownFilterManager::registerService(const ServiceRef& service) {
    if (!service) return;
    if (service->conformsToUsagePage(0x0D, 0x04)) {
        vorn::Value rect = service->propertyForKey("CrownFilterRect");
        if (const vorn::Dictionary* d = rect.asDictionary()) {
            touch_ = service;
            auto bound = [&](const char* k) { return static_cast<double>(static_cast<float>(d->integer(k)) / 100.0f); };
            x1_ = bound("X1");
            x2_ = bound("X2");
            y1_ = bound("Y1");
            y2_ = bound("Y2");
            log().notice("DGCrownFilterManager: Filter Rect X1=%f Y1=%f X2=%f Y2=%f", x1_, y1_, x2_, y2_);
            return;
        }
    }
    if (service->conformsToUsagePage(0xFF0B, 0x01)) crown_ = service;
    else if (service->conformsToUsagePage(0x0B, 0x01)) button_ = service;
}

void DGCrownFilterManager::unregisterService(const ServiceRef& service) {
    if (!service) return;
    for (ServiceRef* slot : {&touch_, &crown_, &button_}) {
        if (*slot == service) {
            slot->reset();
            return;
        }
    }
}

EventRef DGCrownFilterManager::filterEvent(const ServiceRef& service, EventRef event) {
    if (!service || !event || !touch_ || !crown_ || !button_) return event;
    if (service == button_) {
        filterButtonEvent(*event);
        return event;
    }
    if (service == crown_) {
        if (event->type() == vorn::HIDEventType::Scroll) updateScrollMotionAccumulator(*event);
        return event;
    }
    if (service == touch_ && event->type() == vorn::HIDEventType::Digitizer) {
        updateScrollMotionAccumulator(*event);
        return filterDigitizerEvent(std::move(event));
    }
    return event;
}

void DGCrownFilterManager::updateScrollMotionAccumulator(const HIDEvent& event) {
    const std::uint64_t t = event.timestamp();
    const double amount =
        event.type() == vorn::HIDEventType::Scroll ? std::fabs(event.doubleValueForField(F::ScrollY)) : 0.0;
    const double dt = lastAccumulated_ != 0 && t >= lastAccumulated_ ? secondsFromMachTime(t - lastAccumulated_) : 0.0;
    accumulator_ = amount + accumulator_ * std::pow(0.95f, static_cast<float>(dt / 0.008));
    lastAccumulated_ = t;
}

bool DGCrownFilterManager::touchIsNearCrown(const HIDEvent& event) const {
    const double x = event.doubleValueForField(F::DigitizerX), y = event.doubleValueForField(F::DigitizerY);
    return x1_ <= x && x <= x2_ && y1_ <= y && y <= y2_;
}

void DGCrownFilterManager::filterButtonEvent(const HIDEvent& event) {
    if (event.type() != vorn::HIDEventType::Keyboard || event.integerValueForField(F::KeyboardUsagePage) != 0x0C)
        return;
    const std::int64_t usage = event.integerValueForField(F::KeyboardUsage);
    if (usage != 0x40 && usage != 0x95) return;
    const bool down = event.integerValueForField(F::KeyboardDown) == 1;
    (usage == 0x40 ? firstButtonDown_ : secondButtonDown_) = down;
    if (down) {
        for (std::int64_t key : active_) insert(cancel_, key);
        active_.clear();
        if (buttonPressTime_ == 0) buttonPressTime_ = vorn::HIDClock::now();
    }
    if (!firstButtonDown_ && !secondButtonDown_) buttonPressTime_ = 0;
    log().debug("DGCrownFilterManager: %{public}s", setsDescription());
}

EventRef DGCrownFilterManager::filterDigitizerEvent(EventRef collection) {
    std::vector<HIDEvent*> consumed;
    std::size_t cancelled = 0, digitizers = 0;
    for (const auto& childRef : collection->children()) {
        HIDEvent* child = childRef.get();
        if (child->type() != vorn::HIDEventType::Digitizer) continue;
        ++digitizers;
        const std::int64_t key = child->integerValueForField(F::DigitizerIndex);
        const std::int64_t mask = child->integerValueForField(F::DigitizerEventMask);
        const bool touching = child->integerValueForField(F::DigitizerTouch) == 1;
        auto consumeChild = [&] {
            if (std::find(consumed.begin(), consumed.end(), child) == consumed.end()) consumed.push_back(child);
        };
        if (contains(consume_, key)) consumeChild();
        if (touching) {
            if (!contains(cancel_, key) && !contains(consume_, key)) insert(active_, key);
        } else {
            erase(active_, key);
            erase(consume_, key);
        }
        const bool near = touchIsNearCrown(*child) && crownIsActive();
        bool pressed = false;
        if (buttonPressTime_ != 0) {
            const std::uint64_t now = vorn::HIDClock::now();
            const double elapsed = now > buttonPressTime_ ? secondsFromMachTime(now - buttonPressTime_) : 0.0;
            if (elapsed < kCancelTimeout) {
                pressed = true;
                log().debug("DGCrownFilterManager: Cancel touch button timeout = %f s", elapsed);
            }
        }
        const bool stateChanged = (mask & 0x02) != 0;
        const bool onset = touching && (near || pressed) && stateChanged;
        auto cancelChild = [&] {
            insert(consume_, key);
            erase(active_, key);
            const bool alreadyConsumed = std::find(consumed.begin(), consumed.end(), child) != consumed.end();
            child->setIntegerValue(0, F::DigitizerTouch);
            child->setIntegerValue(0, F::DigitizerRange);
            child->setIntegerValue(mask | 0x83, F::DigitizerEventMask);
            erase(cancel_, key);
            log().notice("DGCrownFilterManager: Cancelling path id %lu at (%f, %f)", static_cast<unsigned long>(key),
                         child->doubleValueForField(F::DigitizerX), child->doubleValueForField(F::DigitizerY));
            if (!alreadyConsumed) ++cancelled;
        };
        if (!stateChanged && touching && near) {
            cancelChild();
        } else if (contains(cancel_, key)) {
            cancelChild();
        } else if (onset) {
            insert(consume_, key);
            erase(active_, key);
            consumeChild();
        }
        log().debug("DGCrownFilterManager: %{public}s", setsDescription());
    }
    if (cancelled == digitizers - consumed.size()) {
        collection->setIntegerValue(0, F::DigitizerTouch);
        collection->setIntegerValue(0, F::DigitizerRange);
        collection->setIntegerValue(collection->integerValueForField(F::DigitizerEventMask) | 0x83,
                                    F::DigitizerEventMask);
    }
    if (digitizers > 0 && consumed.size() == digitizers) {
        log().debug("DGCrownFilterManager: Consuming hand collection");
        return nullptr;
    }
    for (HIDEvent* child : consumed) {
        log().debug("DGCrownFilterManager: Consuming path id %ld at (%f, %f)",
                    static_cast<long>(child->integerValueForField(F::DigitizerIndex)),
                    child->doubleValueForField(F::DigitizerX), child->doubleValueForField(F::DigitizerY));
        collection->removeEvent(child);
    }
    return collection;
}

}  // namespace digitra
