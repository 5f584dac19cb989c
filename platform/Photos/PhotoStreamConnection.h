// The photo-stream connection: uploads pause while the camera is in front.
// Each pause returns a token; the stream runs again once every token has
// been handed back. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace vorn {

struct PhotoStreamPauseToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class PhotoStreamConnection {
public:
    static PhotoStreamConnection& sharedConnection();

    PhotoStreamPauseToken pause();
    // An unknown or already returned token changes nothing.
    void resume(PhotoStreamPauseToken token);
    bool isPaused() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::set<std::uint64_t> outstanding_;
};

}  // namespace vorn
