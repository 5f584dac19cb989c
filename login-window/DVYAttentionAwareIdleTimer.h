// Logs an idle student out: when a student's session has had no input for
// 30 s (the attention-awareness client's "attention lost"), the delegate is
// told on "DVYAttentionAwareIdleTimerQueue". The login user's own session,
// and a session where "DVYDisableAttentionAwareIdleTimer" is set, never use it.
//
//   auto& timer = DVYAttentionAwareIdleTimer::sharedInstance();
//   if (DVYAttentionAwareIdleTimer::shouldSetupAttentionAwareIdleTimer()) {
//       timer.setDelegate(appDelegate);
//       timer.start();                 // pause() while a login holds interaction
//   }
//
// start and pause may be called from any thread, any number of times.
#pragma once

#include "Deckhall/DKAttentionAwarenessClient.h"

#include <memory>

class DVYAttentionAwareIdleTimerDelegate {
public:
    virtual ~DVYAttentionAwareIdleTimerDelegate() = default;
    virtual void idleTimerFired() = 0;
};

class DVYAttentionAwareIdleTimer {
public:
    static constexpr const char* kConfigurationIdentifier = "DVYAttentionAwareIdleTimerConfig";
    static constexpr std::uint64_t kEventMask = 3967;
    static constexpr double kAttentionLostTimeout = 30;

    static DVYAttentionAwareIdleTimer& sharedInstance();
    // Decided once per process: a student's session without the defaults key.
    static bool shouldSetupAttentionAwareIdleTimer();

    // `used`: the decision above (tests give their own).
    explicit DVYAttentionAwareIdleTimer(bool used);
    // Waits for an event already on its queue, which still refers to this timer.
    ~DVYAttentionAwareIdleTimer();
    void setDelegate(std::weak_ptr<DVYAttentionAwareIdleTimerDelegate> delegate);
    void start();
    void pause();
    const std::shared_ptr<DKAttentionAwarenessClient>& client() const { return client_; }

private:
    void attentionLost();
    bool used_;
    std::mutex mutex_;
    std::weak_ptr<DVYAttentionAwareIdleTimerDelegate> delegate_;
    std::shared_ptr<DKAttentionAwarenessClient> client_;
    std::shared_ptr<vorn::DispatchQueue> queue_;
};
