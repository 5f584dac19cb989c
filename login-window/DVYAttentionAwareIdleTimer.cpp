#include "DVYAttentionAwareIdleTimer.h"

#include "DVYLog.h"
#include "Foundation/Immortal.h"
#include "Foundation/UserDefaults.h"
#include "Users/UMUserManager.h"

namespace {
const vorn::Logger& log() { return DVYLog(DVYLogCategory::AttentionAwareIdleTimer); }
}  // namespace

DVYAttentionAwareIdleTimer& DVYAttentionAwareIdleTimer::sharedInstance() {
    static vorn::Immortal<DVYAttentionAwareIdleTimer> timer(shouldSetupAttentionAwareIdleTimer());
    return timer.value;
}

bool DVYAttentionAwareIdleTimer::shouldSetupAttentionAwareIdleTimer() {
    static const bool used = [] {
        auto defaults = vorn::UserDefaults::standardUserDefaults();
        if (defaults && defaults->boolForKey("DVYDisableAttentionAwareIdleTimer")) return false;
        // The manager's isLoginSession says the current user is the login user.
        auto manager = vorn::UMUserManager::sharedManager();
        return manager->currentUser().has_value() && !manager->isLoginSession();
    }();
    return used;
}

DVYAttentionAwareIdleTimer::DVYAttentionAwareIdleTimer(bool used)
    : used_(used), client_(DKAttentionAwarenessClient::make()),
      queue_(vorn::DispatchQueue::makeSerial("DVYAttentionAwareIdleTimerQueue")) {
    client_->setConfiguration({kConfigurationIdentifier, kEventMask, kAttentionLostTimeout}, true);
    client_->setEventHandler(queue_, [this](const DKAttentionEvent& event) {
        if (event.eventMask == kDKAttentionEventMaskAttentionLost) {
            log().notice("Attention lost.");
            attentionLost();
        } else {
            log().notice("Untracked attention aware event: %llu", static_cast<unsigned long long>(event.eventMask));
        }
    });
}

DVYAttentionAwareIdleTimer::~DVYAttentionAwareIdleTimer() {
    client_->suspend();
    client_->setEventHandler(nullptr, nullptr);
    queue_->drain();
}

void DVYAttentionAwareIdleTimer::setDelegate(std::weak_ptr<DVYAttentionAwareIdleTimerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void DVYAttentionAwareIdleTimer::start() {
    if (!used_) return;
    if (auto resumed = client_->resume()) log().notice("Attention aware timer started successfully");
    else log().error("Attention aware timer failed to start: error = %{public}@.", resumed.error());
}

void DVYAttentionAwareIdleTimer::pause() {
    if (!used_) return;
    if (auto suspended = client_->suspend()) log().notice("Attention aware timer suspended successfully");
    else log().error("Attention aware timer failed to suspend: error = %{public}@.", suspended.error());
}

void DVYAttentionAwareIdleTimer::attentionLost() {
    std::shared_ptr<DVYAttentionAwareIdleTimerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (!delegate) return;
    log().notice("Attention aware idle timer fired.");
    delegate->idleTimerFired();
}
