// A system alert service that records every alert and lets a test, or an
// automatic responder, press its buttons.
//
//   auto alerts = std::make_shared<RecordingAlertService>();
//   alerts->setAutomaticResponse(kSystemAlertAlternateResponse);  // press the alternate button of each
//   ...
//   alerts->respond(alerts->liveAlerts().front(), kSystemAlertDefaultResponse);
//
// An alert with a timeout answers kSystemAlertCancelResponse when it runs out
// (on the run loop's clock).
// Answers are posted to the main run loop. Main thread only.
#pragma once

#include "SystemAlerts/SystemAlertService.h"

#include "Foundation/RunLoop.h"

#include <optional>
#include <vector>

namespace vorn {

class RecordingAlertService : public SystemAlertService, public std::enable_shared_from_this<RecordingAlertService> {
public:
    using SystemAlertService::createNotification;
    Expected<SystemAlertHandle> createNotification(const Dictionary& options, double timeout, std::uint64_t flags) override;
    std::optional<Error> addResponseSource(SystemAlertHandle handle, ResponseCallback callback) override;
    void cancelNotification(SystemAlertHandle handle) override;
    void releaseNotification(SystemAlertHandle handle) override;
    Dictionary responseDictionary(SystemAlertHandle handle) const override;

    struct Alert {
        SystemAlertHandle handle = 0;
        Dictionary options;
        double timeout = 0;
        std::uint64_t flags = 0;
        bool cancelled = false;
        bool released = false;
        std::optional<unsigned long> response;
        Dictionary responseDictionary;  // what was typed into the text fields
        ResponseCallback callback;
        TimerHandle timeoutTimer;
    };
    const std::vector<Alert>& alerts() const { return alerts_; }
    // Shown and neither answered, cancelled nor released.
    std::vector<SystemAlertHandle> liveAlerts() const;
    std::optional<Alert> alert(SystemAlertHandle handle) const;
    // Called with each alert when its response source is added (a tool prints it).
    void setShownHandler(std::function<void(const Alert&)> handler) { shown_ = std::move(handler); }
    // Presses a button, with what was typed ({kSystemAlertTextFieldValuesKey: ...}); false when
    // the alert is not live or has no response source.
    bool respond(SystemAlertHandle handle, unsigned long flags, Dictionary typed = {});

    void setAutomaticResponse(std::optional<unsigned long> flags) { automatic_ = flags; }
    void failNextCreate() { failCreate_ = true; }
    void failNextSource() { failSource_ = true; }

private:
    Alert* find(SystemAlertHandle handle);
    std::vector<Alert> alerts_;
    SystemAlertHandle next_ = 1;
    std::optional<unsigned long> automatic_;
    std::function<void(const Alert&)> shown_;
    bool failCreate_ = false;
    bool failSource_ = false;
};

}  // namespace vorn
