// The mail library's view of the network: up or down, reachable, and whether
// the link is a fast non-cellular one. Simulated on Linux: a machine without a
// cellular modem is up on a fast link; tests and tools set the state, and
// observers hear each change on the thread that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace vorn {

class NetworkController {
public:
    enum class Change { Configuration, Reachability };
    using Observer = std::function<void(Change)>;

    static NetworkController& shared();

    bool isNetworkUp() const { return up_.load(); }
    bool isFatPipe() const { return fatPipe_.load(); }
    bool isReachable() const { return reachable_.load(); }
    void setNetworkUp(bool up);
    void setFatPipe(bool fat);
    void setReachable(bool reachable);

    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t token);

private:
    void notify(Change change);
    std::atomic<bool> up_{true};
    std::atomic<bool> fatPipe_{true};
    std::atomic<bool> reachable_{true};
    std::mutex mutex_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t next_ = 1;
};

}  // namespace vorn
