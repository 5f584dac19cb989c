// The base of every device property provider: an observable value that the
// device copies under the provider's key. Subclasses give key() and, for live
// providers, beginUpdating/endUpdating; they store through setValue(), which
// tells observers only of real changes.
//
//   class PUPNamePropertyProvider : public PUPDevicePropertyProvider {
//       std::string key() const override { return OVKDeviceNameKey; }
//   };
//
// Main thread only, like the device.
#pragma once

#include "PUPDevicePropertyProviding.h"

#include "Foundation/Error.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

#include <cstdint>
#include <memory>
#include <string>

class PUPDevicePropertyProvider : public PUPDevicePropertyProviding,
                                  public std::enable_shared_from_this<PUPDevicePropertyProvider> {
public:
    PUPDevicePropertyProvider() = default;
    explicit PUPDevicePropertyProvider(vorn::Value initial) : value_(std::move(initial)) {}
    PUPDevicePropertyProvider(const PUPDevicePropertyProvider&) = delete;
    PUPDevicePropertyProvider& operator=(const PUPDevicePropertyProvider&) = delete;

    std::string key() const override;  // a subclass must override it
    vorn::Value value() const override { return value_.get(); }
    virtual void setValue(vorn::Value value) { value_.set(std::move(value)); }

    vorn::ObservationToken addValueObserver(bool initial, std::function<void()> didChange) override;
    void removeValueObserver(vorn::ObservationToken token) override { value_.removeObserver(token); }

    void failedToFetchValueWithError(const vorn::Error& error) const;
    std::string description() const;
    std::string debugDescription() const { return description(); }

    // The "DeviceProperty" log of every provider.
    static const vorn::Logger& log();

protected:
    // Registers for a system-wide name with delivery on the main queue; -1 and the error on failure.
    static std::int32_t registerSystemNotification(const std::string& name, vorn::SystemNotificationCenter::Handler handler,
                                                   std::optional<vorn::Error>& error);
    static void cancelSystemNotification(std::int32_t& token);
    // The handler runs now when on the main thread, else later on it.
    static void onMainThread(std::function<void()> work);

private:
    vorn::Observable<vorn::Value> value_;
};
