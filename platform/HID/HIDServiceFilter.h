// A service filter: the event system matches a filter class against each HID
// service (HIDServiceFilterClass), creates one filter for each service it
// accepts, hands it a queue, a dispatcher and a cancel handler, activates it and
// passes every event of the service through filterEvent before delivering it.
//
// The host calls every operation on the queue given with setDispatchQueue; a
// filter takes no locks. filterEvent returns the event to deliver (the same,
// changed or another one) or nullptr to drop it.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Value.h"
#include "HID/HIDConnection.h"
#include "HID/HIDEvent.h"
#include "HID/HIDEventDispatcher.h"

#include <functional>
#include <memory>
#include <string>

namespace vorn {

class HIDServiceFilter {
public:
    virtual ~HIDServiceFilter() = default;

    // A null Value when the filter does not serve the key.
    virtual Value propertyForKey(const std::string& key, const std::shared_ptr<HIDConnection>& client) = 0;
    // Answers whether the filter took the value.
    virtual bool setProperty(const Value& value, const std::string& key,
                             const std::shared_ptr<HIDConnection>& client) = 0;
    virtual std::shared_ptr<HIDEvent> filterEvent(std::shared_ptr<HIDEvent> event) = 0;

    // Optional operations.
    virtual std::shared_ptr<HIDEvent> filterEventMatching(const Dictionary& matching, std::shared_ptr<HIDEvent> event,
                                                          const std::shared_ptr<HIDConnection>& client);
    virtual void setCancelHandler(std::function<void()> handler);
    virtual void activate();
    // Ends the filter: the cancel handler runs once, later, on the queue.
    virtual void cancel();
    virtual void setDispatchQueue(std::shared_ptr<DispatchQueue> queue);
    virtual void setEventDispatcher(std::shared_ptr<HIDEventDispatcher> dispatcher);
    virtual void clientNotification(const std::shared_ptr<HIDConnection>& client, bool added);

    virtual std::string description() const = 0;
};

}  // namespace vorn
