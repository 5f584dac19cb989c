// One touch controller service bound to one stylus link service, and the
// chain of filters every event of either service runs through. The pair is
// its stylus service's delegate: a new pressure range goes on to the touch
// controller as properties and into the chain's pressure combinator.
//
//   auto pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
//   pair->addFilter(std::make_unique<DGEventCombinator>(...));
//   event = pair->filter(service, std::move(event));
//   pair->removeAllFilters();   // flushed and destroyed on a background queue
//
// Used on the session queue. The filters are owned by the pair; nothing in
// the chain owns the pair back.
#pragma once

#include "DGFilterInterface.h"
#include "DGHIDLumbrelService.h"
#include "DGHIDTouchService.h"

#include <memory>
#include <vector>

namespace digitra {

class DGEventCombinator;

class DGHIDServicePair : public DGHIDLumbrelServiceDelegate, public std::enable_shared_from_this<DGHIDServicePair> {
public:
    static std::shared_ptr<DGHIDServicePair> pairWithTouchService(std::shared_ptr<DGHIDTouchService> touch,
                                                                  std::shared_ptr<DGHIDLumbrelService> lumbrel);
    DGHIDServicePair(std::shared_ptr<DGHIDTouchService> touch, std::shared_ptr<DGHIDLumbrelService> lumbrel);
    ~DGHIDServicePair() override;

    const std::shared_ptr<DGHIDTouchService>& touchService() const { return touchService_; }
    const std::shared_ptr<DGHIDLumbrelService>& lumbrelService() const { return lumbrelService_; }

    void addFilter(std::unique_ptr<DGFilterInterface> filter);
    void removeFilter(DGFilterInterface* filter);
    // Flushes and destroys every filter, in chain order, on the global queue.
    void removeAllFilters();
    // The same, at once on the calling queue (the session closes).
    void removeAllFiltersNow();
    std::size_t filterCount() const { return filters_.size(); }

    EventRef filter(const ServiceRef& service, EventRef event);
    bool containsTouchService(const DGHIDTouchService* s) const { return s && s == touchService_.get(); }
    bool containsLumbrelService(const DGHIDLumbrelService* s) const { return s && s == lumbrelService_.get(); }

    void lumbrelServiceDidChangePressureMin(DGHIDLumbrelService& service, const vorn::Value& value) override;
    void lumbrelServiceDidChangePressureMax(DGHIDLumbrelService& service, const vorn::Value& value) override;
    void lumbrelServiceDidChangePressureUnit(DGHIDLumbrelService& service, const vorn::Value& value) override;

private:
    enum class Bound { Min, Max, Unit };
    void pressureChanged(Bound bound, DGHIDLumbrelService& service, const vorn::Value& value);

    std::vector<std::unique_ptr<DGFilterInterface>> filters_;
    std::shared_ptr<DGHIDTouchService> touchService_;
    std::shared_ptr<DGHIDLumbrelService> lumbrelService_;
};

}  // namespace digitra
