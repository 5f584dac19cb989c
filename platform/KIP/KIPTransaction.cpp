#include "KIP/KIPTransaction.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Immortal.h"
#include "Log/Log.h"

#include <atomic>
#include <mutex>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "Transaction");
    return logger;
}

struct Counter {
    std::atomic<int> count{0};
    std::mutex mutex;
    std::function<void()> idleHandler;
};

Counter& counter() {
    static Immortal<Counter> shared;
    return shared.value;
}

}  // namespace

void KIPTransaction::begin() { counter().count.fetch_add(1); }

void KIPTransaction::end() {
    Counter& c = counter();
    int now = c.count.load();
    do {
        if (now <= 0) {
            log().error("Transaction ended without a matching begin");
            return;
        }
    } while (!c.count.compare_exchange_weak(now, now - 1));
    if (now - 1 != 0) return;
    std::function<void()> handler;
    {
        std::lock_guard lock(c.mutex);
        handler = c.idleHandler;
    }
    if (handler) DispatchQueue::main().async(handler);
}

int KIPTransaction::count() { return counter().count.load(); }

void KIPTransaction::setIdleHandler(std::function<void()> handler) {
    std::lock_guard lock(counter().mutex);
    counter().idleHandler = std::move(handler);
}

KIPTransaction::KIPTransaction(std::string description) : description_(std::move(description)) { begin(); }

KIPTransaction::~KIPTransaction() { invalidate(); }

void KIPTransaction::invalidate() {
    if (!valid_) return;
    valid_ = false;
    end();
}

}  // namespace vorn
