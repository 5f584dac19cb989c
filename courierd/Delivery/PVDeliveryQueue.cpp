#include "PVDeliveryQueue.h"

#include "CourierqStrings.h"
#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "Mail/PVActivityMonitor.h"
#include "Mail/PVError.h"
#include "Mail/PVUserAgent.h"
#include "MessagePersistenceDeliveryInfo.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>
#include <unordered_map>

using namespace vorn;

namespace {

const Logger& queueLog() {
    static const Logger log("com.quorvin.email", "PVDeliveryQueue");
    return log;
}

constexpr const char* kPowerAssertion = "com.quorvin.message.delivery";
constexpr std::uint64_t kLargeMessage = 10485760;
constexpr std::int64_t kMaximumFailures = 10;
constexpr std::int64_t kCellularFailures = 3;

std::mutex sharedMutex;
std::shared_ptr<PVDeliveryQueue>& sharedStorage() {
    static std::shared_ptr<PVDeliveryQueue> queue;
    return queue;
}

Array libraryIDs(const std::vector<PVLibraryMessage>& messages) {
    Array out;
    for (const auto& m : messages) out.emplace_back(m.libraryID);
    return out;
}

}  // namespace

const char* PVDeliveryQueue::toString(State state) {
    switch (state) {
    case State::Ready: return "PVDeliveryQueueStateReady";
    case State::Processing: return "PVDeliveryQueueStateProcessing";
    case State::Suspended: return "PVDeliveryQueueStateSuspended";
    }
    return "PVDeliveryQueueStateReady";
}

const char* PVDeliveryQueue::toString(Event event) {
    switch (event) {
    case Event::ProcessRequest: return "process request";
    case Event::Suspend: return "suspend";
    case Event::Resume: return "resume";
    case Event::RunFinished: return "run finished";
    }
    return "?";
}

PVDeliveryQueue::PVDeliveryQueue(Configuration configuration)
    : configuration_(std::move(configuration)),
      center_(configuration_.center ? *configuration_.center : vorn::NotificationCenter::defaultCenter()),
      network_(configuration_.network ? *configuration_.network : NetworkController::shared()),
      power_(configuration_.power ? *configuration_.power : PowerController::shared()),
      stateQueue_(DispatchQueue::makeSerial("com.quorvin.postvane.delivery")),
      jobQueue_(DispatchQueue::makeSerial("com.quorvin.postvane.delivery.jobs")) {}

std::shared_ptr<PVDeliveryQueue> PVDeliveryQueue::make(Configuration configuration) {
    std::shared_ptr<PVDeliveryQueue> queue(new PVDeliveryQueue(std::move(configuration)));
    queue->setUp();
    return queue;
}

void PVDeliveryQueue::setSharedDeliveryQueue(std::shared_ptr<PVDeliveryQueue> queue) {
    std::lock_guard lock(sharedMutex);
    sharedStorage() = std::move(queue);
}

std::shared_ptr<PVDeliveryQueue> PVDeliveryQueue::sharedDeliveryQueue() {
    std::lock_guard lock(sharedMutex);
    return sharedStorage();
}

PVDeliveryQueue::~PVDeliveryQueue() {
    for (auto token : observerTokens_) center_.removeObserver(token);
    network_.removeObserver(networkObserver_);
    if (outboxObserver_ && configuration_.library) configuration_.library->removeObserver(outboxObserver_);
    if (diagnosticsToken_) LogSystem::removeStateHandler(diagnosticsToken_);
}

void PVDeliveryQueue::setUp() {
    VORN_ASSERT(configuration_.library != nullptr, "App is in daemon mode, but accessing database");
    state_ = static_cast<std::int32_t>(State::Suspended);
    hasAdequateFreeSpace_ = false;

    auto outbox = _outboxStore();
    auto inProgress = _messagesInProgress();
    if (!inProgress.empty()) {
        queueLog().info("Resetting delivery state for %d messages", int(inProgress.size()));
        std::vector<std::int64_t> ids;
        for (const auto& m : inProgress) ids.push_back(m.libraryID);
        configuration_.library->setFlags(ids, MessageFlags::QueuedForDelivery, MessageFlags::IsBeingDelivered);
    }
    isReachable_ = network_.isReachable();

    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    auto onState = [this, weak](std::function<void(PVDeliveryQueue&)> body) {
        return [weak, body = std::move(body), queue = stateQueue_](const vorn::Notification&) {
            queue->async([weak, body] {
                if (auto self = weak.lock()) body(*self);
            });
        };
    };
    observerTokens_.push_back(center_.addObserver(MailApplicationDidChangeAccounts, nullptr, [weak, q = stateQueue_](const vorn::Notification& n) {
        auto text = n.userInfo.empty() ? std::string(MailApplicationDidChangeAccounts) : Value(n.userInfo).description();
        q->async([weak, text] {
            auto self = weak.lock();
            if (!self) return;
            queueLog().info("change in mail accounts detected: %{public}@", text);
            self->_updateCounts();
            self->dispatch(Event::ProcessRequest);
        });
    }));
    observerTokens_.push_back(center_.addObserver(PVUIFocusedMessageDidChange, nullptr, [weak, q = stateQueue_](const vorn::Notification& n) {
        std::optional<std::int64_t> focused = n.userInfo.number("libraryID");
        q->async([weak, focused] {
            auto self = weak.lock();
            if (!self) return;
            if (focused) {
                queueLog().info("message got UI focus: %lld", static_cast<long long>(*focused));
                self->messageWithUIFocus_ = *focused;
            } else {
                self->messageWithUIFocus_ = INT64_MAX;
            }
        });
    }));
    observerTokens_.push_back(center_.addObserver(PVDeliveryQueueProcessingFinishedNotification, nullptr,
                                                  onState([](PVDeliveryQueue& self) { self._queueProcessingDidFinish(); })));
    observerTokens_.push_back(center_.addObserver(vorn::kCurrentLocaleDidChangeNotification, nullptr, onState([](PVDeliveryQueue& self) {
        queueLog().info("locale change detected");
        std::lock_guard lock(self.errorsMutex_);
        self.lastErrorForMessage_.reset();
    })));
    networkObserver_ = network_.addObserver([weak, q = stateQueue_](NetworkController::Change change) {
        if (change != NetworkController::Change::Reachability) return;
        q->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->isReachable_ = self->network_.isReachable();
            queueLog().info("detected change in network reachability: %d", self->isReachable_ ? 1 : 0);
        });
    });

    // The diagnostics generator: a state dump of the log includes the queue.
    diagnosticsToken_ = LogSystem::addStateHandler("PVDeliveryQueue", [weak] {
        auto self = weak.lock();
        return self ? self->copyDiagnosticInformation() : std::string();
    });

    if (configuration_.runsAsCurrentUser && configuration_.freeSpaceMonitor) {
        auto monitor = configuration_.freeSpaceMonitor;
        observerTokens_.push_back(center_.addObserver(PVDiskFreeSpaceMonitorDidChangeNotification, monitor.get(), [weak](const vorn::Notification&) {
            if (auto self = weak.lock()) self->_freeSpaceStatusDidChange();
        }));
        monitor->getFreeSpaceStatusWithCompletionHandler([weak](std::uint64_t, std::optional<Error>) {
            auto self = weak.lock();
            if (!self) return;
            self->_freeSpaceStatusDidChange();
            // Queued after the suspend or resume just sent: the state is settled when this runs.
            self->stateQueue_->async([weak] {
                auto s = weak.lock();
                if (!s) return;
                if (s->hasAdequateFreeSpace_) s->_updateCounts();
                s->markStartedUp();
            });
        });
    } else {
        state_ = static_cast<std::int32_t>(State::Ready);
        hasAdequateFreeSpace_ = true;
        _updateCounts();
        markStartedUp();
    }
}

// MARK: - State machine

void PVDeliveryQueue::dispatch(Event event, const DeliveryOptions& options) {
    State from = state();
    State to = from;
    switch (from) {
    case State::Ready: to = handleReady(event, options); break;
    case State::Processing: to = handleProcessing(event); break;
    case State::Suspended: to = handleSuspended(event); break;
    }
    state_ = static_cast<std::int32_t>(to);
    queueLog().debug("state %{public}s, event %{public}s -> state %{public}s", toString(from), toString(event), toString(to));
}

PVDeliveryQueue::State PVDeliveryQueue::handleReady(Event event, const DeliveryOptions& options) {
    switch (event) {
    case Event::ProcessRequest: {
        _updateCounts();
        if (numberOfPendingMessages() == 0) {
            queueLog().info("processQueue: queue is empty (no messages from active accounts)");
            return State::Ready;
        }
        std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
        jobQueue_->async([weak, options] {
            if (auto self = weak.lock()) self->_processQueueWithOptions(options);
        });
        return State::Processing;
    }
    case Event::Suspend:
        queueLog().info("suspending delivery queue");
        return State::Suspended;
    case Event::Resume: return State::Ready;
    case Event::RunFinished: return State::Ready;
    }
    return State::Ready;
}

PVDeliveryQueue::State PVDeliveryQueue::handleProcessing(Event event) {
    switch (event) {
    case Event::ProcessRequest:
        resetDeliveryQueueWhenDoneWithCurrentMessage_ = true;
        queueLog().info("ignoring request to process queue: state is 'processing'");
        return State::Processing;
    case Event::Suspend:
        queueLog().info("request suspending delivery queue");
        suspendRequested_ = true;
        return State::Processing;
    case Event::Resume: return State::Processing;
    case Event::RunFinished: {
        queueLog().info("processing queue did finish");
        State next = State::Ready;
        if (suspendRequested_.exchange(false)) next = State::Suspended;
        return next;
    }
    }
    return State::Processing;
}

PVDeliveryQueue::State PVDeliveryQueue::handleSuspended(Event event) {
    switch (event) {
    case Event::ProcessRequest:
        queueLog().info("ignoring request to process queue: state is 'suspended'");
        return State::Suspended;
    case Event::Suspend:
        queueLog().info("ignoring suspend request, we are already suspended");
        return State::Suspended;
    case Event::Resume:
        if (!hasAdequateFreeSpace_) return State::Suspended;
        queueLog().info("resuming delivery queue");
        return State::Ready;
    case Event::RunFinished: return State::Suspended;
    }
    return State::Suspended;
}

void PVDeliveryQueue::processQueue() { processQueueAndPlaySoundOnSuccess(false, false, false); }

void PVDeliveryQueue::processQueueAndPlaySoundOnSuccess(bool playSound, bool forceAll, bool isUserRequested) {
    DeliveryOptions options{playSound, forceAll, isUserRequested};
    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    stateQueue_->async([weak, options] {
        if (auto self = weak.lock()) {
            self->dispatch(Event::ProcessRequest, options);
            self->fireIdleCallbacksIfIdle();
        }
    });
}

void PVDeliveryQueue::suspend() {
    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    stateQueue_->async([weak] {
        if (auto self = weak.lock()) self->dispatch(Event::Suspend);
    });
}

void PVDeliveryQueue::resume() {
    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    stateQueue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        bool wasSuspended = self->isSuspended();
        self->dispatch(Event::Resume);
        // Messages may have arrived while suspended: take a fresh count.
        if (wasSuspended && self->isReady()) self->_updateCounts();
    });
}

void PVDeliveryQueue::_queueProcessingDidFinish() {
    dispatch(Event::RunFinished);
    _updateCounts();
    if (resetDeliveryQueueWhenDoneWithCurrentMessage_.exchange(false)) dispatch(Event::ProcessRequest, DeliveryOptions{});
    fireIdleCallbacksIfIdle();
}

void PVDeliveryQueue::_freeSpaceStatusDidChange() {
    auto monitor = configuration_.freeSpaceMonitor;
    if (monitor && monitor->isFreeSpaceCritical()) {
        queueLog().info("low disk mode turned ON, stopping delivery");
        hasAdequateFreeSpace_ = false;
        suspend();
    } else {
        queueLog().info("low disk mode turned OFF, resuming delivery");
        hasAdequateFreeSpace_ = true;
        resume();
    }
}

void PVDeliveryQueue::markStartedUp() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(callbacksMutex_);
        startedUp_ = true;
        callbacks.swap(startedUpCallbacks_);
    }
    for (auto& c : callbacks) c();
}

void PVDeliveryQueue::whenStartedUp(std::function<void()> callback) {
    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    stateQueue_->async([weak, callback = std::move(callback)] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->callbacksMutex_);
            if (!self->startedUp_) {
                self->startedUpCallbacks_.push_back(callback);
                return;
            }
        }
        callback();
    });
}

void PVDeliveryQueue::whenIdle(std::function<void()> callback) {
    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    stateQueue_->async([weak, callback = std::move(callback)] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->callbacksMutex_);
            self->idleCallbacks_.push_back(callback);
        }
        self->fireIdleCallbacksIfIdle();
    });
}

void PVDeliveryQueue::fireIdleCallbacksIfIdle() {
    if (isBusy()) return;
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(callbacksMutex_);
        callbacks.swap(idleCallbacks_);
    }
    for (auto& c : callbacks) c();
}

void PVDeliveryQueue::waitUntilIdle() {
    for (int round = 0; round < 1000; ++round) {
        stateQueue_->drain();
        jobQueue_->drain();
        stateQueue_->drain();
        if (!isProcessing()) return;
    }
}

// MARK: - Outbox

std::optional<MailboxInfo> PVDeliveryQueue::_outboxStore() {
    auto& library = *configuration_.library;
    bool observe = false;
    std::optional<MailboxInfo> result;
    {
        std::lock_guard lock(outboxMutex_);
        if (outbox_) {
            auto still = library.mailboxWithID(outbox_->rowID);
            if (!still || !*still) {
                queueLog().info("detected stale store");
                library.removeObserver(outboxObserver_);
                outboxObserver_ = 0;
                outbox_.reset();
            }
        }
        if (outbox_) return outbox_;
        auto box = library.outboxMailbox();
        if (!box) {
            queueLog().error("cannot open the outbox: %{public}@", box.error().localizedDescription());
            return std::nullopt;
        }
        outbox_ = *box;
        result = outbox_;
        observe = true;
    }
    if (observe) {
        std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
        std::int64_t outboxID = result->rowID;
        std::uint64_t token = library.addObserver([weak, outboxID, q = stateQueue_](const MailStoreChange& change) {
            if (change.mailboxID != outboxID && change.mailboxID != 0) return;
            if (change.kind == MailStoreChange::Kind::FlagsChanged) {
                if (!(change.changedFlags & MessageFlags::IsDeleted)) return;
                q->async([weak] {
                    auto self = weak.lock();
                    if (!self || self->isProcessing()) return;
                    queueLog().info("detected deleted flag change of outbox message(s)");
                    self->_updateCounts();
                });
            } else if (change.kind == MailStoreChange::Kind::MessagesAdded) {
                q->async([weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    queueLog().info("detected new outbox message(s)");
                    self->_updateCounts();
                });
            }
        });
        std::lock_guard lock(outboxMutex_);
        outboxObserver_ = token;
    }
    return result;
}

std::vector<PVLibraryMessage> PVDeliveryQueue::_messagesInProgress() {
    std::vector<PVLibraryMessage> out;
    auto outbox = _outboxStore();
    if (!outbox) return out;
    std::lock_guard lock(objectLock_);
    auto messages = configuration_.library->messagesInMailbox(outbox->rowID);
    if (!messages) return out;
    for (const auto& m : *messages)
        if (m.hasFlag(MessageFlags::IsBeingDelivered)) out.push_back(m);
    return out;
}

std::optional<PVDeliveryQueue::OutboxCount> PVDeliveryQueue::countOutbox(const MailboxInfo& outbox) {
    auto& library = *configuration_.library;
    auto messages = library.messagesInMailbox(outbox.rowID);
    auto accounts = library.accounts();
    if (!messages || !accounts) {
        // Without the accounts nothing can be told apart from an orphan.
        queueLog().error("Not updating counts - cannot read the outbox or the accounts");
        return std::nullopt;
    }
    std::unordered_map<std::string, bool> activeByIdentifier;
    for (const auto& a : *accounts) activeByIdentifier[a.identifier] = a.isActive;
    OutboxCount count;
    for (const auto& m : *messages) {
        if (!m.hasFlag(MessageFlags::QueuedForDelivery)) continue;
        auto it = activeByIdentifier.find(m.accountIdentifier);
        if (it != activeByIdentifier.end()) {
            ++count.total;
            if (it->second) ++count.active;
        } else if (!accounts->empty()) {
            count.orphans.push_back(m);
        }
    }
    return count;
}

std::uint64_t PVDeliveryQueue::countPendingMessages() {
    auto outbox = _outboxStore();
    if (!outbox) return messagesFromActiveAccounts_.load();
    std::lock_guard lock(objectLock_);
    auto count = countOutbox(*outbox);
    return count ? count->active : messagesFromActiveAccounts_.load();
}

void PVDeliveryQueue::_updateCounts() {
    if (!hasAdequateFreeSpace_) {
        queueLog().info("Not updating counts - hasAdequateDiskSpace:%d", 0);
        return;
    }
    auto& library = *configuration_.library;
    auto outbox = _outboxStore();
    if (!outbox) return;
    std::uint64_t total = 0, active = 0;
    {
        std::lock_guard lock(objectLock_);
        auto count = countOutbox(*outbox);
        if (!count) return;  // the last count stands
        total = count->total;
        active = count->active;
        std::vector<std::int64_t> orphans;
        for (const auto& m : count->orphans) {
            queueLog().info("purging orphaned messsage: %{public}@", m);
            orphans.push_back(m.libraryID);
        }
        if (!orphans.empty()) {
            // Kept, not deleted: moved out of the outbox to the local unsent mailbox.
            auto unsent = library.localMailbox(MailboxType::Unsent);
            if (unsent && library.setFlags(orphans, 0, MessageFlags::QueuedForDelivery | MessageFlags::IsBeingDelivered) &&
                library.moveMessages(orphans, unsent->rowID)) {
            } else {
                queueLog().error("cannot move orphaned messages out of the outbox");
            }
        }
        if (active != messagesFromActiveAccounts_.load()) {
            messagesFromActiveAccounts_ = active;
            std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
            DispatchQueue::main().async([weak] {
                if (auto self = weak.lock())
                    self->center_.post(PVDeliveryQueueUnsentCountChangedNotification, self.get(), {});
            });
        }
    }
    queueLog().info("%lu message(s) total, %lu from active accounts", static_cast<unsigned long>(total),
                    static_cast<unsigned long>(active));
}

std::optional<PVLibraryMessage> PVDeliveryQueue::append(const PVLibraryMessage& message, const Data& body) {
    return _append(message, body, MessageFlags::QueuedForDelivery);
}

std::optional<PVLibraryMessage> PVDeliveryQueue::_append(const PVLibraryMessage& message, const Data& body, std::uint64_t flags) {
    auto outbox = _outboxStore();
    if (!outbox) return std::nullopt;
    auto monitor = PVActivityMonitor::current();
    monitor->setCanBeCancelled(false);
    std::optional<PVLibraryMessage> copy;
    {
        std::lock_guard lock(objectLock_);
        PVLibraryMessage draft = message;
        draft.libraryID = 0;
        draft.flags |= flags;
        auto added = configuration_.library->addMessage(outbox->rowID, draft, body);
        if (added) {
            copy = *added;
            MessageDeliveryInfo info;
            info.setMessageSize(copy->size);
            MessagePersistenceDeliveryInfo::setDeliveryInfo(*configuration_.library, info, copy);
            queueLog().info("Saved message to outbox (libraryId: %lld)", static_cast<long long>(copy->libraryID));
        } else {
            queueLog().error("cannot save message to outbox: %{public}@", added.error().localizedDescription());
        }
    }
    monitor->setCanBeCancelled(true);
    return copy;
}

void PVDeliveryQueue::_setDeliveryFlag(const PVLibraryMessage& message, bool state) {
    std::lock_guard lock(objectLock_);
    configuration_.library->setFlags({message.libraryID}, state ? MessageFlags::IsBeingDelivered : 0,
                                     state ? 0 : MessageFlags::IsBeingDelivered);
}

// MARK: - Errors and notifications

void PVDeliveryQueue::_setErrorForMessageLibraryID(std::int64_t libraryID, const std::optional<Error>& error) {
    std::lock_guard lock(errorsMutex_);
    if (error) {
        if (!lastErrorForMessage_) lastErrorForMessage_.emplace();
        (*lastErrorForMessage_)[libraryID] = *error;
    } else if (lastErrorForMessage_) {
        lastErrorForMessage_->erase(libraryID);
    }
}

void PVDeliveryQueue::_setErrorForMessage(const PVLibraryMessage& message, const std::optional<Error>& error) {
    if (message.libraryID != 0) _setErrorForMessageLibraryID(message.libraryID, error);
}

Error PVDeliveryQueue::lastErrorForMessage(const PVLibraryMessage& message) {
    if (message.libraryID != 0) {
        std::lock_guard lock(errorsMutex_);
        if (lastErrorForMessage_) {
            auto it = lastErrorForMessage_->find(message.libraryID);
            if (it != lastErrorForMessage_->end()) return it->second;
        }
    }
    return PVError::make(PVMessageErrorDomain, PVMessageErrorCannotSend, CourierqStrings::localized("GENERIC_DELIVERY_ERROR_MESSAGE"),
                         CourierqStrings::localized("FAILED_SEND_TITLE"), Dictionary{{"MailErrorHandlerDoNotSanitize", 1}});
}

void PVDeliveryQueue::_sendProcessingStartedNotification() {
    center_.post(PVDeliveryQueueProcessingStartedNotification, this,
                  Dictionary{{PVDeliveryQueueMonitorKey, PVActivityMonitor::current()->description()}});
}

void PVDeliveryQueue::_sendProcessingFinishedNotification(const std::vector<PVLibraryMessage>& sent,
                                                          const std::vector<PVLibraryMessage>& failed, bool playSound) {
    center_.post(PVDeliveryQueueProcessingFinishedNotification, nullptr,
                  Dictionary{{"sent", libraryIDs(sent)}, {"failed", libraryIDs(failed)}, {"playSound", playSound ? 1 : 0}});
}

std::string PVDeliveryQueue::copyDiagnosticInformation() {
    char header[64];
    std::snprintf(header, sizeof header, "<PVDeliveryQueue: %p>", static_cast<const void*>(this));
    std::string text = header;
    text += "\n==== Outbox ====";
    text += std::string("\n  state: ") + toString(state());
    text += "\n==== Pending Messages (Sorted by Size) ====";
    auto sorted = _sortedMessages();
    for (auto it = sorted.begin(); it != sorted.end(); ++it) {
        auto info = MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*configuration_.library, *it);
        text += "\n" + it->description() + " -- " + (info ? info->description() : std::string("(null)"));
    }
    return text;
}

// MARK: - Send policy and records

bool PVDeliveryQueue::_shouldSend(const PVLibraryMessage& message, const DeliveryOptions& options) {
    if (message.libraryID == messageWithUIFocus_.load()) {
        queueLog().info("skipping message because it has UI focus");
        return false;
    }
    if (message.hasFlag(MessageFlags::IsDeleted)) {
        queueLog().info("skipping message because it is marked as deleted");
        return false;
    }
    if (message.hasFlag(MessageFlags::IsBeingDelivered)) {
        queueLog().info("skipping message because delivery is in progress");
        return false;
    }
    if (options.forceAll) return true;
    auto info = MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*configuration_.library, message);
    if (!info) {
        queueLog().info("skipping message as no deliveryInfo metadata not found for libraryId: %lld",
                        static_cast<long long>(message.libraryID));
        return false;
    }
    if (info->lastStatus() == DeliveryStatus::PermanentFailure) {
        queueLog().info("skipping message because last failure was permanent");
        return false;
    }
    if (info->numberOfFailures() >= kMaximumFailures) {
        queueLog().info("skipping message because maximum number of retries exceeded");
        return false;
    }
    if (info->lastStatus() == DeliveryStatus::TransientFailure && info->messageSize() > kLargeMessage &&
        info->failedCellularAttempts() > kCellularFailures && !network_.isFatPipe()) {
        queueLog().info("skipping message because it is larger than %d bytes and had more than %d transient failures. "
                        "It will only re-send once wifi becomes available",
                        int(kLargeMessage), int(kCellularFailures));
        return false;
    }
    return true;
}

void PVDeliveryQueue::_updateDeliveryInfoFromResult(const PVDeliveryResult& result, const PVLibraryMessage& message) {
    auto info = MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*configuration_.library, message);
    if (!info) return;
    info->setLastAttempt(Date::now());
    info->setLastStatus(result.status);
    info->setNumberOfFailures(info->numberOfFailures() + 1);
    if (result.status == DeliveryStatus::TransientFailure && result.duration > 0 && !result.usedWifi)
        info->setFailedCellularAttempts(info->failedCellularAttempts() + 1);
    queueLog().info("delivery info for %{public}@: %{public}@", message, info->description());
    MessagePersistenceDeliveryInfo::setDeliveryInfo(*configuration_.library, *info, message);
}

void PVDeliveryQueue::_logDeliveryResult(const PVDeliveryResult& result, const PVLibraryMessage& message,
                                         const std::optional<MailAccount>& account) {
    queueLog().info("delivery result for %{public}@: %{public}@", message, result);
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fs", result.duration);
    Dictionary data;
    data.set("account", account && !account->loggingIdentifier().empty() ? account->loggingIdentifier() : std::string("nil"));
    data.set("status", PVMessageDeliveryStatusString(result.status));
    data.set("duration", std::string(duration));
    data.set("tx", result.bytesSent);
    data.set("wifi", result.usedWifi ? "YES" : "NO");
    power_.powerlog("DELIVER", data);
}

std::vector<PVLibraryMessage> PVDeliveryQueue::_sortedMessages() {
    std::vector<std::pair<PVLibraryMessage, std::uint64_t>> pairs;
    if (auto outbox = _outboxStore()) {
        std::lock_guard lock(objectLock_);
        if (auto messages = configuration_.library->messagesInMailbox(outbox->rowID)) {
            for (const auto& m : *messages) {
                auto info = MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*configuration_.library, m);
                pairs.emplace_back(m, info ? info->messageSize() : 0);
            }
        }
    }
    // Largest first; equal sizes keep the outbox order (older first).
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first.libraryID < b.first.libraryID;
    });
    std::vector<PVLibraryMessage> out;
    for (auto& p : pairs) out.push_back(std::move(p.first));
    return out;
}

std::shared_ptr<PVMessageDelivery> PVDeliveryQueue::newDeliveryObjectFactoryForMessage(const PVLibraryMessage& message) {
    return makeDelivery(message, nullptr);
}

std::shared_ptr<PVMessageDelivery> PVDeliveryQueue::makeDelivery(const PVLibraryMessage& message,
                                                                 std::shared_ptr<SMTPConnectionCache> connections) {
    if (configuration_.deliveryFactory) return configuration_.deliveryFactory(message);
    auto& library = *configuration_.library;
    auto kind = PVMessageDelivery::Kind::Outgoing;
    if (MessagePersistenceDeliveryInfo::parcelinkDeliveryStateForMessage(library, message) != 0) {
        kind = PVMessageDelivery::Kind::Parcelink;
    } else if (auto state = MessagePersistenceDeliveryInfo::parcelinkDeliveryState(message); state != 0) {
        MessagePersistenceDeliveryInfo::setParcelinkDeliveryState(library, state, message);
        kind = PVMessageDelivery::Kind::Parcelink;
    } else if (message.hasPlaceholderRepresentation) {
        kind = PVMessageDelivery::Kind::Placeholder;
    }
    auto delivery = std::make_shared<PVOutgoingMessageDelivery>(message, configuration_.deliveryContext, kind);
    if (connections) delivery->setConnections(std::move(connections));
    return delivery;
}

void PVDeliveryQueue::setPercentDone(double fraction) {
    auto monitor = PVActivityMonitor::current();
    monitor->setSupportsPerItemProgress(true);
    monitor->setPercentDoneOfCurrentItem(fraction);
}

// MARK: - Processing run

void PVDeliveryQueue::_processQueueWithOptions(const DeliveryOptions& options) {
    auto& library = *configuration_.library;
    std::vector<PVLibraryMessage> sent, failed;
    auto outbox = _outboxStore();
    auto monitor = PVActivityMonitor::current();
    _sendProcessingStartedNotification();

    auto list = _sortedMessages();
    std::string listText;
    for (const auto& m : list) listText += (listText.empty() ? "" : ", ") + m.description();
    queueLog().info("processing %d outbox %{public}@ (%{public}@): %{public}@", int(list.size()), list.size() == 1 ? "message" : "messages",
                    options.description(), "(" + listText + ")");

    std::map<std::string, MailAccount> alternates;
    // Messages of one run to the same server share its connection; closed when the run ends.
    auto connections = std::make_shared<SMTPConnectionCache>();
    power_.retainAssertion(kPowerAssertion);
    auto agent = PVCurrentUserAgent();
    std::int64_t counter = 1;
    bool firstPass = true;
    while (true) {
        if (pv_isEmpty(list) || resetDeliveryQueueWhenDoneWithCurrentMessage_ || suspendRequested_) break;
        if (monitor->shouldCancel()) {
            queueLog().info("activity was cancelled (possible due to timed out power assertion)");
            break;
        }
        if (agent && agent->isPostvane() && !isReachable_) {
            queueLog().info("network is not reachable, aborting queue processing");
            break;
        }
        if (firstPass) {
            firstPass = false;
            if (outbox) monitor->setMailbox(outbox->url);
            monitor->setDisplayName(CourierqStrings::localized("PV_SENDING_FORMAT"), std::int64_t(list.size()));
        }
        PVLibraryMessage message = *pv_popElement(list);
        monitor->setCurrentCount(counter++);
        if (!_shouldSend(message, options)) continue;

        _setDeliveryFlag(message, true);
        std::optional<Error> error;
        auto accountResult = library.accountForMessage(message);
        std::optional<MailAccount> account = accountResult ? *accountResult : std::nullopt;
        if (account && account->isActive) {
            MailAccount chosen = *account;  // each account sends through its own outgoing server
            if (auto it = alternates.find(chosen.identifier); it != alternates.end()) chosen = it->second;
            auto delivery = makeDelivery(message, connections);
            delivery->setAccount(chosen);
            delivery->setDelegate(std::static_pointer_cast<PVDeliveryDelegate>(shared_from_this()));
            delivery->setArchiveAccount(account);
            delivery->setIsUserRequested(options.isUserRequested);
            queueLog().info("sending %{public}@ (account class: %{public}@)", message, std::string("MailAccount"));
            std::int64_t id = message.libraryID;
            PVDeliveryResult result = delivery->deliverSynchronously([&library, id](bool keepOutboxCopy) {
                // Only an accepted message gives up its outbox copy.
                if (!keepOutboxCopy) library.deleteMessages({id});
            });
            _logDeliveryResult(result, message, account);
            auto sender = delivery->accountAfterDelivery();
            if (result.status != DeliveryStatus::Success) {
                failed.push_back(message);
                error = monitor->error();
                _updateDeliveryInfoFromResult(result, message);
                if (!error)
                    error = PVError::make(PVMessageErrorDomain, PVMessageErrorCannotSend,
                                          CourierqStrings::format("FAILED_SEND", chosen.hostname()),
                                          CourierqStrings::localized("FAILED_SEND_TITLE"));
                queueLog().error("message delivery failed with error: %{public}@", error->localizedDescription());
            } else {
                sent.push_back(message);
                if (sender && sender->identifier != chosen.identifier && !chosen.identifier.empty()) {
                    queueLog().info("account %{public}@ became an alternate for %{public}@", sender->identifier, chosen.identifier);
                    alternates[chosen.identifier] = *sender;
                }
            }
            if (error && sender) error->userInfo.set(PVErrorAccountKey, sender->identifier);
        } else {
            Dictionary info;
            if (account) info.set(PVErrorAccountKey, account->identifier);
            error = PVError::make(PVMessageErrorDomain, PVMessageErrorInactiveAccount,
                                  CourierqStrings::localized("PV_FAILED_SEND_INACTIVE_ACCOUNT"),
                                  CourierqStrings::localized("FAILED_SEND_TITLE"), info);
            queueLog().info("skipping message from  inactive account");
        }
        if (configuration_.pauseBetweenMessages > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(configuration_.pauseBetweenMessages));
        _setDeliveryFlag(message, false);
        _setErrorForMessage(message, error);
        monitor->setError(std::nullopt);
    }
    connections.reset();
    power_.releaseAssertion(kPowerAssertion);
    queueLog().info("done processing queue: %lu messages sent, %lu failures", static_cast<unsigned long>(sent.size()),
                    static_cast<unsigned long>(failed.size()));
    monitor->reset();
    library.compact();
    _sendProcessingFinishedNotification(sent, failed, options.playSound && !sent.empty());
}

// MARK: - Synchronous delivery

PVDeliveryResult PVDeliveryQueue::deliverSynchronously(std::shared_ptr<PVMessageDelivery> delivery, const Data& body) {
    if (!hasAdequateFreeSpace_) {
        queueLog().info("Aborting synchronus delivery to inadequate free space");
        return PVDeliveryResult(DeliveryStatus::TransientFailure, posixError(28));
    }
    auto& library = *configuration_.library;
    ++numberOfCurrentSynchronousDeliveries_;
    auto outbox = _outboxStore();
    PVLibraryMessage message = delivery->message();
    auto copy = _append(message, body, MessageFlags::IsBeingDelivered);
    auto accountResult = library.accountForMessage(message);
    std::optional<MailAccount> account = accountResult ? *accountResult : std::nullopt;
    if (!delivery->account()) delivery->setAccount(account);
    if (copy) {
        delivery->setMessage(*copy);
    } else if (auto outgoing = std::dynamic_pointer_cast<PVOutgoingMessageDelivery>(delivery)) {
        outgoing->setBody(body);
    }
    Dictionary info{{PVDeliveryQueueMonitorKey, PVActivityMonitor::current()->description()},
                    {PVDeliveryQueueMailboxKey, outbox ? outbox->url : std::string()}};
    center_.post(PVDeliveryQueueDeliverSynchronouslyStartNotification, this, info);
    delivery->setIsUserRequested(true);
    if (!copy) queueLog().info("Failed to append message to outbox, continuing with delivery");
    if (!isReachable_) queueLog().info("Network may not be reachable, but attempting delivery anyway");

    std::optional<std::int64_t> copyID = copy ? std::optional<std::int64_t>(copy->libraryID) : std::nullopt;
    PVDeliveryResult result = delivery->deliverSynchronously([&library, copyID](bool keepOutboxCopy) {
        if (!keepOutboxCopy && copyID) library.deleteMessages({*copyID});
    });
    if (delivery->kind() == PVMessageDelivery::Kind::Parcelink) {
        if (result.status == DeliveryStatus::ParcelinkStateChanged)
            delivery->setParcelinkState(result.attributes.integer("parcelinkDeliveryState"));
        if (copy) MessagePersistenceDeliveryInfo::setParcelinkDeliveryState(library, delivery->parcelinkState(), copy);
    }
    _logDeliveryResult(result, message, account);
    std::int64_t status = result.status;
    if (copy) _setDeliveryFlag(*copy, false);
    if (account && account->supportsThreadOperations && delivery->conversationFlags() != 0) {
        std::int64_t conversation = delivery->originalConversationId();
        if (conversation == 0) conversation = delivery->message().messageIDHash();
        queueLog().info("conversation flags %llu for conversation %lld", static_cast<unsigned long long>(delivery->conversationFlags()),
                        static_cast<long long>(conversation));
    }
    center_.post(PVDeliveryQueueDeliverSynchronouslyFinishNotification, this, info);

    std::optional<Error> error;
    if (status == DeliveryStatus::Cancelled) {
        // neither success nor failure
    } else if (status == DeliveryStatus::Success) {
        queueLog().info("Message delivery succeeded");
        if (copy) library.compact();
    } else {
        queueLog().info("Message delivery failed");
        error = PVActivityMonitor::current()->error();
        if (!error) {
            std::string host = delivery->account() ? delivery->account()->hostname() : std::string();
            error = PVError::make(PVMessageErrorDomain, PVMessageErrorCannotSend, CourierqStrings::format("FAILED_SEND", host),
                                  CourierqStrings::localized("FAILED_SEND_TITLE"), Dictionary{{"MailErrorHandlerDoNotSanitize", 1}});
        }
        if (copy) {
            library.setFlags({copy->libraryID}, MessageFlags::QueuedForDelivery, 0);
            if (delivery->account()) error->userInfo.set(PVErrorAccountKey, delivery->account()->identifier);
            _updateDeliveryInfoFromResult(result, *copy);
            _setErrorForMessageLibraryID(copy->libraryID, error);
            std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
            stateQueue_->async([weak] {
                if (auto self = weak.lock()) self->_updateCounts();
            });
            status = DeliveryStatus::FailedKeptInOutbox;
        }
    }
    --numberOfCurrentSynchronousDeliveries_;
    std::weak_ptr<PVDeliveryQueue> weak = weak_from_this();
    stateQueue_->async([weak] {
        if (auto self = weak.lock()) self->fireIdleCallbacksIfIdle();
    });
    PVDeliveryResult out(status);
    out.duration = result.duration;
    out.bytesSent = result.bytesSent;
    out.serverResponseCode = result.serverResponseCode;
    if (error) {
        Dictionary userInfo{{kUnderlyingErrorKey, Error(error->domain, error->code).toDictionary()}};
        if (auto d = error->userInfo.string(kLocalizedDescriptionKey)) userInfo.set(kLocalizedDescriptionKey, *d);
        out.error = Error(PVEmailErrorDomain, 1, userInfo);
    }
    return out;
}
