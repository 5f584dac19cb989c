// Ties the tool to the multi-user manager. As the device's current user it
// begins a user-sync task when mail waits at willSwitchUser (or unregisters
// when nothing does); inside the sync bubble (run for a user who is no longer
// current) uploadContent sends the whole outbox, and the task ends once the
// queue is idle. Also serves --print and --run.
//
//   auto stakeholder = PVUserSyncStakeholder::make(configuration);   // registers with the manager
//   stakeholder->processQueueAndExit();                               // --run
//
// --run decides once the queue has started up (its first free-space answer
// is in) and exits when the queue is idle again: 0 when nothing waits, 2 when
// mail was left unsent (failed, refused, or held back by critical free space).
//
// The manager calls from any thread; the queue's notifications arrive on its
// worker thread. The task and transaction are guarded by one mutex, under
// which a task is looked for and made in one step.
#pragma once

#include "Foundation/NotificationCenter.h"
#include "PVDeliveryQueue.h"
#include "PVProcessTransaction.h"
#include "Users/UMUserManager.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

inline constexpr const char* kCourierqSyncServiceName = "com.quorvin.courierq.sync.kip";

class PVUserSyncStakeholder : public vorn::UMUserSyncStakeholder, public std::enable_shared_from_this<PVUserSyncStakeholder> {
public:
    // Exit statuses of --run.
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitMailLeftUnsent = 2;

    struct Configuration {
        std::shared_ptr<vorn::UMUserManager> manager;
        std::function<std::shared_ptr<PVDeliveryQueue>()> queue;  // the shared queue, made on first use
        vorn::NotificationCenter* center = nullptr;
        vorn::NetworkController* network = nullptr;
        std::function<void()> reloadAccounts;
        std::function<void(int status)> exit;                      // ends the process
        std::FILE* output = stdout;                                // --print
    };

    // Creates the stakeholder and registers it under "com.quorvin.courierq.sync.kip".
    static std::shared_ptr<PVUserSyncStakeholder> make(Configuration configuration);
    ~PVUserSyncStakeholder() override;

    void uploadContent() override;
    void willSwitchUser() override;
    void printDeliveryQueue();
    void processQueueAndExit();
    void createAndStartTask();
    void endTask();

    bool runningInSyncBubble() const { return runningInSyncBubble_; }
    bool hasTask() const;
    bool holdsTransaction() const;
    bool exitWhenDone() const { return exitWhenDone_.load(); }

private:
    explicit PVUserSyncStakeholder(Configuration configuration);
    void setUp();
    void observeProcessing();
    void createAndStartTaskLocked();  // with mutex_ held
    void finishRunAndExit(PVDeliveryQueue& queue);
    void _processingDidStart();
    void _processingDidFinish();
    void _networkConfigurationChanged();

    Configuration configuration_;
    vorn::NotificationCenter& center_;
    bool runningInSyncBubble_ = false;
    mutable std::mutex mutex_;
    std::unique_ptr<PVProcessTransaction> transaction_;
    std::shared_ptr<vorn::UMUserSyncTask> task_;
    std::atomic<bool> exitWhenDone_{false};
    bool observing_ = false;
    std::vector<vorn::NotificationCenter::ObserverToken> tokens_;
    std::uint64_t networkToken_ = 0;
};
