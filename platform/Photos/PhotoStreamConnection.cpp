#include "Photos/PhotoStreamConnection.h"

#include "Log/Log.h"

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.photos", "PhotoStream");
    return logger;
}
}  // namespace

PhotoStreamConnection& PhotoStreamConnection::sharedConnection() {
    static PhotoStreamConnection* connection = new PhotoStreamConnection;  // process-wide, never torn down
    return *connection;
}

PhotoStreamPauseToken PhotoStreamConnection::pause() {
    std::lock_guard lock(mutex_);
    PhotoStreamPauseToken token{next_++};
    if (outstanding_.empty()) log().info("Photo stream paused");
    outstanding_.insert(token.id);
    return token;
}

void PhotoStreamConnection::resume(PhotoStreamPauseToken token) {
    std::lock_guard lock(mutex_);
    if (!outstanding_.erase(token.id)) return;
    if (outstanding_.empty()) log().info("Photo stream resumed");
}

bool PhotoStreamConnection::isPaused() const {
    std::lock_guard lock(mutex_);
    return !outstanding_.empty();
}

}  // namespace vorn
