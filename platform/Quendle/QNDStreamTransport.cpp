#include "Quendle/QNDStreamTransport.h"

#include "Quendle/QNDError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kReadChunk = 64 * 1024;
}  // namespace

QNDStreamTransport::QNDStreamTransport(int fd) : fd_(fd) {
    if (fd_ >= 0) {
        int flags = ::fcntl(fd_, F_GETFL, 0);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
}

QNDStreamTransport::~QNDStreamTransport() {
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
}

void QNDStreamTransport::open() {
    if (state_ != State::Idle) return;
    if (fd_ < 0) {
        auto self = shared_from_this();
        vorn::RunLoop::main().post([self] {
            static_cast<QNDStreamTransport&>(*self).fail(QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost));
        });
        return;
    }
    state_ = State::Handshaking;
    updateWatch();
    // The handshake's first step (a TLS client's hello) may be due before any event.
    vorn::RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<QNDStreamTransport>(weak.lock()))
            if (self->state_ == State::Handshaking) self->continueHandshake();
    });
}

bool QNDStreamTransport::sendMessage(vorn::Data message) {
    if (state_ == State::Closed || message.size() > maximumMessageSize() || message.size() > 0xFFFFFFFFu) return false;
    const auto n = static_cast<std::uint32_t>(message.size());
    const std::uint8_t header[kHeaderSize] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                              std::uint8_t(n)};
    // A peer reading slower than we write never lets the buffer empty: drop
    // what it has taken once that outweighs what is left (each byte moves once).
    if (outputOffset_ > 0 && outputOffset_ >= output_.size() - outputOffset_) {
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(outputOffset_));
        outputOffset_ = 0;
    }
    output_.insert(output_.end(), header, header + kHeaderSize);
    output_.insert(output_.end(), message.begin(), message.end());
    if (state_ == State::Open) flush();
    return true;
}

void QNDStreamTransport::invalidate() {
    if (state_ == State::Closed) return;
    if (state_ == State::Open) flush();  // best effort: what fits in the socket now
    close();
}

void QNDStreamTransport::close() {
    if (state_ == State::Closed) return;
    bool wasOpen = state_ == State::Open;
    state_ = State::Closed;
    watch_.cancel();
    if (wasOpen) closeChannel();
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
    output_.clear();
    input_.clear();
}

void QNDStreamTransport::fail(const vorn::Error& error) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();
    close();
    notifyClose(error);
}

void QNDStreamTransport::updateWatch() {
    if (state_ == State::Closed) return;
    bool pendingOutput = outputOffset_ < output_.size() && state_ == State::Open;
    auto wanted = (wantWrite_ || pendingOutput) ? vorn::WatchEvents::ReadWrite : vorn::WatchEvents::Readable;
    if (watch_.isValid() && wanted == watching_) return;
    watch_.cancel();
    watching_ = wanted;
    watch_ = vorn::RunLoop::main().watch(fd_, wanted, [weak = weak_from_this()](vorn::WatchEvents ready) {
        if (auto self = std::static_pointer_cast<QNDStreamTransport>(weak.lock())) self->onReady(ready);
    });
}

void QNDStreamTransport::onReady(vorn::WatchEvents) {
    auto self = shared_from_this();
    if (state_ == State::Handshaking) return continueHandshake();
    if (state_ != State::Open) return;
    wantWrite_ = false;
    flush();
    if (state_ == State::Open) readAvailable();
    if (state_ == State::Open) updateWatch();
}

void QNDStreamTransport::continueHandshake() {
    auto self = shared_from_this();
    IOResult r = handshake();
    switch (r.status) {
    case IOStatus::Done:
        state_ = State::Open;
        wantWrite_ = false;
        updateWatch();
        notifyOpen();
        if (state_ != State::Open) return;
        flush();
        if (state_ == State::Open) readAvailable();  // data may have come with the handshake's last flight
        if (state_ == State::Open) updateWatch();
        return;
    case IOStatus::WantRead: wantWrite_ = false; return updateWatch();
    case IOStatus::WantWrite: wantWrite_ = true; return updateWatch();
    case IOStatus::Closed: return fail(QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost));
    case IOStatus::Failed: return fail(r.error);
    }
}

void QNDStreamTransport::flush() {
    while (state_ == State::Open && outputOffset_ < output_.size()) {
        IOResult r = writeSome(output_.data() + outputOffset_, output_.size() - outputOffset_);
        switch (r.status) {
        case IOStatus::Done: outputOffset_ += r.bytes; continue;
        case IOStatus::WantRead: return;
        case IOStatus::WantWrite: wantWrite_ = true; updateWatch(); return;
        case IOStatus::Closed: return fail(QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost));
        case IOStatus::Failed: return fail(r.error);
        }
    }
    if (outputOffset_ >= output_.size()) {
        output_.clear();
        outputOffset_ = 0;
    }
}

void QNDStreamTransport::readAvailable() {
    std::uint8_t chunk[kReadChunk];
    for (;;) {
        IOResult r = readSome(chunk, sizeof chunk);
        if (r.status == IOStatus::WantRead) break;
        if (r.status == IOStatus::WantWrite) {
            wantWrite_ = true;
            break;
        }
        if (r.status == IOStatus::Closed) return fail(QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost));
        if (r.status == IOStatus::Failed) return fail(r.error);
        input_.insert(input_.end(), chunk, chunk + r.bytes);

        std::size_t offset = 0;
        while (input_.size() - offset >= kHeaderSize) {
            const std::uint8_t* h = input_.data() + offset;
            std::size_t length = (std::size_t(h[0]) << 24) | (std::size_t(h[1]) << 16) | (std::size_t(h[2]) << 8) | h[3];
            if (length > maximumMessageSize()) {
                return fail(QNDErrorWithCodeAndUserInfo(
                    QNDErrorCodeMessageInvalid,
                    {{vorn::kLocalizedDescriptionKey, "message of " + std::to_string(length) + " bytes is too large"}}));
            }
            if (input_.size() - offset - kHeaderSize < length) break;
            vorn::Data message(h + kHeaderSize, h + kHeaderSize + length);
            offset += kHeaderSize + length;
            notifyMessage(std::move(message));
            if (state_ != State::Open) return;  // the delegate closed us
        }
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
}

QNDStreamTransport::IOResult QNDStreamTransport::handshake() { return {IOStatus::Done}; }

QNDStreamTransport::IOResult QNDStreamTransport::readSome(std::uint8_t* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n > 0) return {IOStatus::Done, std::size_t(n)};
        if (n == 0) return {IOStatus::Closed};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IOStatus::WantRead};
        return {IOStatus::Failed, 0, vorn::posixError(errno)};
    }
}

QNDStreamTransport::IOResult QNDStreamTransport::writeSome(const std::uint8_t* bytes, std::size_t size) {
    for (;;) {
        ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
        if (n >= 0) return {IOStatus::Done, std::size_t(n)};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IOStatus::WantWrite};
        if (errno == EPIPE || errno == ECONNRESET) return {IOStatus::Closed};
        return {IOStatus::Failed, 0, vorn::posixError(errno)};
    }
}
