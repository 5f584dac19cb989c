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
      center_(configuration_.center ? *configuration_.center : NotificationCenter::defaultCenter()) {}

std::shared_ptr<PVUserSyncStakeholder> PVUserSyncStakeholder::make(Configuration configuration) {
    std::shared_ptr<PVUserSyncStakeholder> stakeholder(new PVUserSyncStakeholder(std::move(configuration)));
    stakeholder->setUp();
    if (auto r = stakeholder->configuration_.manager->registerUserSyncStakeholder(stakeholder, kCourierqSyncServiceName); !r)
        generalLog().error("cannot register with the user manager: %@", r.error());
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
    tokens_.push_back(center_.addObserver(PVDeliveryQueueProcessingStartedNotification, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock()) self->_processingDidStart();
    }));
    tokens_.push_back(center_.addObserver(PVDeliveryQueueProcessingFinishedNotification, nullptr, [weak](const Notification&) {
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
    VORN_ASSERT(task_ == nullptr, "task already exists!");
    task_ = configuration_.manager->makeUserSyncTask("mail delivery", "client requested", "com.quorvin.postvane");
    if (auto r = task_->begin(); !r) generalLog().error("cannot begin the user-sync task: %@", r.error());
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
    if (hasTask()) {
        generalLog().info("%{public}s: task already exists", kUploadContent);
        return;
    }
    auto queue = configuration_.queue();
    std::uint64_t pending = queue->numberOfPendingMessages();
    if (pending > 0) {
        generalLog().info("%{public}s: creating sync task for %lu messages", kUploadContent, static_cast<unsigned long>(pending));
        createAndStartTask();
        queue->processQueueAndPlaySoundOnSuccess(false, true);
    } else {
        generalLog().info("%{public}s: no pending messages found", kUploadContent);
    }
}

void PVUserSyncStakeholder::willSwitchUser() {
    if (runningInSyncBubble_) return;
    auto queue = configuration_.queue();
    if (queue->isBusy() || queue->numberOfPendingMessages() > 0) {
        std::lock_guard lock(mutex_);
        if (task_) return;
    } else {
        configuration_.manager->unregisterStakeholder(shared_from_this(), 0, "willSwitchUser");
        return;
    }
    createAndStartTask();
}

void PVUserSyncStakeholder::printDeliveryQueue() {
    std::string text = configuration_.queue()->copyDiagnosticInformation();
    std::fprintf(configuration_.output, "%s\n", text.c_str());
    std::fflush(configuration_.output);
}

void PVUserSyncStakeholder::processQueueAndExit() {
    auto queue = configuration_.queue();
    std::weak_ptr<PVUserSyncStakeholder> weak = weak_from_this();
    // Decide only on a real count: before the first one the pending count reads 0.
    queue->whenCountsKnown([weak, queue] {
        auto self = weak.lock();
        if (!self) return;
        if (queue->numberOfPendingMessages() == 0) {
            self->configuration_.exit(kExitSuccess);
            return;
        }
        self->exitWhenDone_ = true;
        // The end of the run must be seen even outside the sync bubble.
        self->observeProcessing();
        self->uploadContent();
    });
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
    queue->whenIdle([weak, queue] {
        auto self = weak.lock();
        if (!self) return;
        self->endTask();
        {
            std::lock_guard lock(self->mutex_);
            if (self->transaction_) self->transaction_->invalidate();
            self->transaction_.reset();
        }
        if (self->exitWhenDone_)
            self->configuration_.exit(queue->numberOfPendingMessages() == 0 ? kExitSuccess : kExitMailLeftUnsent);
    });
}

void PVUserSyncStakeholder::_networkConfigurationChanged() {
    bool up = configuration_.network && configuration_.network->isNetworkUp();
    generalLog().info("#Network network %@", up ? "YES" : "NO");
}
