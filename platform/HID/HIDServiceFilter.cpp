#include "HID/HIDServiceFilter.h"

namespace vorn {

std::shared_ptr<HIDEvent> HIDServiceFilter::filterEventMatching(const Dictionary&, std::shared_ptr<HIDEvent> event,
                                                                const std::shared_ptr<HIDConnection>&) {
    return event;
}

void HIDServiceFilter::setCancelHandler(std::function<void()>) {}
void HIDServiceFilter::activate() {}
void HIDServiceFilter::cancel() {}
void HIDServiceFilter::setDispatchQueue(std::shared_ptr<DispatchQueue>) {}
void HIDServiceFilter::setEventDispatcher(std::shared_ptr<HIDEventDispatcher>) {}
void HIDServiceFilter::clientNotification(const std::shared_ptr<HIDConnection>&, bool) {}

}  // namespace vorn
