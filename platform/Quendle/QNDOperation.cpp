#include "Quendle/QNDOperation.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"

namespace {
const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.quendle", "Operation");
    return log;
}
}  // namespace

QNDOperation::QNDOperation() = default;
QNDOperation::~QNDOperation() = default;

void QNDOperation::start() {
    if (state() != State::Ready) return;
    if (isCancelled()) {
        // Not started, but it still ends the way every cancelled operation does.
        endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        return;
    }
    if (!beginExecuting()) return;
    {
        std::lock_guard lock(mutex_);
        startDate_ = vorn::Date::now();
    }
    fire(QNDOperationEventStarted);
    main();
    if (!isAsynchronous() && !isEnded()) endOperationWithResultObject(nullptr);
}

void QNDOperation::endOperationWithResultObject(std::shared_ptr<vorn::Coding> resultObject) {
    end(std::nullopt, std::move(resultObject));
}

void QNDOperation::endOperationWithError(vorn::Error error) { end(std::move(error), nullptr); }

void QNDOperation::end(std::optional<vorn::Error> error, std::shared_ptr<vorn::Coding> result) {
    auto self = weak_from_this().lock();  // the callbacks below may drop the last reference
    {
        std::lock_guard lock(mutex_);
        if (ended_) {
            operationLog().error("%{public}s: ignoring a second end of the operation", name().c_str());
            return;
        }
        ended_ = true;
        error_ = std::move(error);
        resultObject_ = std::move(result);
        finishDate_ = vorn::Date::now();
    }
    operationWillFinish();
    finish();
    fire(error_ ? QNDOperationEventFailed : QNDOperationEventSucceeded);
}

bool QNDOperation::isEnded() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::optional<vorn::Error> QNDOperation::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::shared_ptr<vorn::Coding> QNDOperation::resultObject() const {
    std::lock_guard lock(mutex_);
    return resultObject_;
}

std::optional<vorn::Date> QNDOperation::startDate() const {
    std::lock_guard lock(mutex_);
    return startDate_;
}

std::optional<vorn::Date> QNDOperation::finishDate() const {
    std::lock_guard lock(mutex_);
    return finishDate_;
}

std::int64_t QNDOperation::totalUnitCount() const {
    std::lock_guard lock(mutex_);
    return totalUnitCount_;
}

std::int64_t QNDOperation::completedUnitCount() const {
    std::lock_guard lock(mutex_);
    return completedUnitCount_;
}

void QNDOperation::setTotalUnitCount(std::int64_t count) { setUnitCount(totalUnitCount_, count); }
void QNDOperation::setCompletedUnitCount(std::int64_t count) { setUnitCount(completedUnitCount_, count); }

void QNDOperation::setUnitCount(std::int64_t& field, std::int64_t value) {
    {
        std::lock_guard lock(mutex_);
        if (field == value) return;
        field = value;
    }
    fire(QNDOperationEventProgress);
}

void QNDOperation::TargetEntry::call(QNDOperation& op) const {
    if (plain) plain(op);
    else if (callback) callback(op, userInfo);
}

std::uint64_t QNDOperation::addTarget(std::weak_ptr<const void> owner, Target target, unsigned events) {
    return addEntry(std::move(owner), std::move(target), {}, events, vorn::Value());
}

std::uint64_t QNDOperation::addTarget(std::weak_ptr<const void> owner, TargetWithUserInfo target, unsigned events,
                                      vorn::Value userInfo) {
    return addEntry(std::move(owner), {}, std::move(target), events, std::move(userInfo));
}

std::uint64_t QNDOperation::addEntry(std::weak_ptr<const void> owner, Target plain, TargetWithUserInfo target, unsigned events,
                                     vorn::Value userInfo) {
    std::uint64_t token;
    bool endedAlready;
    unsigned endEvent = 0;
    TargetEntry entry;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        bool ownerless = !owner.owner_before(std::weak_ptr<const void>{}) && !std::weak_ptr<const void>{}.owner_before(owner);
        entry = TargetEntry{token, std::move(owner), ownerless, std::move(plain), std::move(target), events, std::move(userInfo)};
        endedAlready = ended_;
        endEvent = error_ ? QNDOperationEventFailed : QNDOperationEventSucceeded;
        if (!endedAlready) targets_.push_back(std::move(entry));
    }
    if (endedAlready && (events & endEvent)) {
        // Late registration: the caller still hears of the end, never inside this call.
        vorn::RunLoop::main().post([self = std::static_pointer_cast<QNDOperation>(shared_from_this()), entry] {
            auto owner = entry.owner.lock();
            if (!owner && !entry.ownerless) return;
            entry.call(*self);
        });
    }
    return token;
}

void QNDOperation::removeTarget(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    std::erase_if(targets_, [token](const TargetEntry& e) { return e.token == token; });
}

void QNDOperation::addObserver(std::shared_ptr<QNDOperationObserver> observer) {
    if (!observer) return;
    addTarget(
        std::weak_ptr<const void>{},
        Target([observer](QNDOperation& op) {
            if (op.isEnded()) observer->operationDidFinish(op);
            else observer->operationDidStart(op);
        }),
        QNDOperationEventStarted | QNDOperationEventFinished);
}

void QNDOperation::fire(unsigned event) {
    auto self = std::static_pointer_cast<QNDOperation>(weak_from_this().lock());
    if (!self) return;
    auto deliver = [self, event] {
        std::vector<TargetEntry> targets;
        {
            std::lock_guard lock(self->mutex_);
            if (event & QNDOperationEventFinished) {
                // Nothing follows the end: the targets move out, uncopied.
                for (auto& t : self->targets_)
                    if (t.events & event) targets.push_back(std::move(t));
                self->targets_.clear();
            } else {
                for (const auto& t : self->targets_)
                    if (t.events & event) targets.push_back(t);
            }
        }
        for (auto& t : targets) {
            auto owner = t.owner.lock();
            if (!owner && !t.ownerless) continue;
            t.call(*self);
        }
    };
    if (vorn::RunLoop::isMainThread()) deliver();
    else vorn::RunLoop::main().post(std::move(deliver));
}
