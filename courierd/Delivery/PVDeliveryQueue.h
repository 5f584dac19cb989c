// The tool's one outbox queue. It owns the delivery state machine (Ready,
// Processing, Suspended), counts the outbox messages waiting for delivery,
// accepts process, suspend and resume requests, reacts to changes of accounts,
// the outbox, the focused message, reachability, the locale and free disk
// space, keeps the last delivery error of each message, and runs processing
// runs (one at a time, on its job queue) and synchronous deliveries.
//
//   auto queue = PVDeliveryQueue::make(configuration);
//   queue->processQueueAndPlaySoundOnSuccess(false, true);   // forced run
//   std::cout << queue->copyDiagnosticInformation() << "\n";
//
// Transitions (every one on the state queue; logged "state X, event Y -> state Z"):
//
//   state      | process request            | suspend          | resume (adequate space) | run finished
//   Ready      | pending > 0: Processing    | Suspended        | -                       | -
//   Processing | restart after this message | stop after this  | -                       | Ready / Suspended, recount,
//              |                            | message, Suspend |                         | restart when asked
//   Suspended  | ignored                    | ignored          | Ready, recount          | -
//
// Requests may come from any thread. numberOfPendingMessages() and isBusy()
// read without locking.
#pragma once

#include "DeliveryOptions.h"
#include "Foundation/DispatchQueue.h"
#include "Mail/MailLibrary.h"
#include "Mail/NetworkController.h"
#include "Mail/PVMessageDelivery.h"
#include "Mail/PVOutgoingMessageDelivery.h"
#include "Mail/PowerController.h"
#include "MessageDeliveryInfo.h"
#include "Foundation/NotificationCenter.h"
#include "PVDiskFreeSpaceMonitor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* PVDeliveryQueueProcessingStartedNotification = "PVDeliveryQueueProcessingStartedNotification";
inline constexpr const char* PVDeliveryQueueProcessingFinishedNotification = "PVDeliveryQueueProcessingFinishedNotification";
inline constexpr const char* PVDeliveryQueueUnsentCountChangedNotification = "PVDeliveryQueueUnsentCountChangedNotification";
inline constexpr const char* PVDeliveryQueueDeliverSynchronouslyStartNotification = "PVDeliveryQueueDeliverSynchronouslyStartNotification";
inline constexpr const char* PVDeliveryQueueDeliverSynchronouslyFinishNotification = "PVDeliveryQueueDeliverSynchronouslyFinishNotification";
inline constexpr const char* PVDeliveryQueueMonitorKey = "PVDeliveryQueueMonitorKey";
inline constexpr const char* PVDeliveryQueueMailboxKey = "PVDeliveryQueueMailboxKey";
inline constexpr const char* MailApplicationDidChangeAccounts = "MailApplicationDidChangeAccounts";
inline constexpr const char* PVUIFocusedMessageDidChange = "PVUIFocusedMessageDidChange";

class PVDeliveryQueue : public std::enable_shared_from_this<PVDeliveryQueue>, public vorn::PVDeliveryDelegate {
public:
    enum class State : std::int32_t { Ready = 0, Processing = 1, Suspended = 2 };
    enum class Event { ProcessRequest, Suspend, Resume, RunFinished };

    using DeliveryFactory = std::function<std::shared_ptr<vorn::PVMessageDelivery>(const vorn::PVLibraryMessage&)>;

    struct Configuration {
        std::shared_ptr<vorn::MailLibrary> library;
        vorn::MailDeliveryContext deliveryContext;   // for the plain outgoing deliveries
        bool runsAsCurrentUser = false;              // watch free space and start Suspended
        std::shared_ptr<PVDiskFreeSpaceMonitor> freeSpaceMonitor;
        vorn::NotificationCenter* center = nullptr;        // default: the default center
        vorn::NetworkController* network = nullptr;  // default: the shared one
        vorn::PowerController* power = nullptr;      // default: the shared one
        double pauseBetweenMessages = 0.5;           // seconds of the worker thread after each attempt
        DeliveryFactory deliveryFactory;             // default: newDeliveryObjectFactoryForMessage
    };

    static std::shared_ptr<PVDeliveryQueue> make(Configuration configuration);
    static void setSharedDeliveryQueue(std::shared_ptr<PVDeliveryQueue> queue);
    static std::shared_ptr<PVDeliveryQueue> sharedDeliveryQueue();
    ~PVDeliveryQueue() override;

    State state() const { return static_cast<State>(state_.load()); }
    bool isReady() const { return state() == State::Ready; }
    bool isProcessing() const { return state() == State::Processing; }
    bool isSuspended() const { return state() == State::Suspended; }
    bool isBusy() const { return isProcessing() || numberOfCurrentSynchronousDeliveries_.load() > 0; }
    std::uint64_t numberOfPendingMessages() const { return messagesFromActiveAccounts_.load(); }
    bool hasAdequateFreeSpace() const { return hasAdequateFreeSpace_.load(); }

    void processQueue();
    void processQueueAndPlaySoundOnSuccess(bool playSound, bool forceAll, bool isUserRequested = false);
    void suspend();
    void resume();

    std::optional<vorn::PVLibraryMessage> append(const vorn::PVLibraryMessage& message, const vorn::Data& body);
    vorn::Error lastErrorForMessage(const vorn::PVLibraryMessage& message);
    std::string copyDiagnosticInformation();

    vorn::PVDeliveryResult deliverSynchronously(std::shared_ptr<vorn::PVMessageDelivery> delivery, const vorn::Data& body);
    std::shared_ptr<vorn::PVMessageDelivery> newDeliveryObjectFactoryForMessage(const vorn::PVLibraryMessage& message);
    void setPercentDone(double fraction) override;

    // Calls `callback` on the state queue once the queue has started up (at
    // once when it has): it took its first free-space answer and, with space
    // enough, its first count. Critical free space leaves it Suspended then.
    void whenStartedUp(std::function<void()> callback);
    // The count _updateCounts takes, read only and taken even while free space
    // is critical: nothing is stored, moved or announced.
    std::uint64_t countPendingMessages();
    // Calls `callback` on the state queue once no run is under way or about to
    // start and no synchronous delivery runs.
    void whenIdle(std::function<void()> callback);
    // Tests: waits until the state queue and the job queue have nothing left.
    void waitUntilIdle();

    // The run's send policy (first match wins) and record keeping.
    bool _shouldSend(const vorn::PVLibraryMessage& message, const DeliveryOptions& options);
    void _updateDeliveryInfoFromResult(const vorn::PVDeliveryResult& result, const vorn::PVLibraryMessage& message);
    std::vector<vorn::PVLibraryMessage> _sortedMessages();

    static const char* toString(State state);
    static const char* toString(Event event);

private:
    explicit PVDeliveryQueue(Configuration configuration);
    void setUp();

    // State machine, on the state queue.
    void dispatch(Event event, const DeliveryOptions& options = {});
    State handleReady(Event event, const DeliveryOptions& options);
    State handleProcessing(Event event);
    State handleSuspended(Event event);

    // newDeliveryObjectFactoryForMessage, the plain deliveries sending through `connections` when given.
    std::shared_ptr<vorn::PVMessageDelivery> makeDelivery(const vorn::PVLibraryMessage& message,
                                                          std::shared_ptr<vorn::SMTPConnectionCache> connections);
    std::optional<vorn::MailboxInfo> _outboxStore();
    struct OutboxCount {
        std::uint64_t total = 0;
        std::uint64_t active = 0;
        std::vector<vorn::PVLibraryMessage> orphans;  // queued, their account gone
    };
    std::optional<OutboxCount> countOutbox(const vorn::MailboxInfo& outbox);  // with objectLock_ held
    void markStartedUp();
    std::vector<vorn::PVLibraryMessage> _messagesInProgress();
    void _updateCounts();
    std::optional<vorn::PVLibraryMessage> _append(const vorn::PVLibraryMessage& message, const vorn::Data& body, std::uint64_t flags);
    void _setDeliveryFlag(const vorn::PVLibraryMessage& message, bool state);
    void _setErrorForMessage(const vorn::PVLibraryMessage& message, const std::optional<vorn::Error>& error);
    void _setErrorForMessageLibraryID(std::int64_t libraryID, const std::optional<vorn::Error>& error);
    void _sendProcessingStartedNotification();
    void _sendProcessingFinishedNotification(const std::vector<vorn::PVLibraryMessage>& sent,
                                             const std::vector<vorn::PVLibraryMessage>& failed, bool playSound);
    void _queueProcessingDidFinish();
    void _freeSpaceStatusDidChange();
    void _processQueueWithOptions(const DeliveryOptions& options);
    void _logDeliveryResult(const vorn::PVDeliveryResult& result, const vorn::PVLibraryMessage& message,
                            const std::optional<vorn::MailAccount>& account);
    void fireIdleCallbacksIfIdle();

    Configuration configuration_;
    vorn::NotificationCenter& center_;
    vorn::NetworkController& network_;
    vorn::PowerController& power_;
    std::shared_ptr<vorn::DispatchQueue> stateQueue_;
    std::shared_ptr<vorn::DispatchQueue> jobQueue_;

    std::atomic<std::int32_t> state_{static_cast<std::int32_t>(State::Suspended)};
    std::atomic<std::uint64_t> messagesFromActiveAccounts_{0};
    std::atomic<std::int64_t> messageWithUIFocus_{0};
    std::atomic<std::int32_t> numberOfCurrentSynchronousDeliveries_{0};
    std::atomic<bool> resetDeliveryQueueWhenDoneWithCurrentMessage_{false};
    std::atomic<bool> suspendRequested_{false};
    std::atomic<bool> isReachable_{true};
    std::atomic<bool> hasAdequateFreeSpace_{false};

    std::recursive_mutex objectLock_;  // outbox reads and flag writes
    std::mutex errorsMutex_;
    std::optional<std::map<std::int64_t, vorn::Error>> lastErrorForMessage_;

    std::mutex outboxMutex_;
    std::optional<vorn::MailboxInfo> outbox_;
    std::uint64_t outboxObserver_ = 0;

    std::mutex callbacksMutex_;
    bool startedUp_ = false;
    std::vector<std::function<void()>> startedUpCallbacks_;
    std::vector<std::function<void()>> idleCallbacks_;

    std::vector<vorn::NotificationCenter::ObserverToken> observerTokens_;
    std::uint64_t networkObserver_ = 0;
    std::uint64_t diagnosticsToken_ = 0;
};
