// A session-wide manager of the session filter: sees every service that
// comes or goes, the session's queue and every event of the session, in the
// order of the instance's manager list. All calls come on the session queue.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "HID/HIDEvent.h"
#include "HID/HIDEventService.h"

#include <memory>

namespace digitra {

using ServiceRef = std::shared_ptr<vorn::HIDEventService>;
using EventRef = std::shared_ptr<vorn::HIDEvent>;
using QueueRef = std::shared_ptr<vorn::DispatchQueue>;

class DGSessionFilterManager {
public:
    virtual ~DGSessionFilterManager() = default;
    virtual void registerService(const ServiceRef& service) = 0;
    virtual void unregisterService(const ServiceRef& service) = 0;
    virtual void scheduleWithDispatchQueue(const QueueRef& queue) = 0;
    virtual void unscheduleWithDispatchQueue(const QueueRef& queue) = 0;
    // Returns the event to pass on, or null when it consumed it (a null event stays null).
    virtual EventRef filterEvent(const ServiceRef& service, EventRef event) = 0;
};

}  // namespace digitra
