// Whether the managed configuration lets a shared device offer a guest
// (temporary) session. The value is cached and guarded as a reader-writer
// lock (reads from any thread, writes exclusive); a change of the effective
// settings that changes it logs, stores it and queues one deferrable stack
// update on the main queue. An unchanged value does nothing.
//
//   if (DVYTemporarySessionSupport::sharedInstance().isTemporarySessionAllowed()) showGuestButton();
#pragma once

#include "Foundation/NotificationCenter.h"

#include <functional>
#include <shared_mutex>

class DVYTemporarySessionSupport {
public:
    static DVYTemporarySessionSupport& sharedInstance();
    // `read` gives the setting (the shared profile connection's by default);
    // `stackUpdate` is the deferrable stack update (DVYUIUpdateSupport's by default).
    DVYTemporarySessionSupport(std::function<bool()> read = {}, std::function<void()> stackUpdate = {});
    ~DVYTemporarySessionSupport();
    DVYTemporarySessionSupport(const DVYTemporarySessionSupport&) = delete;
    DVYTemporarySessionSupport& operator=(const DVYTemporarySessionSupport&) = delete;

    bool isTemporarySessionAllowed() const;
    // On every effective-settings change.
    void updateAnonymousTemporaryUserSetting();

private:
    std::function<bool()> read_;
    std::function<void()> stackUpdate_;
    mutable std::shared_mutex queue_;  // "DVYAnonymousTemporaryUserSupport Queue"
    bool isTemporarySessionAllowed_ = false;
    vorn::NotificationCenter::ObserverToken observer_;
};
