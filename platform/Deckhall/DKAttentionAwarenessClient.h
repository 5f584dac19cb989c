// The attention-awareness service as a client sees it: while resumed, a
// stretch of the configured timeout without user input is reported as an
// event with event mask 1 (attention lost). Input is what the window's
// events report through DKAttentionAwarenessClient::noteUserInput(); time is
// the main run loop's clock.
//
//   DKAttentionAwarenessClient client;
//   client.setConfiguration({"MyIdleTimer", 0xF7F, 30}, /*shouldReset=*/true);
//   client.setEventHandler(queue, [](const DKAttentionEvent& e) { if (e.eventMask == 1) logOut(); });
//   client.resume();                          // suspend() stops it
//   DKAttentionAwarenessClient::noteUserInput();   // any input restarts the 30 s
//
// resume/suspend and noteUserInput may come from any thread; events arrive on the handler's queue.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct DKAttentionAwarenessConfiguration {
    std::string identifier;
    std::uint64_t eventMask = 0;
    double attentionLostTimeout = 0;  // seconds
};

struct DKAttentionEvent {
    std::uint64_t eventMask = 0;  // 1: attention lost
};

inline constexpr std::uint64_t kDKAttentionEventMaskAttentionLost = 1;

class DKAttentionAwarenessClient : public std::enable_shared_from_this<DKAttentionAwarenessClient> {
public:
    static std::shared_ptr<DKAttentionAwarenessClient> make();
    ~DKAttentionAwarenessClient();

    void setConfiguration(DKAttentionAwarenessConfiguration configuration, bool shouldReset);
    const DKAttentionAwarenessConfiguration& configuration() const { return configuration_; }
    void setEventHandler(std::shared_ptr<vorn::DispatchQueue> queue, std::function<void(const DKAttentionEvent&)> handler);
    // Fails without a configuration whose timeout is above 0.
    vorn::Expected<void> resume();
    vorn::Expected<void> suspend();
    bool isResumed() const;

    // User input anywhere in the process: every resumed client starts its timeout again.
    static void noteUserInput();

private:
    DKAttentionAwarenessClient() = default;
    void arm();
    void fire();
    mutable std::mutex mutex_;
    DKAttentionAwarenessConfiguration configuration_;
    std::shared_ptr<vorn::DispatchQueue> queue_;
    std::function<void(const DKAttentionEvent&)> handler_;
    bool resumed_ = false;
    vorn::TimerHandle timer_;
};
