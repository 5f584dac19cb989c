// The service filter of a keyboard cover's touch surface: makes the surface
// look like a trackpad to the rest of the system. It rewrites the service's
// usage and gesture properties, turns every digitizer frame into trackpad
// events through its HIDParser, serves the tap-to-click settings and relays the
// host's screen and cover state to the service.
//
//   std::int64_t score = 0;
//   if (FendletServiceFilter::matchService(service, {}, &score)) {
//       auto filter = FendletServiceFilter::make(service);   // nullptr: no surface dimensions
//       filter->setDispatchQueue(queue);
//       filter->setEventDispatcher(dispatcher);
//       filter->activate();
//       auto out = filter->filterEvent(frame);
//   }
//
// The host calls every operation on the queue it hands over; the parser runs
// inside filterEvent on the caller's thread. The dispatch handler holds the
// filter weakly, so the parser does not keep the filter alive.
#pragma once

#include "HIDParser.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Value.h"
#include "HID/HIDEventService.h"
#include "HID/HIDServiceFilter.h"

#include <functional>
#include <memory>
#include <string>

namespace fendlet {

class FendletServiceFilter : public vorn::HIDServiceFilter,
                             public std::enable_shared_from_this<FendletServiceFilter> {
public:
    static constexpr std::int64_t kMatchScore = 500;

    static bool matchService(const std::shared_ptr<vorn::HIDEventService>& service, const vorn::Dictionary& options,
                             std::int64_t* score);
    // The filter for one service, or nullptr when the service does not give its
    // surface dimensions. The service's properties are rewritten either way.
    static std::shared_ptr<FendletServiceFilter> make(const std::shared_ptr<vorn::HIDEventService>& service);
    static std::shared_ptr<FendletServiceFilter> make(const std::shared_ptr<vorn::HIDEventService>& service,
                                                      vorn::Dictionary bundleInfo);
    // The plug-in's information dictionary; its "Acceleration" entry is served back as properties.
    static vorn::Dictionary bundleInfo();
    ~FendletServiceFilter() override;

    void configureService();

    vorn::Value propertyForKey(const std::string& key, const std::shared_ptr<vorn::HIDConnection>& client) override;
    bool setProperty(const vorn::Value& value, const std::string& key,
                     const std::shared_ptr<vorn::HIDConnection>& client) override;
    std::shared_ptr<vorn::HIDEvent> filterEvent(std::shared_ptr<vorn::HIDEvent> event) override;
    std::shared_ptr<vorn::HIDEvent> filterEventMatching(const vorn::Dictionary& matching,
                                                        std::shared_ptr<vorn::HIDEvent> event,
                                                        const std::shared_ptr<vorn::HIDConnection>& client) override;
    void setCancelHandler(std::function<void()> handler) override;
    void activate() override;
    void cancel() override;
    void setDispatchQueue(std::shared_ptr<vorn::DispatchQueue> queue) override;
    void setEventDispatcher(std::shared_ptr<vorn::HIDEventDispatcher> dispatcher) override;
    void clientNotification(const std::shared_ptr<vorn::HIDConnection>& client, bool added) override;
    std::string description() const override { return "FendletServiceFilter"; }

    std::shared_ptr<vorn::HIDEventService> service() const { return service_.lock(); }
    const std::shared_ptr<HIDParser>& parser() const { return parser_; }
    std::shared_ptr<vorn::HIDConnection> client() const { return client_.lock(); }
    std::shared_ptr<vorn::HIDEventDispatcher> dispatcher() const { return dispatcher_.lock(); }
    const vorn::Dictionary& accelSettings() const { return accelSettings_; }
    float surfaceWidth_mm() const { return width_mm_; }
    float surfaceHeight_mm() const { return height_mm_; }

    explicit FendletServiceFilter(const std::shared_ptr<vorn::HIDEventService>& service);

private:
    std::function<void()> cancelHandler_;
    std::shared_ptr<vorn::DispatchQueue> queue_;
    bool activated_ = false;
    bool clientAdded_ = false;
    std::weak_ptr<vorn::HIDEventService> service_;
    std::shared_ptr<HIDParser> parser_;
    std::weak_ptr<vorn::HIDConnection> client_;
    std::weak_ptr<vorn::HIDEventDispatcher> dispatcher_;
    vorn::Dictionary accelSettings_;
    float width_mm_ = 0;
    float height_mm_ = 0;
};

}  // namespace fendlet
