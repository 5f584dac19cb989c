#include "PVUserSyncStakeholder.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

#include <unistd.h>

using namespace vorn;

namespace {

const Logger& generalLog() {
    static const Logger log("com.quorvin.email", "General");
    return log;
}

constexpr const char* kUploadContent = "-[PVUserSyncStakeholder uploadContent]";

}  // namespace

PVUserSyncStakeholder::PVUserSyncStakeholder(Configuration configuration)
    : configuration_(std::move(configuration)),
      center_(configuration_.center ? *configuration_.center : vorn::NotificationCenter::defaultCenter()) {}

std::shared_ptr<PVUserSyncStakeholder> PVUserSyncStakeholder::make(Configuration configuration) {
    std::shared_ptr<PVUserSyncStakeholder> stakeholder(new PVUserSyncStakeholder(std::move(configuration)));
    stakeholder->setUp();
    if (auto r = stakeholder->configuration_.manager->registerUserSyncStakeholder(stakeholder, kCourierqSyncServiceName); !r)
        generalLog().error("cannot register with the user manager: %{public}@", r.error());
    return stakeholder;
}

PVUserSyncStakeholder::~PVUserSyncStakeholder() {
    for (auto t : tokens_) center_.removeObserver(t);
    if (configuration_.network) configuration_.network->removeObserver(networkToken_);
}

void PVUserSyncStakeholder::setUp() {
    auto current = configuration_.manager->currentUser();
    runningInSyncBubble_ = !current || current->uid != ::getuid();
    if (!runningInSyncBubble_) return;
    PVProcessTransaction initialization("com.quorvin.mail.stakeholder-initialization");
    if (configuration_.reloadAccounts) configuration_.reloadAccounts();
    if (configuration_.network) {
        std::weak_ptr<PVUserSyncStakeholder> weak = weak_from_this();
        networkToken_ = configuration_.network->addObserver([weak](NetworkController::Change change) {
            if (change != NetworkController::Change::Configuration) return;
            if (auto self = weak.lock()) self->_networkConfigurationChanged();
        });
    }
    observeProcessing();
}

void PVUserSyncStakeholder::observeProcessing() {
    std::lock_guard lock(mutex_);
    if (observing_) return;
    observing_ = true;
    std::weak_ptr<PVUserSyncStakeholder> weak = weak_from_this();
    tokens_.push_back(center_.addObserver(PVDeliveryQueueProcessingStartedNotification, nullptr, [weak](const vorn::Notification&) {
        if (auto self = weak.lock()) self->_processingDidStart();
    }));
    tokens_.push_back(center_.addObserver(PVDeliveryQueueProcessingFinishedNotification, nullptr, [weak](const vorn::Notification&) {
        if (auto self = weak.lock()) self->_processingDidFinish();
    }));
}

bool PVUserSyncStakeholder::hasTask() const {
    std::lock_guard lock(mutex_);
    return task_ != nullptr;
}

bool PVUserSyncStakeholder::holdsTransaction() const {
    std::lock_guard lock(mutex_);
    return transaction_ != nullptr;
}

void PVUserSyncStakeholder::createAndStartTask() {
    std::lock_guard lock(mutex_);
    createAndStartTaskLocked();
}

void PVUserSyncStakeholder::createAndStartTaskLocked() {
    VORN_ASSERT(task_ == nullptr, "task already exists!");
    task_ = configuration_.manager->makeUserSyncTask("mail delivery", "client requested", "com.quorvin.postvane");
    if (auto r = task_->begin(); !r) generalLog().error("cannot begin the user-sync task: %{public}@", r.error());
}

void PVUserSyncStakeholder::endTask() {
    std::shared_ptr<UMUserSyncTask> task;
    {
        std::lock_guard lock(mutex_);
        task.swap(task_);
    }
    if (task) task->end();
}

void PVUserSyncStakeholder::uploadContent() {
    auto queue = configuration_.queue();
    {
        // The manager may call from any thread while --run calls from the
        // queue's: the check and the new task are one step.
        std::lock_guard lock(mutex_);
        if (task_) {
            generalLog().info("%{public}s: task already exists", kUploadContent);
            return;
        }
        std::uint64_t pending = queue->numberOfPendingMessages();
        if (pending == 0) {
            generalLog().info("%{public}s: no pending messages found", kUploadContent);
            return;
        }
        generalLog().info("%{public}s: creating sync task for %lu messages", kUploadContent, static_cast<unsigned long>(pending));
        createAndStartTaskLocked();
        // Posted under the lock: whoever sees the task finds its request queued before theirs.
        queue->processQueueAndPlaySoundOnSuccess(false, true);
    }
}

void PVUserSyncStakeholder::willSwitchUser() {
    if (runningInSyncBubble_) return;
    auto queue = configuration_.queue();
    if (!queue->isBusy() && queue->numberOfPendingMessages() == 0) {
        configuration_.manager->unregisterStakeholder(shared_from_this(), 0, "willSwitchUser");
        return;
    }
    std::lock_guard lock(mutex_);
    if (!task_) createAndStartTaskLocked();
}

void PVUserSyncStakeholder::printDeliveryQueue() {
    std::string text = configuration_.queue()->copyDiagnosticInformation();
    std::fprintf(configuration_.output, "%s\n", text.c_str());
    std::fflush(configuration_.output);
}

void PVUserSyncStakeholder::processQueueAndExit() {
    auto queue = configuration_.queue();
    std::weak_ptr<PVUserSyncStakeholder> weak = weak_from_this();
    // Decide only once the queue has started up: before its first free-space
    // answer and count the pending count reads 0.
    queue->whenStartedUp([weak, queue] {
        auto self = weak.lock();
        if (!self) return;
        if (queue->isSuspended()) {
            // Free space is critical: nothing can be sent now, and no run would end.
            std::uint64_t waiting = queue->countPendingMessages();
            generalLog().info("delivery is suspended: %lu message(s) left unsent", static_cast<unsigned long>(waiting));
            self->configuration_.exit(waiting == 0 ? kExitSuccess : kExitMailLeftUnsent);
            return;
        }
        if (queue->numberOfPendingMessages() == 0) {
            self->configuration_.exit(kExitSuccess);
            return;
        }
        self->exitWhenDone_ = true;
        // The end of the run must be seen even outside the sync bubble.
        self->observeProcessing();
        self->uploadContent();
        // Queued after the request: a refused request (the queue suspended in
        // the meantime) starts no run, so the end is the queue being idle.
        queue->whenIdle([weak, queue] {
            if (auto self = weak.lock()) self->finishRunAndExit(*queue);
        });
    });
}

void PVUserSyncStakeholder::finishRunAndExit(PVDeliveryQueue& queue) {
    endTask();
    {
        std::lock_guard lock(mutex_);
        if (transaction_) transaction_->invalidate();
        transaction_.reset();
    }
    std::uint64_t waiting = queue.countPendingMessages();
    if (waiting > 0) generalLog().info("%lu message(s) left unsent", static_cast<unsigned long>(waiting));
    configuration_.exit(waiting == 0 ? kExitSuccess : kExitMailLeftUnsent);
}

void PVUserSyncStakeholder::_processingDidStart() {
    std::lock_guard lock(mutex_);
    transaction_ = std::make_unique<PVProcessTransaction>("com.quorvin.mail.stakeholder-processing");
}

void PVUserSyncStakeholder::_processingDidFinish() {
    auto queue = configuration_.queue();
    std::weak_ptr<PVUserSyncStakeholder> weak = weak_from_this();
    // A run restarted by a request that came during it is still the same sync:
    // the task ends only when the queue has settled.
    queue->whenIdle([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->endTask();
        std::lock_guard lock(self->mutex_);
        if (self->transaction_) self->transaction_->invalidate();
        self->transaction_.reset();
        // After --run, the exit follows from the queue being idle (processQueueAndExit).
    });
}

void PVUserSyncStakeholder::_networkConfigurationChanged() {
    bool up = configuration_.network && configuration_.network->isNetworkUp();
    generalLog().info("#Network network %{public}@", up ? "YES" : "NO");
}
