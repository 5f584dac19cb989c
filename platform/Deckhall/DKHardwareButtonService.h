// The home-screen host's hardware-button service: presses of a button kind
// (1 home, 2 lock) go to the consumer of that kind with the highest priority
// (of equals, the latest) while its assertion is held.
//
//   auto assertion = DKHardwareButtonService::sharedInstance().beginConsumingPressesForButtonKind(1, consumer, 100);
//   DKHardwareButtonService::sharedInstance().press(1, DKButtonPress::Double);   // double press down, then up
//
// Presses come from `deckhallctl press home|lock single|double|long` (a system-wide notice
// "com.quorvin.deckhall.buttonpress" with the press in the home-screen state) once
// startListeningForSystemPresses() ran, or from press(). Consumers are called on the
// main thread; they are held weakly.
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::int64_t kDKButtonKindHome = 1;
inline constexpr std::int64_t kDKButtonKindLock = 2;
inline constexpr const char* kDKButtonPressNotification = "com.quorvin.deckhall.buttonpress";

enum class DKButtonPress { Single, Double, Long };

class DKHardwareButtonEventConsumer {
public:
    virtual ~DKHardwareButtonEventConsumer() = default;
    virtual void consumeSinglePressUpForButtonKind(std::int64_t) {}
    virtual void consumeDoublePressDownForButtonKind(std::int64_t) {}
    virtual void consumeDoublePressUpForButtonKind(std::int64_t) {}
    virtual void consumeLongPressForButtonKind(std::int64_t) {}
};

// Consumption lasts while this is held.
class DKHardwareButtonAssertion {
public:
    virtual ~DKHardwareButtonAssertion() = default;
};

class DKHardwareButtonService {
public:
    static DKHardwareButtonService& sharedInstance();

    std::shared_ptr<DKHardwareButtonAssertion> beginConsumingPressesForButtonKind(
        std::int64_t kind, std::weak_ptr<DKHardwareButtonEventConsumer> consumer, std::int64_t priority);
    void press(std::int64_t kind, DKButtonPress press);
    // Follows the presses deckhallctl records; false when the notice cannot be observed.
    bool startListeningForSystemPresses();
    // What deckhallctl does: record the press and post the notice.
    static vorn::Expected<void> postSystemPress(std::int64_t kind, DKButtonPress press);
    static std::optional<DKButtonPress> pressNamed(const std::string& name);  // "single", "double", "long"

private:
    struct Entry {
        std::uint64_t id;
        std::int64_t kind, priority;
        std::weak_ptr<DKHardwareButtonEventConsumer> consumer;
    };
    class Assertion;
    void end(std::uint64_t id);
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t next_ = 1;
    std::int64_t lastSerial_ = -1;
    bool listening_ = false;
};
