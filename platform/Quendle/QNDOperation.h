// The base of every task-framework operation: a Foundation operation that ends
// exactly once, with a result object or an error, and tells registered targets
// about its start, its progress (unit counts) and its end on the main thread.
//
//   class FetchThingOperation : public QNDOperation {
//   protected:
//       bool isAsynchronous() const override { return true; }
//       void main() override {
//           store_->fetch([weak = weak_from_this()](Expected<...> r) {
//               auto self = std::static_pointer_cast<QNDOperation>(weak.lock());
//               if (!self || !self->isExecuting()) return;
//               if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
//               self->endOperationWithResultObject(makeResult(r));
//           });
//       }
//   };
//   op->addTarget(weak_from_this(), [](QNDOperation& op) { use(op.error()); }, QNDOperationEventFinished);
//   queue->addOperation(op);
//
// A second end is logged and ignored. A synchronous operation whose main()
// returns without ending ends with no result. An operation cancelled before it
// starts ends with Quendle error 404 when the queue starts it. cancel() does
// not end a running operation: the subclass sees isCancelled() and ends it.
// Targets are held weakly by their owner object; a target whose owner is gone
// is skipped. End targets added after the end are called on the next main-loop
// turn. Everything may be called from any thread; targets run on the main thread.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Date.h"
#include "Foundation/Error.h"
#include "Foundation/Operation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

enum QNDOperationEvents : unsigned {
    QNDOperationEventStarted = 1,
    QNDOperationEventSucceeded = 2,
    QNDOperationEventFailed = 4,
    QNDOperationEventFinished = 6,  // either end
    QNDOperationEventProgress = 8,
};

class QNDOperation;

// Told of an operation's start and end (on the main thread).
class QNDOperationObserver {
public:
    virtual ~QNDOperationObserver() = default;
    virtual void operationDidStart(QNDOperation&) {}
    virtual void operationDidFinish(QNDOperation&) {}
};

class QNDOperation : public vorn::Operation {
public:
    using Target = std::function<void(QNDOperation&)>;
    using TargetWithUserInfo = std::function<void(QNDOperation&, const vorn::Value& userInfo)>;

    QNDOperation();
    ~QNDOperation() override;

    void endOperationWithResultObject(std::shared_ptr<vorn::Coding> resultObject = nullptr);
    void endOperationWithError(vorn::Error error);
    bool isEnded() const;

    std::optional<vorn::Error> error() const;
    std::shared_ptr<vorn::Coding> resultObject() const;
    std::optional<vorn::Date> startDate() const;
    std::optional<vorn::Date> finishDate() const;

    // Progress: each change that alters a value reports a progress event.
    std::int64_t totalUnitCount() const;
    std::int64_t completedUnitCount() const;
    void setTotalUnitCount(std::int64_t count);
    void setCompletedUnitCount(std::int64_t count);

    // Calls `target` for each event in `events` (a mask of QNDOperationEvents)
    // while `owner` lives. Returns a token for removeTarget.
    std::uint64_t addTarget(std::weak_ptr<const void> owner, Target target, unsigned events);
    std::uint64_t addTarget(std::weak_ptr<const void> owner, TargetWithUserInfo target, unsigned events,
                            vorn::Value userInfo);
    void removeTarget(std::uint64_t token);
    // Observers are held strongly until the operation ends.
    void addObserver(std::shared_ptr<QNDOperationObserver> observer);

    void start() override;

protected:
    // Called once, just before the end takes effect.
    virtual void operationWillFinish() {}

private:
    struct TargetEntry {
        std::uint64_t token;
        std::weak_ptr<const void> owner;
        bool ownerless;
        Target plain;                 // one of the two is set: no wrapper around a plain target
        TargetWithUserInfo callback;
        unsigned events;
        vorn::Value userInfo;
        void call(QNDOperation& op) const;
    };
    std::uint64_t addEntry(std::weak_ptr<const void> owner, Target plain, TargetWithUserInfo target, unsigned events,
                           vorn::Value userInfo);
    void end(std::optional<vorn::Error> error, std::shared_ptr<vorn::Coding> result);
    void fire(unsigned event);
    void setUnitCount(std::int64_t& field, std::int64_t value);

    mutable std::mutex mutex_;
    bool ended_ = false;
    std::optional<vorn::Error> error_;
    std::shared_ptr<vorn::Coding> resultObject_;
    std::optional<vorn::Date> startDate_;
    std::optional<vorn::Date> finishDate_;
    std::int64_t totalUnitCount_ = 0;
    std::int64_t completedUnitCount_ = 0;
    std::vector<TargetEntry> targets_;
    std::uint64_t nextToken_ = 1;
};
